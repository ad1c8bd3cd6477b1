#pragma once
// Clients for one GitHub host, the login check, the signed-in user and
// licence texts. Every client is made through the replaceable values below,
// so that callers and tests can put another GitHub in its place.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "internal/gh/client.hpp"
#include "internal/gh/credentials.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

using TokenLookupFunc = std::function<Token(const std::string& host)>;
using RESTFactoryFunc = std::function<Result<std::shared_ptr<RESTClient>>(const std::string& host)>;
using GraphQLFactoryFunc = std::function<Result<std::shared_ptr<GraphQLClient>>(const std::string& host)>;

/// The token lookup (default: LookupToken).
extern TokenLookupFunc tokenForHost;
/// The REST factory behind NewRESTClient (default: a curl client with the
/// host's REST root, its token and a 30-second time-out).
extern RESTFactoryFunc restClientFactory;
/// The GraphQL factory behind NewGraphQLClient.
extern GraphQLFactoryFunc graphQLClientFactory;

/// The host, or the default host when it is empty.
std::string ResolveHost(const std::string& host);

Result<std::shared_ptr<RESTClient>> NewRESTClient(const std::string& host);
Result<std::shared_ptr<GraphQLClient>> NewGraphQLClient(const std::string& host);
/// A REST client with extra request headers ("Accept" for stargazers).
Result<std::shared_ptr<RESTClient>> NewRESTClientWithHeaders(const std::string& host,
                                                             const std::map<std::string, std::string>& headers);

/// No error when a token exists for the (resolved) host.
Error CheckAuth(const std::string& host);

struct VerifiedLogin {
  std::shared_ptr<RESTClient> client;
  std::string login;
};
/// CheckAuth, a client and the signed-in user's login in one call.
Result<VerifiedLogin> VerifyAuth(const std::string& host);

/// The signed-in user's login; the error is a bounded HTTP error whose
/// status stays readable (401 for a refused token).
Result<std::string> FetchUsername(RESTClient& client);

/// The body of the licence template named by `key` (a licence identifier:
/// letters, digits, ".", "-" and "+").
Result<std::string> FetchLicence(RESTClient& client, const std::string& key);

}  // namespace vestak::gh
