#include <cstdio>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/client.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/http_transport.hpp"
#include "internal/platform/text.hpp"
#include "test/standin/fixture.hpp"

namespace vestak::gh {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using standin::Response;

// A file that cannot be opened reads as "", without an error of its own.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ClientTest : public standin::StandinEnvTest {
 protected:
  // Makes a new client, and with it a new connection, on each call. A test about one connection
  // has to keep the pointer.
  std::shared_ptr<RESTClient> client() {
    auto c = NewRESTClient(server.host());
    // EXPECT is used because the ASSERT macros work only in functions that return nothing.
    EXPECT_TRUE(c.ok()) << c.error().Message();
    return c.ok() ? *c : nullptr;
  }
};

TEST_F(ClientTest, SendsTheHeadersAndTokenAndDecodesTheAnswer) {
  nlohmann::json user;
  // An Error is true when it holds a failure, so ASSERT_FALSE means that the call succeeded.
  ASSERT_FALSE(client()->Do("GET", "user", std::nullopt, &user));
  EXPECT_EQ(user["login"], "octocat");
  auto log = server.Requests("GET", "/user");
  ASSERT_EQ(log.size(), 1u);
  // Requests are looked up by their path below the REST root, while the logged path includes
  // "/api/v3".
  EXPECT_EQ(log[0].path, "/api/v3/user");
  EXPECT_EQ(log[0].Header("Accept"), "application/vnd.github+json");
  EXPECT_EQ(log[0].Header("User-Agent"), "vestak/0.8.2");
  EXPECT_EQ(log[0].Header("Authorization"), "token standin-token");
}

// Each test runs in a process of its own, so the library is first loaded
// here, by the warm-up thread and the first request at the same time.
TEST_F(ClientTest, RequestsSentWhileTheLibraryWarmsUpGetTheirAnswers) {
  // Declared outside the block, so that the client made during the warm-up is still there for the
  // request after it.
  std::shared_ptr<RESTClient> c;
  {
    TransportWarmup warmup;
    c = client();
    ASSERT_FALSE(c->Do("GET", "user", std::nullopt, nullptr));
  }
  {
    TransportWarmup again;  // the library is loaded: nothing left to wait for
  }
  nlohmann::json user;
  ASSERT_FALSE(c->Do("GET", "user", std::nullopt, &user));
  EXPECT_EQ(user["login"], "octocat");
  // One request from each phase: none was lost or sent a second time while the library was
  // loading.
  EXPECT_EQ(server.Requests("GET", "/user").size(), 2u);
}

TEST_F(ClientTest, ReusesOneConnectionAcrossRequests) {
  // One client is kept for the whole loop; calling client() inside it would open a connection each
  // time.
  auto c = client();
  for (int i = 0; i < 3; i++) ASSERT_FALSE(c->Do("GET", "user", std::nullopt, nullptr));
  auto log = server.Log();
  ASSERT_EQ(log.size(), 3u);
  // The remote port is the client's end of the connection, so an unchanged port means that the
  // same connection was used.
  EXPECT_EQ(log[0].remote_port, log[1].remote_port);
  EXPECT_EQ(log[1].remote_port, log[2].remote_port);
}

TEST_F(ClientTest, JSONErrorAnswerBecomesAnHTTPErrorWithItems) {
  // The entries cover the forms an error can take: known codes, which are turned into phrases, a
  // custom code with its own message, and a plain string.
  server.Script("POST", "/repos/octo/hello/labels",
                {{422,
                  {{"X-Trace", "abc"}},
                  R"({"message":"Validation Failed","errors":[{"resource":"Label","field":"name","code":"already_exists"},)"
                  R"({"resource":"Label","field":"color","code":"invalid"},{"code":"custom","message":"custom words"},"plain words"]})"}});
  // Goes through sendJSON rather than Do, which is why the expected text below is a single line.
  Error err = sendJSON(*client(), "POST", RepoPath("octo", "hello", "/labels"), {{"name", "bug"}});
  const auto* http = err.As<HTTPError>();
  ASSERT_NE(http, nullptr) << err.Message();
  EXPECT_EQ(http->status_code, 422);
  // Asked for in lower case although it was sent as "X-Trace", as header names are matched without
  // case.
  EXPECT_EQ(http->headers.Get("x-trace"), "abc");
  EXPECT_EQ(http->request_url, server.api_root() + "repos/octo/hello/labels");
  ASSERT_EQ(http->errors.size(), 3u);
  EXPECT_EQ(http->errors[0].code, "already_exists");
  // Bounded: one line, the further lines joined.
  EXPECT_EQ(err.Message(), "HTTP 422: Validation Failed: Label.name already exists; Label.color is invalid; custom "
                           "words (" + server.api_root() + "repos/octo/hello/labels)");
}

