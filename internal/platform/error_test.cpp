/*
 * Exercises Error, Join and Result on small chains: a typed node or an exit code must be found
 * below wraps and joins, and an empty error must not turn a Result into a success.
 */
#include <gtest/gtest.h>

#include "internal/platform/error.hpp"

namespace vestak {
namespace {

class ErrNotFound : public ErrorNode {
 public:
  explicit ErrNotFound(std::string what) : what_(std::move(what)) {}
  std::string Message() const override { return what_ + " not found"; }
  std::string what_;
};

TEST(Error, EmptyIsSuccess) {
  Error e;
  EXPECT_FALSE(e);
  EXPECT_TRUE(e.ok());
  EXPECT_EQ(e.Message(), "");
}

TEST(Error, WrapKeepsTypedCauseMatchable) {
  Error inner = Error::Make<ErrNotFound>("label");
  // The inner wrap is built first and its text is final, so the outer prefix is put before "page
  // 2: label not found". The typed node now lies two causes deep.
  Error outer = Error::Wrap("reading labels: ", Error::Wrap("page 2: ", inner));
  EXPECT_EQ(outer.Message(), "reading labels: page 2: label not found");
  ASSERT_TRUE(outer.Is<ErrNotFound>());
  EXPECT_EQ(outer.As<ErrNotFound>()->what_, "label");
  EXPECT_FALSE(Error::New("x").Is<ErrNotFound>());
}

TEST(Error, JoinDropsEmptyAndKeepsAllMatchable) {
  EXPECT_TRUE(Join({Error(), Error()}).ok());
  Error one = Error::New("one");
  EXPECT_EQ(Join({Error(), one}).Message(), "one");
  // The empty error in the middle is dropped before the texts are joined, so one line feed stands
  // between them, not two.
  Error j = Join({Error::New("first"), Error(), Error::Make<ErrNotFound>("x")});
  EXPECT_EQ(j.Message(), "first\nx not found");
  EXPECT_TRUE(j.Is<ErrNotFound>());
}

TEST(Error, ExitCodeFoundAnywhereInChain) {
  Error child = Error::Make<ExitCodeError>("git exited with status 3", 3);
  // The search passes the plain error, enters the wrap and finds 3 in its cause.
  Error e = Join({Error::New("a"), Error::Wrap("running git: ", child)});
  ASSERT_TRUE(e.ExitCode().has_value());
  EXPECT_EQ(*e.ExitCode(), 3);
  EXPECT_FALSE(Error::New("plain").ExitCode().has_value());
}

TEST(Result, HoldsValueOrError) {
  Result<int> ok = 5;
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 5);
  Result<int> bad = Error::New("boom");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "boom");
  EXPECT_EQ(bad.value_or(7), 7);
}

TEST(Result, EmptyErrorNeverPassesForSuccess) {
  // The constructor replaces the empty error with one that has a message; otherwise the Result
  // would hold no value while its error read as success.
  Result<int> r = Error();
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error().Message().empty());
}

}  // namespace
}  // namespace vestak
