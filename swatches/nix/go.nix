# Managed by Vestak: nix/go.nix
# Go with its language server, linters, vulnerability scan and complexity report.
{ pkgs }:
[
  pkgs.go
  pkgs.gopls
  pkgs.golangci-lint
  pkgs.govulncheck
  pkgs.gocyclo
]
