#pragma once
// The ownership marker of owned files: a first line "# Managed by Vestak: "
// followed by the file's own path, ended by LF or CR LF.

#include <string>
#include <string_view>

namespace vestak::stage {

/// The marker text of `path`, without a line end.
std::string managedMarker(std::string_view path);

/// Whether `content` begins with the marker of `path` followed by a line
/// feed or by a carriage return and a line feed.
bool hasManagedMarker(std::string_view content, std::string_view path);

}  // namespace vestak::stage
