# Managed by Vestak: nix/hooks/go-ffmpeg-brasken.nix
# cgo finds the static FFmpeg libraries fetched by `just setup`.
{ pkgs }:
''
  vestak_prepend_path PKG_CONFIG_PATH "$PWD/third_party/ffmpeg-brasken/lib/pkgconfig"
  export CGO_ENABLED=1
''
