/*
 * Sends REST and GraphQL requests over one reused connection per client and turns the answers into
 * JSON, raw answers or error values. Both clients own a Transport, which resolves the address,
 * merges the headers, decides about the token and repeats the exchange for redirects it may
 * follow. A client looks at the status before the body: a non-2xx answer goes through
 * MakeHTTPError, and only a 2xx body is decoded or handed over. The two factories check the
 * options and the connection first, so the request methods rely on both.
 */
#include "internal/gh/client.hpp"

#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "internal/gh/http_transport.hpp"
#include "internal/gh/json_decode.hpp"
#include "internal/gh/json_members.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::gh {

namespace {

// Counts redirects followed, not requests: one call can send six requests in all.
constexpr int kMaxRedirects = 5;

/// "https://host:port" of an address, lower-cased; "" when it has none.
std::string originOf(std::string_view url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return "";
  size_t host_end = url.find_first_of("/?#", scheme_end + 3);
  return platform::LowerASCII(url.substr(0, host_end == std::string_view::npos ? url.size() : host_end));
}

/// The address a Location header points at, when it has the same scheme,
/// host and port as `from`; "" otherwise, and for anything malformed. A
/// relative location is taken from `from`'s origin.
std::string sameOriginLocation(const std::string& from, std::string_view location) {
  location = platform::Trim(location, platform::kHeaderSpace);
  if (location.empty()) return "";
  // The bytes are read as unsigned, so that those from 0x80 up land above the 0x7f limit instead
  // of turning negative.
  for (unsigned char c : location) {
    if (c <= 0x20 || c >= 0x7f) return "";
  }
  const std::string origin = originOf(from);
  if (origin.empty()) return "";
  std::string next;
  // This test has to come before the single-slash one, which such a location would match as well.
  if (location.starts_with("//")) return "";  // another host, by its nature
  if (location.front() == '/') {
    next = origin + std::string(location);
  } else if (location.find("://") != std::string_view::npos) {
    next = std::string(location);
    if (originOf(next) != origin) return "";
  } else {
    // A location such as "next" or "?page=2" has neither a leading slash nor a scheme, and is not
    // followed.
    return "";
  }
  // A fragment is meant for the client alone and has no place in the request that follows.
  if (size_t hash = next.find('#'); hash != std::string::npos) next.resize(hash);
  return next;
}

using Answer = HTTPAnswer;

/// One connection, kept for the life of a client so that it is reused.
class Transport {
 public:
  // Both origins are worked out once, from the options, and SendOnce compares each request's
  // address with them. An empty graphql_url gives an empty graphql_origin_.
  explicit Transport(ClientOptions opt) : opt_(std::move(opt)) {
    origin_ = originOf(opt_.rest_root);
    graphql_origin_ = originOf(opt_.graphql_url);
  }
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  bool ok() const { return conn_.ok(); }
  const ClientOptions& options() const { return opt_; }

  /// The address of a path: relative paths hang below the REST root.
  std::string Resolve(std::string_view path) const {
    // A full address is taken unchanged, whatever its host; whether the token goes with it is
    // settled later, in SendOnce.
    if (path.starts_with("https://") || path.starts_with("http://")) return std::string(path);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return opt_.rest_root + std::string(path);
  }

