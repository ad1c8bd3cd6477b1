#pragma once
// Failures as values. An Error is either empty (success) or holds one node:
// a message, optionally a wrapped cause, optionally several joined errors.
// Typed errors derive from ErrorNode and stay matchable through every wrap:
//
//   if (auto* scope = err.As<ErrInsufficientScope>()) ...
//   if (err.Is<ErrRateLimited>()) ...
//
// `if (err)` is true when there is an error, as `err != nil` reads elsewhere.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vestak {

class Error;

/// One link of an error chain. Derive from it for a typed error.
class ErrorNode {
 public:
  virtual ~ErrorNode() = default;
  /// The full text of this error, causes included.
  virtual std::string Message() const = 0;
  /// The errors this one wraps (one for a wrap, several for a join).
  virtual std::vector<Error> Causes() const;
  /// An exit code of its own (a failed child process), if any.
  virtual std::optional<int> ExitCode() const { return std::nullopt; }
};

class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::shared_ptr<const ErrorNode> node) : node_(std::move(node)) {}

  /// A plain error with the given message.
  static Error New(std::string message);
  /// An error reading `prefix` followed by the cause's message; the cause
  /// stays matchable ("reading config: " + cause).
  static Error Wrap(std::string prefix, Error cause);
  /// An error with a message of its own that wraps a cause (for a %w that
  /// does not stand at the end of the message).
  static Error WrapMessage(std::string message, Error cause);
  /// A typed error built in place.
  template <class T, class... A>
  static Error Make(A&&... args) {
    return Error(std::make_shared<const T>(std::forward<A>(args)...));
  }

  explicit operator bool() const { return node_ != nullptr; }
  bool ok() const { return node_ == nullptr; }

  /// The message; empty for no error.
  std::string Message() const { return node_ ? node_->Message() : std::string(); }
  const ErrorNode* node() const { return node_.get(); }
  std::vector<Error> Causes() const;

  /// The first error of type T in the chain (depth first), or nullptr.
  template <class T>
  const T* As() const {
    if (!node_) return nullptr;
    if (auto* t = dynamic_cast<const T*>(node_.get())) return t;
    for (const Error& c : node_->Causes()) {
      if (auto* t = c.As<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  bool Is() const { return As<T>() != nullptr; }

  /// The first exit code carried anywhere in the chain.
  std::optional<int> ExitCode() const;

 private:
  std::shared_ptr<const ErrorNode> node_;
};

/// Joins errors: empty ones are dropped; none left gives no error; one left
/// is returned as it is; otherwise the messages are joined by line feeds and
/// every error stays matchable.
Error Join(std::vector<Error> errors);

/// An error that carries the exit status of a failed child process.
class ExitCodeError : public ErrorNode {
 public:
  ExitCodeError(std::string message, int code) : message_(std::move(message)), code_(code) {}
  std::string Message() const override { return message_; }
  std::optional<int> ExitCode() const override { return code_; }
  int code() const { return code_; }

 private:
  std::string message_;
  int code_;
};

/// What stands of a piece of work beside the error that ended it: a step
/// that fails part-way still hands back the rows, paths or state it made,
/// and the caller must look at both.
///
///   Partial<std::vector<Row>> out = stage(...);
///   rows.insert(rows.end(), out.value.begin(), out.value.end());
///   if (out.err) return out.err;
template <class T>
struct [[nodiscard]] Partial {
  T value{};
  Error err;
};

/// A value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error err) : v_(std::move(err)) {    // NOLINT
    if (std::get<Error>(v_).ok()) v_ = Error::New("internal error: empty error used as a failure");
  }

  bool ok() const { return std::holds_alternative<T>(v_); }
  const Error& error() const {
    static const Error none;
    return ok() ? none : std::get<Error>(v_);
  }
  T& value() & { return std::get<T>(v_); }
  const T& value() const& { return std::get<T>(v_); }
  T&& value() && { return std::get<T>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T value_or(T other) const { return ok() ? value() : std::move(other); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace vestak
