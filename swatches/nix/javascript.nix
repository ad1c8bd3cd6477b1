# Managed by Vestak: nix/javascript.nix
# Node.js with the linter and formatter of the lint recipe.
{ pkgs }:
[
  pkgs.nodejs
  pkgs.oxlint
  pkgs.nodePackages.prettier
]
