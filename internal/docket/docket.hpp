#pragma once
// Who the tool is logged in as and which GitHub repository the current
// directory belongs to. Read-only and tolerant: a missing or refused token
// is a state to report, not a failure.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/word_table.hpp"

namespace vestak::docket {

inline constexpr const char* kNone = "(none)";

/// Whether a token for the repository's host was accepted.
enum class AuthState {
  NotAuthenticated,
  Authenticated,
  kCount,
};

inline constexpr platform::WordTable<AuthState> kAuthStateWords{{{
    {AuthState::NotAuthenticated, "not authenticated"},
    {AuthState::Authenticated, "authenticated"},
}}};

/// The word of `s` ("authenticated" or "not authenticated").
constexpr std::string_view word(AuthState s) { return kAuthStateWords.word(s); }
std::ostream& operator<<(std::ostream& os, AuthState s);

/// What docket found; every text goes to the user escaped.
struct Result {
  /// The login, or "(none)".
  std::string User = kNone;
  /// "owner/name", or "(none)".
  std::string Repository = kNone;
  AuthState Auth = AuthState::NotAuthenticated;
};

/// Resolves the repository of ".", and, when a token exists for its host
/// (or the default host), reads the login with `client` or a client of its
/// own. A token refused with 401 leaves "not authenticated"; any other
/// failure of the read is the error.
vestak::Result<Result> Run(std::shared_ptr<gh::RESTClient> client);

/// Three lines "user:", "repository:", "auth:", each label padded to 16
/// columns and followed by the escaped value.
std::string FormatOutput(const Result& result);

}  // namespace vestak::docket
