#pragma once
// The structural checks the loader runs on the YAML tree before anything is
// decoded: the kinds and resolved tags of the values in `variables`,
// `pages`, `social`, `languages` and `mcp`, and unrecognised keys in
// `variables` and `mcp`. Each takes the document's root; a missing section
// passes; the first failure is returned (without the "parsing" prefix).

#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::config {

Error validateVariableNodes(const yaml::Node& root);
Error validatePagesNodes(const yaml::Node& root);
Error validateSocialNodes(const yaml::Node& root);
Error validateLanguageNodes(const yaml::Node& root);
Error validateMCPNodes(const yaml::Node& root);

/// The node is a scalar with the tag: else "<path> must be a <word>", the
/// word "int", "string" or "bool" for the core tags, any other tag as it is.
Error requireYAMLTag(std::string_view path, const yaml::Node& node, std::string_view tag);
/// A sequence of string scalars: else "<path> must be a sequence" or
/// "<path>[i] must be a string" for the first offending item.
Error requireYAMLStringSequence(std::string_view path, const yaml::Node& node);

}  // namespace vestak::config
