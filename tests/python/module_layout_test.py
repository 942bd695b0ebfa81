"""How the module file is linked and staged: it needs libvetra_sdk_cpp by
soname, finds it next to itself and exports nothing but its entry point."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import textwrap

import pytest

import _extbridge

MODULE = pathlib.Path(_extbridge.__file__)
SONAME = "libvetra_sdk_cpp.so.4"


def tool_output(*command):
    if shutil.which(command[0]) is None:
        pytest.skip(f"{command[0]} is not installed")
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def dynamic_entries(tag):
    section = tool_output("readelf", "-d", str(MODULE))
    return re.findall(r"\(" + tag + r"\)\s+\S+[^\[]*\[([^\]]*)\]", section)


def test_module_needs_the_library_by_soname():
    assert SONAME in dynamic_entries("NEEDED")


def test_module_searches_only_its_own_folder():
    assert dynamic_entries("RUNPATH") == ["$ORIGIN"]
    assert dynamic_entries("RPATH") == []


def test_module_exports_only_its_entry_point():
    symbols = tool_output("nm", "-D", "--defined-only", str(MODULE)).split("\n")
    names = {line.split()[-1] for line in symbols if line.strip()}
    assert names == {"PyInit__extbridge"}


def test_library_is_staged_beside_the_module_under_its_soname():
    link = MODULE.parent / SONAME
    assert link.is_symlink()
    target = link.resolve()
    assert target.parent == MODULE.parent.resolve()
    assert target.is_file()


def test_import_loads_the_library_next_to_the_module(run_python):
    env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    code = textwrap.dedent(
        """
        import json
        import _extbridge
        paths = set()
        with open("/proc/self/maps") as maps:
            for line in maps:
                fields = line.split()
                if len(fields) >= 6 and "libvetra_sdk_cpp" in fields[-1]:
                    paths.add(fields[-1])
        print(json.dumps(sorted(paths)))
        """
    )
    result = run_python(code, env=env)
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == [str((MODULE.parent / SONAME).resolve())]
