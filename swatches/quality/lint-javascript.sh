# JavaScript: format (writing in correct mode), lint and check the collected sources.
# shellcheck disable=SC2154 # javascript_files comes from the source preflight
if [ "${#javascript_files[@]}" -eq 0 ]; then
  echo "No JavaScript or TypeScript sources to lint."
else
  if [ "${mode:-check}" = "correct" ]; then
    prettier --write -- "${javascript_files[@]}"
  fi
  oxlint -- "${javascript_files[@]}"
  prettier --check -- "${javascript_files[@]}"
fi
