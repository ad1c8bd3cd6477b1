# Managed by Vestak: nix/blender.nix
# Blender with the agent bridge's MCP server (install the extension ZIP
# from the flake's blender-agent-bridge-extension output).
{ pkgs }:
[
  pkgs.blender
  (import ./lib/blender.nix { inherit pkgs; }).bridge
]