TEST_F(ClientTest, UnboundedMultiLineMessageFollowsOnNewLines) {
  server.Script("GET", "/user", {{422, {}, R"({"message":"first","errors":["second"]})"}});
  // Do returns the error as MakeHTTPError built it: the message is "first\nsecond", and the
  // address is placed after its first line.
  Error err = client()->Do("GET", "user", std::nullopt, nullptr);
  EXPECT_EQ(err.Message(), "HTTP 422: first (" + server.api_root() + "user)\nsecond");
}

TEST_F(ClientTest, NonJSONAnswerGivesTheStatusLine) {
  // The HTML type keeps the body from being read, and the status line becomes the message. That
  // line begins with the code, so 500 appears twice in the text.
  server.Script("GET", "/user", {{500, {{"Content-Type", "text/html"}}, "<html>oops</html>"}});
  Error err = client()->Do("GET", "user", std::nullopt, nullptr);
  EXPECT_EQ(err.Message(), "HTTP 500: 500 Internal Server Error (" + server.api_root() + "user)");
  // An empty JSON object has neither a message nor errors, so the text is the short form without a
  // colon.
  server.Script("GET", "/user", {{404, {}, "{}"}});
  EXPECT_EQ(client()->Do("GET", "user", std::nullopt, nullptr).Message(), "HTTP 404 (" + server.api_root() + "user)");
}

TEST_F(ClientTest, NoContentIsNotDecodedButABrokenBodyIsAnError) {
  server.Script("PUT", "/repos/octo/hello/vulnerability-alerts", {{204, {}, ""}});
  EXPECT_FALSE(client()->Do("PUT", RepoPath("octo", "hello", "/vulnerability-alerts"), std::nullopt, nullptr));
  auto put = server.Requests("PUT", "/repos/octo/hello/vulnerability-alerts");
  ASSERT_EQ(put.size(), 1u);
  // A PUT without a body still has to state its length.
  EXPECT_EQ(put[0].Header("Content-Length"), "0");
  // Do does not look at the content type of a 2xx answer; it is the decoding that fails, even
  // though no result was asked for.
  server.Script("GET", "/user", {{200, {}, "not json"}});
  Error err = client()->Do("GET", "user", std::nullopt, nullptr);
  EXPECT_THAT(err.Message(), HasSubstr("invalid JSON"));
}

