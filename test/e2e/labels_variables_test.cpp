// Labels and Actions variables in `vestak baste` and `vestak alter`, run as
// a user runs them against the stand-in GitHub server.

#include <chrono>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/support/standin_run.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using testsupport::RunOutput;

const char* kDocsLabel = "labels:\n  - name: Docs\n    color: 0E8A16\n    description: Documentation\n";

class LabelsE2ETest : public testsupport::StandinRunTest {
 protected:
  // Replaces the whole list with one label. Its description equals the one in kDocsLabel, so only
  // name and colour can differ.
  void liveLabel(const std::string& name, const std::string& color) {
    server.WithModel([&](standin::RepoModel& m) {
      m.labels = {{{"name", name}, {"color", color}, {"description", "Documentation"}}};
    });
  }
};

TEST_F(LabelsE2ETest, RenameByLetterCaseIsPreviewedThenOnePatch) {
  // Names match without regard to letter case, so the live `docs` is the configured `Docs`: an
  // update, not a second label.
  liveLabel("docs", "ededed");
  RunOutput preview = plain("baste", kDocsLabel);
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(rows(preview), HasSubstr("would update: label.Docs = #0E8A16 \"Documentation\"\n"));
  EXPECT_THAT(writes(), IsEmpty());

  server.ClearLog();
  RunOutput r = plain("alter", kDocsLabel);
  ASSERT_EQ(r.status, 0) << r.err;
  // The address carries the live name and `new_name` the configured spelling, so rename, colour
  // and description go out in a single request.
  EXPECT_THAT(writes(), ElementsAre("PATCH /repos/octo/hello/labels/docs "
                                    "{\"color\":\"0E8A16\",\"description\":\"Documentation\",\"new_name\":\"Docs\"}"));
  EXPECT_THAT(rows(r), HasSubstr("label.Docs = #0E8A16 \"Documentation\""));

  server.ClearLog();
  RunOutput again = plain("alter", kDocsLabel);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(writes(), IsEmpty()) << "the live colour now differs only in letter case";
  EXPECT_THAT(rows(again), HasSubstr("no change:"));
}

TEST_F(LabelsE2ETest, ColourDifferingOnlyInLetterCaseSendsNothing) {
  liveLabel("Docs", "0e8a16");
  RunOutput r = plain("alter", kDocsLabel);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(writes(), IsEmpty());
  EXPECT_THAT(rows(r), HasSubstr("label.Docs (already #0E8A16 \"Documentation\")"));
}

TEST_F(LabelsE2ETest, RateLimitOnTheThirdWriteEndsTheRunWithTheCounts) {
  // Two creates succeed and the third is limited. Of the five labels a and b count as applied; c,
  // which was refused, counts as remaining along with d and e, hence 2 and 3.
  server.Script("POST", "/repos/octo/hello/labels",
                {{201, {}, "{}"},
                 {201, {}, "{}"},
                 {429, {{"Retry-After", "30"}}, R"({"message":"You have exceeded a secondary rate limit."})"}});
  std::string config = "labels:\n";
  for (const char* name : {"a", "b", "c", "d", "e"}) config += std::string("  - name: ") + name + "\n    color: 000000\n    description: Letter\n";
  RunOutput r = plain("alter", config);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: rate limited while applying labels: 2 applied, 3 remaining: create "
                               "label \"c\": rate limited (HTTP 429): You have exceeded a secondary rate limit. "
                               "(retry after 30)"));
  auto posts = server.Requests("POST", "/repos/octo/hello/labels");
  // Three requests and no more: c is not tried again, and d and e are not sent.
  ASSERT_THAT(posts, SizeIs(3));
  EXPECT_THAT(posts[0].body, HasSubstr("\"name\":\"a\""));
  EXPECT_THAT(posts[1].body, HasSubstr("\"name\":\"b\""));
}

