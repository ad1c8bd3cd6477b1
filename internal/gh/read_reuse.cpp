#include "internal/gh/read_reuse.hpp"

#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace vestak::gh {

namespace {

// The address of a request without its query.
std::string_view addressOf(std::string_view path) { return path.substr(0, path.find('?')); }

bool isFullURL(std::string_view path) { return path.starts_with("https://") || path.starts_with("http://"); }

// True when `inner` is `outer` or an address below it ("repos/o/r" holds
// "repos/o/r/pages").
bool holds(std::string_view outer, std::string_view inner) {
  return inner.starts_with(outer) && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// True when a write to `written` may change what a read of `read` answers:
// the same record, a record that embeds it (an address above it) or one
// that belongs to it (an address below it). A full address (a later page)
// is never known to be apart.
bool touches(std::string_view written, std::string_view read) {
  if (isFullURL(written) || isFullURL(read)) return true;
  std::string_view w = addressOf(written), r = addressOf(read);
  return holds(w, r) || holds(r, w);
}

bool settled(const Error& err) {
  if (!err) return true;
  const HTTPError* http = err.As<HTTPError>();
  return http && http->status_code == 404;
}

class ReadReusingClient : public RESTClient {
 public:
  explicit ReadReusingClient(std::shared_ptr<RESTClient> inner) : inner_(std::move(inner)) {}

  Error Do(std::string_view method, std::string_view path, const std::optional<std::string>& body,
           nlohmann::json* out) override {
    if (!isRead(method, body)) {
      Forget(path);
      return inner_->Do(method, path, body, out);
    }
    std::string key(path);
    if (auto it = decoded_.find(key); it != decoded_.end()) {
      if (out && !it->second.err) *out = it->second.value;
      return it->second.err;
    }
    if (auto it = raw_.find(key); it != raw_.end() && decodeRaw(key, it->second)) {
      const decodedAnswer& answer = decoded_.at(key);
      if (out && !answer.err) *out = answer.value;
      return answer.err;
    }
    nlohmann::json value;
    Error err = inner_->Do(method, path, body, &value);
    if (!settled(err)) return err;
    // The answer moves into the cache; the caller gets the one copy it needs.
    decodedAnswer& kept = decoded_[key];
    kept = {std::move(value), err};
    if (out && !err) *out = kept.value;
    return err;
  }

  Result<RawResponse> Request(std::string_view method, std::string_view path,
                              const std::optional<std::string>& body) override {
    if (!isRead(method, body)) {
      Forget(path);
      return inner_->Request(method, path, body);
    }
    std::string key(path);
    if (auto it = raw_.find(key); it != raw_.end()) return it->second;
    Result<RawResponse> answer = inner_->Request(method, path, body);
    if (answer.ok() || settled(answer.error())) raw_.emplace(key, answer);
    return answer;
  }

  /// Drops every answer that a write to `path` may have changed.
  void Forget(std::string_view path) {
    forgetIf([&](std::string_view read) { return touches(path, read); });
  }

  /// Drops the answers of `path` and of the addresses below it.
  void ForgetBelow(std::string_view path) {
    forgetIf([&](std::string_view read) { return isFullURL(read) || holds(addressOf(path), addressOf(read)); });
  }

 private:
  struct decodedAnswer {
    nlohmann::json value;
    Error err;
  };

  // Settles a decoded answer from a raw one read earlier at the same
  // address, as the inner client would decode it; false when the body is
  // no JSON, which is then asked again so that the inner client reports it.
  bool decodeRaw(const std::string& key, const Result<RawResponse>& raw) {
    if (!raw.ok()) {
      decoded_[key] = {nlohmann::json(), raw.error()};
      return true;
    }
    nlohmann::json value;
    if (raw->status_code != 204 && raw->status_code != 205) {
      value = nlohmann::json::parse(raw->body, nullptr, false);
      if (value.is_discarded()) return false;
    }
    decoded_[key] = {std::move(value), Error()};
    return true;
  }

  template <typename Pred>
  void forgetIf(Pred pred) {
    std::erase_if(decoded_, [&](const auto& entry) { return pred(entry.first); });
    std::erase_if(raw_, [&](const auto& entry) { return pred(entry.first); });
  }

  static bool isRead(std::string_view method, const std::optional<std::string>& body) {
    return method == "GET" && !body;
  }

  std::shared_ptr<RESTClient> inner_;
  std::map<std::string, decodedAnswer> decoded_;
  std::map<std::string, Result<RawResponse>> raw_;
};

}  // namespace

void ForgetRead(RESTClient& client, std::string_view path) {
  if (auto* reusing = dynamic_cast<ReadReusingClient*>(&client)) reusing->ForgetBelow(path);
}

std::shared_ptr<RESTClient> NewReadReusingClient(std::shared_ptr<RESTClient> inner) {
  return std::make_shared<ReadReusingClient>(std::move(inner));
}

}  // namespace vestak::gh
