# A stand-in for nixpkgs: every package the owned Nix fragments name, as a
# store path text, and the few library functions they call.
let
  names = [ "bashInteractive" "coreutils" "git" "just" "actionlint" "go" "gopls" "golangci-lint" "govulncheck" "gocyclo"
    "libGL" "alsa-lib" "libxkbcommon" "pkg-config" "curl" "gnused" "python3" "uv" "ruff" "basedpyright" "cargo" "rustc"
    "rustfmt" "clippy" "cargo-audit" "nodejs" "oxlint" "shellcheck" "shfmt" "miniserve" "hugo" "playwright-mcp" "blender"
    "patch" "zip" "librsvg" "jdk17" ];
  plain = builtins.listToAttrs (map (n: { name = n; value = "/nix/store/mock-${n}"; }) names);
in
plain // {
  xorg = builtins.listToAttrs (map (n: { name = n; value = "/nix/store/mock-${n}"; })
    [ "libX11" "libXcursor" "libXext" "libXi" "libXinerama" "libXrandr" "libXxf86vm" ]);
  nodePackages.prettier = "/nix/store/mock-prettier";
  stdenv.isLinux = true;
  lib = {
    optionals = c: l: if c then l else [ ];
    makeLibraryPath = l: builtins.concatStringsSep ":" (map (p: "${p}/lib") l);
  };
  writeShellScriptBin = n: t: "/nix/store/mock-${n}";
  writeShellApplication = a: "/nix/store/mock-${a.name}";
  writeText = n: t: "/nix/store/mock-${n}";
  runCommand = n: a: t: "/nix/store/mock-${n}";
  writers.writePython3Bin = n: o: t: "/nix/store/mock-${n}";
}
