# Rust: the workspace tests.
cargo test --workspace --locked
