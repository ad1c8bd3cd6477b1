// Answers GitHub never sends, as a hostile or broken server might: nested
// far deeper than any record, members of the wrong type, pages larger than
// asked for, endless next links and absurd last pages. The built binary
// runs against the stand-in and must end with a clear error (or a bounded
// card), never a crash, a wrong "already" or a second write.

#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/support/ruleset_config.hpp"
#include "test/support/standin_run.hpp"

namespace vestak {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

/// An answer of `levels` arrays, one inside the other: 150,000 levels make
/// 300 kB.
std::string nestedArrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Configuration of the rulesets row in the wrong-type table below, the one row whose configuration
// is not spelled out in place.
const char* const kRuleset = testsupport::kCompleteRuleset;

// The tests script single endpoints of `server` and leave the other answers to its model. A
// scripted list is served in order and its last answer repeats, so one entry is enough for several
// runs or for an endless chain of pages.
class HostileAnswersTest : public testsupport::StandinRunTest {
 protected:
  // The URL as the error messages quote it, quotes included. `path` has no leading slash because
  // the API root already ends with one. With a slash in front, the expected text would hold two
  // and match nothing.
  std::string url(const std::string& path) const { return "\"" + server.api_root() + path + "\""; }
};

// The depth has to be refused while decoding, before a command acts on the answer. Both commands
// must therefore stop with exit status 1 and the same message, which names the request and the
// bound of 512 levels.
TEST_F(HostileAnswersTest, ADeeplyNestedAnswerEndsTheRunWithADecodingError) {
  struct nestedCase {
    const char* what;
    std::string api_path;  // scripted, below the REST root
    std::string body;
    std::string config;
  };
  const std::string deep = nestedArrays(150000);
  // The second row puts the arrays inside an ordinary looking repository object. The bound must
  // hold for a member's value too, not just for an answer that is an array from its first byte.
  // The third row takes the same body to another endpoint.
  const std::vector<nestedCase> cases = {
      // Read by several stages through the run's read-reusing client.
      {"repository", "repos/octo/hello", deep, "repository:\n  has_wiki: false\n"},
      {"repository member", "repos/octo/hello", "{\"name\":\"hello\",\"topics\":" + deep + "}",
       "repository:\n  has_wiki: false\n"},
      {"code scanning setup", "repos/octo/hello/code-scanning/default-setup", deep,
       "code_scanning:\n  state: configured\n"},
  };
  // All rows share one server. Without the two clears, the repository answer of an earlier row
  // would still be in place for the code scanning row and could end its run at the wrong request.
  for (const nestedCase& c : cases) {
    SCOPED_TRACE(c.what);
    server.ClearScripts();
    server.ClearLog();
    server.Script("GET", "/" + c.api_path, {{200, {}, c.body}});
    // One scripted answer serves both commands, since the last entry of a list repeats.
    for (const char* command : {"baste", "alter"}) {
      RunOutput r = plain(command, c.config);
      EXPECT_EQ(r.status, 1) << command << "\n" << r.err;
      EXPECT_THAT(r.err, HasSubstr("decoding answer of GET " + url(c.api_path) + ": nesting deeper than 512 levels"))
          << command;
    }
    // Checked after both runs. The log was cleared at the start of the row and not between the
    // commands, so this covers `baste` as well as `alter`.
    EXPECT_THAT(writes(), IsEmpty());
  }
}

// The other side of the bound: the message above says "deeper than 512", so exactly 512 must pass.
// The member is added to the model instead of scripting an answer, which keeps the rest of the
// repository object as the server normally sends it.
TEST_F(HostileAnswersTest, AnAnswerNestedToTheBoundIsStillRead) {
  // 511 levels below the repository object: 512 in all.
  server.WithModel([](standin::RepoModel& m) { m.repository["topics_extra"] = nlohmann::json::parse(nestedArrays(511)); });
  RunOutput r = plain("baste", "repository:\n  has_wiki: false\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

// A member of the wrong type must not be taken for a missing one. In the first row the live value
// is the text "true" and the configuration wants false. If the text were dropped and absence read
// as false, the two would seem to agree and the run would report a setting as in place that is
// not.
TEST_F(HostileAnswersTest, AMemberOfTheWrongTypeIsADecodingErrorNotAnAbsentValue) {
  struct wrongCase {
    const char* what;
    std::string api_path;
    std::string body;
    std::string config;
    std::string error;
    // Used by the selected patterns row alone: the permissions answer must say "selected" there,
    // or the run has no cause to ask for the selected actions whose answer is malformed. The
    // default lets the other rows leave it out.
    std::vector<std::pair<std::string, std::string>> before = {};  // other answers the read needs
  };
  // Unlike in the first test, the paths here start with a slash and go to Script() as they are.
  // `error` is matched as a part of the output, so a row that starts at "decoding" leaves open
  // what precedes it.
  const std::vector<wrongCase> cases = {
      {"actions pinning as text", "/repos/octo/hello/actions/permissions",
       R"({"enabled":true,"allowed_actions":"all","sha_pinning_required":"true"})",
       "actions:\n  enabled: true\n  allowed_actions: all\n  sha_pinning_required: false\n",
       "fetching actions permissions: decoding actions permissions: member \"sha_pinning_required\" is a string, "
       "expected a boolean"},
      {"selected patterns as text", "/repos/octo/hello/actions/permissions/selected-actions",
       R"({"github_owned_allowed":true,"verified_allowed":false,"patterns_allowed":"octo/*"})",
       "actions:\n  enabled: true\n  allowed_actions: selected\n  github_owned_allowed: true\n  verified_allowed: "
       "false\n  patterns_allowed: [octo/*]\n",
       "fetching selected actions permissions: decoding selected actions permissions: member \"patterns_allowed\" is "
       "a string, expected an array",
       {{"/repos/octo/hello/actions/permissions", R"({"enabled":true,"allowed_actions":"selected"})"}}},
      {"retention days as text", "/repos/octo/hello/actions/permissions/artifact-and-log-retention",
       R"({"days":"30","maximum_allowed_days":90})", "actions:\n  artifact_and_log_retention:\n    days: 30\n",
       "decoding actions artifact and log retention: member \"days\" is a string, expected an integer"},
      {"rulesets as an object", "/repos/octo/hello/rulesets", R"({"id":1,"name":"vestak"})",
       kRuleset,
       "list rulesets: decoding rulesets: answer is an object, expected an array"},
      {"label name as a number", "/repos/octo/hello/labels", R"([{"name":7,"color":"ededed","description":""}])",
       "labels:\n  - name: Docs\n    color: 0E8A16\n    description: Documentation\n",
       "decoding labels: member \"name\" is a number, expected a string"},
      {"code scanning languages as text", "/repos/octo/hello/code-scanning/default-setup",
       R"({"state":"configured","languages":"go"})", "code_scanning:\n  state: configured\n  languages: [go]\n",
       "decoding code scanning default setup: member \"languages\" is a string, expected an array"},
  };
  // Each row starts from a server without scripts or log entries, then gets its supporting answers
  // and its malformed one. The run uses `alter` so that an empty list of writes means something.
  for (const wrongCase& c : cases) {
    SCOPED_TRACE(c.what);
    server.ClearScripts();
    server.ClearLog();
    for (const auto& [path, body] : c.before) server.Script("GET", path, {{200, {}, body}});
    server.Script("GET", c.api_path, {{200, {}, c.body}});
    RunOutput r = plain("alter", c.config);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.error));
    EXPECT_THAT(r.out, Not(HasSubstr("already")));
    EXPECT_THAT(writes(), IsEmpty()) << "nothing is written on a misread live state";
  }
}

// Both halves go one item over the page size: 101 labels where 100 were asked for, 31 variables
// where 30 were.
TEST_F(HostileAnswersTest, APageLargerThanAskedForIsRefused) {
  nlohmann::json labels = nlohmann::json::array();
  for (int i = 0; i < 101; i++) labels.push_back({{"name", "l" + std::to_string(i)}, {"color", "ededed"}, {"description", ""}});
  server.Script("GET", "/repos/octo/hello/labels", {{200, {}, labels.dump()}});
  RunOutput r = plain("baste", "labels:\n  - name: Docs\n    color: 0E8A16\n    description: Documentation\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("decoding labels: a page of 101 labels, more than the 100 asked for"));

  // Variables have a smaller page size than labels, hence a body of their own. total_count agrees
  // with the 31 entries, so the size of the page is the only thing left to object to.
  nlohmann::json variables = nlohmann::json::array();
  for (int i = 0; i < 31; i++) variables.push_back({{"name", "V" + std::to_string(i)}, {"value", "x"}});
  server.Script("GET", "/repos/octo/hello/actions/variables",
                {{200, {}, nlohmann::json{{"total_count", 31}, {"variables", variables}}.dump()}});
  r = plain("baste", "variables:\n  - name: REGION\n    value: eu\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("decoding variables: a page of 31 variables, more than the 30 asked for"));
}

// Neither the count nor the links can end this read: total_count promises 100,000 variables, one
// arrives per page, and each page links to another. Only the page limit stops it.
TEST_F(HostileAnswersTest, EndlessVariablePagesEndAtThePageLimit) {
  // Every page holds a new variable and points at a next one.
  std::vector<standin::Response> pages;
  // This makes 1,001 answers, one more than the limit. A client that went one page too far would
  // get a proper answer and be caught by the request count below. The first answer is page 1, so
  // answer `i` links to page `i + 2`.
  for (int i = 0; i <= 1000; i++) {
    nlohmann::json page = {{"total_count", 100000},
                           {"variables", {{{"name", "V" + std::to_string(i)}, {"value", "x"}}}}};
    pages.push_back({200,
                     {{"Link", "<" + server.api_root() + "repos/octo/hello/actions/variables?page=" +
                                   std::to_string(i + 2) + ">; rel=\"next\""}},
                     page.dump()});
  }
  server.Script("GET", "/repos/octo/hello/actions/variables", pages);
  RunOutput r = plain("alter", "variables:\n  - name: REGION\n    value: eu\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching variables: pagination limit of 1000 pages exceeded"));
  // Exactly 1,000 means that the limit is enforced before page 1,001 is requested, not after it
  // has been read.
  EXPECT_EQ(server.Requests("GET", "/repos/octo/hello/actions/variables").size(), 1000u);
  EXPECT_THAT(writes(), IsEmpty());
}

// Here the total size ends the read long before the page limit could. The bound is 67,108,864
// bytes: three pages come to about 60 MB and still fit, the fourth brings the sum to about 80 MB
// and is refused.
TEST_F(HostileAnswersTest, EndlessPagesOfLargeLabelsEndWithAMessageInBoundedMemory) {
  // Pages of 20 MB, each a hundred labels of 200 kB and a next link. The
  // run has 512 MiB of data at most, so a read that kept every page would
  // abort long before the page limit.
  nlohmann::json labels = nlohmann::json::array();
  for (int i = 0; i < 100; i++) {
    labels.push_back({{"name", "l" + std::to_string(i)}, {"color", "ededed"}, {"description", std::string(200000, 'x')}});
  }
  // One answer whose link leads to page 2 is enough, because it is served again for each later
  // request.
  server.Script("GET", "/repos/octo/hello/labels",
                {{200, {{"Link", "<" + server.api_root() + "repos/octo/hello/labels?page=2>; rel=\"next\""}},
                  labels.dump()}});
  repo.WriteFile(".vestak.yml", "labels:\n  - name: Docs\n    color: 0E8A16\n    description: Documentation\n"
                                "license: MIT\nswatches: []\n");
  // prlimit caps the data segment, and time passes on the exit status of the binary and adds a
  // line such as "peak 90000 kB" to standard error once it ends. Both figures can thus be read
  // from the one RunOutput.
  RunOutput r = testsupport::RunCommand({"prlimit", "--data=536870912", "/usr/bin/time", "-f", "peak %M kB",
                                         testsupport::VestakBinary(), "--format", "plain", "baste"},
                                        testsupport::StandinUserEnv(server, home), repo.path());
  // The output is cut to 2,000 characters so that a failure that prints label text does not flood
  // the test log.
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching labels: answers larger than 67108864 bytes in all\n"));
  // The last match is taken because time writes its line after the program's own output. Skipping
  // the five characters of "peak " leaves the number, and stol stops at the space before "kB".
  size_t peak = r.err.rfind("peak ");
  ASSERT_NE(peak, std::string::npos) << r.err.substr(0, 2000);
  EXPECT_LT(std::stol(r.err.substr(peak + 5)), 320 * 1024) << "kB at the peak of the run";
  // Four requests are the most that the size bound allows, as the fourth page already exceeds it.
  EXPECT_LT(server.Requests("GET", "/repos/octo/hello/labels").size(), 5u);
}

// The number of stars is estimated from the last page number, at 100 stars a page. The page given
// here is the largest signed 64-bit integer, so multiplying it unclamped would overflow. Clamped
// to 1,000,000 pages it gives 100,000,000 stars, which the card shows as 100.0M.
TEST_F(HostileAnswersTest, AnAbsurdLastStargazerPageGivesABoundedStarHistory) {
  repo.WriteFile(".vestak.yml", "repository:\n  description: Hello.\nswatches: []\n");
  ASSERT_FALSE(server.Seed({{"social",
                             {{"stargazers", nlohmann::json::array({"2024-01-01T12:00:00Z"})},
                              {"contributors", {{{"login", "alice"}, {"type", "User"}, {"avatar_url", ""}}}},
                              {"stats", {{"commits", 1}, {"openIssues", 0}, {"closedIssues", 0}, {"openPRs", 0},
                                         {"mergedPRs", 0}}},
                              {"discussions", {{"enabled", false}, {"count", 0}}}}}}));
  // Full pages: the first from January, every later one from June.
  auto page = [](const char* when) {
    nlohmann::json stars = nlohmann::json::array();
    // A hundred entries match the per_page=100 of the link, so no page looks like a short final
    // one.
    for (int i = 0; i < 100; i++) stars.push_back({{"starred_at", when}, {"user", {{"login", "u"}}}});
    return stars.dump();
  };
  const std::string last =
      "<" + server.api_root() + "repositories/1/stargazers?per_page=100&page=9223372036854775807>; rel=\"last\"";
  server.Script("GET", "/repos/octo/hello/stargazers",
                {{200, {{"Link", last}}, page("2024-01-02T12:00:00Z")}, {200, {{"Link", last}}, page("2024-06-01T12:00:00Z")}});
  RunOutput r = testsupport::RunBinary({"--format", "plain", "social", "--static", "--live"},
                                       testsupport::StandinUserEnv(server, home), repo.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(repo.Join("pages/social/stars-dark.svg"), std::ios::binary);
  const std::string card((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A hundred million stars at most: the page number is clamped before it
  // becomes a count.
  EXPECT_THAT(card, HasSubstr("100.0M stars"));
  // The clamp must also hold for the pages fetched as samples between the first and the last, not
  // just for the number printed on the card.
  for (const auto& req : server.Requests("GET", "/repos/octo/hello/stargazers")) {
    EXPECT_LE(std::stoll(req.params.find("page")->second), 1000000) << "sampled pages stay below the clamp";
  }
}

}  // namespace
}  // namespace vestak