TEST_F(LabelsE2ETest, EndlessNextLinksEndTheRunAtThePageLimitQuickly) {
  standin::Response endless{
      200, {{"Link", "<" + server.api_root() + "repos/octo/hello/labels?page=2>; rel=\"next\""}}, "[]"};
  // One scripted answer serves every page, and it names page 2 as the next each time. The limit
  // counts pages: an address that repeats does not stop the run earlier.
  server.Script("GET", "/repos/octo/hello/labels", {endless});
  auto started = std::chrono::steady_clock::now();
  RunOutput r = plain("baste", kDocsLabel);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching labels: pagination limit of 1000 pages exceeded"));
  EXPECT_LT(took, std::chrono::seconds(30)) << "the limit ends the run long before a time-out would";
}

TEST_F(LabelsE2ETest, RefusedLabelCreateIsASkipAndTheRunGoesOn) {
  // A 403 on a write is taken as a missing scope: a becomes a skip row, b is still created and the
  // exit status stays 0.
  server.Script("POST", "/repos/octo/hello/labels",
                {{403, {}, R"({"message":"Resource not accessible by integration"})"}, {201, {}, "{}"}});
  RunOutput r = plain("alter", "labels:\n  - name: a\n    color: 000000\n    description: A\n  - name: b\n    color: 000000\n    description: B\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (insufficient scope: token missing required scope): create label \"a\"\n"));
  EXPECT_THAT(rows(r), Not(HasSubstr("label.a =")));
  EXPECT_THAT(rows(r), HasSubstr("label.b = #000000 \"B\""));
}