  /// Sends the request and follows redirects that stay on the same scheme,
  /// host and port (a renamed or transferred repository answers 301): at
  /// most kMaxRedirects of them. 301 and 302 are followed for GET only, as
  /// they would turn any other request into a GET; 307 and 308 keep the
  /// method and the body. A redirect elsewhere is not followed: its answer
  /// comes back as it is, and the token never leaves its origin.
  Result<Answer> Send(std::string_view method, const std::string& url, const std::optional<std::string>& body,
                      std::string_view content_type) {
    std::string current = url;
    // `hops` is the number of redirects followed so far. The loop ends only by a return: on a
    // transport failure, a final answer, the limit, or a location that is refused.
    for (int hops = 0;; ++hops) {
      auto answer = SendOnce(method, current, body, content_type);
      if (!answer.ok()) return answer;
      const int status = answer->status;
      // Any other status, 303 among them, is handed back to the caller as it is.
      const bool followable =
          status == 307 || status == 308 || ((status == 301 || status == 302) && isGet(method, body));
      // When hops is 5, five redirects have been followed, and a sixth redirect answer is returned
      // instead of being acted on.
      if (!followable || hops >= kMaxRedirects) return answer;
      // A missing Location header reads as "", which sameOriginLocation refuses, so the redirect
      // answer itself is returned.
      std::string next = sameOriginLocation(current, answer->headers.Get("Location"));
      if (next.empty()) return answer;
      current = std::move(next);
    }
  }

 private:
  // A GET that carries a body does not count, so a 301 or 302 to it is not followed.
  static bool isGet(std::string_view method, const std::optional<std::string>& body) {
    return !body && platform::EqualFoldASCII(method, "GET");
  }

  // Performs one exchange. It is called anew for each hop, so headers and token are decided for
  // the address actually contacted.
  Result<Answer> SendOnce(std::string_view method, const std::string& url, const std::optional<std::string>& body,
                          std::string_view content_type) {
    HTTPRequest request;
    request.method = std::string(method);
    request.url = url;
    request.body = body;
    request.timeout = opt_.timeout;
    request.maxBody = kMaxAnswerBytes;
    // The upper-case form serves the error text only; the request carries the method as the caller
    // wrote it.
    std::string upper(method);
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;

    // Default headers, replaced by extra headers of the same name.
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Accept", "application/vnd.github+json"},
        {"User-Agent", UserAgent()},
    };
    // Added before the extra headers are merged, so that those can replace the content type too.
    if (body) headers.emplace_back("Content-Type", std::string(content_type));
    for (const auto& [name, value] : opt_.headers) {
      bool replaced = false;
      // Names are compared without case, while the map's keys are case-sensitive. With both
      // "Accept" and "accept" in the map, the second comes later in map order and its value wins.
      for (auto& h : headers) {
        if (platform::EqualFoldASCII(h.first, name)) {
          h.second = value;
          replaced = true;
        }
      }
      if (!replaced) headers.emplace_back(name, value);
    }
    // A token that would add lines to the request is never sent.
    for (unsigned char c : opt_.token) {
      // This comes before the origin check, so a bad token fails requests to other origins as
      // well. Tab, NUL and DEL are refused along with CR and LF; an empty token passes.
      if (c < 0x20 || c == 0x7f) {
        return Error::New("the GitHub token holds a control character; refusing to send it");
      }
    }
    // The token goes only to the client's own API origin.
    std::string target = originOf(url);
    // The test for an empty target matters: an address without a scheme and an unset graphql_url
    // both give "", and would otherwise match each other.
    if (!opt_.token.empty() && !target.empty() && (target == origin_ || target == graphql_origin_)) {
      headers.emplace_back("Authorization", "token " + opt_.token);
    }
    for (const auto& [name, value] : headers) request.headers.push_back(name + ": " + value);
    // A header line with nothing after the colon tells libcurl to leave that header out, here the
    // "Expect: 100-continue" it may add to larger bodies.
    request.headers.push_back("Expect:");

    Answer answer;
    if (auto failure = conn_.Perform(request, answer)) {
      std::string detail;
      if (failure->tooLarge) {
        detail = fmt::format("answer larger than {} bytes", kMaxAnswerBytes);
      } else {
        detail = failure->detail;
        if (failure->timedOut) {
          detail = fmt::format("request timed out after {} ms ({})", opt_.timeout.count(), detail);
        }
      }
      // The prefix goes on last, so it also stands before the time-out text when both flags are
      // set.
      if (failure->tls) detail = "TLS error: " + detail;
      // The address named is that of the failing hop, which after a redirect differs from the one
      // the caller asked for.
      return Error::Make<TransportError>(upper, url, detail, failure->tls);
    }
    return answer;
  }

