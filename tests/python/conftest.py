"""Shared fixtures of the Python tests.

The tests run under the interpreter the module is built for, with the staging
folder on PYTHONPATH (see CMakeLists.txt). Anything that changes interpreter-wide
state (sys.modules, a failing import, another interpreter) runs in a child
process through run_python.
"""

import os
import subprocess
import sys

import pytest


@pytest.fixture
def run_python():
    """Runs code in a fresh interpreter (default: this one) with this
    process's environment; returns the CompletedProcess."""

    def run(code, python=sys.executable, args=(), env=None):
        return subprocess.run(
            [str(python), "-c", code, *map(str, args)],
            capture_output=True,
            text=True,
            timeout=60,
            env=env if env is not None else dict(os.environ),
        )

    return run

