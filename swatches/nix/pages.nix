# Managed by Vestak: nix/pages.nix
# The static server of `just pages` and the site generators.
{ pkgs }:
[
  pkgs.miniserve
  pkgs.hugo
]
