#include "internal/gh/read_reuse.hpp"

#include <map>
#include <string>
#include <utility>

namespace vestak::gh {

namespace {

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
      forget();
      return inner_->Do(method, path, body, out);
    }
    std::string key(path);
    if (auto it = decoded_.find(key); it != decoded_.end()) {
      if (out && !it->second.err) *out = it->second.value;
      return it->second.err;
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
      forget();
      return inner_->Request(method, path, body);
    }
    std::string key(path);
    if (auto it = raw_.find(key); it != raw_.end()) return it->second;
    Result<RawResponse> answer = inner_->Request(method, path, body);
    if (answer.ok() || settled(answer.error())) raw_.emplace(key, answer);
    return answer;
  }

 private:
  struct decodedAnswer {
    nlohmann::json value;
    Error err;
  };

  static bool isRead(std::string_view method, const std::optional<std::string>& body) {
    return method == "GET" && !body;
  }

  void forget() {
    decoded_.clear();
    raw_.clear();
  }

  std::shared_ptr<RESTClient> inner_;
  std::map<std::string, decodedAnswer> decoded_;
  std::map<std::string, Result<RawResponse>> raw_;
};

}  // namespace

std::shared_ptr<RESTClient> NewReadReusingClient(std::shared_ptr<RESTClient> inner) {
  return std::make_shared<ReadReusingClient>(std::move(inner));
}

}  // namespace vestak::gh
