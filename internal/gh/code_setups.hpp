#pragma once
// The code scanning default setup and the code quality setup: one read of
// the live state and one write of the changed keys each. A setup GitHub does
// not offer (403, 404 on a read) or that is still running (409 on a write)
// comes back as ErrSetupSkipped, a rate limit as ErrRateLimited.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "internal/gh/client.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The live setup: a text key only when GitHub sent a non-empty text,
/// `languages` always (empty when GitHub sent none), in GitHub's order.
Result<model::CodeScanningSettings> ReadCodeScanningSetup(RESTClient& client, const std::string& owner,
                                                          const std::string& repo);
/// PATCHes the set keys of `changed` (`languages` sorted, an empty list
/// left out); a record with nothing to send sends no request.
Error ApplyCodeScanningSetup(RESTClient& client, const std::string& owner, const std::string& repo,
                             const model::CodeScanningSettings& changed);

Result<model::CodeQualitySettings> ReadCodeQualitySetup(RESTClient& client, const std::string& owner,
                                                        const std::string& repo);
Error ApplyCodeQualitySetup(RESTClient& client, const std::string& owner, const std::string& repo,
                            const model::CodeQualitySettings& changed);

/// The bodies the writes send.
nlohmann::json codeScanningSetupBody(const model::CodeScanningSettings& changed);
nlohmann::json codeQualitySetupBody(const model::CodeQualitySettings& changed);

}  // namespace vestak::gh
