# Script mode: writes OUT, a C++ source holding every file below DIR.
get_filename_component(parent "${DIR}" DIRECTORY)
get_filename_component(base "${DIR}" NAME)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${parent}" "${DIR}/*")
list(SORT files)
set(body "// Generated from ${base}/; do not edit.\n#include \"internal/platform/embedded.hpp\"\n\n#include <algorithm>\n\nnamespace vestak::platform {\nnamespace {\n")
set(table "")
set(i 0)
foreach(rel ${files})
  file(READ "${parent}/${rel}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char data${i}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${rel}\", std::string_view(data${i}, ${size})},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "
const EmbeddedEntry kEntries[] = {
${table}    {\"\", std::string_view()},
};
constexpr size_t kCount = ${i};

}  // namespace

std::span<const EmbeddedEntry> EmbeddedEntries() { return {kEntries, kCount}; }

std::optional<std::string_view> ReadEmbedded(std::string_view path) {
  auto entries = EmbeddedEntries();
  auto it = std::lower_bound(entries.begin(), entries.end(), path,
                             [](const EmbeddedEntry& e, std::string_view p) { return e.path < p; });
  if (it == entries.end() || it->path != path) return std::nullopt;
  return it->data;
}

}  // namespace vestak::platform
")
file(WRITE "${OUT}.new" "${body}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
