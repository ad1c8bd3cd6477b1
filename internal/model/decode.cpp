/*
 * Turns one YAML value into one leaf field of a record, and builds the key paths that failures
 * name. The optional overloads share one course: a null resets the field, otherwise the yaml
 * decoder converts the value, and its error is returned before the field is touched. DecodeInto
 * picks the overload by the member's type and passes the path already joined.
 */
#include "internal/model/decode.hpp"

#include <string>

namespace vestak::model::detail {

// An empty path means the outermost record, so "links" stays "links" instead of becoming ".links";
// under "pages" it becomes "pages.links".
std::string joinPath(const std::string& path, std::string_view key) {
  if (path.empty()) return std::string(key);
  return path + "." + std::string(key);
}

std::string indexPath(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

Error decodeField(const yaml::Node& value, std::optional<std::string>& field, const std::string& path) {
  if (value.IsNull()) {
    field.reset();
    return Error();
  }
  auto text = yaml::DecodeText(value, path);
  if (!text.ok()) return text.error();
  field = std::move(*text);
  return Error();
}

Error decodeField(const yaml::Node& value, std::optional<bool>& field, const std::string& path) {
  if (value.IsNull()) {
    field.reset();
    return Error();
  }
  auto flag = yaml::DecodeFlag(value, path);
  if (!flag.ok()) return flag.error();
  field = *flag;
  return Error();
}

Error decodeField(const yaml::Node& value, std::optional<int64_t>& field, const std::string& path) {
  if (value.IsNull()) {
    field.reset();
    return Error();
  }
  auto number = yaml::DecodeInt(value, path);
  if (!number.ok()) return number.error();
  field = *number;
  return Error();
}

Error decodeField(const yaml::Node& value, std::optional<std::vector<std::string>>& field, const std::string& path) {
  if (value.IsNull()) {
    field.reset();
    return Error();
  }
  auto list = yaml::DecodeTextList(value, path);
  if (!list.ok()) return list.error();
  field = std::move(*list);
  return Error();
}

Error decodeField(const yaml::Node& value, std::optional<std::map<std::string, std::string>>& field,
                  const std::string& path) {
  if (value.IsNull()) {
    field.reset();
    return Error();
  }
  auto map = yaml::DecodeTextMap(value, path);
  if (!map.ok()) return map.error();
  field = std::move(*map);
  return Error();
}

// Plain texts have no absent state, so there is no null branch here: a null goes to
// yaml::DecodeText like any other value.
Error decodeField(const yaml::Node& value, std::string& field, const std::string& path) {
  auto text = yaml::DecodeText(value, path);
  if (!text.ok()) return text.error();
  field = std::move(*text);
  return Error();
}

}  // namespace vestak::model::detail
