#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the virtual environments ansible-test's sanity tests ask for from Debian's own Python
packages (system site packages, no pip, nothing downloaded), at the paths ansible-test looks
for, so that "ansible-test sanity" runs offline. Usage: sanity_venvs.py TEST..."""

import json
import os
import pathlib
import subprocess
import sys

from ansible_test._internal.commands.sanity import hash_pip_commands
from ansible_test._internal.config import SanityConfig  # noqa: F401 (loads the package in order)
from ansible_test._internal.host_configs import NativePythonConfig
from ansible_test._internal.python_requirements import collect_requirements


def venv_path(python, name, minimize):
    commands = collect_requirements(python=python, controller=True, virtualenv=False, command=None,
                                    ansible=False, cryptography=False, coverage=False,
                                    minimize=minimize, sanity=name)
    label = "sanity.%s" % name if commands else "sanity"
    return os.path.join(os.path.expanduser("~/.ansible/test/venv"), label, python.version,
                        hash_pip_commands(commands)), commands


def build(python, name, minimize=False):
    path, commands = venv_path(python, name, minimize)
    marker = os.path.join(path, "marker.txt")
    if os.path.exists(marker):
        return
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip", path], check=True)
    with open(os.path.join(path, "meta.install.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps([c.serialize() for c in commands], indent=4))
    with open(os.path.join(path, "meta.yaml.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps({"yaml": True, "cloader": True}))
    pathlib.Path(marker).touch()


def main():
    version = "%d.%d" % sys.version_info[:2]
    python = NativePythonConfig(version=version, path=sys.executable)
    for name in sys.argv[1:]:
        if name == "import":
            # The import test runs one environment per kind of file, and one outside them.
            build(python, "import.module", minimize=True)
            build(python, "import.plugin", minimize=True)
        build(python, name)


if __name__ == "__main__":
    main()
