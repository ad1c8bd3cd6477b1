# Managed by Vestak: nix/lib/go-ebitengine-runtime.nix
# The libraries an Ebitengine game links and loads at run time on Linux.
{ pkgs }:
let
  libraries = pkgs.lib.optionals pkgs.stdenv.isLinux [
    pkgs.libGL
    pkgs.alsa-lib
    pkgs.libxkbcommon
    pkgs.xorg.libX11
    pkgs.xorg.libXcursor
    pkgs.xorg.libXext
    pkgs.xorg.libXi
    pkgs.xorg.libXinerama
    pkgs.xorg.libXrandr
    pkgs.xorg.libXxf86vm
  ];
in
{
  inherit libraries;
  packages = [ pkgs.pkg-config ] ++ libraries;
  libraryPath = pkgs.lib.makeLibraryPath libraries;
}
