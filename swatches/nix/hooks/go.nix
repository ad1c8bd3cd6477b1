# Managed by Vestak: nix/hooks/go.nix
# Go uses the toolchain of the shell and keeps its tools inside the project.
{ pkgs }:
''
  export GOTOOLCHAIN=local
  export GOBIN="$PWD/.go/bin"
  vestak_prepend_path PATH "$GOBIN"
  # VESTAK_GO_CGO
''
