# Managed by Vestak: nix/shell.nix
# The shell linter and formatter of the lint recipe.
{ pkgs }:
[
  pkgs.shellcheck
  pkgs.shfmt
]
