# Go: build every main package into bin/, versioned from the newest vX.Y.Z tag.
if [ -L bin ]; then
  echo "Error: bin is a symbolic link; remove it so that binaries stay in this project" >&2
  exit 1
fi
if [ -e bin ] && [ ! -d bin ]; then
  echo "Error: bin exists and is not a directory" >&2
  exit 1
fi
mapfile -t go_mains < <(go list -f '{''{if eq .Name "main"}}{''{.ImportPath}}{''{end}}' ./...)
if [ "${#go_mains[@]}" -eq 0 ]; then
  echo "No Go main packages to build."
  exit 0
fi
declare -A go_binaries=()
for go_main in "${go_mains[@]}"; do
  go_name="${go_main##*/}"
  if [[ "${go_name}" =~ ^v([2-9]|[1-9][0-9]+)$ ]] && [[ "${go_main}" == */* ]]; then
    go_parent="${go_main%/*}"
    go_name="${go_parent##*/}"
  fi
  if [ -n "${go_binaries[${go_name}]:-}" ]; then
    echo "Error: ${go_binaries[${go_name}]} and ${go_main} would both build bin/${go_name}" >&2
    exit 1
  fi
  go_binaries["${go_name}"]="${go_main}"
done
go_version="$(git tag --list 'v[0-9]*.[0-9]*.[0-9]*' --sort=-v:refname 2>/dev/null | grep -E '^v[0-9]+\.[0-9]+\.[0-9]+$' | head -n 1 || true)"
go_version="${go_version:-dev}"
go build ./...
go_out="$(mktemp -d)"
trap 'rm -rf "${go_out}"' EXIT
for go_name in "${!go_binaries[@]}"; do
  go build -trimpath -ldflags "-X main.version=${go_version}" -o "${go_out}/${go_name}" "${go_binaries[${go_name}]}"
done
mkdir -p bin
for go_name in "${!go_binaries[@]}"; do
  mv -f "${go_out}/${go_name}" "bin/${go_name}"
  echo "Built bin/${go_name} (${go_version})"
done
