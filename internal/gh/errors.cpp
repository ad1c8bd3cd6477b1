/*
 * Turns failed GitHub calls into typed errors and short texts. An error from a call goes through
 * classifyHTTPError, which tells rate limiting from a scope refusal by status, headers, message
 * and the operation's kind. recordAccessError and collectAccessWarning build on that sorting: the
 * first files a scope refusal as a skipped step, the second as a warning. appendSkippedDependency
 * reads the last entry of the same skipped list, so it belongs right after the step it depends on.
 * sendJSON passes its result through boundedHTTPError, which keeps the HTTP type, so the error can
 * still be classified afterwards.
 */
#include "internal/gh/errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::gh {

std::string ErrInsufficientScope::Message() const {
  // A status below 400 is no refusal, so the scope lists are left out.
  if (status_code < 400) return operation.String() + ": " + message;
  return fmt::format("{}: insufficient scope (have: {}, need: {}): {}", operation.String(),
                     platform::FormatList(have_scopes), platform::FormatList(need_scopes), message);
}

std::string ErrRateLimited::Message() const {
  std::string out = fmt::format("{}: rate limited (HTTP {}): {}", operation.String(), status_code, message);
  if (!retry_after.empty()) out += " (retry after " + retry_after + ")";
  return out;
}

std::string ErrSetupSkipped::Message() const {
  return fmt::format("{}: {} (HTTP {})", operation.String(), reason, status_code);
}

bool isRateLimitHTTPError(const HTTPError& err) {
  if (err.status_code == 429) return true;
  if (err.status_code != 403) return false;
  // Compared as text: only the exact value "0" counts, and a missing header does not.
  if (err.headers.Get("X-RateLimit-Remaining") == "0") return true;
  if (!err.headers.Get("Retry-After").empty()) return true;
  return platform::ToLowerSimple(err.message).find("rate limit") != std::string::npos;
}

std::vector<std::string> parseCSVScopes(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  for (std::string_view piece : platform::Split(text, ',')) {
    std::string valid;  // bytes that are not UTF-8 read as U+FFFD
    for (char32_t r : platform::DecodeAll(piece)) platform::AppendRune(valid, r);
    std::string trimmed(platform::TrimUnicodeSpace(valid));
    if (!trimmed.empty()) out.push_back(std::move(trimmed));
  }
  return out;
}

// The typed errors copy status, message and headers out of the HTTP error and do not wrap it, so
// callers can no longer find an HTTPError in them. An HTTP error inside a wrap is found too.
Error classifyHTTPError(const Error& err, const Operation& op) {
  if (!err) return Error();
  const HTTPError* http = err.As<HTTPError>();
  if (!http) return err;
  // Must come before the scope check: a rate limit can also arrive as 403 and would otherwise be
  // recorded as a missing scope.
  if (isRateLimitHTTPError(*http)) {
    auto limited = std::make_shared<ErrRateLimited>();
    limited->status_code = http->status_code;
    limited->message = http->message;
    limited->retry_after = http->headers.Get("Retry-After");
    limited->operation = op;
    return Error(limited);
  }
  // A 404 when updating a label or a variable stays a plain HTTP error; for other kinds it counts
  // as a scope refusal.
  bool scope404 = http->status_code == 404 && op.kind != OperationKind::kUpdateLabel &&
                  op.kind != OperationKind::kUpdateVariable;
  if (http->status_code == 403 || scope404) {
    auto scope = std::make_shared<ErrInsufficientScope>();
    scope->status_code = http->status_code;
    scope->have_scopes = parseCSVScopes(http->headers.Get("X-OAuth-Scopes"));
    scope->need_scopes = parseCSVScopes(http->headers.Get("X-Accepted-OAuth-Scopes"));
    scope->message = http->message;
    scope->operation = op;
    return Error(scope);
  }
  return err;
}

bool isAccessError(const Error& err) { return err.Is<ErrInsufficientScope>(); }
bool isRateLimitError(const Error& err) { return err.Is<ErrRateLimited>(); }

