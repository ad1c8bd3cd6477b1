#pragma once
// Reads and writes of the code scanning and code quality setups, whose
// refusals mean "not available" or "setup in progress" rather than a
// failure, and the language list they send.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "internal/gh/client.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/operations.hpp"

namespace vestak::gh {

/// The setup endpoints' classification: 403 (and 404 on a read) "not
/// available", 409 on a write "setup in progress", rate limits as
/// ErrRateLimited, anything else "<operation words>: <err>".
Error classifySetupError(const Error& err, const Operation& op, bool write);
Error readSetup(RESTClient& client, std::string_view path, const Operation& op, nlohmann::json* out);
Error patchSetup(RESTClient& client, std::string_view path, const Operation& op, const nlohmann::json& body);

/// A sorted copy; absent or empty input stays absent.
std::optional<std::vector<std::string>> sortedLanguages(const std::optional<std::vector<std::string>>& langs);

}  // namespace vestak::gh
