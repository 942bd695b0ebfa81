"""util.CircularBuffer: the locked byte ring over bytes objects."""

import pytest

from _extbridge import util

Ring = util.CircularBuffer


def drain(ring):
    out = []
    while ring.size():
        out.append(ring.front())
        ring.pop()
    return out


@pytest.mark.parametrize(
    "capacity, pushes, kept",
    [
        (4, [bytes([1, 2, 3, 4, 5, 6])], [3, 4, 5, 6]),
        (4, [b"\x01\x02", b"\x03", b"\x04\x05"], [2, 3, 4, 5]),
        (1, [b"\x07", b"\x09"], [9]),
        (8, [], []),
        (8, [b""], []),
        (8, [bytes(range(3))], [0, 1, 2]),
        (16, [bytes(range(16))], list(range(16))),
        (16, [bytes(range(40))], list(range(24, 40))),
        (3, [bytes(range(10))], [7, 8, 9]),  # not a power of two: no slot skipped
        (5, [bytes(range(200, 207))], [202, 203, 204, 205, 206]),
    ],
)
def test_ring_keeps_the_last_capacity_bytes_oldest_first(capacity, pushes, kept):
    ring = Ring(capacity)
    for data in pushes:
        ring.push(data)
    assert ring.capacity() == capacity
    assert ring.size() == len(kept)
    if kept:
        assert ring.front() == kept[0]
    assert drain(ring) == kept


def test_ring_keeps_working_after_wrapping_many_times():
    ring = Ring(4)
    for start in range(0, 250, 3):
        ring.push(bytes([start, start + 1, start + 2]))
        assert ring.front() == max(0, start + 3 - 4)
    assert drain(ring) == [248, 249, 250, 251]


def test_pop_on_an_empty_ring_changes_nothing_and_slots_are_not_cleared():
    ring = Ring(1)
    ring.pop()
    assert ring.size() == 0
    ring.push(b"\x07")
    ring.pop()
    assert (ring.size(), ring.front()) == (0, 7)
    ring.pop()
    assert ring.size() == 0


def test_zero_capacity_is_refused_with_value_error():
    with pytest.raises(ValueError):
        Ring(0)


@pytest.mark.parametrize("capacity", [-1, 2**32, 1.5, "4"])
def test_capacity_outside_32_bits_is_a_type_error(capacity):
    with pytest.raises(TypeError):
        Ring(capacity)


@pytest.mark.parametrize("data", ["text", [1, 2], bytearray(b"ab"), 3])
def test_push_takes_only_bytes(data):
    ring = Ring(4)
    with pytest.raises(TypeError):
        ring.push(data)
    assert ring.size() == 0
