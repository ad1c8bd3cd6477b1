# Sources: collect the JavaScript and shell files that git knows of.
for source_tool in [[VESTAK_SOURCE_TOOLS]]; do
  if ! command -v "${source_tool}" >/dev/null 2>&1; then
    echo "Error: ${source_tool} is not on the search path; enter the Nix development shell first" >&2
    exit 1
  fi
done
# A regular file (not a link) below the project.
source_regular() {
  [ -f "$1" ] && [ ! -L "$1" ]
}
# Generated files name themselves so in their first lines.
source_generated() {
  head -n 5 -- "$1" 2>/dev/null | grep -qiE '(@generated|do not edit|code generated)'
}
source_javascript="[[VESTAK_JAVASCRIPT_ENABLED]]"
source_shell="[[VESTAK_SHELL_ENABLED]]"
javascript_files=()
shell_files=()
source_list="$(mktemp)"
git ls-files -z --cached --others --exclude-standard >"${source_list}"
while IFS= read -r -d '' source_file; do
  case "${source_file}" in
    node_modules/* | */node_modules/* | vendor/* | dist/* | build/* | target/* | result/* | .cache/* | */.cache/* | .direnv/* | coverage/*) continue ;;
    .env | .env.* | *.pem | *.key | *secret*) continue ;;
    *.config.js | *.config.cjs | *.config.mjs | *.config.ts | *.min.js) continue ;;
  esac
  source_regular "${source_file}" || continue
  source_generated "${source_file}" && continue
  case "${source_file}" in
    *.js | *.cjs | *.mjs | *.jsx | *.ts | *.cts | *.mts | *.tsx)
      if [ "${source_javascript}" = true ]; then
        javascript_files+=("${source_file}")
      fi
      ;;
    *)
      # Shell files are told by their shell shebang, whatever their name.
      if [ "${source_shell}" = true ] && head -n 1 -- "${source_file}" | grep -qE '^#!.*\b(ba)?sh\b'; then
        shell_files+=("${source_file}")
      fi
      ;;
  esac
done <"${source_list}"
rm -f "${source_list}"
