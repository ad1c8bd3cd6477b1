#include "internal/files/safe_read.hpp"

#include <set>
#include <vector>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/text.hpp"

namespace vestak::files {

namespace {

// A reserved device name of the other platform the files may travel to
// (CON, PRN, AUX, NUL, COM0-9, LPT0-9), in any letter case, with or without
// an extension.
bool reservedDeviceName(std::string_view elem) {
  std::string stem(elem.substr(0, elem.find('.')));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && std::isdigit(
      static_cast<unsigned char>(stem[3]));
}

bool localCleanPath(std::string_view path) {
  if (path.empty() || path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) {
    return false;
  }
  if (!isLocalPath(path) || cleanPath(path) != path) return false;
  for (std::string_view elem : platform::Split(path, '/')) {
    if (reservedDeviceName(elem)) return false;
  }
  return true;
}

Error unsafeTarget() {
  static const Error err = Error::Make<ErrUnsafeInspectionTarget>();
  return err;
}

bool badElement(std::string_view elem) { return elem.empty() || elem == "." || elem == ".."; }

// Checks the JSON events as they come: unique keys per object and a
// bounded depth. Arrays are read and validated like everything else.
class strictJSONChecker : public nlohmann::json_sax<nlohmann::json> {
 public:
  Error err;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    if (!value()) return false;
    keys_.emplace_back();
    containers_.push_back(true);
    return true;
  }
  bool key(string_t& k) override {
    if (!keys_.back().insert(k).second) return fail("duplicate JSON key");
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    containers_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    if (!value()) return false;
    containers_.push_back(false);
    return true;
  }
  bool end_array() override {
    containers_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    if (!err) err = Error::New(ex.what());
    return false;
  }

 private:
  bool value() {
    if (static_cast<int>(containers_.size()) > kInspectionJSONDepth) return fail("JSON nesting exceeds inspection limit");
    return true;
  }
  bool fail(std::string message) {
    if (!err) err = Error::New(std::move(message));
    return false;
  }
  std::vector<std::set<std::string>> keys_;
  std::vector<bool> containers_;
};

// The value with every array emptied.
void emptyArrays(nlohmann::json& v) {
  if (v.is_array()) {
    v = nlohmann::json::array();
  } else if (v.is_object()) {
    for (auto& [k, member] : v.items()) emptyArrays(member);
  }
}

}  // namespace

std::string ErrUnsafeInspectionTarget::Message() const { return "unsafe managed inspection target"; }

Result<platform::File> openInspectedFile(const platform::RootFS& root, std::string_view path) {
  if (!root.IsOpen() || path.empty()) return unsafeTarget();
  std::string slashed(path);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string_view> elems = platform::Split(slashed, '/');
  // Each directory on the way is opened as a root of its own and checked
  // to be the directory that was examined; the last one opens the file.
  const platform::RootFS* at = &root;
  platform::RootFS held;
  for (size_t i = 0; i + 1 < elems.size(); ++i) {
    if (badElement(elems[i])) return unsafeTarget();
    Result<platform::FileInfo> info = at->Lstat(elems[i]);
    if (!info.ok()) return info.error();
    if (!info->IsDir()) return unsafeTarget();
    Result<platform::RootFS> next = at->OpenRoot(elems[i]);
    if (!next.ok()) return next.error();
    Result<platform::FileInfo> self = next->LstatRoot();
    if (!self.ok() || !self->IsDir() || !platform::SameFile(*self, *info)) {
      (void)next->Close();
      return unsafeTarget();
    }
    if (held.IsOpen()) (void)held.Close();
    held = std::move(*next);
    at = &held;
  }
  std::string_view last = elems.back();
  if (badElement(last)) return unsafeTarget();
  Result<platform::FileInfo> info = at->Lstat(last);
  if (!info.ok()) return info.error();
  if (!info->IsRegular()) return unsafeTarget();
  Result<platform::File> file = at->OpenRead(last);
  if (!file.ok()) return file.error();
  Result<platform::FileInfo> opened = file->Stat();
  if (!opened.ok()) {
    (void)file->Close();
    return opened.error();
  }
  if (!opened->IsRegular() || !platform::SameFile(*opened, *info)) {
    (void)file->Close();
    return unsafeTarget();
  }
  return std::move(*file);
}

inspectedFile readInspectedFile(const std::string& dir, std::string_view path) {
  auto refuse = [](const char* reason) { return inspectedFile{"", reason}; };
  if (dir.empty()) return refuse("the project directory was not supplied");
  if (!localCleanPath(path)) return refuse("the path is not a local clean path");
  Result<platform::RootFS> root = platform::RootFS::Open(dir);
  if (!root.ok()) return refuse("the project directory cannot be opened");

  std::vector<std::string_view> elems = platform::Split(path, '/');
  std::string prefix;
  for (size_t i = 0; i < elems.size(); ++i) {
    prefix = prefix.empty() ? std::string(elems[i]) : prefix + "/" + std::string(elems[i]);
    Result<platform::FileInfo> info = root->Lstat(prefix);
    if (!info.ok()) {
      if (platform::IsNotExist(info.error())) return refuse("the file or a parent is absent");
      return refuse("the file or a parent cannot be inspected");
    }
    if (info->IsSymlink()) return refuse("the file or a parent is a symlink");
    const bool last = i + 1 == elems.size();
    if (!last && !info->IsDir()) return refuse("a parent is not a directory");
    if (last && !info->IsRegular()) return refuse("the file is not regular");
  }
  Result<platform::File> file = openInspectedFile(*root, path);
  if (!file.ok()) return refuse("the file cannot be opened without following symlinks");
  Result<platform::FileInfo> first = file->Stat();
  if (!first.ok() || !first->IsRegular()) return refuse("the opened file is not regular");
  if (first->size > kInspectionLimit) return refuse("the file exceeds the 1 MiB inspection limit");
  Result<std::string> bytes = file->ReadAllLimited(kInspectionLimit);
  if (!bytes.ok()) {
    if (bytes.error().Is<platform::ErrTooLarge>()) return refuse("the file exceeds the 1 MiB inspection limit");
    return refuse("the file cannot be read");
  }
  Result<platform::FileInfo> again = file->Stat();
  Result<platform::FileInfo> byPath = root->Lstat(path);
  if (!again.ok() || !byPath.ok() || !platform::SameFile(*byPath, *first) || again->size != first->size ||
      again->mtimeNanos != first->mtimeNanos) {
    return refuse("the file changed during inspection");
  }
  return inspectedFile{std::move(*bytes), ""};
}

Result<nlohmann::json> readInspectedJSON(std::string_view bytes) {
  strictJSONChecker checker;
  bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &checker, nlohmann::json::input_format_t::json,
                                      /*strict=*/true);
  if (!ok || checker.err) return checker.err ? checker.err : Error::New("invalid JSON");
  nlohmann::json value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Error::New("invalid JSON");
  emptyArrays(value);
  return value;
}

}  // namespace vestak::files
