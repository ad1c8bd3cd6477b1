# Python: check the tools, the project layout and the lock before anything runs.
for python_tool in vestak-python uv [[VESTAK_PYTHON_TOOLS]]; do
  if ! command -v "${python_tool}" >/dev/null 2>&1; then
    echo "Error: ${python_tool} is not on the search path; enter the Nix development shell first" >&2
    exit 1
  fi
done
python_interpreter="$(command -v vestak-python)"
python_operation="[[VESTAK_PYTHON_OPERATION]]"
"${python_interpreter}" - "${PWD}" "[[VESTAK_PYTHON_OPERATION]]" "${python_interpreter}" <<'VESTAK_PYTHON_PREFLIGHT'
[[VESTAK_PYTHON_HELPER]]
VESTAK_PYTHON_PREFLIGHT
uv lock --check --python "${python_interpreter}"
if [ "${python_operation}" != "setup" ]; then
  uv sync --check --frozen --python "${python_interpreter}"
fi
