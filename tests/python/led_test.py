"""The led submodule: defaults of the built-in animation table and the direct
LED frame classes, whose command bytes are fed to a reference receiver."""

import random
import struct

import pytest

from _extbridge import command, led, util

DirectLEDBuffer = led.DirectLEDBuffer
DirectBufferManager = led.DirectBufferManager


@pytest.mark.parametrize(
    "position, delay, rgb",
    [(0, 65535, [0, 0, 0]), (1, 20000, [0, 0, 240]), (12, 75, [138, 43, 226]),
     (14, 40, [255, 35, 0]), (26, 30, [255, 0, 0]), (27, 30, [0, 0, 240])],
)
def test_animation_defaults_by_table_position(position, delay, rgb):
    assert led.builtin_animation_default_delay_ms(position) == delay
    assert led.builtin_animation_default_color_rgb(animation_value=position) == rgb


class Position:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def test_animation_defaults_take_any_integer_like_value():
    # An enum member of the module converts like an integer (SetDirectBuffer is 10).
    assert led.builtin_animation_default_delay_ms(command.LEDCommandType.SetDirectBuffer) == 10
    assert led.builtin_animation_default_color_rgb(Position(14)) == [255, 35, 0]


@pytest.mark.parametrize("value", [28, -1, 2**70, -(2**70), Position(28)])
def test_animation_defaults_outside_the_table_raise_index_error(value):
    for function in (led.builtin_animation_default_delay_ms, led.builtin_animation_default_color_rgb):
        with pytest.raises(IndexError, match="^animation_value out of range$"):
            function(value)


@pytest.mark.parametrize("value", ["1", 1.0, None])
def test_animation_defaults_refuse_non_integers(value):
    with pytest.raises(TypeError):
        led.builtin_animation_default_delay_ms(value)


class Receiver:
    """What the device does with SetDirectBuffer commands: a full frame
    replaces its copy, a delta is XORed onto it."""

    def __init__(self, zone_id):
        self.zone_id = zone_id
        self.frame = None
        self.kinds = []

    def apply(self, built):
        assert built[:2] == b"\x01\x0a"
        zone, length, flags = struct.unpack_from("<HHB", built, 2)
        payload = built[7:]
        assert (zone, len(payload)) == (self.zone_id, length)
        assert flags in (0x00, 0x80)
        if flags == 0x80:
            assert self.frame is not None and len(self.frame) == length
            self.frame = bytes(a ^ b for a, b in zip(self.frame, payload))
            self.kinds.append("delta")
        else:
            self.frame = payload
            self.kinds.append("full")


def padded(frame):
    return frame + bytes(-len(frame) % 4)


def test_buffer_from_a_zone_name_pads_and_keeps_its_previous_frame():
    buffer = DirectLEDBuffer("Front strip", 15)
    assert buffer.zone_id == util.hashing.IDCreator.createId("Front strip")
    assert (buffer.buffer_length, buffer.padded_length) == (15, 16)
    assert (buffer.has_previous_buffer, buffer.previous_buffer_size) == (False, 0)
    frame = bytes(range(1, 16))
    first = buffer.update(frame)
    assert first == b"\x01\x0a" + struct.pack("<HHB", buffer.zone_id, 16, 0) + frame + b"\0"
    assert (buffer.has_previous_buffer, buffer.previous_buffer_size) == (True, 16)
    assert buffer.update(frame) == first[:6] + b"\x80" + bytes(16)
    assert buffer.update(frame, use_delta=False) == first


@pytest.mark.parametrize("length", [14, 16, 0])
def test_wrong_frame_length_gives_empty_bytes_and_keeps_the_previous_frame(length):
    buffer = DirectLEDBuffer(5, 15)
    kept = buffer.update(bytes(range(15)))
    assert buffer.update(bytes(length)) == b""
    assert buffer.force_full_update(bytes(length)) == b""
    assert buffer.update(bytes(range(15)), use_delta=False) == kept


