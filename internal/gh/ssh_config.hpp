#pragma once
// Translation of SSH host aliases: an ssh address whose host is an alias in
// the SSH configuration is pointed at the real host name given there.

#include <string>
#include <vector>

#include "internal/gh/repo_name.hpp"

namespace vestak::gh {

/// The SSH configuration files read, in order: ~/.ssh/config, then
/// /etc/ssh/ssh_config.
std::vector<std::string> DefaultSSHConfigFiles();

/// The HostName that the configuration gives for `host` ("%h" standing for
/// the host itself), or "" when none does. `Host` patterns with "*", "?"
/// and "!" are honoured, as is `Include`; `Match` blocks never apply. An
/// Include chain deeper than 16 files or one that includes a file it is
/// reading makes the configuration unusable ("" comes back). Only regular
/// files are read, without blocking on a named pipe.
std::string ResolveSSHHostName(const std::string& host, const std::vector<std::string>& files);

/// An ssh address with its alias host replaced; other addresses, and any
/// address whose host no configuration names, pass unchanged.
RemoteURL TranslateSSHAlias(RemoteURL url, const std::vector<std::string>& files);

}  // namespace vestak::gh
