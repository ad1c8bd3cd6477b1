#pragma once
// Whether a preserved `flake.nix` wires in the owned Nix loaders: the
// package loader and core hook of the default development shell, the
// Android shell and the Blender extension package. The text is tokenized
// and matched against a fixed family of literal shapes (those of the
// catalogue's starter and close variants); nothing is evaluated.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/managed/inspection.hpp"

namespace vestak::managed {

using nixTokens = std::vector<std::string>;
using nixAttrs = std::map<std::string, nixTokens>;

struct managedNixInspection {
  managedSetupInspection packages;
  managedSetupInspection hook;
  managedSetupInspection android;
  managedSetupInspection blender;
};

/// The four places of the flake.
managedNixInspection inspectManagedNix(std::string_view content);

/// The tokens of a Nix text; nothing when it is rejected (an unterminated
/// string or comment, unbalanced brackets).
std::optional<nixTokens> managedNixTokens(std::string_view text);

/// The end of the string whose delimiter stands at `pos`.
struct nixStringEnd {
  size_t end = 0;
  bool interpolated = false;
  bool ok = false;
};
nixStringEnd managedNixStringEnd(std::string_view text, size_t pos, int depth);

/// The index of the closer that matches the opener at `open`, or -1.
long managedNixEnd(const nixTokens& tokens, size_t open);

/// A binding's value starting at `start`, and the index of its ";".
struct nixValue {
  nixTokens tokens;
  size_t semicolon = 0;
  bool ok = false;
};
nixValue managedNixValue(const nixTokens& tokens, size_t start);

/// The bindings of the tokens inside an attribute set's braces.
std::optional<nixAttrs> managedNixAttrs(const nixTokens& tokens);
/// The tokens without a leading `let … in`.
std::optional<nixTokens> managedNixLetBody(const nixTokens& tokens);
/// The tokens inside the attribute set `outputs` produces.
std::optional<nixTokens> managedNixOutputs(const nixTokens& tokens);
/// The per-system value of `devShells` or `packages`.
std::optional<nixTokens> managedNixScope(const nixTokens& outputs, std::string_view scope);
/// The bindings of a chain of attribute sets joined by `//`.
std::optional<nixAttrs> managedNixOutputAttrs(const nixTokens& value);
/// 0 refused, 1 excluded, 2 included.
int managedNixOptionalAttrs(const nixTokens& condition, const nixAttrs& attrs);

managedSetupInspection inspectManagedNixPackages(const nixTokens& value);
managedSetupInspection inspectManagedNixHook(const nixTokens& value);
managedSetupInspection inspectManagedNixOutput(const nixTokens& outputs, std::string_view scope,
                                               std::string_view name, std::string_view expected);

/// The tokens joined by single blanks (string tokens begin with NUL).
std::string joinNixTokens(const nixTokens& tokens);

}  // namespace vestak::managed