def test_buffer_with_a_zone_id_uses_it_unchanged():
    assert DirectLEDBuffer(0xBEEF, 3).zone_id == 0xBEEF
    assert DirectBufferManager(zone_id=7, length=3).update(b"abc")[2:4] == b"\x07\x00"


@pytest.mark.parametrize(
    "args",
    [(65536, 3), (-1, 3), (5, -1), ("zone", -3), (5.0, 3), (b"zone", 1.5)],
)
def test_unconvertible_constructor_arguments_raise_type_error(args):
    with pytest.raises(TypeError):
        DirectLEDBuffer(*args)
    with pytest.raises(TypeError):
        DirectBufferManager(*args)


def test_buffer_streams_frames_a_receiver_can_follow():
    rng = random.Random(7)
    buffer = DirectLEDBuffer(9, 30)
    receiver = Receiver(9)
    for step in range(40):
        frame = bytes(rng.randrange(256) for _ in range(30))
        use_delta = step % 7 != 3
        if step == 20:
            buffer.reset()
        receiver.apply(buffer.update(frame, use_delta))
        assert receiver.frame == padded(frame)
    assert receiver.kinds[0] == "full" and receiver.kinds[20] == "full"
    assert receiver.kinds[3] == "full" and receiver.kinds[4] == "delta"


@pytest.mark.parametrize(
    "interval, pattern",
    [
        (3, "F D D D F D D D F D"),
        (1, "F D F D F D F D F D"),
        (0, "F D D D D D D D D D"),
        (-5, "F D D D D D D D D D"),
    ],
)
def test_manager_sends_a_full_frame_after_every_interval_deltas(interval, pattern):
    rng = random.Random(interval)
    manager = DirectBufferManager("zone", 9, interval)
    receiver = Receiver(util.hashing.IDCreator.createId("zone"))
    for _ in range(10):
        frame = bytes(rng.randrange(256) for _ in range(9))
        receiver.apply(manager.update(frame))
        assert receiver.frame == padded(frame)
    assert " ".join(kind[0].upper() for kind in receiver.kinds) == pattern


def test_manager_counts_wrong_frames_and_restarts_on_force_and_reset():
    manager = DirectBufferManager(3, 6, 2)
    receiver = Receiver(3)
    assert (manager.full_refresh_interval, manager.frame_count, manager.buffer_length) == (2, 0, 6)
    frame = bytes(range(6))
    receiver.apply(manager.update(frame))  # full
    receiver.apply(manager.update(frame[::-1]))  # delta 1
    assert manager.update(b"short") == b""  # delta 2 counted, nothing sent
    assert manager.frame_count == 2
    receiver.apply(manager.update(frame))  # full again
    assert receiver.frame == padded(frame)
    receiver.apply(manager.update(frame))  # delta
    receiver.apply(manager.force_full_update(frame[::-1]))
    assert manager.frame_count == 0
    receiver.apply(manager.update(frame))  # delta
    manager.reset()
    assert manager.frame_count == 0
    receiver.apply(manager.update(frame))  # full after reset
    assert receiver.kinds == ["full", "delta", "full", "delta", "full", "delta", "full"]
    assert receiver.frame == padded(frame)


def test_manager_interval_can_change_without_touching_the_count():
    manager = DirectBufferManager(5, 3)
    assert (manager.full_refresh_interval, manager.frame_count) == (100, 0)
    manager.update(b"abc")
    manager.update(b"abd")
    manager.update(b"abe")
    manager.full_refresh_interval = 10
    assert (manager.full_refresh_interval, manager.frame_count) == (10, 2)
    manager.full_refresh_interval = 2
    assert manager.update(b"abf")[6] == 0x00  # two deltas already counted
    with pytest.raises(TypeError):
        manager.full_refresh_interval = "3"
    with pytest.raises(AttributeError):
        manager.frame_count = 0
