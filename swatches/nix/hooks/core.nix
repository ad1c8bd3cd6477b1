# Managed by Vestak: nix/hooks/core.nix
# The project's own binaries come first on the search path.
{ pkgs }:
''
  vestak_prepend_path PATH "$PWD/bin"
''
