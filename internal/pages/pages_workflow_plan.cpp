#include "internal/pages/pages_workflow_plan.hpp"

#include <nlohmann/json.hpp>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"
#include "internal/swatch/pages_workflow.hpp"
#include "internal/swatch/registry.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::pages {

namespace {

nlohmann::json canonical(const yaml::Value& value) {
  struct visitor {
    nlohmann::json operator()(std::monostate) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(int64_t i) const { return i; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(const std::string& s) const { return s; }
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

Result<std::string> canonicalText(std::string_view text) {
  Result<yaml::Document> doc = yaml::Parse(text);
  if (!doc.ok()) return doc.error();
  Result<yaml::Value> value = yaml::DecodeValue(doc->Root());
  if (!value.ok()) return value.error();
  return canonical(*value).dump();
}

bool owned(std::string_view text) {
  if (text.substr(0, kPagesWorkflowMarker.size()) != kPagesWorkflowMarker) return false;
  std::string_view rest = text.substr(kPagesWorkflowMarker.size());
  return rest.substr(0, 1) == "\n" || rest.substr(0, 2) == "\r\n";
}

}  // namespace

Result<bool> pagesWorkflowEquivalent(std::string_view a, std::string_view b) {
  Result<std::string> left = canonicalText(a);
  if (!left.ok()) return left.error();
  Result<std::string> right = canonicalText(b);
  if (!right.ok()) return right.error();
  return *left == *right;
}

Error preparePagesWorkflow(pagesPreparation* prep, const std::string& projectDir, stage::ApplyMode mode,
                           const std::string& defaultBranch) {
  if (!prep) return Error();
  if (prep->Branch.empty()) prep->Branch = defaultBranch;
  Result<std::string> content = swatch::PagesContent(prep->Generator, prep->Path, prep->Branch);
  if (!content.ok()) return content.error();
  prep->Content = *content;

  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening pages project: ", root.error());
  const std::string path(kPagesWorkflowPath);
  if (Error err = files::checkParents(*root, path, "pages workflow parent")) return err;
  prep->Result = stage::SwatchResult{path, std::string(stage::kWouldCopy), ""};

  const std::string& alteration = prep->Entry.Alteration;
  Result<platform::FileInfo> info = root->Lstat(path);
  if (!info.ok()) {
    if (!platform::IsNotExist(info.error())) return Error::Wrap("checking pages workflow: ", info.error());
    if (alteration == swatch::kNever) return Error::New("pages workflow is missing with alteration mode never");
    return Error();
  }
  if (!info->IsRegular()) return Error::New("pages workflow must be a regular file, not a directory or symlink");
  Result<std::string> text = root->ReadFileLimited(path, kPagesInputLimit);
  if (!text.ok()) return Error::Wrap("reading pages workflow: ", text.error());
  if (!owned(*text)) {
    return Error::New("pages workflow ownership conflict: " + path + " lacks " + platform::Quote(kPagesWorkflowMarker));
  }
  if (alteration == swatch::kNever || (alteration == swatch::kFirstFit && mode != stage::ApplyMode::ModeRecut)) {
    Result<std::string> live = canonicalText(*text);
    Result<std::string> wanted = canonicalText(prep->Content);
    if (!live.ok() || !wanted.ok()) {
      return Error::New("pages workflow is incompatible with the requested generator, path or branch");
    }
    if (*live != *wanted) {
      return Error::New("pages workflow is incompatible with the requested generator, path or branch under mode " +
                        alteration);
    }
    prep->Result = stage::SwatchResult{
        path, std::string(stage::kSkipped),
        std::string(alteration == swatch::kNever ? stage::kReasonModeNever : stage::kReasonFirstFitExists)};
    return Error();
  }
  bool same = files::contentHash(*text) == files::contentHash(prep->Content);
  prep->Result = stage::SwatchResult{path, std::string(same ? stage::kNoChange : stage::kWouldOverwrite), ""};
  return Error();
}

}  // namespace vestak::pages
