#pragma once
// Writers: where output goes. A writer over an operating-system file knows
// its descriptor, so terminal queries can be made on it; other writers
// (buffers, callbacks) report none.

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::platform {

class Writer {
 public:
  virtual ~Writer() = default;
  /// Writes all of `data` or returns the error that stopped it.
  virtual Error Write(std::string_view data) = 0;
  /// The descriptor of an operating-system file, or -1.
  virtual int Fd() const { return -1; }
};

/// Writes to a file descriptor (not owned).
class FdWriter : public Writer {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  Error Write(std::string_view data) override;
  int Fd() const override { return fd_; }

 private:
  int fd_;
};

/// Collects everything written, for tests and for text built in memory.
/// Safe to write from several threads.
class StringWriter : public Writer {
 public:
  Error Write(std::string_view data) override;
  std::string str() const;
  void clear();

 private:
  mutable std::mutex mu_;
  std::string buf_;
};

/// A function usable as a writer.
class FuncWriter : public Writer {
 public:
  using Func = std::function<Error(std::string_view)>;
  explicit FuncWriter(Func f) : f_(std::move(f)) {}
  Error Write(std::string_view data) override { return f_ ? f_(data) : Error(); }

 private:
  Func f_;
};

/// A writer that drops everything.
class DiscardWriter : public Writer {
 public:
  Error Write(std::string_view) override { return Error(); }
};

/// Writers over the process's standard output and standard error.
Writer& ProcessStdout();
Writer& ProcessStderr();

}  // namespace vestak::platform
