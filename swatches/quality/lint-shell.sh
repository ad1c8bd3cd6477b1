# Shell: format (writing in correct mode), lint and check the collected scripts.
# shellcheck disable=SC2154 # shell_files comes from the source preflight
if [ "${#shell_files[@]}" -eq 0 ]; then
  echo "No shell scripts to lint."
else
  if [ "${mode:-check}" = "correct" ]; then
    shfmt -w -- "${shell_files[@]}"
  fi
  shellcheck -- "${shell_files[@]}"
  shfmt -d -- "${shell_files[@]}"
fi