TEST_F(LabelsE2ETest, RefusedLabelListEndsTheRun) {
  // Unlike a refused create, a refused list is fatal: without the live labels the run cannot tell
  // a create from an update.
  server.Script("GET", "/repos/octo/hello/labels", {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = plain("baste", kDocsLabel);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching labels page 1: HTTP 403: Resource not accessible"));
}

TEST_F(LabelsE2ETest, LabelsWrittenBeforeAFailedWriteAreReported) {
  // A 500 is not turned into a skip: the run stops at b, but a keeps its row, because its create
  // was accepted.
  server.Script("POST", "/repos/octo/hello/labels", {{201, {}, "{}"}, {500, {}, R"({"message":"boom"})"}});
  RunOutput r = plain("alter", "labels:\n  - name: a\n    color: 000000\n    description: A\n  - name: b\n    color: 000000\n    description: B\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: creating label \"b\": HTTP 500: boom"));
  EXPECT_THAT(rows(r), HasSubstr("created: label.a = #000000 \"A\"\n"));
  EXPECT_THAT(rows(r), Not(HasSubstr("label.b")));
}

TEST_F(LabelsE2ETest, AnUnusualButValidNextLinkIsFollowed) {
  // Page 1 names its next page in a valid but unusual form; page 2 names
  // only a last page, with "rel=\"next\"" inside its address.
  const std::string labels = server.api_root() + "repos/octo/hello/labels";
  // The first header writes the parameter name in capitals, with spaces around the equals sign and
  // two relations in one value; relation types compare without letter case. In the second,
  // `rel="next"` lies between the angle brackets and so belongs to the address: a plain text
  // search would ask for a third page.
  server.Script("GET", "/repos/octo/hello/labels",
                {{200,
                  {{"Link", "<" + labels + "?page=1>; rel=\"prev first\", <" + labels + "?page=2>;REL = \"Next last\""}},
                  R"([{"name":"bug","color":"d73a4a","description":"Broken"}])"},
                 {200,
                  {{"Link", "<" + labels + "?page=2&rel=\"next\">; rel=\"last\""}},
                  R"([{"name":"Docs","color":"0E8A16","description":"Documentation"}])"}});
  RunOutput r = plain("baste", kDocsLabel);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(server.Requests("GET", "/repos/octo/hello/labels"), SizeIs(2));
  EXPECT_THAT(rows(r), HasSubstr("label.Docs (already #0E8A16 \"Documentation\")"));
  EXPECT_THAT(rows(r), Not(HasSubstr("would create")));
}

using VariablesE2ETest = testsupport::StandinRunTest;

const char* kVariables = "variables:\n  - name: REGION\n    value: eu\n  - name: Mode\n    value: fast\n";

TEST_F(VariablesE2ETest, AlterCreatesAndUpdatesThenSendsNothing) {
  server.WithModel([](standin::RepoModel& m) { m.variables = {{{"name", "MODE"}, {"value", "slow"}}}; });
  RunOutput preview = plain("baste", kVariables);
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(rows(preview), HasSubstr("variable.REGION = \"eu\""));
  EXPECT_THAT(rows(preview), HasSubstr("variable.Mode = \"slow\" -> \"fast\""));
  EXPECT_THAT(writes(), IsEmpty());

  RunOutput r = plain("alter", kVariables);
  ASSERT_EQ(r.status, 0) << r.err;
  // The writes follow the order of the configuration. The update goes to the live name MODE and
  // sends only the value: unlike a label, a variable is not renamed to the configured spelling.
  EXPECT_THAT(writes(), ElementsAre("POST /repos/octo/hello/actions/variables {\"name\":\"REGION\",\"value\":\"eu\"}",
                                    "PATCH /repos/octo/hello/actions/variables/MODE {\"value\":\"fast\"}"));
  server.ClearLog();
  RunOutput again = plain("alter", kVariables);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(writes(), IsEmpty());
  EXPECT_THAT(rows(again), HasSubstr("variable.Mode (already \"fast\")"));
}

TEST_F(VariablesE2ETest, ShortTotalFailsTheRun) {
  // Builds a page of `n` variables, numbered from `from` on. The total it claims is 36, whatever
  // the page holds.
  auto page = [&](int from, int n, bool next) {
    nlohmann::json vars = nlohmann::json::array();
    for (int i = from; i < from + n; i++) vars.push_back({{"name", "V" + std::to_string(i)}, {"value", "x"}});
    standin::Response r{200, {}, nlohmann::json{{"total_count", 36}, {"variables", vars}}.dump()};
    if (next) r.headers.push_back({"Link", "<" + server.api_root() + "repos/octo/hello/actions/variables?page=2>; rel=\"next\""});
    return r;
  };
  // V0 to V29, then V30 to V34: 30 + 5 = 35 received, one short of 36. The run must stop before
  // any write, as a variable missing from a short list would look like one to create.
  server.Script("GET", "/repos/octo/hello/actions/variables", {page(0, 30, true), page(30, 5, false)});
  RunOutput r = plain("alter", kVariables);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching variables: received 35 of 36 entries"));
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(VariablesE2ETest, RefusedReadIsOneSkipRow) {
  // A refused read is a skip here, while for labels it ends the run. One row stands for the whole
  // list, and no variable is written blindly.
  server.Script("GET", "/repos/octo/hello/actions/variables",
                {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  RunOutput r = plain("alter", kVariables);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(rows(r), HasSubstr("would skip (insufficient scope: token missing required scope): fetch variables\n"));
  EXPECT_THAT(rows(r), Not(HasSubstr("variable.REGION")));
  EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(VariablesE2ETest, FailedWriteKeepsTheRowsOfWhatWasWritten) {
  server.Script("POST", "/repos/octo/hello/actions/variables",
                {{201, {}, "{}"}, {500, {}, R"({"message":"boom"})"}});
  RunOutput r = plain("alter", "variables:\n  - name: A\n    value: '1'\n  - name: B\n    value: '2'\n");
  EXPECT_EQ(r.status, 1);
  // B got the 500 and counts as remaining, so the two variables give 1 applied and 1 remaining.
  EXPECT_THAT(r.err, HasSubstr("vestak: error: applying variables: 1 applied, 1 remaining: writing variable \"B\": "
                               "HTTP 500: boom"));
  EXPECT_THAT(rows(r), HasSubstr("variable.A = \"1\""));
  EXPECT_THAT(rows(r), Not(HasSubstr("variable.B")));
}

}  // namespace
}  // namespace vestak
