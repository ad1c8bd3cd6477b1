# Managed by Vestak: nix/go-ebitengine.nix
# What an Ebitengine game needs to build and run.
{ pkgs }:
(import ./lib/go-ebitengine-runtime.nix { inherit pkgs; }).packages
