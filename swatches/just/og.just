# Managed by Vestak: just/og.just
# Render the Open Graph image from .vestak.yml; extra arguments (such as --force) come last.

# Render the Open Graph image with vestak-og.
[positional-arguments]
og *args:
    #!/usr/bin/env bash
    set -euo pipefail
    if ! command -v vestak-og >/dev/null 2>&1; then
      echo "Error: vestak-og is not on the search path. Likely causes:" >&2
      echo "  - the Nix development shell is not active (run nix develop or allow direnv)" >&2
      echo "  - social is not enabled in .vestak.yml, so nix/og.nix is missing" >&2
      echo "  - the shell was opened before nix/og.nix was written; reload it" >&2
      exit 1
    fi
    generator_args=(
        [[VESTAK_OG_ARGS]]
    )
    exec vestak-og "${generator_args[@]}" "$@"
