"""Checks that a Python project can be built, tested and linted from its lock."""

import os
import stat
import sys
import tomllib


def fail(message):
    print("Error: " + message, file=sys.stderr)
    sys.exit(1)


def regular(root, name):
    path = os.path.join(root, name)
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        fail(name + " is missing")
    if not stat.S_ISREG(info.st_mode):
        fail(name + " must be a regular file, not a link or a directory")
    return path


def main():
    root, operation, interpreter = sys.argv[1], sys.argv[2], sys.argv[3]
    current = os.path.abspath(root)
    while True:
        if os.path.islink(current) or not os.path.isdir(current):
            fail(current + " must be a real directory")
        parent = os.path.dirname(current)
        if parent == current:
            break
        current = parent
    with open(regular(root, "pyproject.toml"), "rb") as handle:
        project = tomllib.load(handle)
    with open(regular(root, "uv.lock"), "rb") as handle:
        lock = tomllib.load(handle)
    tool = project.get("tool", {})
    if "workspace" in tool.get("uv", {}):
        fail("uv workspaces are not supported")
    meta = project.get("project")
    if not isinstance(meta, dict) or not meta.get("name"):
        fail("pyproject.toml must describe one packaged root project")
    floor = meta.get("requires-python", "")
    if ">=" not in floor:
        fail("pyproject.toml must state a Python floor such as requires-python = \">=3.12\"")
    version_file = os.path.join(root, ".python-version")
    if os.path.lexists(version_file):
        with open(regular(root, ".python-version"), encoding="utf-8") as handle:
            pinned = handle.read().strip()
        wanted = floor.split(">=", 1)[1].split(",", 1)[0].strip()
        if not pinned.startswith(wanted):
            fail(".python-version (" + pinned + ") disagrees with requires-python (" + floor + ")")
    for dependency in meta.get("dependencies", []):
        if "@" in dependency or "file:" in dependency:
            fail("dependency " + repr(dependency) + " must come from the package registry")
    for package in lock.get("package", []):
        source = package.get("source", {})
        if package.get("name") == meta.get("name"):
            continue
        if "registry" not in source:
            fail("locked package " + repr(package.get("name")) + " does not come from a registry")
    if operation == "setup":
        return
    venv = os.path.join(root, ".venv")
    if os.path.islink(venv) or not os.path.isdir(venv):
        fail(".venv is missing; run just setup")
    if operation == "lint":
        if not os.path.exists(os.path.join(venv, "bin", "pip-audit")):
            fail("pip-audit is not installed in .venv; add it to the development dependencies")
        if "basedpyright" not in tool and not os.path.exists(os.path.join(root, "pyrightconfig.json")):
            fail("no type-checker policy: add [tool.basedpyright] or pyrightconfig.json")
        if "ruff" not in tool and not os.path.exists(os.path.join(root, "ruff.toml")):
            fail("no Ruff policy: add [tool.ruff] or ruff.toml")
    del interpreter


main()
