#pragma once
// The HTTPS clients through which every exchange with GitHub goes: a REST
// client and a GraphQL client for one host, over libcurl.
//
// A client keeps one connection open across its requests, sends nothing
// twice, follows redirects only within the origin of the request (scheme,
// host and port), refuses a token that holds a control character, and
// sends its token only to its own API address. Answers other than 2xx come
// back as an HTTPError value.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "internal/platform/error.hpp"

namespace vestak::gh {

/// Response headers: names compared without regard to letter case, values
/// kept in the order received.
class HeaderMap {
 public:
  void Add(std::string name, std::string value);
  /// The first value of the header, or "" when absent.
  std::string Get(std::string_view name) const;
  std::vector<std::string> Values(std::string_view name) const;
  bool Has(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

/// One entry of the `errors` list of a GitHub error answer.
struct ErrorItem {
  std::string resource;
  std::string field;
  std::string code;
  std::string message;
};

/// A non-2xx answer. Its text reads "HTTP %d: %s (%s)" (status, first
/// line of the message, request address), any further message lines
/// following on new lines; "HTTP %d (%s)" when the message is empty.
class HTTPError : public ErrorNode {
 public:
  int status_code = 0;
  HeaderMap headers;
  std::string request_url;
  std::string message;
  std::vector<ErrorItem> errors;

  std::string Message() const override;
};

/// A failure below HTTP: connection, TLS, time-out, or an answer that
/// cannot be read.
class TransportError : public ErrorNode {
 public:
  TransportError(std::string method, std::string url, std::string detail, bool tls)
      : method_(std::move(method)), url_(std::move(url)), detail_(std::move(detail)), tls_(tls) {}
  std::string Message() const override;
  /// True when the TLS handshake or certificate check failed.
  bool tls() const { return tls_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string method_;
  std::string url_;
  std::string detail_;
  bool tls_;
};

/// The most bytes of one answer a client takes in (64 MiB).
inline constexpr size_t kMaxAnswerBytes = 64u << 20;

/// A raw 2xx answer.
struct RawResponse {
  int status_code = 0;
  HeaderMap headers;
  std::string body;
};

/// The REST operations callers rely on. Paths are relative to the host's
/// REST root ("repos/OWNER/REPO"); a path given as a full https address
/// (a `Link` header's next page) is used as it is, and the token goes with
/// it only when it points at the client's own API origin.
class RESTClient {
 public:
  virtual ~RESTClient() = default;
  /// Sends the request. A 2xx answer is success: 204 and 205 are not
  /// decoded, any other body must be JSON and is decoded into `out` when
  /// given. A non-2xx answer gives an HTTPError.
  virtual Error Do(std::string_view method, std::string_view path, const std::optional<std::string>& body,
                   nlohmann::json* out) = 0;
  /// Sends the request and returns the raw 2xx answer, or an HTTPError.
  virtual Result<RawResponse> Request(std::string_view method, std::string_view path,
                                      const std::optional<std::string>& body) = 0;
};

/// The GraphQL operation: a query with variables, decoding `data`.
class GraphQLClient {
 public:
  virtual ~GraphQLClient() = default;
  virtual Error Do(std::string_view query, const nlohmann::json& variables, nlohmann::json* data) = 0;
};

/// A GraphQL answer that carries `errors`.
class GraphQLError : public ErrorNode {
 public:
  std::vector<std::string> messages;
  std::string Message() const override;
};

/// How a client is made.
struct ClientOptions {
  std::string host;  ///< for messages
  std::string rest_root;     ///< "https://HOST/api/v3/"
  std::string graphql_url;   ///< "https://HOST/api/graphql"
  std::string token;         ///< empty: requests go without authorisation
  std::chrono::milliseconds timeout{30000};
  /// Extra request headers; they replace the defaults of the same name.
  std::map<std::string, std::string> headers;
};

/// The user agent every request names.
std::string UserAgent();

/// A REST client over libcurl.
Result<std::shared_ptr<RESTClient>> NewCurlRESTClient(ClientOptions options);
/// A GraphQL client over libcurl.
Result<std::shared_ptr<GraphQLClient>> NewCurlGraphQLClient(ClientOptions options);

/// Builds the HTTPError of an answer (status line, headers, body) the way
/// GitHub's error bodies are read.
HTTPError MakeHTTPError(int status, std::string_view status_line, HeaderMap headers, std::string url,
                        std::string_view body);

/// Escapes one path segment: everything but unreserved characters is
/// percent-encoded, and the segments "." and ".." are encoded whole.
std::string PathEscape(std::string_view segment);
/// "repos/OWNER/REPO" with both names escaped, followed by `rest` (which
/// begins with "/" when given).
std::string RepoPath(std::string_view owner, std::string_view repo, std::string_view rest = "");

}  // namespace vestak::gh
