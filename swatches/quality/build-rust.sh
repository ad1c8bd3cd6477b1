# Rust: build the workspace, versioned from git.
RUST_BUILD_VERSION="$(git describe --tags --always --dirty 2>/dev/null || echo dev)"
export RUST_BUILD_VERSION
cargo build --workspace --locked --release
