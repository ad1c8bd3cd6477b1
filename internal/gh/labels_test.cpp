#include "internal/gh/errors.hpp"
#include "internal/gh/labels.hpp"
#include "internal/gh/standin_client_fixture.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using model::LabelEntry;
using standin::Response;

class LabelsTest : public StandinClientTest {
 protected:
  // Replaces the model's whole label list, so a second call would not add to the first.
  void seed(const nlohmann::json& labels) {
    server.WithModel([&](standin::RepoModel& m) { m.labels = labels; });
  }
  std::string labelsPath() const { return path("/labels"); }
};

TEST_F(LabelsTest, ReadsEveryPage) {
  nlohmann::json labels = nlohmann::json::array();
  // 150 labels at 100 a page make one full page and one of 50, so finding l149 at index 149 shows
  // that the second page was appended in order.
  for (int i = 0; i < 150; i++) {
    labels.push_back({{"name", "l" + std::to_string(i)}, {"color", "ededed"}, {"description", nullptr}});
  }
  seed(labels);
  auto read = ReadLabels(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  ASSERT_THAT(*read, SizeIs(150));
  EXPECT_EQ((*read)[149], (LabelEntry{"l149", "ededed", ""})) << "a null description reads as empty";
  auto pages = server.Requests("GET", labelsPath());
  // The read ends after the half-full second page and sends no third request to find out that
  // nothing is left.
  ASSERT_THAT(pages, SizeIs(2));
  EXPECT_EQ(pages[0].query, "per_page=100&page=1");
  EXPECT_EQ(pages[1].query, "per_page=100&page=2");
}

TEST_F(LabelsTest, AnyReadFailureEndsTheRead) {
  server.Script("GET", labelsPath(), {kForbiddenAnswer});
  auto read = ReadLabels(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  EXPECT_THAT(read.error().Message(), StartsWith("fetching labels page 1: HTTP 403: Resource not accessible"));
  // A 403 on the read fails the whole call, whereas a 403 on a single write, tested further down,
  // becomes a skipped entry.
  EXPECT_FALSE(isAccessError(read.error())) << "a refused label list is not a skip";

  // The status is 200, but the body is an object where a list is expected, so the failure comes
  // from decoding and not from HTTP.
  server.Script("GET", labelsPath(), {{200, {}, R"({"name":"bug"})"}});
  read = ReadLabels(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  EXPECT_THAT(read.error().Message(), StartsWith("decoding labels: "));
}

TEST_F(LabelsTest, EndlessNextLinksStopAtThePageLimit) {
  // Each answer is an empty list that still names a next page, so nothing but the page limit can
  // end the loop.
  Response endless{200, {{"Link", "<" + server.api_root() + "repos/octo/hello/labels?page=2>; rel=\"next\""}}, "[]"};
  server.Script("GET", labelsPath(), {endless});
  auto read = ReadLabels(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().Message(), "fetching labels: pagination limit of 1000 pages exceeded");
  // The limit counts requests sent: page 1000 is still fetched and page 1001 is not.
  EXPECT_THAT(server.Requests("GET", labelsPath()), SizeIs(1000));
}

TEST_F(LabelsTest, WritesMissingAndDifferingLabelsOnly) {
  seed({{{"name", "docs"}, {"color", "ededed"}, {"description", "Documentation"}},
        {{"name", "bug"}, {"color", "a2eeef"}, {"description", "Broken"}}});
  std::vector<LabelEntry> live = *ReadLabels(*client, "octo", "hello");
  // Drops the read above from the log, leaving what ApplyLabels sends.
  server.ClearLog();
  std::vector<LabelEntry> declared = {{"Docs", "ededed", "Documentation"},  // name case differs: renamed
                                      {"bug", "A2EEEF", "Broken"},          // colour case only: unchanged
                                      {"new", "000000", ""}};
  auto applied = ApplyLabels(*client, "octo", "hello", declared, live);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  EXPECT_THAT(applied.value.skipped, IsEmpty());
  EXPECT_THAT(applied.value.applied, ElementsAre(UpdateLabelOp("Docs"), CreateLabelOp("new")));
  // The path carries the live name "docs" and new_name the declared "Docs". The body keys stand in
  // alphabetical order because nlohmann::json keeps objects sorted.
  EXPECT_THAT(writes(),
              ElementsAre("PATCH " + path("/labels/docs") +
                              R"( {"color":"ededed","description":"Documentation","new_name":"Docs"})",
                          "POST " + labelsPath() + R"( {"color":"000000","description":"","name":"new"})"));
}

TEST_F(LabelsTest, UpdateAddressesTheEscapedLiveName) {
  std::vector<LabelEntry> live = {{"good first/issue", "ededed", ""}};
  seed({{{"name", "good first/issue"}, {"color", "ededed"}, {"description", ""}}});
  auto applied = ApplyLabels(*client, "octo", "hello", {{"Good first/issue", "ededed", ""}}, live);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  auto log = server.Log();
  // A single request shows that ApplyLabels trusts the live list it is given and does not read the
  // labels again.
  ASSERT_THAT(log, SizeIs(1));
  // The slash must become %2F, or the name would split into two path segments.
  EXPECT_EQ(log[0].api_path, path("/labels/good%20first%2Fissue"));
}

TEST_F(LabelsTest, ScopeRefusalSkipsOneLabelAndTheOthersAreWritten) {
  // The first POST is refused and the second succeeds, so the result depends on the labels being
  // sent in declared order.
  server.Script("POST", labelsPath(), {kForbiddenAnswer, {201, {}, "{}"}});
  auto applied = ApplyLabels(*client, "octo", "hello", {{"a", "000000", ""}, {"b", "000000", ""}}, {});
  ASSERT_FALSE(applied.err) << applied.err.Message();
  ASSERT_THAT(applied.value.skipped, SizeIs(1));
  EXPECT_EQ(applied.value.skipped[0].operation, CreateLabelOp("a"));
  EXPECT_TRUE(applied.value.skipped[0].err.Is<ErrInsufficientScope>());
  EXPECT_THAT(applied.value.applied, ElementsAre(CreateLabelOp("b")));
  EXPECT_THAT(writes(), SizeIs(2));
}

TEST_F(LabelsTest, RateLimitCountsAppliedAndRemaining) {
  server.Script("POST", labelsPath(), {{201, {}, "{}"}, {201, {}, "{}"}, kRateLimitedAnswer});
  std::vector<LabelEntry> declared;
  for (const char* name : {"a", "b", "c", "d", "e"}) declared.push_back({name, "000000", ""});
  // The live label "zzz" is not declared, yet no request concerns it: labels found only on the
  // server are left alone.
  auto applied = ApplyLabels(*client, "octo", "hello", declared, {{"zzz", "000000", ""}});
  ASSERT_TRUE(applied.err);
  EXPECT_TRUE(applied.err.Is<ErrRateLimited>());
  EXPECT_THAT(applied.value.applied, ElementsAre(CreateLabelOp("a"), CreateLabelOp("b")));
  // Five labels are declared and two written. The refused "c" counts as remaining together with
  // "d" and "e", which gives 3.
  EXPECT_EQ(applied.err.Message(),
            "rate limited while applying labels: 2 applied, 3 remaining: create label \"c\": rate limited (HTTP 403): "
            "API rate limit exceeded (retry after 60)");
  EXPECT_THAT(writes(), SizeIs(3)) << "nothing is sent after the rate limit";
}

TEST_F(LabelsTest, OtherFailuresEndTheCall) {
  seed({{{"name", "docs"}, {"color", "ededed"}, {"description", ""}}});
  server.Script("PATCH", path("/labels/docs"), {kNotFoundAnswer});
  // Both labels need a write, "docs" for its colour and "x" because it is new, so a single
  // recorded write proves that the 404 stopped the call before "x".
  auto applied = ApplyLabels(*client, "octo", "hello", {{"docs", "000000", ""}, {"x", "000000", ""}},
                             {{"docs", "ededed", ""}});
  ASSERT_TRUE(applied.err);
  EXPECT_THAT(applied.err.Message(), StartsWith("updating label \"docs\": HTTP 404: Not Found"));
  EXPECT_THAT(applied.value.applied, IsEmpty());
  EXPECT_FALSE(isAccessError(applied.err)) << "a 404 on an update is no scope refusal";
  EXPECT_THAT(writes(), SizeIs(1));
}

}  // namespace
}  // namespace vestak::gh
