"""What the Python tests share: the converter under test and its documents."""

import os
import subprocess
import sys
import tempfile

CONVERT = os.environ.get("QUODEX_CONVERT")
WRITE_FIXTURES = os.environ.get("QUODEX_WRITE_FIXTURES")


def require_tools():
    if not CONVERT or not WRITE_FIXTURES:
        print("QUODEX_CONVERT and QUODEX_WRITE_FIXTURES name the programs under test")
        sys.exit(77)


def write_documents(folder):
    """The fixture documents of the C++ tests, written into folder."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([WRITE_FIXTURES, folder], check=True, stdout=subprocess.DEVNULL, env=env)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if os.path.isfile(os.path.join(folder, name)))


def tree(folder, skip_prefix=".quodex-state"):
    """Every file below folder, by its relative path, with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            if name.startswith(skip_prefix):
                continue
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def temporary_folder():
    return tempfile.TemporaryDirectory(prefix="quodex-py-")
