# Managed by Vestak: nix/playwright.nix
# The Playwright MCP server with the browsers of this nixpkgs.
{ pkgs }:
[
  pkgs.playwright-mcp
]
