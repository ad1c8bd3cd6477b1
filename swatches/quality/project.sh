# The project's own script for this recipe, when it has one.
if [ -L just ] || { [ -e just ] && [ ! -d just ]; }; then
  echo "Error: just must be a directory, not a link or a file" >&2
  exit 1
fi
if [ -L just/project ] || { [ -e just/project ] && [ ! -d just/project ]; }; then
  echo "Error: just/project must be a directory, not a link or a file" >&2
  exit 1
fi
project_script="just/project/[[VESTAK_OPERATION]].sh"
if [ -L "${project_script}" ] || { [ -e "${project_script}" ] && [ ! -f "${project_script}" ]; }; then
  echo "Error: ${project_script} must be a regular file, not a link" >&2
  exit 1
fi
if [ -f "${project_script}" ]; then
  bash "${project_script}" [[VESTAK_ARGUMENTS]]
fi
