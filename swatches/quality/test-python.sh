# Python: the test suite.
# shellcheck disable=SC2154 # python_interpreter comes from the Python preflight
uv run --frozen --python "${python_interpreter}" pytest
