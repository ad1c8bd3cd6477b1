/*
 * Decides what a run does with a file it may own. PlanOwnedFile checks the parent directories,
 * inspects the path without following a link and reads a regular file into an OwnedFileState;
 * DecideOwnedFile then works from that state alone, without touching the disk. Ownership is
 * settled by the marker line before any content is compared. Files that are to be kept are
 * compared by YAML value through a canonical JSON text, files that may be rewritten by their
 * bytes.
 */
#include "internal/stage/owned_file.hpp"

#include <nlohmann/json.hpp>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::stage {

namespace {

// Recursively turns a decoded YAML value into JSON, keeping its type, so that the number 1.0 and
// the string '1.0' stay different.
nlohmann::json canonical(const yaml::Value& value) {
  struct visitor {
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(int64_t i) const { return i; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(const std::string& s) const { return s; }
    // Item order is kept, so [a, b] and [b, a] differ, unlike reordered mapping keys.
    nlohmann::json operator()(const yaml::Value::Sequence& seq) const {
      nlohmann::json out = nlohmann::json::array();
      for (const yaml::Value& item : seq) out.push_back(canonical(item));
      return out;
    }
    nlohmann::json operator()(const yaml::Value::Mapping& map) const {
      nlohmann::json out = nlohmann::json::object();  // keys come out sorted
      for (const auto& [key, item] : map) out[key] = canonical(item);
      return out;
    }
  };
  return std::visit(visitor{}, value.data);
}

// Equal values give equal text: 1.0 and 1.00 decode to the same double and dump alike. Comments
// and quoting are gone after decoding.
Result<std::string> canonicalText(std::string_view text) {
  Result<yaml::Document> doc = yaml::Parse(text);
  if (!doc.ok()) return doc.error();
  Result<yaml::Value> value = yaml::DecodeValue(doc->Root());
  if (!value.ok()) return value.error();
  return canonical(*value).dump();
}

SwatchResult row(const OwnedFileRequest& request, SwatchCategory category, SwatchReason reason = {}) {
  return SwatchResult{request.Path, category, std::move(reason)};
}

}  // namespace

bool HasOwnershipMarker(std::string_view content, std::string_view marker) {
  // substr shortens to what is there, so content shorter than the marker compares unequal without
  // a length check.
  if (content.substr(0, marker.size()) != marker) return false;
  std::string_view rest = content.substr(marker.size());
  return rest.starts_with("\n") || rest.starts_with("\r\n");
}

Result<bool> SameYAMLValues(std::string_view a, std::string_view b) {
  Result<std::string> left = canonicalText(a);
  if (!left.ok()) return left.error();
  Result<std::string> right = canonicalText(b);
  if (!right.ok()) return right.error();
  return *left == *right;
}

// The checks run from what is on disk to ownership, then to the alteration mode. A later step
// relies on the earlier ones: content is compared only for a regular, marked file of an enabled
// feature.
Result<std::optional<SwatchResult>> DecideOwnedFile(const OwnedFileRequest& request, const OwnedFileState& state) {
  using Row = std::optional<SwatchResult>;
  if (state.kind == OwnedFileState::Kind::missing) {
    // Tested before the mode, so a disabled feature with mode never yields no row instead of an
    // error.
    if (!request.Enabled) return Row();
    if (request.Alteration == swatch::AlterationMode::Never)
      return Error::New(request.Name + " is missing with alteration mode never");
    return Row(row(request, SwatchCategory::WouldCopy));
  }
  // Applies to a disabled feature as well; a directory or link is never planned for removal.
  if (state.kind != OwnedFileState::Kind::regular) {
    return Error::New(request.Name + " must be a regular file, not a directory or symlink");
  }
  if (!HasOwnershipMarker(state.Content, request.Marker)) {
    if (request.Enabled) {
      return Error::New(request.Name + " ownership conflict: " + request.Path + " lacks " +
                        platform::Quote(request.Marker));
    }
    return Row(row(request, SwatchCategory::Skipped, SwatchReason::Text(request.UnownedReason)));
  }
  if (!request.Enabled) return Row(row(request, SwatchCategory::WouldRemove));
  // Must come before the comparisons below, which dereference the rendering.
  if (!request.Content) return Row(row(request, SwatchCategory::WouldCopy));
  const swatch::AlterationMode alteration = request.Alteration;
  using swatch::AlterationMode;
  // These modes keep the existing file, so it has to agree with the rendering by value. A recut
  // run lifts this for first-fit but not for never.
  if (alteration == AlterationMode::Never ||
      (alteration == AlterationMode::FirstFit && request.Mode != ApplyMode::ModeRecut)) {
    Result<bool> same = SameYAMLValues(state.Content, *request.Content);
    const std::string incompatible = request.Name + " is incompatible with " + request.Compatibility;
    // Failure to decode either text ends here unless the request wants the mode named in the
    // message as well.
    if (!same.ok() && !request.ModeWhenUndecodable) return Error::New(incompatible);
    if (!same.ok() || !*same) return Error::New(incompatible + " under mode " + std::string(swatch::word(alteration)));
    return Row(row(request, SwatchCategory::Skipped,
                   alteration == AlterationMode::Never ? NamedReason::ModeNever : NamedReason::FirstFitExists));
  }
  // Bytes count here: a file with equal values but another layout or a CR LF marker line is
  // overwritten.
  bool same = files::contentHash(state.Content) == files::contentHash(*request.Content);
  return Row(row(request, same ? SwatchCategory::NoChange : SwatchCategory::WouldOverwrite));
}

Result<std::optional<SwatchResult>> PlanOwnedFile(const platform::RootFS& root, const OwnedFileRequest& request) {
  // Comes first so that the lookup and the read below do not pass through an unsuitable parent.
  if (Error err = files::checkParents(root, request.Path, request.Name + " parent")) return err;
  OwnedFileState state;
  Result<platform::FileInfo> info = root.Lstat(request.Path);
  if (!info.ok()) {
    // A path that does not exist leaves the state at its initial kind, missing; other lookup
    // failures stop the plan.
    if (!platform::IsNotExist(info.error())) return Error::Wrap("checking " + request.Name + ": ", info.error());
  } else if (!info->IsRegular()) {
    state.kind = OwnedFileState::Kind::other;
  } else {
    Result<std::string> text = root.ReadFileLimited(request.Path, request.ReadLimit);
    if (!text.ok()) return Error::Wrap("reading " + request.Name + ": ", text.error());
    state.kind = OwnedFileState::Kind::regular;
    state.Content = std::move(*text);
  }
  return DecideOwnedFile(request, state);
}

}  // namespace vestak::stage
