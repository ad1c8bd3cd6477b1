#include "internal/docket/docket.hpp"

#include <ostream>

#include <fmt/format.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/repo.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::docket {

vestak::Result<Result> Run(std::shared_ptr<gh::RESTClient> client) {
  Result result;
  std::string host;
  auto context = gh::RepoContextAt(".");
  // A remote on a host that is not known is named, and no other host is
  // asked in its place.
  if (context.ok()) {
    if (Error err = gh::CheckRemoteHost(*context)) return err;
  }
  if (context.ok() && context->found) {
    result.Repository = context->owner + "/" + context->name;
    host = context->host;
  }
  if (host.empty()) host = gh::DefaultHost();
  // A hosts file that cannot be read, or an unusable token, is an error of
  // its own, not a missing login.
  if (gh::tokenForHost) {
    if (gh::Token t = gh::tokenForHost(host); t.error) return t.error;
  }
  if (gh::CheckAuth(host)) return result;
  if (!client) {
    auto made = gh::NewRESTClient(host);
    if (!made.ok()) return made.error();
    client = *made;
  }
  auto login = gh::FetchUsername(*client);
  if (!login.ok()) {
    const auto* http = login.error().As<gh::HTTPError>();
    if (http && http->status_code == 401) return result;
    return login.error();
  }
  result.User = *login;
  result.Auth = AuthState::Authenticated;
  return result;
}

std::ostream& operator<<(std::ostream& os, AuthState s) { return os << word(s); }

std::string FormatOutput(const Result& result) {
  std::string out;
  auto row = [&](const char* label, const std::string& value) {
    out += fmt::format("{:<16}{}\n", label, termtext::EscapeControlText(value));
  };
  row("user:", result.User);
  row("repository:", result.Repository);
  row("auth:", std::string(word(result.Auth)));
  return out;
}

}  // namespace vestak::docket
