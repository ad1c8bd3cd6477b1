# GitHub workflows: actionlint when there are any.
check_workflows() {
  local found=()
  local file
  for file in .github/workflows/*.yml .github/workflows/*.yaml; do
    if [ -f "${file}" ]; then
      found+=("${file}")
    fi
  done
  if [ "${#found[@]}" -eq 0 ]; then
    echo "No GitHub workflows to check."
    return 0
  fi
  actionlint -- "${found[@]}"
}
