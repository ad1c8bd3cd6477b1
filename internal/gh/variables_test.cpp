#include "internal/gh/errors.hpp"
#include "internal/gh/standin_client_fixture.hpp"
#include "internal/gh/variables.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;
using model::VariableEntry;
using standin::Response;

// Adds scripted variables pages to the fixture, which supplies the server and a fresh client for
// each test.
class VariablesTest : public StandinClientTest {
 protected:
  std::string variablesPath() const { return path("/actions/variables"); }

  /// A scripted variables page of `names`, with a next link when `next`.
  Response page(const std::vector<std::string>& names, int total, bool next) const {
    // Every entry gets the same value, since the tests using this helper look at names, counts and
    // links.
    nlohmann::json vars = nlohmann::json::array();
    for (const auto& n : names) vars.push_back({{"name", n}, {"value", "v"}});
    Response r{200, {}, nlohmann::json{{"total_count", total}, {"variables", vars}}.dump()};
    // The link names page 2 whichever page carries it. That is enough, because ReadVariables takes
    // only the presence of a next link from it and counts page numbers itself.
    if (next) r.headers.push_back({"Link", "<" + server.api_root() + "repos/octo/hello/actions/variables?page=2>; rel=\"next\""});
    return r;
  }

  // Gives distinct names such as A0 to A29. Pages of one read need different prefixes, or they
  // would fail as duplicates.
  static std::vector<std::string> names(int n, const std::string& prefix) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(prefix + std::to_string(i));
    return out;
  }
};

// The first page is exactly full at 30 entries, the most the decoder accepts, and the second
// brings the sum to 35.
TEST_F(VariablesTest, ReadsEveryPageAndChecksTheTotal) {
  server.Script("GET", variablesPath(), {page(names(30, "A"), 35, true), page(names(5, "B"), 35, false)});
  auto read = ReadVariables(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  EXPECT_THAT(*read, SizeIs(35));
  auto pages = server.Requests("GET", variablesPath());
  ASSERT_THAT(pages, SizeIs(2));
  EXPECT_EQ(pages[1].query, "per_page=30&page=2");

  // The same 35 entries now come with a total of 36, so paging ends normally and only the final
  // count fails.
  server.Script("GET", variablesPath(), {page(names(30, "A"), 36, true), page(names(5, "B"), 36, false)});
  read = ReadVariables(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().Message(), "fetching variables: received 35 of 36 entries");
}

TEST_F(VariablesTest, MalformedAnswersFail) {
  struct Case {
    const char* name;
    std::vector<Response> pages;
    const char* text;
  };
  // Faults inside one page carry the page number in their text. The duplicate and the empty page
  // are noticed by the loop in ReadVariables after a page was decoded, so those two texts have no
  // such prefix.
  std::vector<Case> cases = {
      {"no total", {{200, {}, R"({"variables":[]})"}}, "fetching variables page 1: decoding variables: missing or invalid total_count or variables"},
      {"negative total", {{200, {}, R"({"total_count":-1,"variables":[]})"}}, "fetching variables page 1: decoding variables: missing or invalid total_count or variables"},
      {"no value", {{200, {}, R"({"total_count":1,"variables":[{"name":"A"}]})"}}, "fetching variables page 1: decoding variables: missing or invalid name or value"},
      {"empty name", {{200, {}, R"({"total_count":1,"variables":[{"name":"","value":""}]})"}}, "fetching variables page 1: decoding variables: missing or invalid name or value"},
      {"duplicate across pages", {page({"TOKEN_HINT"}, 2, true), page({"token_hint"}, 2, false)}, "decoding variables: duplicate name \"token_hint\""},
      {"empty page with next", {page({}, 3, true)}, "fetching variables: empty page with next link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Script("GET", variablesPath(), c.pages);
    auto read = ReadVariables(*client, "octo", "hello");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().Message(), c.text);
  }
  // The empty text is a value.
  server.Script("GET", variablesPath(), {{200, {}, R"({"total_count":1,"variables":[{"name":"A","value":""}]})"}});
  auto read = ReadVariables(*client, "octo", "hello");
  ASSERT_TRUE(read.ok()) << read.error().Message();
  // The value is optional, so this comparison would also fail if the entry had come back without
  // one.
  EXPECT_EQ((*read)[0].Value, "");
}

// The 404 is classified as a missing scope. The typed error has to be found beneath the page
// prefix, because callers tell a refusal from other failures by its type and not by its text.
TEST_F(VariablesTest, RefusedReadStaysRecognisable) {
  server.Script("GET", variablesPath(), {kNotFoundAnswer});
  auto read = ReadVariables(*client, "octo", "hello");
  ASSERT_FALSE(read.ok());
  const auto* scope = read.error().As<ErrInsufficientScope>();
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->operation.kind, OperationKind::kFetchVariables);
  EXPECT_THAT(read.error().Message(), StartsWith("fetching variables page 1: fetch variables: insufficient scope"));
}