  ClientOptions opt_;
  HTTPConnection conn_;
  std::string origin_;
  std::string graphql_origin_;
};

bool isSuccess(int status) { return status >= 200 && status < 300; }

Error httpErrorOf(const Answer& a) {
  return Error::Make<HTTPError>(MakeHTTPError(a.status, a.statusLine, a.headers, a.url, a.body));
}

// Do and Request run the same steps up to the status check and differ in what becomes of a 2xx
// body: Do decodes it, Request moves it out undecoded.
class CurlRESTClient : public RESTClient {
 public:
  explicit CurlRESTClient(std::unique_ptr<Transport> t) : t_(std::move(t)) {}

  Error Do(std::string_view method, std::string_view path, const std::optional<std::string>& body,
           nlohmann::json* out) override {
    std::string url = t_->Resolve(path);
    auto answer = t_->Send(method, url, body, "application/json; charset=utf-8");
    if (!answer.ok()) return answer.error();
    if (!isSuccess(answer->status)) return httpErrorOf(*answer);
    // An empty Error means success. `out` is left untouched here, so a caller must not expect it
    // to be reset.
    if (answer->status == 204 || answer->status == 205) return Error();
    // The body is decoded even when `out` is null, so a 200 with a broken body is an error for
    // callers that ignore the answer too.
    Result<nlohmann::json> parsed = DecodeJSON(answer->body);
    if (!parsed.ok()) {
      return Error::Wrap(fmt::format("decoding answer of {} {}: ", std::string(method), platform::Quote(url)),
                         parsed.error());
    }
    if (out) *out = std::move(*parsed);
    return Error();
  }

  Result<RawResponse> Request(std::string_view method, std::string_view path,
                              const std::optional<std::string>& body) override {
    std::string url = t_->Resolve(path);
    auto answer = t_->Send(method, url, body, "application/json; charset=utf-8");
    if (!answer.ok()) return answer.error();
    if (!isSuccess(answer->status)) return httpErrorOf(*answer);
    RawResponse raw;
    raw.status_code = answer->status;
    raw.headers = std::move(answer->headers);
    raw.body = std::move(answer->body);
    return raw;
  }

 private:
  std::unique_ptr<Transport> t_;
};

class CurlGraphQLClient : public GraphQLClient {
 public:
  explicit CurlGraphQLClient(std::unique_ptr<Transport> t) : t_(std::move(t)) {}

  Error Do(std::string_view query, const nlohmann::json& variables, nlohmann::json* data) override {
    // Null variables are sent as an empty object, so callers may pass {} or null alike.
    nlohmann::json request = {{"query", std::string(query)}, {"variables", variables.is_null() ? nlohmann::json::object() : variables}};
    const std::string& url = t_->options().graphql_url;
    // The request is a POST with a body, so a 301 or 302 comes back as an HTTPError, while 307 and
    // 308 send the query again.
    auto answer = t_->Send("POST", url, request.dump(), "application/json; charset=utf-8");
    if (!answer.ok()) return answer.error();
    if (!isSuccess(answer->status)) return httpErrorOf(*answer);
    Result<nlohmann::json> decoded = DecodeJSON(answer->body);
    if (!decoded.ok()) {
      return Error::Wrap(fmt::format("decoding answer of POST {}: ", platform::Quote(url)), decoded.error());
    }
    nlohmann::json& parsed = *decoded;
    // An answer such as [] parses but has no members to look up; it is an error rather than a
    // success with empty data.
    if (!parsed.is_object()) {
      return Error::New(fmt::format("decoding answer of POST {}: invalid JSON", platform::Quote(url)));
    }
    // An empty list counts as success. A list with entries fails the call even when "data" came
    // along, and *data then keeps its old value.
    if (auto it = parsed.find("errors"); it != parsed.end() && it->is_array() && !it->empty()) {
      auto err = std::make_shared<GraphQLError>();
      for (const auto& e : *it) {
        // The order matters: on a const value, operator[] may be used only for a key known to
        // exist. Entries without a text message are skipped, yet the call still fails.
        if (e.is_object() && e.contains("message") && e["message"].is_string()) {
          err->messages.push_back(e["message"].get<std::string>());
        }
      }
      return Error(err);
    }
    // An answer without a "data" member sets *data to null.
    if (data) {
      auto d = parsed.find("data");
      *data = d == parsed.end() ? nlohmann::json() : std::move(*d);
    }
    return Error();
  }

