# Python: format and lint (fixing in correct mode), type checks, dependency audit.
# shellcheck disable=SC2154 # python_interpreter comes from the Python preflight
if [ "${mode:-check}" = "correct" ]; then
  uv run --frozen --python "${python_interpreter}" ruff format .
  uv run --frozen --python "${python_interpreter}" ruff check --fix .
else
  uv run --frozen --python "${python_interpreter}" ruff format --check .
  uv run --frozen --python "${python_interpreter}" ruff check .
fi
if [ -f .basedpyright/baseline.json ]; then
  uv run --frozen --python "${python_interpreter}" basedpyright --baselinefile .basedpyright/baseline.json
else
  uv run --frozen --python "${python_interpreter}" basedpyright
fi
python_requirements="$(mktemp)"
trap 'rm -f "${python_requirements}"' EXIT
uv export --frozen --no-hashes --no-emit-project --format requirements-txt >"${python_requirements}"
uv run --frozen --python "${python_interpreter}" pip-audit --strict --requirement "${python_requirements}"
