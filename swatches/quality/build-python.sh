# Python: build the package with the project interpreter.
# shellcheck disable=SC2154 # python_interpreter comes from the Python preflight
uv build --python "${python_interpreter}"
