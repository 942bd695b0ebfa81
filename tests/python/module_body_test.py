"""The _extbridge module body: attributes, submodules, import once per
interpreter, refusal of other interpreter versions."""

import json
import os
import pathlib
import re
import sys
import textwrap
import types

import pytest

import _extbridge

# (dotted name below _extbridge, docstring), in the order the body makes them.
SUBMODULES = [
    ("kinlet", "Kinlet device types"),
    ("config", "Configuration management"),
    ("command", "Command related types"),
    ("event", "Event related types"),
    ("module", "Module related types"),
    ("util", "Utility classes"),
    ("led", "LED related types"),
]
NESTED_SUBMODULES = [("util.hashing", "Hashing utilities")]

ATTRIBUTES = [
    ("__version__", "1.0.0"),
    ("DRIVER_VERSION_MAJOR", 4),
    ("DRIVER_VERSION_MINOR", 5),
    ("DRIVER_VERSION_PATCH", 3),
]


def resolve(dotted):
    obj = _extbridge
    for part in dotted.split("."):
        obj = getattr(obj, part)
    return obj


def pyenv_interpreters(series):
    """CPython interpreters of a series such as "3.12" installed with pyenv,
    newest first; the machine need not have any."""
    root = pathlib.Path(os.environ.get("PYENV_ROOT", pathlib.Path.home() / ".pyenv"))
    found = []
    for version_dir in (root / "versions").glob(series + ".*"):
        match = re.fullmatch(re.escape(series) + r"\.(\d+)", version_dir.name)
        python = version_dir / "bin" / "python3"
        if match and python.is_file() and os.access(python, os.X_OK):
            found.append((int(match.group(1)), python))
    return [python for _, python in sorted(found, reverse=True)]


def test_module_has_its_docstring_and_version_attributes():
    assert _extbridge.__doc__ == "Vetra SDK Python bindings"
    for name, value in ATTRIBUTES:
        assert type(getattr(_extbridge, name)) is type(value), name
        assert getattr(_extbridge, name) == value, name


def test_body_sets_attributes_then_submodules_in_order():
    own = [name for name, _ in ATTRIBUTES] + [name for name, _ in SUBMODULES]
    assert [name for name in vars(_extbridge) if name in own] == own


def test_top_level_holds_nothing_but_attributes_and_submodules():
    public = {name for name in vars(_extbridge) if not name.startswith("__")}
    assert public == {name for name, _ in ATTRIBUTES if not name.startswith("__")} | {
        name for name, _ in SUBMODULES
    }


@pytest.mark.parametrize("dotted, doc", SUBMODULES + NESTED_SUBMODULES)
def test_submodule_is_registered_under_its_dotted_name(dotted, doc):
    submodule = resolve(dotted)
    assert type(submodule) is types.ModuleType
    assert submodule.__name__ == "_extbridge." + dotted
    assert submodule.__doc__ == doc
    assert sys.modules["_extbridge." + dotted] is submodule
    assert submodule.__file__ == _extbridge.__file__


def test_hashing_hangs_off_util_only():
    assert isinstance(_extbridge.util.hashing, types.ModuleType)
    assert not hasattr(_extbridge, "hashing")


# Each way of importing again must give back the completed module without
# running the body again: a marker set on the module survives.
REPEATS = {
    "import again": "import _extbridge",
    "after leaving sys.modules": "del sys.modules['_extbridge']\nimport _extbridge",
    "reload": "importlib.reload(_extbridge)",
}


@pytest.mark.parametrize("repeat", REPEATS.values(), ids=REPEATS.keys())
def test_repeated_import_returns_the_same_objects_without_rerunning_the_body(
    run_python, repeat
):
    names = [dotted for dotted, _ in SUBMODULES + NESTED_SUBMODULES]
    code = textwrap.dedent(
        """
        import importlib, sys
        import _extbridge
        first = _extbridge
        names = {names!r}
        def resolve(module, dotted):
            for part in dotted.split("."):
                module = getattr(module, part)
            return module
        before = [resolve(first, n) for n in names]
        first.DRIVER_VERSION_MAJOR = 99
        first.kinlet.__doc__ = "marker"
        {repeat}
        again = importlib.import_module("_extbridge")
        assert again is first
        assert sys.modules["_extbridge"] is first
        assert all(a is b for a, b in zip(before, [resolve(again, n) for n in names]))
        assert all(sys.modules["_extbridge." + n] is m for n, m in zip(names, before))
        assert again.DRIVER_VERSION_MAJOR == 99, "the body ran again"
        assert again.kinlet.__doc__ == "marker", "the body ran again"
        """
    ).format(names=names, repeat=repeat)
    result = run_python(code)
    assert result.returncode == 0, result.stderr