std::string boundedSanitisedText(std::string_view text, size_t limit) {
  std::string out;
  bool cut = false;
  while (!text.empty()) {
    platform::DecodedRune d = platform::DecodeRune(text);
    char32_t r = d.valid ? d.rune : platform::kRuneError;
    // Covers C0, DEL and C1, so escape sequences and line breaks cannot reach the terminal or a
    // log line.
    if (r <= 0x1F || (r >= 0x7F && r <= 0x9F)) r = ' ';
    std::string enc = platform::EncodeRune(r);
    // Measured on the whole encoded character, so none is split: with limit 2, "a" plus a two-byte
    // character would make 3 bytes and only "a" stays.
    if (out.size() + enc.size() > limit) {
      cut = true;
      break;
    }
    out += enc;
    // Advances by at least one byte, or the loop would not end.
    text.remove_prefix(d.size ? d.size : 1);
  }
  // Trimmed before the dots are added, so the result can be up to limit + 3 bytes long.
  out = std::string(platform::TrimUnicodeSpace(out));
  if (cut) out += "...";
  return out;
}

Error boundedHTTPError(const Error& err) {
  if (!err) return Error();
  const HTTPError* http = err.As<HTTPError>();
  if (!http) return err;
  auto bounded = std::make_shared<HTTPError>();
  bounded->status_code = http->status_code;
  bounded->headers = http->headers;
  bounded->request_url = http->request_url;
  std::vector<std::string_view> lines = platform::Split(http->message, '\n');
  bounded->message = boundedSanitisedText(lines[0], 256);
  std::vector<std::string> extra;
  // Blank lines do not use up one of the three places.
  for (size_t i = 1; i < lines.size() && extra.size() < 3; i++) {
    std::string line = boundedSanitisedText(lines[i], 256);
    if (!line.empty()) extra.push_back(std::move(line));
  }
  for (size_t i = 0; i < http->errors.size() && i < 3; i++) {
    ErrorItem item = http->errors[i];
    item.message = boundedSanitisedText(item.message, 256);
    bounded->errors.push_back(std::move(item));
  }
  if (!extra.empty()) {
    if (bounded->message.empty()) bounded->message = "GitHub API request failed";
    bounded->message += ": ";
    for (size_t i = 0; i < extra.size(); i++) {
      if (i) bounded->message += "; ";
      bounded->message += extra[i];
    }
  }
  return Error(bounded);
}

Error sendJSON(RESTClient& client, std::string_view method, std::string_view path, const nlohmann::json& body) {
  std::string encoded;
  try {
    // dump throws on strings that are not valid UTF-8; the error is returned before any request
    // goes out.
    encoded = body.dump();
  } catch (const nlohmann::json::exception& e) {
    return Error::New(std::string("encoding JSON body: ") + e.what());
  }
  return boundedHTTPError(client.Do(method, path, encoded, nullptr));
}

// False means either no error or a failure of another sort, so the caller still has to look at
// err.
bool recordAccessError(ApplyResult& result, const Operation& op, const Error& err) {
  Error classified = classifyHTTPError(err, op);
  if (!isAccessError(classified)) return false;
  result.skipped.push_back(SkippedOperation{op, classified});
  return true;
}

Error collectAccessWarning(const Error& err, const Operation& op, std::vector<Error>& warnings,
                           std::string_view context) {
  Error classified = classifyHTTPError(err, op);
  if (isAccessError(classified)) {
    warnings.push_back(classified);
    return Error();
  }
  if (!err) return Error();
  // Wraps the original error, not the classified one: a 429 comes back as an HTTPError inside the
  // wrap, not as ErrRateLimited.
  return Error::Wrap(std::string(context) + ": ", err);
}

void appendSkippedDependency(ApplyResult& result, const Operation& op) {
  if (result.skipped.empty()) return;
  // Copied first, because push_back may move the list's storage and leave a reference into it
  // dangling.
  Error last = result.skipped.back().err;
  result.skipped.push_back(SkippedOperation{op, last});
}

}  // namespace vestak::gh
