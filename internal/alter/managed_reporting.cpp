#include "internal/alter/managed_reporting.hpp"

namespace vestak::alter {

void appendManagedReporting(ExecuteResult& result, const config::Config* cfg, const std::vector<SwatchResult>& rows,
                            const std::string& projectRoot) {
  (void)result;
  (void)cfg;
  (void)rows;
  (void)projectRoot;
}

void appendManagedNotice(ExecuteResult& result, const std::string& message) {
  result.PlainText += "warning: " + message + "\n";
  result.Report.Notices.push_back(output::Notice{"warning", message});
}

}  // namespace vestak::alter
