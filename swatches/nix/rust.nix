# Managed by Vestak: nix/rust.nix
# The Rust toolchain with its formatter, linter and dependency audit.
{ pkgs }:
[
  pkgs.cargo
  pkgs.rustc
  pkgs.rustfmt
  pkgs.clippy
  pkgs.cargo-audit
]