 private:
  std::unique_ptr<Transport> t_;
};

// Looks at the REST root alone; the GraphQL address has a check of its own in its factory. The
// scheme must be in lower case.
Error checkOptions(const ClientOptions& o) {
  if (!o.rest_root.starts_with("https://")) {
    return Error::New("invalid REST root " + platform::Quote(o.rest_root) + " for host " + platform::Quote(o.host));
  }
  return Error();
}

std::string errorItemText(const ErrorItem& item) {
  if (item.code.empty() || item.code == "custom") return item.message;
  // A code not listed below is used as it stands: resource "Label", field "name" and code "odd"
  // give "Label.name odd".
  std::string phrase = item.code;
  if (item.code == "invalid" || item.code == "unprocessable") phrase = "is invalid";
  else if (item.code == "missing" || item.code == "missing_field") phrase = "is missing";
  else if (item.code == "already_exists") phrase = "already exists";
  return item.resource + "." + item.field + " " + phrase;
}

// Accepts a mark only at the end of the text or right before ";". "application/problem+json;
// charset=utf-8" passes, "application/json-seq" does not.
bool isJSONContentType(std::string_view ct) {
  std::string lower = platform::LowerASCII(ct);
  for (std::string_view mark : {"/json", "+json"}) {
    size_t pos = 0;
    while ((pos = lower.find(mark, pos)) != std::string::npos) {
      size_t end = pos + mark.size();
      if (end == lower.size() || lower[end] == ';') return true;
      pos = end;
    }
  }
  return false;
}

}  // namespace

void HeaderMap::Add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

// Gives "" for an absent header and for one with an empty value; Has tells them apart.
std::string HeaderMap::Get(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    if (platform::EqualFoldASCII(n, name)) return v;
  }
  return "";
}

std::vector<std::string> HeaderMap::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : entries_) {
    if (platform::EqualFoldASCII(n, name)) out.push_back(v);
  }
  return out;
}

bool HeaderMap::Has(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    if (platform::EqualFoldASCII(n, name)) return true;
  }
  return false;
}

std::string HTTPError::Message() const {
  if (message.empty()) return fmt::format("HTTP {} ({})", status_code, request_url);
  // Only the first line break splits the message: for "a\nb\nc" the address follows "a", and
  // "b\nc" comes after it unchanged.
  size_t nl = message.find('\n');
  if (nl == std::string::npos) return fmt::format("HTTP {}: {} ({})", status_code, message, request_url);
  return fmt::format("HTTP {}: {} ({})\n{}", status_code, message.substr(0, nl), request_url, message.substr(nl + 1));
}

std::string TransportError::Message() const { return method_ + " " + platform::Quote(url_) + ": " + detail_; }

// With no messages collected, the text is the bare prefix.
std::string GraphQLError::Message() const {
  std::string out = "GraphQL: ";
  for (size_t i = 0; i < messages.size(); i++) {
    if (i) out += ", ";
    out += messages[i];
  }
  return out;
}

std::string UserAgent() { return "vestak/0.8.2"; }

