# Managed by Vestak: nix/python.nix
# Python, uv and the linters; vestak-python is the interpreter the recipes use.
{ pkgs }:
let
  python = pkgs.python3;
in
[
  (pkgs.writeShellScriptBin "vestak-python" ''exec ${python}/bin/python3 "$@"'')
  pkgs.uv
  pkgs.ruff
  pkgs.basedpyright
]
