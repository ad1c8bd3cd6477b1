# Managed by Vestak: just/pages.just
# Preview the Pages site at http://127.0.0.1:18473/.

# Serve the built Pages site on the loopback interface.
pages:
    #!/usr/bin/env bash
    set -euo pipefail
    if ! command -v miniserve >/dev/null 2>&1; then
      echo "Error: miniserve is not on the search path. Likely causes:" >&2
      echo "  - the Nix development shell is not active (run nix develop or allow direnv)" >&2
      echo "  - pages is not enabled in .vestak.yml, so nix/pages.nix is missing" >&2
      echo "  - the shell was opened before nix/pages.nix was written; reload it" >&2
      exit 1
    fi
    site=[[VESTAK_PAGES_PREVIEW_PATH]]
    if [ ! -f "${site}/index.html" ]; then
      echo [[VESTAK_PAGES_MISSING_MESSAGE]] >&2
      exit 1
    fi
    exec miniserve --index index.html --interfaces 127.0.0.1 --port 18473 "${site}"
