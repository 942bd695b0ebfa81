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



@pytest.fixture
def fake():
    """The scripted fake device on a pseudo-terminal (test-only module
    _fake_device); it answers handshakes as firmware 4.5.3."""
    import _fake_device

    device = _fake_device.FakeKinlet()
    yield device
    device.close()


@pytest.fixture
def device(fake):
    """A KinletInternal connected to the fake device. Automatic event polling
    is off, so GetEvents sees every event."""
    from _extbridge import kinlet

    connected = kinlet.KinletInternal()
    connected.SetAutoPollEvents(False)
    connected.Connect(fake.port)
    yield connected
    connected.Disconnect()


@pytest.fixture
def settle(fake, device):
    """Returns a function that waits until the device has taken in everything
    the fake device sent before the call. The bytes arrive in order, so once
    the answer to a configuration request is in, everything before it is too.
    (It answers configuration requests with "{}" from then on.)"""

    def wait():
        fake.answer_config(b"{}")
        assert device.RequestConfig() == "{}"

    return wait
