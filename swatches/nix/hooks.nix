# Managed by Vestak: nix/hooks.nix
# The development shell's hook: two helper functions, then the text of
# every owned hook fragment that is there (the core hook last).
{ pkgs }:
let
  functions = ''
    # Succeeds on NixOS unless VESTAK_NIXOS_DRIVERS is 0.
    vestak_nixos_drivers() {
      [ "''${VESTAK_NIXOS_DRIVERS:-1}" != 0 ] || return 1
      [ -r /etc/os-release ] || return 1
      grep -Eq '^ID="?nixos"?$' /etc/os-release
    }
    # vestak_prepend_path NAME DIR...: puts the directories in front of the
    # colon-separated variable NAME, drops empty and repeated entries and
    # exports it.
    vestak_prepend_path() {
      local name="$1" entry result="" old
      local -a parts
      shift
      old="''${!name:-}"
      IFS=: read -r -a parts <<<"$old"
      for entry in "$@" "''${parts[@]}"; do
        [ -n "$entry" ] || continue
        case ":$result:" in
          *":$entry:"*) continue ;;
        esac
        result="''${result:+$result:}$entry"
      done
      export "$name=$result"
    }
  '';
in
builtins.concatStringsSep "\n" ([ functions ] ++ [
  # VESTAK_MANAGED_IMPORTS
])
