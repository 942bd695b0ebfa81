"""Downloading the device's configuration: KinletInternal.RequestConfig and
config.ConfigManager.RequestConfig share the timeout rules and results. A
ConfigManager cannot be made from Python; the test-only module makes one on
a device's handle."""

import faulthandler
import gc
import weakref

import pytest

from _extbridge import config, kinlet


def on_device(device):
    return device


def on_manager(device):
    import _fake_device

    return _fake_device.config_manager(device)


SOURCES = [on_device, on_manager]
TEXT = '{"team":"42","channels":[]}'


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize(
    "timeout",
    [(), (60000,), (2**31 - 1,), (2**31,), (2**32 - 1,)],
    ids=["default", "a minute", "largest int", "beyond an int", "largest"],
)
def test_the_devices_text_comes_back(fake, device, source, timeout):
    fake.answer_config(TEXT.encode())
    assert source(device).RequestConfig(*timeout) == TEXT


@pytest.mark.parametrize("source", SOURCES)
def test_none_when_the_device_does_not_answer(fake, device, source):
    fake.answer_config(None)
    assert source(device).RequestConfig(100) is None
    assert source(device).RequestConfig(0) is None


@pytest.mark.parametrize("source", SOURCES)
def test_none_when_not_connected(fake, device, source):
    fake.answer_config(TEXT.encode())
    device.Disconnect()
    assert source(device).RequestConfig(100) is None


@pytest.mark.parametrize("source", SOURCES)
def test_none_at_once_after_a_disconnect_however_long_the_wait(fake, device, source):
    fake.answer_config(TEXT.encode())
    device.Disconnect()
    # Waiting out the timeout would hold the interpreter lock for 24.8 days:
    # end the process instead of hanging.
    faulthandler.dump_traceback_later(20, exit=True)
    try:
        assert source(device).RequestConfig(2**32 - 1) is None
    finally:
        faulthandler.cancel_dump_traceback_later()


@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("timeout", [-1, 2**32, 2**64, 1.5, None, "100"])
def test_timeouts_outside_32_bits_raise_type_error(device, source, timeout):
    with pytest.raises(TypeError):
        source(device).RequestConfig(timeout)


@pytest.mark.parametrize("source", SOURCES)
def test_text_that_is_not_utf8_raises(fake, device, source):
    fake.answer_config(b'{"team":"\xff"}')
    with pytest.raises(UnicodeDecodeError):
        source(device).RequestConfig()


def test_the_two_defaults():
    assert "timeout_ms: int = 5000" in kinlet.KinletInternal.RequestConfig.__doc__
    assert "timeout_ms: int = 1000" in config.ConfigManager.RequestConfig.__doc__


def test_config_manager_cannot_be_made_from_python():
    with pytest.raises(TypeError):
        config.ConfigManager()
    assert [name for name in vars(config.ConfigManager) if not name.startswith("__")] == [
        "RequestConfig", "SetConfig"]
    assert config.ConfigManager.SetConfig.__doc__.split("\n")[2] == (
        "Set device configuration (not yet implemented server-side)")


def test_set_config_gives_the_result_code(fake, device):
    manager = on_manager(device)
    assert manager.SetConfig(TEXT) == 0
    assert manager.SetConfig("") == 1
    device.Disconnect()
    assert manager.SetConfig(TEXT) == 3


def test_a_manager_keeps_its_device_alive(fake):
    device = kinlet.KinletInternal()
    device.Connect(fake.port)
    alive = weakref.ref(device)
    manager = on_manager(device)
    del device
    gc.collect()
    fake.answer_config(TEXT.encode())
    assert manager.RequestConfig() == TEXT
    del manager
    gc.collect()
    assert alive() is None
