# Python: synchronise .venv from the lock with the selected interpreter.
# shellcheck disable=SC2154 # python_interpreter comes from the Python preflight
uv sync --frozen --python "${python_interpreter}"