TEST_F(ClientTest, RawRequestReturnsHeadersAndBody) {
  // The Link header is what a caller needs Request for, since Do passes on the decoded body alone.
  server.Script("GET", "/repos/octo/hello/labels",
                {{200, {{"Link", "<" + server.api_root() + "repos/octo/hello/labels?page=2>; rel=\"next\""}}, "[]"}});
  auto raw = client()->Request("GET", RepoPath("octo", "hello", "/labels"), std::nullopt);
  ASSERT_TRUE(raw.ok()) << raw.error().Message();
  EXPECT_EQ(raw->status_code, 200);
  EXPECT_THAT(raw->headers.Get("link"), HasSubstr("rel=\"next\""));
  // The body comes back as text and is not decoded.
  EXPECT_EQ(raw->body, "[]");
  // A spent rate limit shows in the header and in the message, and the HTTPError carries both on
  // to classifyHTTPError.
  server.Script("GET", "/repos/octo/hello/labels", {{403, {{"X-RateLimit-Remaining", "0"}}, R"({"message":"API rate limit exceeded"})"}});
  auto refused = client()->Request("GET", RepoPath("octo", "hello", "/labels"), std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(classifyHTTPError(refused.error(), Op(OperationKind::kCreateLabel)).Is<ErrRateLimited>());
}

TEST_F(ClientTest, FailsWithATLSErrorWithoutTheStandInCA) {
  set("SSL_CERT_FILE", std::nullopt);
  // The handshake fails before any HTTP request is written, which is why the server's log stays
  // empty.
  Error err = client()->Do("GET", "user", std::nullopt, nullptr);
  const auto* transport = err.As<TransportError>();
  ASSERT_NE(transport, nullptr) << err.Message();
  EXPECT_TRUE(transport->tls());
  EXPECT_THAT(err.Message(), HasSubstr("TLS error"));
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(ClientTest, TrustsACertificateDirectoryFromSSLCertDir) {
  FILE* f = std::fopen(server.ca_file().c_str(), "r");
  ASSERT_NE(f, nullptr);
  X509* ca = PEM_read_X509(f, nullptr, nullptr, nullptr);
  // Closed before the result is checked, so the file does not stay open when the certificate
  // cannot be read.
  std::fclose(f);
  ASSERT_NE(ca, nullptr);
  char name[16];
  // OpenSSL finds a certificate in a directory by file name: the hash of its subject in eight hex
  // digits, then ".0" for the first with that hash. With the closing NUL this takes 11 of the 16
  // bytes.
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
  // The certificate can go now, as its hash has been written into the name.
  X509_free(ca);
  home.WriteFile(std::string("certs/") + name, readFile(server.ca_file()));
  set("SSL_CERT_FILE", std::nullopt);
  set("SSL_CERT_DIR", home.Join("certs"));
  // With SSL_CERT_FILE unset, success here can only come from the directory.
  Error err = client()->Do("GET", "user", std::nullopt, nullptr);
  EXPECT_FALSE(err) << err.Message();
}

TEST_F(ClientTest, FollowsNoRedirectAndSendsNoTokenElsewhere) {
  standin::Options other_options;
  // The second server is set up without a token, as the request that reaches it later must carry
  // none.
  other_options.token = "";
  standin::Standin other(other_options);
  ASSERT_FALSE(other.Start());
  // Trust both servers, so that only the origin decides.
  home.WriteFile("bundle.pem", readFile(server.ca_file()) + readFile(other.ca_file()));
  set("SSL_CERT_FILE", home.Join("bundle.pem"));
  // Both servers run on this machine, but the port alone already makes this a different origin.
  std::string elsewhere = "https://localhost:" + std::to_string(other.port()) + "/api/v3/user";
  server.Script("GET", "/user", {{302, {{"Location", elsewhere}}, ""}});
  Error err = client()->Do("GET", "user", std::nullopt, nullptr);
  ASSERT_NE(err.As<HTTPError>(), nullptr) << err.Message();
  // The redirect answer itself is returned, and as 302 is not a 2xx status, Do turns it into an
  // HTTPError.
  EXPECT_EQ(err.As<HTTPError>()->status_code, 302);
  EXPECT_THAT(other.Log(), IsEmpty());

  // A full address on another origin goes without the token.
  Error other_err = client()->Do("GET", elsewhere, std::nullopt, nullptr);
  ASSERT_FALSE(other_err) << other_err.Message();
  auto log = other.Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0].HasHeader("Authorization"));
  // The same address on the client's own origin carries it.
  server.ClearScripts();
  // The scripts are cleared first, since the 302 set for this path would answer again.
  ASSERT_FALSE(client()->Do("GET", server.api_root() + "user", std::nullopt, nullptr));
  // The last entry is the one to check, as the redirected request to the same path is in the log
  // too.
  EXPECT_EQ(server.Requests("GET", "/user").back().Header("Authorization"), "token standin-token");
  EXPECT_THAT(other.Violations(), IsEmpty());
}

