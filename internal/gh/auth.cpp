/*
 * Builds REST and GraphQL clients for a GitHub host and checks that a usable token exists for it.
 * The default factories go through optionsFor, which turns a host into checked options with URLs,
 * token and time-out. CheckAuth looks at the token alone, while VerifyAuth runs that check first,
 * then makes a client through the replaceable factory and asks GitHub for the login. The three
 * function objects are mutable globals, so replacing one affects later calls everywhere.
 */
#include "internal/gh/auth.hpp"

#include <chrono>

#include "internal/platform/quote.hpp"

namespace vestak::gh {

namespace {

constexpr std::chrono::milliseconds kRequestTimeout{30000};

// The host must already be resolved, since an empty one fails ValidateHost. That check comes first
// because the URLs are built from this text.
Result<ClientOptions> optionsFor(const std::string& host, const std::map<std::string, std::string>& headers) {
  if (Error err = ValidateHost(host)) return err;
  ClientOptions o;
  o.host = host;
  o.rest_root = RESTRoot(host);
  o.graphql_url = GraphQLURL(host);
  // Calling an empty std::function throws, so a cleared lookup is treated as giving no token.
  Token token = tokenForHost ? tokenForHost(host) : Token{};
  if (token.error) return token.error;
  if (Error err = CheckTokenText(token.value, token.source)) return err;
  o.token = std::move(token.value);
  o.timeout = kRequestTimeout;
  o.headers = headers;
  return o;
}

Result<std::shared_ptr<RESTClient>> defaultRESTFactory(const std::string& host) {
  auto o = optionsFor(host, {});
  if (!o.ok()) return o.error();
  return NewCurlRESTClient(std::move(*o));
}

Result<std::shared_ptr<GraphQLClient>> defaultGraphQLFactory(const std::string& host) {
  auto o = optionsFor(host, {});
  if (!o.ok()) return o.error();
  return NewCurlGraphQLClient(std::move(*o));
}

}  // namespace

TokenLookupFunc tokenForHost = LookupToken;
RESTFactoryFunc restClientFactory = defaultRESTFactory;
GraphQLFactoryFunc graphQLClientFactory = defaultGraphQLFactory;

std::string ResolveHost(const std::string& host) { return host.empty() ? DefaultHost() : host; }

Result<std::shared_ptr<RESTClient>> NewRESTClient(const std::string& host) { return restClientFactory(host); }

Result<std::shared_ptr<GraphQLClient>> NewGraphQLClient(const std::string& host) { return graphQLClientFactory(host); }

Result<std::shared_ptr<RESTClient>> NewRESTClientWithHeaders(const std::string& host,
                                                             const std::map<std::string, std::string>& headers) {
  // Goes straight to optionsFor: a replaced tokenForHost applies here, while restClientFactory is
  // not consulted.
  auto o = optionsFor(host, headers);
  if (!o.ok()) return o.error();
  return NewCurlRESTClient(std::move(*o));
}

Error CheckAuth(const std::string& host) {
  std::string h = ResolveHost(host);
  Token t = tokenForHost ? tokenForHost(h) : Token{};
  if (t.error) return t.error;
  // A token that was found can still be refused for its text, before a client is made with it.
  if (!t.value.empty()) return CheckTokenText(t.value, t.source);
  if (IsPublicHost(h)) {
    return Error::New(
        "vestak requires GitHub authentication. Set the GH_TOKEN or GITHUB_TOKEN environment variable, or run 'gh "
        "auth login'");
  }
  // The public host's variables and a bare `gh auth login` never give a
  // token for another host: name the ones that do. The host goes into a
  // command line, so only a well-formed one is named there.
  if (Error err = ValidateHost(h)) return err;
  return Error::New("vestak requires GitHub authentication. No token for the GitHub host " + platform::Quote(h) +
                    ": set the GH_ENTERPRISE_TOKEN or GITHUB_ENTERPRISE_TOKEN environment variable, or run 'gh auth "
                    "login --hostname " +
                    h + "'");
}

Result<VerifiedLogin> VerifyAuth(const std::string& host) {
  std::string h = ResolveHost(host);
  if (Error err = CheckAuth(h)) return err;
  // The resolved name is passed on, so a replaced factory receives it instead of the caller's
  // empty string.
  auto client = NewRESTClient(h);
  if (!client.ok()) return Error::Wrap("creating GitHub API client: ", client.error());
  auto login = FetchUsername(**client);
  if (!login.ok()) return Error::Wrap("verifying GitHub authentication: ", login.error());
  return VerifiedLogin{*client, *login};
}

}  // namespace vestak::gh