// Names match without regard to case but values do not: same with "a" needs no write, while
// CASEONLY goes from "x" to "X" and is patched.
TEST_F(VariablesTest, WritesOnlyValuesThatDiffer) {
  std::vector<VariableEntry> live = {{"Same", "a"}, {"CaseOnly", "x"}, {"changed", "old"}};
  std::vector<VariableEntry> declared = {{"same", "a"}, {"CASEONLY", "X"}, {"Changed", "new"}, {"NEW", ""}};
  // Gives the server the same variables as the live list, so the updates address names it knows.
  server.WithModel([](standin::RepoModel& m) {
    m.variables = {{{"name", "Same"}, {"value", "a"}}, {{"name", "CaseOnly"}, {"value", "x"}},
                   {{"name", "changed"}, {"value", "old"}}};
  });
  VariablesApplied out = ApplyVariables(*client, "octo", "hello", declared, &live);
  ASSERT_FALSE(out.err) << out.err.Message();
  EXPECT_THAT(writes(), ElementsAre("PATCH " + path("/actions/variables/CaseOnly") + R"( {"value":"X"})",
                                    "PATCH " + path("/actions/variables/changed") + R"( {"value":"new"})",
                                    "POST " + path("/actions/variables") + R"( {"name":"NEW","value":""})"))
      << "an update keeps the live name's letter case";
  // Three of the four declared entries were written. They are recorded in declared order, which
  // puts the created one at index 2.
  ASSERT_THAT(out.value.applied, SizeIs(3));
  EXPECT_EQ(out.value.applied[2].kind, OperationKind::kCreateVariable);
  EXPECT_EQ(out.value.applied[2].String(), "create variable \"NEW\"");
}

TEST_F(VariablesTest, RefusedWriteIsSkippedAndAFailureCountsWhatIsLeft) {
  // The answers meet the POSTs in order: A is created, B is refused with 403 and C fails with 500.
  server.Script("POST", variablesPath(), {{201, {}, "{}"}, kForbiddenAnswer, {500, {}, R"({"message":"boom"})"}});
  // An empty list means nothing is live yet, so all four become creations; a null pointer would
  // stop the call.
  std::vector<VariableEntry> live;
  VariablesApplied out =
      ApplyVariables(*client, "octo", "hello", {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}}, &live);
  ASSERT_TRUE(out.err);
  // C and D make up the 2 remaining. B was skipped, so it counts neither as applied nor as left.
  EXPECT_EQ(out.err.Message(), "applying variables: 1 applied, 2 remaining: writing variable \"C\": HTTP 500: boom (" +
                                   server.api_root() + "repos/octo/hello/actions/variables)");
  ASSERT_THAT(out.value.applied, SizeIs(1));
  ASSERT_THAT(out.value.skipped, SizeIs(1));
  EXPECT_EQ(out.value.skipped[0].operation.variable, "B");
  // A, B and C reached the server; D was not tried after the failure.
  EXPECT_THAT(writes(), SizeIs(3));
}

TEST_F(VariablesTest, PreconditionsAreCheckedBeforeAnyWrite) {
  std::vector<VariableEntry> live = {{"A", "1"}};
  std::vector<VariableEntry> noValueLive = {{"A", std::nullopt}};
  struct Case {
    const char* name;
    std::vector<VariableEntry> declared;
    const std::vector<VariableEntry>* live;
    const char* text;
  };
  // In the last case B has a value and is not live, so it would be created if values were checked
  // entry by entry. The missing value of C must stop the call first.
  std::vector<Case> cases = {
      {"no live list", {{"A", "2"}}, nullptr, "applying variables: current collection is unavailable"},
      {"live without value", {{"A", "2"}}, &noValueLive, "applying variables: current value is missing for \"A\""},
      {"declared without value", {{"B", "1"}, {"C", std::nullopt}}, &live,
       "applying variables: desired value is missing for \"C\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VariablesApplied out = ApplyVariables(*client, "octo", "hello", c.declared, c.live);
    EXPECT_EQ(out.err.Message(), c.text);
  }
  EXPECT_FALSE(ApplyVariables(*client, "octo", "hello", {}, nullptr).err) << "nothing declared checks nothing";
  // The log covers all the calls above, so one look shows that none of them sent a request, not
  // even a read.
  EXPECT_THAT(calls(), IsEmpty());
}

}  // namespace
}  // namespace vestak::gh
