# Managed by Vestak: nix/shells/go-ebitengine-android.nix
# `nix develop .#android`: Go with the Android SDK and NDK for ebitenmobile.
{ pkgs }:
let
  android = pkgs.androidenv.composeAndroidPackages {
    platformVersions = [ "34" ];
    buildToolsVersions = [ "34.0.0" ];
    includeNDK = true;
  };
  sdk = "${android.androidsdk}/libexec/android-sdk";
in
pkgs.mkShell {
  packages = [ pkgs.go pkgs.jdk17 android.androidsdk ];
  ANDROID_HOME = sdk;
  ANDROID_SDK_ROOT = sdk;
  ANDROID_NDK_HOME = "${sdk}/ndk-bundle";
  shellHook = ''
    export GOTOOLCHAIN=local
    export PATH="$ANDROID_HOME/platform-tools:$PATH"
  '';
}
