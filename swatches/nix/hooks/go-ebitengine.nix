# Managed by Vestak: nix/hooks/go-ebitengine.nix
# Games built with Ebitengine find their graphics and sound libraries.
{ pkgs }:
let
  runtime = import ../lib/go-ebitengine-runtime.nix { inherit pkgs; };
in
''
  vestak_prepend_path LD_LIBRARY_PATH "${runtime.libraryPath}"
  if vestak_nixos_drivers; then
    vestak_prepend_path LD_LIBRARY_PATH /run/opengl-driver/lib
  fi
''
