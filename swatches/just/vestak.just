# Managed by Vestak: just/vestak.just
[[VESTAK_MANAGED_CGO]]

# Prepare the development environment for every enabled language.
setup:
    [[VESTAK_MANAGED_SETUP_COMMAND]]

# Build every enabled language, then the project's own build script.
build:
    #!/usr/bin/env bash
    set -euo pipefail
    [[VESTAK_MANAGED_BUILD_BODY]]

# Run the tests of every enabled language, then the project's own tests.
test:
    #!/usr/bin/env bash
    set -euo pipefail
    [[VESTAK_MANAGED_TEST_BODY]]

# Check formatting and lints; `just lint correct` fixes what it can.
lint $mode="check":
    #!/usr/bin/env bash
    set -euo pipefail
    if [ "${mode}" != "check" ] && [ "${mode}" != "correct" ]; then
      echo "Error: lint mode must be check or correct" >&2
      exit 1
    fi
    [[VESTAK_MANAGED_LINT_BODY]]

# Create the annotated local tag v<VERSION> (for example `just release 1.2.3`).
release $VERSION:
    #!/usr/bin/env bash
    set -euo pipefail
    if ! [[ "${VERSION}" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
      echo "Error: version must have the form x.y.z, got ${VERSION}" >&2
      exit 1
    fi
    if [ -n "$(git status --porcelain)" ]; then
      echo "Error: the working tree has uncommitted changes" >&2
      exit 1
    fi
    if git rev-parse -q --verify "refs/tags/v${VERSION}" >/dev/null; then
      echo "Error: tag v${VERSION} already exists" >&2
      exit 1
    fi
    git tag -a "v${VERSION}" -m "Release v${VERSION}"
    echo "Created tag v${VERSION}; push it with: git push origin v${VERSION}"
