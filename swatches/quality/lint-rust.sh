# Rust: formatting (applied in correct mode), lints with warnings denied, dependency audit.
if [ "${mode:-check}" = "correct" ]; then
  cargo fmt --all
else
  cargo fmt --all -- --check
fi
cargo clippy --workspace --all-targets --locked -- -D warnings
cargo audit
