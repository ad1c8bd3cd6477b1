{
  description = "Project development environment";

  inputs.nixpkgs.url = "github:NixOS/nixpkgs/nixos-unstable";

  outputs = { self, nixpkgs }:
    let
      systems = [ "x86_64-linux" "aarch64-linux" "x86_64-darwin" "aarch64-darwin" ];
      forAllSystems = f: nixpkgs.lib.genAttrs systems (system: f system);
    in
    {
      # Tools and shell hooks come from the owned fragments under nix/.
      devShells = forAllSystems (system:
        let
          pkgs = nixpkgs.legacyPackages.${system};
        in
        {
          default = pkgs.mkShell {
            packages = import ./nix/loader.nix { inherit pkgs; };
            shellHook = import ./nix/hooks.nix { inherit pkgs; };
          };
        }
        // pkgs.lib.optionalAttrs (system == "x86_64-linux" && builtins.pathExists ./nix/shells/go-ebitengine-android.nix) {
          android = import ./nix/shells/go-ebitengine-android.nix { inherit pkgs; };
        });

      # The project's own package, when nix/package.nix describes one.
      packages = forAllSystems (system:
        let
          pkgs = nixpkgs.legacyPackages.${system};
          package = pkgs.callPackage ./nix/package.nix { };
        in
        pkgs.lib.optionalAttrs (builtins.pathExists ./nix/package.nix && pkgs.lib.meta.availableOn pkgs.stdenv.hostPlatform package) {
          ${package.pname} = package;
          default = package;
        }
        // pkgs.lib.optionalAttrs (builtins.pathExists ./nix/lib/blender.nix) {
          blender-agent-bridge-extension = (import ./nix/lib/blender.nix { inherit pkgs; }).extension;
        });
    };
}