// The message is the status line when the body is not a JSON object declared as JSON; otherwise it
// is the body's message and error texts, one per line.
HTTPError MakeHTTPError(int status, std::string_view status_line, HeaderMap headers, std::string url,
                        std::string_view body) {
  HTTPError e;
  e.status_code = status;
  e.headers = std::move(headers);
  e.request_url = std::move(url);
  std::string line(status_line);
  if (line.empty()) line = std::to_string(status);
  // The headers are read from `e`, as the parameter has been moved from by now.
  if (!isJSONContentType(e.headers.Get("Content-Type"))) {
    e.message = line;
    return e;
  }
  Result<nlohmann::json> decoded = DecodeJSON(body);
  if (!decoded.ok() || !decoded->is_object()) {
    e.message = line;
    return e;
  }
  const nlohmann::json& parsed = *decoded;
  std::vector<std::string> messages;
  // An empty message is left out, so the text does not begin with a blank line.
  if (std::string m = LenientText(parsed, "message"); !m.empty()) messages.push_back(m);
  if (auto it = parsed.find("errors"); it != parsed.end() && it->is_array()) {
    for (const auto& raw : *it) {
      ErrorItem item;
      if (raw.is_string()) {
        item.message = raw.get<std::string>();
        messages.push_back(item.message);
      } else if (raw.is_object()) {
        item.resource = LenientText(raw, "resource");
        item.field = LenientText(raw, "field");
        item.code = LenientText(raw, "code");
        item.message = LenientText(raw, "message");
        messages.push_back(errorItemText(item));
      } else {
        // Numbers, nulls and nested lists add neither a message line nor an ErrorItem.
        continue;
      }
      e.errors.push_back(std::move(item));
    }
  }
  // A body of "{}" leaves nothing to join, and the empty message makes Message() use its short
  // form.
  for (size_t i = 0; i < messages.size(); i++) {
    if (i) e.message += "\n";
    e.message += messages[i];
  }
  return e;
}

Result<std::shared_ptr<RESTClient>> NewCurlRESTClient(ClientOptions options) {
  if (Error err = checkOptions(options)) return err;
  // The options are moved here, so every check on them has to come before.
  auto t = std::make_unique<Transport>(std::move(options));
  if (!t->ok()) return Error::New("creating HTTP client: curl initialisation failed");
  // The pointer is converted to the interface type first, as Result takes a
  // shared_ptr<RESTClient>.
  return std::shared_ptr<RESTClient>(std::make_shared<CurlRESTClient>(std::move(t)));
}

Result<std::shared_ptr<GraphQLClient>> NewCurlGraphQLClient(ClientOptions options) {
  // The REST root is required here as well: its origin is one of the two that may receive the
  // token.
  if (Error err = checkOptions(options)) return err;
  if (!options.graphql_url.starts_with("https://")) {
    return Error::New("invalid GraphQL address " + platform::Quote(options.graphql_url));
  }
  auto t = std::make_unique<Transport>(std::move(options));
  if (!t->ok()) return Error::New("creating HTTP client: curl initialisation failed");
  return std::shared_ptr<GraphQLClient>(std::make_shared<CurlGraphQLClient>(std::move(t)));
}

std::string PathEscape(std::string_view segment) {
  // Dots are unreserved and PercentEncode leaves them alone, so a name of "." or ".." would read
  // as a step in the path. Names that merely contain dots take the normal way.
  if (segment == "." || segment == "..") {
    std::string out;
    for (size_t i = 0; i < segment.size(); i++) out += "%2E";
    return out;
  }
  return platform::PercentEncode(segment);
}

std::string RepoPath(std::string_view owner, std::string_view repo, std::string_view rest) {
  // `rest` is added unescaped, so that it can hold slashes and a query; names inside it must be
  // escaped by the caller.
  return "repos/" + PathEscape(owner) + "/" + PathEscape(repo) + std::string(rest);
}

}  // namespace vestak::gh