TEST_F(ClientTest, FollowsARedirectOnItsOwnOriginWithTheToken) {
  // A renamed repository answers 301 with its new address.
  const std::string renamed = server.api_root() + "repos/octo/renamed";
  // The first address answers with a redirect and the second with the content, so the decoded name
  // shows which answer reached the caller.
  server.Script("GET", "/repos/octo/hello", {{301, {{"Location", renamed}}, ""}});
  server.Script("GET", "/repos/octo/renamed", {{200, {}, R"({"name":"renamed"})"}});
  nlohmann::json repo;
  Error err = client()->Do("GET", "repos/octo/hello", std::nullopt, &repo);
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(repo["name"], "renamed");
  auto followed = server.Requests("GET", "/repos/octo/renamed");
  ASSERT_EQ(followed.size(), 1u);
  // The token is decided anew for each hop, so the second request has to be checked separately
  // from the first.
  EXPECT_EQ(followed[0].Header("Authorization"), "token standin-token");

  // A location without scheme and host stays on the origin too.
  server.Script("GET", "/repos/octo/hello", {{302, {{"Location", "/api/v3/repos/octo/renamed"}}, ""}});
  ASSERT_FALSE(client()->Do("GET", "repos/octo/hello", std::nullopt, nullptr));
  // Two in all: one from the full address above and one from this location.
  EXPECT_EQ(server.Requests("GET", "/repos/octo/renamed").size(), 2u);
}

TEST_F(ClientTest, RedirectsKeepOrRefuseTheMethodByTheirStatus) {
  const std::string renamed = server.api_root() + "repos/octo/renamed";
  const std::string body = R"({"has_wiki":false})";
  // 307 and 308 repeat the request as it was.
  server.Script("PATCH", "/repos/octo/hello", {{307, {{"Location", renamed}}, ""}});
  server.Script("PATCH", "/repos/octo/renamed", {{200, {}, "{}"}});
  // The body is given as text, so that it can be compared byte for byte with what arrives after
  // the redirect.
  ASSERT_FALSE(client()->Do("PATCH", "repos/octo/hello", body, nullptr));
  auto repeated = server.Requests("PATCH", "/repos/octo/renamed");
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].body, body);

  // A 301 would make the write a read: it is not followed.
  server.Script("PATCH", "/repos/octo/hello", {{301, {{"Location", renamed}}, ""}});
  Error err = client()->Do("PATCH", "repos/octo/hello", body, nullptr);
  ASSERT_NE(err.As<HTTPError>(), nullptr) << err.Message();
  EXPECT_EQ(err.As<HTTPError>()->status_code, 301);
  // The count is still that of the 307 above: the refused redirect added no PATCH, and the next
  // line shows that it did not become a GET either.
  EXPECT_EQ(server.Requests("PATCH", "/repos/octo/renamed").size(), 1u);
  EXPECT_THAT(server.Requests("GET", "/repos/octo/renamed"), IsEmpty());
}

TEST_F(ClientTest, ARedirectLoopEndsAfterAFewHops) {
  // The address redirects to itself and the script keeps answering, so only the client's limit
  // ends the exchange.
  server.Script("GET", "/repos/octo/hello", {{301, {{"Location", server.api_root() + "repos/octo/hello"}}, ""}});
  Error err = client()->Do("GET", "repos/octo/hello", std::nullopt, nullptr);
  ASSERT_NE(err.As<HTTPError>(), nullptr) << err.Message();
  EXPECT_EQ(err.As<HTTPError>()->status_code, 301);
  // The first request goes out with hops at 0 and the last with hops at 5, where the redirect
  // answer is returned.
  EXPECT_EQ(server.Requests("GET", "/repos/octo/hello").size(), 6u) << "the request and five redirects";
}

