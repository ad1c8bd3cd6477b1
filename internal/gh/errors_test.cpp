/*
 * Pins down how HTTP errors are sorted, shortened and recorded, without sending a request. The
 * httpError helper builds the input errors in memory, and the tests pass them to the functions
 * under test and check the resulting type, text or error node. Comparing node() pointers proves
 * that an error came back as the very same object, not as a copy with equal text. The setup and
 * language tests cover functions declared in setup.hpp.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/errors.hpp"
#include "internal/gh/setup.hpp"

namespace vestak::gh {
namespace {

// The fixed request URL matters to tests that compare the full Message(), which ends with it in
// parentheses. Header names go in as given, so a test can choose their case.
Error httpError(int status, std::string message, std::vector<std::pair<std::string, std::string>> headers = {}) {
  auto e = std::make_shared<HTTPError>();
  e->status_code = status;
  e->message = std::move(message);
  e->request_url = "https://127.0.0.1:1/api/v3/x";
  for (auto& [n, v] : headers) e->headers.Add(n, v);
  return Error(e);
}

// One row of the table below. The retry_after value is compared only in rows that want kRate.
struct ClassifyCase {
  const char* name;
  int status;
  std::string message;
  std::vector<std::pair<std::string, std::string>> headers;
  OperationKind kind;
  enum { kRate, kScope, kUnchanged } want;
  std::string retry_after;
};

TEST(ClassifyHTTPErrorTest, SortsRefusalsByStatusHeadersAndKind) {
  // The first row writes the header name in lower case, so it also checks that the lookup ignores
  // case. The 403 with 12 calls remaining is the counterpart: the header is present but not "0",
  // so the refusal counts as a missing scope. The two update kinds show the exceptions to the 404
  // rule.
  const std::vector<ClassifyCase> cases = {
      {"403 with no remaining calls", 403, "API limit", {{"x-ratelimit-remaining", "0"}}, OperationKind::kSetTopics,
       ClassifyCase::kRate, ""},
      {"403 with Retry-After", 403, "slow down", {{"Retry-After", "60"}}, OperationKind::kSetTopics,
       ClassifyCase::kRate, "60"},
      {"403 naming a rate limit", 403, "You have exceeded a secondary RATE LIMIT", {}, OperationKind::kSetTopics,
       ClassifyCase::kRate, ""},
      {"429 without headers", 429, "", {}, OperationKind::kCreateLabel, ClassifyCase::kRate, ""},
      {"429 with Retry-After", 429, "", {{"Retry-After", "120"}}, OperationKind::kCreateLabel, ClassifyCase::kRate,
       "120"},
      {"403 with calls remaining", 403, "Resource not accessible by integration", {{"X-RateLimit-Remaining", "12"}},
       OperationKind::kSetTopics, ClassifyCase::kScope, ""},
      {"404 on create label", 404, "Not Found", {}, OperationKind::kCreateLabel, ClassifyCase::kScope, ""},
      {"404 on update label", 404, "Not Found", {}, OperationKind::kUpdateLabel, ClassifyCase::kUnchanged, ""},
      {"404 on update variable", 404, "Not Found", {}, OperationKind::kUpdateVariable, ClassifyCase::kUnchanged, ""},
      {"401", 401, "Bad credentials", {}, OperationKind::kSetTopics, ClassifyCase::kUnchanged, ""},
      {"422", 422, "Validation Failed", {}, OperationKind::kSetTopics, ClassifyCase::kUnchanged, ""},
      {"500", 500, "boom", {}, OperationKind::kSetTopics, ClassifyCase::kUnchanged, ""},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.name);
    Error in = httpError(c.status, c.message, c.headers);
    Error out = classifyHTTPError(in, Op(c.kind));
    switch (c.want) {
      case ClassifyCase::kRate: {
        const auto* rl = out.As<ErrRateLimited>();
        // ASSERT, not EXPECT, because the following lines dereference the pointer.
        ASSERT_NE(rl, nullptr) << out.Message();
        EXPECT_EQ(rl->status_code, c.status);
        EXPECT_EQ(rl->retry_after, c.retry_after);
        EXPECT_TRUE(isRateLimitError(out));
        EXPECT_FALSE(isAccessError(out));
        break;
      }
      case ClassifyCase::kScope:
        EXPECT_TRUE(isAccessError(out)) << out.Message();
        EXPECT_FALSE(out.Is<HTTPError>()) << "typed errors do not wrap the HTTP error";
        break;
      case ClassifyCase::kUnchanged:
        // The same node, so classification did not rebuild the error.
        EXPECT_EQ(out.node(), in.node());
        break;
    }
  }
}

// Also covers the empty error, which must stay empty so that callers can classify a result without
// checking it first.
TEST(ClassifyHTTPErrorTest, NonHTTPErrorsPassUnchanged) {
  Error plain = Error::New("dial failed");
  EXPECT_EQ(classifyHTTPError(plain, Op(OperationKind::kSetTopics)).node(), plain.node());
  EXPECT_FALSE(classifyHTTPError(Error(), Op(OperationKind::kSetTopics)));
}

// Callers add context before they classify, so the HTTP error has to be found beneath the wrap.
TEST(ClassifyHTTPErrorTest, FindsTheHTTPErrorInsideAWrap) {
  Error wrapped = Error::Wrap("reading: ", httpError(403, "nope"));
  EXPECT_TRUE(isAccessError(classifyHTTPError(wrapped, Op(OperationKind::kSetTopics))));
}

// Follows the headers from raw text to the printed message: " repo , , workflow" loses its blanks
// and its empty middle piece and prints as [repo workflow].
TEST(ScopeErrorTest, ReadsScopeHeadersAndPrintsThem) {
  Error out = classifyHTTPError(httpError(403, "Must have admin rights",
                                          {{"X-OAuth-Scopes", " repo , , workflow"}, {"X-Accepted-OAuth-Scopes", "admin:org"}}),
                                Op(OperationKind::kSetTopics));
  const auto* scope = out.As<ErrInsufficientScope>();
  ASSERT_NE(scope, nullptr);
  EXPECT_THAT(scope->have_scopes, ::testing::ElementsAre("repo", "workflow"));
  EXPECT_THAT(scope->need_scopes, ::testing::ElementsAre("admin:org"));
  EXPECT_EQ(out.Message(), "set topics: insufficient scope (have: [repo workflow], need: [admin:org]): Must have admin rights");
}

TEST(ScopeErrorTest, EmptyScopeListsPrintAsBrackets) {
  Error out = classifyHTTPError(httpError(403, "Forbidden"), Op(OperationKind::kSetTopics));
  EXPECT_EQ(out.Message(), "set topics: insufficient scope (have: [], need: []): Forbidden");
  // Built by hand, because classification yields this type only for 403 and 404, so the branch for
  // a status below 400 is not reached through it.
  ErrInsufficientScope low;
  low.status_code = 200;
  low.message = "odd";
  low.operation = Op(OperationKind::kSetTopics);
  EXPECT_EQ(low.Message(), "set topics: odd");
}

// The same object is printed twice, first with an empty retry_after and then with "30", so the
// tail is the only difference.
TEST(RateLimitErrorTest, RetryTailOnlyWithHeader) {
  ErrRateLimited e;
  e.status_code = 429;
  e.message = "too many";
  e.operation = CreateLabelOp("bug");
  EXPECT_EQ(e.Message(), "create label \"bug\": rate limited (HTTP 429): too many");
  e.retry_after = "30";
  EXPECT_EQ(e.Message(), "create label \"bug\": rate limited (HTTP 429): too many (retry after 30)");
}

// A piece made of blanks alone is dropped like an empty one.
TEST(ParseCSVScopesTest, TrimsAndDropsEmptyPieces) {
  EXPECT_TRUE(parseCSVScopes("").empty());
  EXPECT_THAT(parseCSVScopes(" repo , , workflow"), ::testing::ElementsAre("repo", "workflow"));
  EXPECT_THAT(parseCSVScopes("a,b"), ::testing::ElementsAre("a", "b"));
}

TEST(BoundedSanitisedTextTest, CutsAndCleans) {
  // 300 bytes are cut to 256, then the dots are added outside the limit, 259 bytes in all.
  EXPECT_EQ(boundedSanitisedText(std::string(300, 'a'), 256), std::string(256, 'a') + "...");
  EXPECT_EQ(boundedSanitisedText("a\tb", 256), "a b");
  // The escape byte becomes a blank while the printable "[31m" stays; the outer blanks are
  // trimmed.
  EXPECT_EQ(boundedSanitisedText("  x\x1b[31m  ", 256), "x [31m");
  // Exactly at the limit nothing is cut, so no dots appear.
  EXPECT_EQ(boundedSanitisedText(std::string(256, 'a'), 256), std::string(256, 'a'));
  // A character is never split: "é" is two bytes.
  EXPECT_EQ(boundedSanitisedText("a\xc3\xa9", 2), "a...");
  // Invalid bytes read as U+FFFD.
  EXPECT_EQ(boundedSanitisedText("a\xff", 10), "a\xef\xbf\xbd");
  // C1 controls become blanks.
  EXPECT_EQ(boundedSanitisedText("a\xc2\x85" "b", 10), "a b");
}

// Classification reads status and headers, so bounding must keep both. The full text also shows
// that the request URL survives.
TEST(BoundedHTTPErrorTest, KeepsStatusAndHeadersAndBoundsTheMessage) {
  Error in = httpError(500, std::string(300, 'a'), {{"X-Test", "1"}});
  Error out = boundedHTTPError(in);
  const auto* http = out.As<HTTPError>();
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(http->status_code, 500);
  EXPECT_EQ(http->headers.Get("x-test"), "1");
  EXPECT_EQ(http->message, std::string(256, 'a') + "...");
  EXPECT_EQ(out.Message(), "HTTP 500: " + std::string(256, 'a') + "... (https://127.0.0.1:1/api/v3/x)");
}

// Six lines go in: "first" leads, the empty third line is passed over without using a place,
// "second", "fourth" and "fifth" fill the three places, and "sixth" is dropped.
TEST(BoundedHTTPErrorTest, JoinsThreeFurtherNonEmptyLines) {
  Error out = boundedHTTPError(httpError(422, "first\nsecond\n\nfourth\nfifth\nsixth"));
  EXPECT_EQ(out.As<HTTPError>()->message, "first: second; fourth; fifth");
  // With an empty first line, a fixed text stands before the colon.
  Error empty_first = boundedHTTPError(httpError(422, "\nonly"));
  EXPECT_EQ(empty_first.As<HTTPError>()->message, "GitHub API request failed: only");
}

// Five items of 300 characters go in; three come out, each cut to 256 plus the dots.
TEST(BoundedHTTPErrorTest, KeepsThreeErrorItemsBounded) {
  auto e = std::make_shared<HTTPError>();
  e->status_code = 422;
  for (int i = 0; i < 5; i++) e->errors.push_back(ErrorItem{"Label", "name", "custom", std::string(300, 'x')});
  Error out = boundedHTTPError(Error(e));
  ASSERT_EQ(out.As<HTTPError>()->errors.size(), 3u);
  EXPECT_EQ(out.As<HTTPError>()->errors[0].message, std::string(256, 'x') + "...");
}

// An error that is not an HTTP error keeps its node, and an empty one stays empty.
TEST(BoundedHTTPErrorTest, OtherErrorsPassUnchanged) {
  Error plain = Error::New("x");
  EXPECT_EQ(boundedHTTPError(plain).node(), plain.node());
  EXPECT_FALSE(boundedHTTPError(Error()));
}

// The order of calls is the point. The 500 is not recorded, so the dependent step finds an empty
// list and adds nothing. After the 403 the same call adds a second entry that shares the first
// one's error node.
TEST(AccessBookkeepingTest, RecordsScopeRefusalsAndDependents) {
  ApplyResult result;
  EXPECT_FALSE(recordAccessError(result, Op(OperationKind::kSetTopics), httpError(500, "x")));
  appendSkippedDependency(result, Op(OperationKind::kSetWorkflowPermissions));
  EXPECT_TRUE(result.skipped.empty());
  EXPECT_TRUE(recordAccessError(result, Op(OperationKind::kSetTopics), httpError(403, "x")));
  appendSkippedDependency(result, Op(OperationKind::kSetWorkflowPermissions));
  ASSERT_EQ(result.skipped.size(), 2u);
  EXPECT_EQ(result.skipped[1].operation, Op(OperationKind::kSetWorkflowPermissions));
  EXPECT_EQ(result.skipped[1].err.node(), result.skipped[0].err.node());
}

// A 403 yields no error and one warning. A 429 is no scope refusal, so it comes back with the
// context in front and still holds the HTTPError. An empty error stays empty even though a context
// is given.
TEST(AccessBookkeepingTest, CollectsWarningsAndWrapsOtherErrorsUnclassified) {
  std::vector<Error> warnings;
  EXPECT_FALSE(collectAccessWarning(httpError(403, "x"), Op(OperationKind::kFetchVulnerabilityAlerts), warnings, "ctx"));
  ASSERT_EQ(warnings.size(), 1u);
  Error limited = collectAccessWarning(httpError(429, "slow"), Op(OperationKind::kFetchVulnerabilityAlerts), warnings, "reading security");
  EXPECT_EQ(limited.Message(), "reading security: HTTP 429: slow (https://127.0.0.1:1/api/v3/x)");
  EXPECT_TRUE(limited.Is<HTTPError>());
  EXPECT_FALSE(collectAccessWarning(Error(), Op(OperationKind::kFetchVulnerabilityAlerts), warnings, "ctx"));
}

// The last argument is false in the fetch cases and true in the set cases, and the outcome depends
// on it: 404 is a skip when reading but an error when writing, while 409 is a skip when writing
// but an error when reading. Rate limiting keeps its own type.
TEST(SetupErrorTest, ClassifiesSetupRefusals) {
  Op(OperationKind::kFetchCodeScanningSetup);
  auto skipped = [](const Error& e) { return e.As<ErrSetupSkipped>(); };
  ASSERT_NE(skipped(classifySetupError(httpError(403, "x"), Op(OperationKind::kFetchCodeScanningSetup), false)), nullptr);
  EXPECT_EQ(skipped(classifySetupError(httpError(404, "x"), Op(OperationKind::kFetchCodeScanningSetup), false))->reason,
            kSetupNotAvailable);
  Error progress = classifySetupError(httpError(409, "x"), Op(OperationKind::kSetCodeScanningSetup), true);
  ASSERT_NE(skipped(progress), nullptr);
  EXPECT_EQ(progress.Message(), "set code scanning setup: setup in progress (HTTP 409)");
  Error read409 = classifySetupError(httpError(409, "busy"), Op(OperationKind::kFetchCodeScanningSetup), false);
  // rfind with position 0 tests for a prefix, so the rest of the message is left open.
  EXPECT_EQ(read409.Message().rfind("fetch code scanning setup: HTTP 409", 0), 0u);
  Error write404 = classifySetupError(httpError(404, "gone"), Op(OperationKind::kSetCodeQualitySetup), true);
  EXPECT_EQ(write404.Message().rfind("set code quality setup: HTTP 404", 0), 0u);
  EXPECT_TRUE(classifySetupError(httpError(429, ""), Op(OperationKind::kSetCodeQualitySetup), true).Is<ErrRateLimited>());
  EXPECT_EQ(classifySetupError(Error::New("eof"), Op(OperationKind::kSetCodeQualitySetup), true).Message(),
            "set code quality setup: eof");
}

// The input is checked again after the call to prove that it kept its order. An empty list and an
// absent one both give no value.
TEST(SortedLanguagesTest, SortsACopyAndLeavesEmptyAbsent) {
  std::optional<std::vector<std::string>> in = std::vector<std::string>{"python", "go", "actions"};
  EXPECT_THAT(*sortedLanguages(in), ::testing::ElementsAre("actions", "go", "python"));
  EXPECT_THAT(*in, ::testing::ElementsAre("python", "go", "actions"));
  EXPECT_FALSE(sortedLanguages(std::vector<std::string>{}).has_value());
  EXPECT_FALSE(sortedLanguages(std::nullopt).has_value());
}

// Checks the "pages: " prefix in front of the reason.
TEST(PagesPendingTest, Text) {
  EXPECT_EQ(Error::Make<ErrPagesPending>("https certificate pending").Message(), "pages: https certificate pending");
}

}  // namespace
}  // namespace vestak::gh
