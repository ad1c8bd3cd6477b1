# Managed by Vestak: nix/quelvarn.nix
# The tools every project's recipes rely on.
{ pkgs }:
[
  pkgs.bashInteractive
  pkgs.coreutils
  pkgs.git
  pkgs.just
  pkgs.actionlint
]
