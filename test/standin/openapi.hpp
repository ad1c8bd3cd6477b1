#pragma once
// GitHub's published REST description (the subset vestak calls), used to
// refuse every request that GitHub would refuse: an operation that does not
// exist, a path or query parameter that does not fit, a JSON body that does
// not fit its schema.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "internal/platform/error.hpp"

namespace vestak::standin {

struct Operation {
  std::string method;   // upper case
  std::string path;     // "/repos/{owner}/{repo}"
  std::string operation_id;
  nlohmann::json parameters;    // array
  nlohmann::json request_body;  // null when the operation takes none
  nlohmann::json responses;
};

/// A request matched to its operation.
struct Match {
  const Operation* operation = nullptr;
  std::map<std::string, std::string> path_params;  // decoded
};

/// What a check found: the operation (when one matched) and every problem.
struct CheckResult {
  Match match;
  std::vector<std::string> violations;
  /// 404 for an unknown operation, 400 for parameters, 422 for the body.
  int status = 0;
};

class RestDescription {
 public:
  /// Loads the description file (`operations`: method, path, parameters,
  /// requestBody, responses).
  static Result<RestDescription> Load(const std::string& path);

  /// Finds the operation of `method` and a raw (still percent-encoded) path
  /// relative to the REST root ("/repos/o/r").
  Match Find(std::string_view method, std::string_view raw_path) const;

  /// Checks one request. `query` holds decoded names and values; `body` is
  /// the raw body and `content_type` its header.
  CheckResult Check(std::string_view method, std::string_view raw_path,
                    const std::multimap<std::string, std::string>& query, std::string_view content_type,
                    std::string_view body, bool strict = true) const;

  const std::vector<Operation>& operations() const { return operations_; }

 private:
  std::vector<Operation> operations_;
};

/// Validates a value against a schema of the description's dialect (type,
/// nullable, enum, required, properties, additionalProperties, items,
/// oneOf, anyOf, allOf, minimum, maximum). With `strict`, an object schema
/// that lists its properties refuses properties it does not list.
void ValidateSchema(const nlohmann::json& schema, const nlohmann::json& value, const std::string& where, bool strict,
                    std::vector<std::string>& problems);

/// Percent-decodes a text; false on a broken escape.
bool PercentDecode(std::string_view in, std::string& out);

}  // namespace vestak::standin