def test_failing_body_makes_the_import_fail_and_is_not_recorded(run_python):
    # A foreign module squatting on a submodule's name makes the body fail
    # while it creates that submodule.
    code = textwrap.dedent(
        """
        import sys, types

        class Squatter(types.ModuleType):
            def __setattr__(self, name, value):
                if name == "__doc__":
                    raise RuntimeError("squatter refuses docstrings")
                super().__setattr__(name, value)

        sys.modules["_extbridge.kinlet"] = Squatter("_extbridge.kinlet")
        try:
            import _extbridge
        except ImportError as error:
            assert type(error) is ImportError, type(error)
            assert "squatter refuses docstrings" in str(error.__cause__), error.__cause__
        else:
            raise AssertionError("the import succeeded")
        assert "_extbridge" not in sys.modules

        # Nothing half-made was kept: the next import runs the whole body.
        del sys.modules["_extbridge.kinlet"]
        import _extbridge
        assert type(_extbridge.kinlet) is types.ModuleType
        assert _extbridge.kinlet.__doc__ == "Kinlet device types"
        assert _extbridge.led.__doc__ == "LED related types"
        assert _extbridge.DRIVER_VERSION_PATCH == 3
        """
    )
    result = run_python(code)
    assert result.returncode == 0, result.stderr


# Other interpreters would not pick the file by its cpython-311 suffix, so the
# module is loaded by path, which is what reaches the version check.
LOAD_BY_PATH = textwrap.dedent(
    """
    import importlib.machinery, importlib.util, json, sys
    path = sys.argv[1]
    loader = importlib.machinery.ExtensionFileLoader("_extbridge", path)
    module_spec = importlib.util.spec_from_file_location("_extbridge", path, loader=loader)
    outcome = {"version": sys.version}
    try:
        module = importlib.util.module_from_spec(module_spec)
        loader.exec_module(module)
        outcome["doc"] = module.__doc__
    except BaseException as error:
        outcome["error"] = type(error).__name__
        outcome["message"] = str(error)
    outcome["registered"] = sorted(n for n in sys.modules if n.startswith("_extbridge"))
    print(json.dumps(outcome))
    """
)


@pytest.mark.parametrize("series", ["3.10", "3.12"])
def test_import_under_another_python_version_is_refused(run_python, series):
    interpreters = pyenv_interpreters(series)
    if not interpreters:
        pytest.skip(f"no CPython {series} interpreter installed with pyenv")
    result = run_python(LOAD_BY_PATH, python=interpreters[0], args=[_extbridge.__file__])
    assert result.returncode == 0, result.stderr
    outcome = json.loads(result.stdout)
    assert outcome.get("error") == "ImportError", outcome
    assert outcome["message"] == (
        "Python version mismatch: module was compiled for Python 3.11, "
        "but the interpreter version is incompatible: " + outcome["version"] + "."
    )
    assert outcome["registered"] == []


OTHER_311 = [p for p in pyenv_interpreters("3.11") if p.resolve() != pathlib.Path(sys.executable).resolve()]


@pytest.mark.parametrize(
    "python", OTHER_311 or [None], ids=[p.parent.parent.name for p in OTHER_311] or ["none"]
)
def test_import_under_another_311_interpreter_succeeds(run_python, python):
    if python is None:
        pytest.skip("no other CPython 3.11 interpreter installed with pyenv")
    result = run_python(LOAD_BY_PATH, python=python, args=[_extbridge.__file__])
    assert result.returncode == 0, result.stderr
    outcome = json.loads(result.stdout)
    assert outcome.get("doc") == "Vetra SDK Python bindings", outcome
