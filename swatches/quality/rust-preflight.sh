# Rust: check the workspace files and the tools before anything runs.
for rust_file in Cargo.toml Cargo.lock; do
  if [ -L "${rust_file}" ] || [ ! -f "${rust_file}" ]; then
    echo "Error: ${rust_file} must be a regular file at the project root" >&2
    exit 1
  fi
done
rust_dir="${PWD}"
while [ "${rust_dir}" != "/" ]; do
  if [ -L "${rust_dir}" ] || [ ! -d "${rust_dir}" ]; then
    echo "Error: ${rust_dir} must be a real directory" >&2
    exit 1
  fi
  rust_dir="$(dirname "${rust_dir}")"
done
for rust_tool in cargo rustc [[VESTAK_RUST_TOOLS]]; do
  if ! command -v "${rust_tool}" >/dev/null 2>&1; then
    echo "Error: ${rust_tool} is not on the search path; enter the Nix development shell first" >&2
    exit 1
  fi
done
