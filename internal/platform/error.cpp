/*
 * Builds the nodes behind Error and walks them for causes and exit codes. A wrap fixes its text
 * when it is made, while a join puts its text together from its members on each request. Causes
 * are handed out as copies of Error, which share the nodes rather than duplicate them.
 */
#include "internal/platform/error.hpp"

namespace vestak {

namespace {

class MessageError : public ErrorNode {
 public:
  explicit MessageError(std::string m) : message_(std::move(m)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;
};

class WrapError : public ErrorNode {
 public:
  WrapError(std::string message, Error cause) : message_(std::move(message)), cause_(std::move(cause)) {}
  std::string Message() const override { return message_; }
  std::vector<Error> Causes() const override { return {cause_}; }

 private:
  std::string message_;
  Error cause_;
};

class JoinError : public ErrorNode {
 public:
  explicit JoinError(std::vector<Error> errs) : errs_(std::move(errs)) {}
  std::string Message() const override {
    std::string out;
    for (size_t i = 0; i < errs_.size(); ++i) {
      // The line feed goes before each message but the first, so none ends the text.
      if (i) out += '\n';
      out += errs_[i].Message();
    }
    return out;
  }
  std::vector<Error> Causes() const override { return errs_; }

 private:
  std::vector<Error> errs_;
};

}  // namespace

// A node has no causes unless it overrides this. The body stands here because Error is still
// incomplete where the header declares ErrorNode.
std::vector<Error> ErrorNode::Causes() const { return {}; }

Error Error::New(std::string message) { return Make<MessageError>(std::move(message)); }

Error Error::Wrap(std::string prefix, Error cause) {
  std::string msg = std::move(prefix);
  // The cause's text must be read before the cause is moved into the node below. An empty cause
  // adds no text.
  msg += cause.Message();
  return Make<WrapError>(std::move(msg), std::move(cause));
}

Error Error::WrapMessage(std::string message, Error cause) {
  return Make<WrapError>(std::move(message), std::move(cause));
}

std::vector<Error> Error::Causes() const {
  if (!node_) return {};
  return node_->Causes();
}

std::optional<int> Error::ExitCode() const {
  if (!node_) return std::nullopt;
  // A node's own code wins over those of its causes, which are then searched depth first in order:
  // a join of errors with codes 3 and 5 gives 3.
  if (auto c = node_->ExitCode()) return c;
  for (const Error& c : node_->Causes()) {
    if (auto code = c.ExitCode()) return code;
  }
  return std::nullopt;
}

Error Join(std::vector<Error> errors) {
  std::vector<Error> kept;
  for (auto& e : errors) {
    if (e) kept.push_back(std::move(e));
  }
  if (kept.empty()) return Error();
  if (kept.size() == 1) return kept.front();
  return Error::Make<JoinError>(std::move(kept));
}

}  // namespace vestak
