# Go: module tidiness, the Nix vendorHash, formatting, linters, vulnerabilities, complexity.
lint_mode="${mode:-check}"
if [ "${lint_mode}" = "correct" ]; then
  go mod tidy
  gofmt -w .
fi
go mod tidy -diff
if [ -f nix/package.nix ]; then
  go_vendor="$(mktemp -d)"
  trap 'rm -rf "${go_vendor}"' EXIT
  go mod vendor -o "${go_vendor}/vendor"
  go_hash="$(nix hash path "${go_vendor}/vendor")"
  go_declared="$(sed -n 's/.*vendorHash = "\([^"]*\)".*/\1/p' nix/package.nix | head -n 1)"
  if [ "${go_declared}" != "${go_hash}" ]; then
    if [ "${lint_mode}" = "correct" ]; then
      sed -i "s|vendorHash = \"[^\"]*\"|vendorHash = \"${go_hash}\"|" nix/package.nix
      echo "Updated vendorHash in nix/package.nix to ${go_hash}"
    else
      echo "Error: nix/package.nix has vendorHash ${go_declared:-(none)}, the modules need ${go_hash}" >&2
      echo "Run: just lint correct" >&2
      exit 1
    fi
  fi
fi
go_unformatted="$(gofmt -l .)"
if [ -n "${go_unformatted}" ]; then
  echo "Error: these Go files need gofmt:" >&2
  echo "${go_unformatted}" >&2
  exit 1
fi
golangci-lint run ./...
govulncheck ./...
gocyclo -over 15 -avg . || true