TEST_F(ClientTest, ARedirectToAnotherPortOrSchemeIsNotFollowed) {
  standin::Standin other;
  ASSERT_FALSE(other.Start());
  home.WriteFile("bundle.pem", readFile(server.ca_file()) + readFile(other.ca_file()));
  set("SSL_CERT_FILE", home.Join("bundle.pem"));
  const std::string port = std::to_string(server.port());
  // The first three differ from the client's origin by port, by scheme and by the user part before
  // "@". The last names the right host and port, but a location that begins with "//" is refused
  // outright.
  for (const std::string& location :
       {"https://127.0.0.1:" + std::to_string(other.port()) + "/api/v3/user",
        "http://127.0.0.1:" + port + "/api/v3/user",
        "https://standin-token@127.0.0.1:" + port + "/api/v3/user", "//127.0.0.1:" + port + "/api/v3/user"}) {
    SCOPED_TRACE(location);
    // Cleared on each round, so that a log of one entry means that this redirect was not followed.
    server.ClearLog();
    // A 308 may be followed for any method, so the location alone decides the outcome.
    server.Script("GET", "/user", {{308, {{"Location", location}}, ""}});
    Error err = client()->Do("GET", "user", std::nullopt, nullptr);
    ASSERT_NE(err.As<HTTPError>(), nullptr) << err.Message();
    EXPECT_EQ(err.As<HTTPError>()->status_code, 308);
    EXPECT_EQ(server.Log().size(), 1u);
  }
  EXPECT_THAT(other.Log(), IsEmpty());
}

TEST_F(ClientTest, ATokenWithAControlCharacterIsNeverSent) {
  // The tokens hold a CR LF pair, a lone CR, a tab and a NUL. The last is given with its length,
  // as the literal would otherwise end at the NUL.
  const std::vector<std::string> tokens = {"abc\r\nX-Injected: 1", "abc\r", "a\tb", std::string("a\0b", 3)};
  for (const std::string& token : tokens) {
    ClientOptions o;
    o.host = server.host();
    o.rest_root = server.api_root();
    o.graphql_url = "https://" + server.host() + "/api/graphql";
    o.token = token;
    o.timeout = std::chrono::seconds(10);
    // The options are filled in by hand, so the token reaches the transport exactly as written.
    // Making the client succeeds; the refusal comes with the request.
    auto c = NewCurlRESTClient(o);
    ASSERT_TRUE(c.ok());
    Error err = (*c)->Do("GET", "user", std::nullopt, nullptr);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), "the GitHub token holds a control character; refusing to send it");
  }
  // Checked once after the loop: none of the tokens led to a request.
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(ClientTest, GivesUpAfterTheTimeOut) {
  ClientOptions o;
  o.host = server.host();
  o.rest_root = server.api_root();
  // graphql_url stays empty, which a REST client allows; the token then goes to the REST origin
  // alone.
  o.token = server.options().token;
  o.timeout = std::chrono::milliseconds(200);
  auto c = NewCurlRESTClient(o);
  ASSERT_TRUE(c.ok());
  // The last field holds the answer back well past the 200 ms limit, so the request ends before
  // the answer arrives.
  server.Script("GET", "/user", {{200, {}, R"({"login":"late"})", 1500}});
  Error err = (*c)->Do("GET", "user", std::nullopt, nullptr);
  // A time-out is a TransportError, not an HTTPError, as there is no status to report.
  ASSERT_NE(err.As<TransportError>(), nullptr) << err.Message();
  EXPECT_THAT(err.Message(), HasSubstr("timed out"));
}

TEST_F(ClientTest, EscapesNamesAsPathSegments) {
  // A slash inside the name becomes %2F and stays within its segment, while the slash that begins
  // "/labels" is kept.
  EXPECT_EQ(RepoPath("octo", "a b/c?d", "/labels"), "repos/octo/a%20b%2Fc%3Fd/labels");
  EXPECT_EQ(RepoPath("..", ".", ""), "repos/%2E%2E/%2E");
  EXPECT_EQ(PathEscape("a.b-c_d~e+f@g:h"), "a.b-c_d~e%2Bf%40g%3Ah");
  // The second argument lists further characters to leave as they are. The space and "ü" are not
  // among them; the latter becomes its two UTF-8 bytes, C3 and BC.
  EXPECT_EQ(platform::PercentEncode("o/r+e@p:o ü", "/@:+"), "o/r+e@p:o%20%C3%BC");
  nlohmann::json label;
  server.WithModel([](standin::RepoModel& m) { m.labels.push_back({{"name", "good first issue"}, {"color", "7057ff"}}); });
  // RepoPath does not escape its last argument, so the label's name is escaped here before it is
  // joined on.
  ASSERT_FALSE(client()->Do("GET", RepoPath("octo", "hello", "/labels/" + PathEscape("good first issue")), std::nullopt, &label));
  EXPECT_EQ(label["color"], "7057ff");
  // The log keeps the path as it was sent, with the escapes still in place.
  EXPECT_EQ(server.Log().back().path, "/api/v3/repos/octo/hello/labels/good%20first%20issue");
}

