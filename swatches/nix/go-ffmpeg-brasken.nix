# Managed by Vestak: nix/go-ffmpeg-brasken.nix
# What `just setup` needs to fetch the static FFmpeg libraries, and cgo to link them.
{ pkgs }:
[
  pkgs.pkg-config
  pkgs.curl
  pkgs.gnused
]
