# Managed by Vestak: nix/loader.nix
# The packages of every owned fragment beside this file; a fragment that
# is not there adds none.
{ pkgs }:
builtins.seq pkgs (builtins.concatLists [
    # VESTAK_MANAGED_IMPORTS
])