TEST_F(ClientTest, GraphQLDecodesDataAndReportsErrors) {
  auto c = NewGraphQLClient(server.host());
  ASSERT_TRUE(c.ok());
  // The two answers are used in turn, the first for the plain query and the second for the failing
  // one.
  server.ScriptGraphQL({{200, {}, R"({"data":{"viewer":{"login":"octocat"}}})"},
                        {200, {}, R"({"data":null,"errors":[{"message":"one"},{"message":"two"}]})"}});
  nlohmann::json data;
  ASSERT_FALSE((*c)->Do("query { viewer { login } }", nlohmann::json::object(), &data));
  EXPECT_EQ(data["viewer"]["login"], "octocat");
  // The {} makes a null JSON value, which the client sends as an empty object.
  Error err = (*c)->Do("query { viewer { login } }", {}, &data);
  EXPECT_EQ(err.Message(), "GraphQL: one, two");
  auto log = server.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].path, "/api/graphql");
  EXPECT_EQ(nlohmann::json::parse(log[0].body)["query"], "query { viewer { login } }");
  EXPECT_EQ(log[0].Header("Authorization"), "token standin-token");
}

TEST_F(ClientTest, ExtraHeadersReplaceTheDefaults) {
  auto c = NewRESTClientWithHeaders(server.host(), {{"Accept", "application/vnd.github.star+json"}});
  ASSERT_TRUE(c.ok());
  ASSERT_FALSE((*c)->Do("GET", "user", std::nullopt, nullptr));
  auto log = server.Log();
  ASSERT_EQ(log.size(), 1u);
  // The caller's value takes the place of the default, and the user agent below shows that other
  // defaults stay.
  EXPECT_EQ(log[0].Header("Accept"), "application/vnd.github.star+json");
  EXPECT_EQ(log[0].Header("User-Agent"), "vestak/0.8.2");
}

TEST_F(ClientTest, StandInRejectsARequestTheRESTDescriptionDoesNotAllow) {
  // On purpose: a property GitHub's description does not have, and an
  // operation it does not know.
  expect_no_violations = false;
  Error err = sendJSON(*client(), "PATCH", RepoPath("octo", "hello"), {{"has_wikis", true}});
  ASSERT_NE(err.As<HTTPError>(), nullptr) << err.Message();
  EXPECT_EQ(err.As<HTTPError>()->status_code, 422);
  Error unknown = client()->Do("GET", RepoPath("octo", "hello", "/nothing-here"), std::nullopt, nullptr);
  EXPECT_EQ(unknown.As<HTTPError>()->status_code, 404);
  // The query is part of the unescaped last argument, so "?" reaches the server as the start of a
  // query.
  Error bad_query = client()->Do("GET", RepoPath("octo", "hello", "/labels?per_page=many"), std::nullopt, nullptr);
  EXPECT_EQ(bad_query.As<HTTPError>()->status_code, 400);
  // The violations are listed in the order of the requests: a body property, an unknown path and a
  // query value.
  auto violations = server.Violations();
  ASSERT_EQ(violations.size(), 3u);
  EXPECT_EQ(violations[0], "PATCH /repos/{owner}/{repo}: body.has_wikis: unknown property");
  EXPECT_THAT(violations[1], HasSubstr("no such operation"));
  EXPECT_THAT(violations[2], HasSubstr("query parameter per_page=many: not an integer"));
}

TEST_F(ClientTest, RefusesAnInvalidHost) {
  // The host holds a "/" and a "?", which would move the end of the host once it is put into an
  // address. It is refused when the client is made, before any request.
  auto c = NewRESTClient("evil.example/path?");
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().Message(), "invalid GitHub host \"evil.example/path?\"");
}

}  // namespace
}  // namespace vestak::gh
