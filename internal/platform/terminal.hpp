#pragma once
// Terminal queries on a descriptor.

namespace vestak::platform {

/// True when the descriptor is open on a terminal.
bool IsTerminal(int fd);

/// The number of visible columns of the terminal on the descriptor, or 0
/// when it is no terminal or reports no width.
int TerminalColumns(int fd);

}  // namespace vestak::platform
