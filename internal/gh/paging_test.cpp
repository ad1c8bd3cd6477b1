#include <functional>

#include "internal/gh/labels.hpp"
#include "internal/gh/pages.hpp"
#include "internal/gh/paging.hpp"
#include "internal/gh/standin_client_fixture.hpp"
#include "internal/gh/variables.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;

// Maps a missing link to "(none)", so that the tables can hold plain strings for both outcomes.
std::string targetOf(const std::optional<WebLink>& link) { return link ? link->target : "(none)"; }

TEST(LinkHeaderTest, FindsRelationsAsWritten) {
  struct Case {
    const char* header;
    // A target that is really "(none)" could not be told from a missing link, so no case uses one.
    const char* next;  // target of the next link, "(none)" when there is none
    const char* last;
  };
  const std::vector<Case> cases = {
      {R"(<https://h/x?page=2>; rel="next")", "https://h/x?page=2", "(none)"},
      {"<u1>; rel=next", "u1", "(none)"},
      {"<u1> ; rel = \"next\" ", "u1", "(none)"},
      {"<u1>;\trel\t=\tnext", "u1", "(none)"},
      {R"(<u1>; REL="next")", "u1", "(none)"},
      {R"(<u1>; rel="NEXT")", "u1", "(none)"},
      {R"(<u1>; rel="next last")", "u1", "u1"},
      {R"(<u1>; rel="prev  Next")", "u1", "(none)"},
      {"<u1>;rel=next,<u2>;rel=last", "u1", "u2"},
      {R"(<u1>; rel="next"; title*=UTF-8'de'n%c3%a4chstes)", "u1", "(none)"},
      {R"(<u1>; anchor="#x"; rel="next")", "u1", "(none)"},
      // Look-alikes inside targets and quoted strings are no relations.
      {R"(<https://h/x?rel="next">; rel="last")", "(none)", "https://h/x?rel=\"next\""},
      {R"(<https://h/x?a=1,2>; rel="prev", <u2>; rel="next")", "u2", "(none)"},
      {R"(<u1>; title="a, <u3>; rel=\"next\""; rel="prev", <u2>; rel="last")", "(none)", "u2"},
      {R"(<u1>; rel="nextpage")", "(none)", "(none)"},
      {R"(<u1>; rel="next-last")", "(none)", "(none)"},
      // Only the first rel of a link counts.
      {R"(<u1>; rel="prev"; rel="next")", "(none)", "(none)"},
      // What is not a link is skipped up to the next comma.
      {R"(rel="next")", "(none)", "(none)"},
      {R"(garbage "a,b"; rel="next", <u2>; rel="next")", "u2", "(none)"},
      {R"(<u1> rel="next", <u2>; rel="last")", "(none)", "u2"},
      {R"(<u1>; rel="next)", "(none)", "(none)"},
      {"<u1; rel=next", "(none)", "(none)"},
      {"", "(none)", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    HeaderMap headers;
    headers.Add("Link", c.header);
    EXPECT_EQ(targetOf(FindLink(headers, "next")), c.next);
    // hasNextPage must agree with FindLink on each header. The std::string is needed because
    // comparing two char pointers would compare addresses, not text.
    EXPECT_EQ(hasNextPage(headers), std::string(c.next) != "(none)");
    EXPECT_EQ(targetOf(FindLink(headers, "last")), c.last);
  }
}

TEST(LinkHeaderTest, ReadsParametersAndEveryHeader) {
  // One value covers several rules: blanks inside "<...>" are trimmed, names are lowered while
  // values keep their case, \" becomes a plain quote, and a bare name such as crossorigin gets an
  // empty value. The second link has no parameters at all.
  EXPECT_THAT(ParseLinkHeader(R"(< u1 >; Rel="next"; TITLE="say \"hi\""; crossorigin, <u2>)"),
              ElementsAre(WebLink{"u1", {{"rel", "next"}, {"title", "say \"hi\""}, {"crossorigin", ""}}},
                          WebLink{"u2", {}}));
  HeaderMap headers;
  headers.Add("Link", R"(<u1>; rel="prev")");
  // The lower-case name shows that headers are found whatever their letter case. The first header
  // holds only "prev", so the search has to go on to this one.
  headers.Add("link", R"(<u2>; rel="next")");
  EXPECT_EQ(targetOf(FindLink(headers, "next")), "u2") << "a later Link header counts as well";
}

class PagedReadBudgetTest : public StandinClientTest {};

TEST_F(PagedReadBudgetTest, EndlessLargePagesEndAtTheByteBudget) {
  // Pages of about 1 MB each, every one with entries of its own and a next
  // link: a read ends once its pages exceed 64 MiB in all, long before the
  // page limit.
  const std::string filler(10000, 'x');
  // Builds one page of `count` entries numbered on from the page before: with a count of 100, page
  // 0 holds 1 to 100 and page 2 holds 201 to 300, so no number comes twice.
  auto entries = [&](int page, int count, auto entry) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; i++) list.push_back(entry(page * count + i + 1));
    return list;
  };
  struct Case {
    const char* read;
    std::string api_path;
    std::function<nlohmann::json(int)> page;
    // Runs the reader and keeps only its error; the entries read so far do not matter here.
    std::function<Error()> run;
  };
  const std::vector<Case> cases = {
      {"fetching labels", path("/labels"),
       [&](int page) {
         return entries(page, 100, [&](int n) {
           return nlohmann::json{{"name", "l" + std::to_string(n)}, {"color", "ededed"}, {"description", filler}};
         });
       },
       [&] { return ReadLabels(*client, "octo", "hello").error(); }},
      {"fetching variables", path("/actions/variables"),
       [&](int page) {
         auto vars = entries(page, 30, [&](int n) {
           // Three fillers make 30,000 characters a value, so 30 variables come to about 900 kB,
           // close to the 100 entries of 10,000 in the other cases.
           return nlohmann::json{{"name", "V" + std::to_string(n)}, {"value", filler + filler + filler}};
         });
         // The total is far above the 3,000 variables that 100 pages hold, so the count gives a
         // reader no reason to stop early.
         return nlohmann::json{{"total_count", 1000000}, {"variables", vars}};
       },
       [&] { return ReadVariables(*client, "octo", "hello").error(); }},
      {"reading github-pages branch policies", path("/environments/github-pages/deployment-branch-policies"),
       [&](int page) {
         auto list = entries(page, 100, [&](int n) {
           return nlohmann::json{{"id", n}, {"name", filler + std::to_string(n)}, {"type", "branch"}};
         });
         return nlohmann::json{{"total_count", 1000000}, {"branch_policies", list}};
       },
       [&] { return ReadPagesEnvironment(*client, "octo", "hello", "main", true).error(); }},
  };
  ASSERT_FALSE(server.Seed({{"pages",
                             {{"environment", {{"deployment_branch_policy",
                                                {{"protected_branches", false}, {"custom_branch_policies", true}}}}},
                              {"policies", nlohmann::json::array()}}}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    // Scripts and log are cleared for each case, so the count below covers this reader's requests
    // alone.
    server.ClearScripts();
    server.ClearLog();
    std::vector<standin::Response> pages;
    for (int page = 0; page < 100; page++) {
      // The next link names page 2 on every page, so following links never comes to an end.
      pages.push_back({200, {{"Link", "<" + server.api_root() + c.api_path.substr(1) + "?page=2>; rel=\"next\""}},
                       c.page(page).dump()});
    }
    server.Script("GET", c.api_path, pages);
    Error err = c.run();
    EXPECT_EQ(err.Message(), std::string(c.read) + ": answers larger than 67108864 bytes in all");
    EXPECT_TRUE(err.Is<ErrPagesTooLarge>());
    size_t read = server.Requests("GET", c.api_path).size();
    // 67,108,864 bytes are passed at about page 67 with pages of 1 MB and at about page 75 with
    // pages of 900 kB. Both lie between the bounds and below the 100 scripted pages, so the script
    // does not run out first.
    EXPECT_GT(read, 50u) << "the budget holds every page up to 64 MiB";
    EXPECT_LT(read, 80u);
  }
}

}  // namespace
}  // namespace vestak::gh
