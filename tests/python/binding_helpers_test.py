"""The shared binding helpers, through the test-only _binding_helpers_probe
module: character fields as str, byte data as bytes, copies of union members
and of packed fields."""

import pytest

import _binding_helpers_probe as probe

# ProbeMessage.text: 8 bytes, terminated (at most 7 text bytes, then NUL).
# ProbeBanner.text: 6 bytes, zero-padded (up to 6 text bytes, no NUL when full).
TEXT_CASES = [
    # record, text written, text read back, field bytes afterwards
    (probe.ProbeMessage, "abc", "abc", b"abc\0\0\0\0\0"),
    (probe.ProbeMessage, "abcdefg", "abcdefg", b"abcdefg\0"),
    (probe.ProbeMessage, "abcdefghijk", "abcdefg", b"abcdefg\0"),
    (probe.ProbeMessage, "", "", b"\0" * 8),
    (probe.ProbeMessage, "\u00e9t\u00e9", "\u00e9t\u00e9", b"\xc3\xa9t\xc3\xa9\0\0\0"),
    (probe.ProbeBanner, "abc", "abc", b"abc\0\0\0"),
    (probe.ProbeBanner, "abcdef", "abcdef", b"abcdef"),
    (probe.ProbeBanner, "abcdefghij", "abcdef", b"abcdef"),
    # A character that does not fit whole stays out.
    (probe.ProbeMessage, "\u20ac\u20ac\u20ac", "\u20ac\u20ac", b"\xe2\x82\xac\xe2\x82\xac\0\0"),
    (probe.ProbeMessage, "abcdef\u00e9", "abcdef", b"abcdef\0\0"),
    (probe.ProbeBanner, "a\u00e9\u00e9\u00e9", "a\u00e9\u00e9", b"a\xc3\xa9\xc3\xa9\0"),
    (probe.ProbeBanner, "ab\U0001F600", "ab\U0001F600", b"ab\xf0\x9f\x98\x80"),
    (probe.ProbeBanner, "abc\U0001F600", "abc", b"abc\0\0\0"),
]


def text_field(record):
    raw = record.raw
    return raw[3:] if isinstance(record, probe.ProbeMessage) else raw


@pytest.mark.parametrize("record_type, written, read, field", TEXT_CASES)
def test_text_is_bounded_by_its_field(record_type, written, read, field):
    record = record_type()
    record.text = written
    assert record.text == read
    assert text_field(record) == field


def test_terminated_text_keeps_the_bytes_after_its_nul():
    message = probe.ProbeMessage()
    message.text = "abcdefg"
    message.text = "xy"
    assert message.text == "xy"
    assert text_field(message) == b"xy\0defg\0"


def test_padded_text_zeroes_the_rest_of_its_field():
    banner = probe.ProbeBanner()
    banner.text = "abcdef"
    banner.text = "x"
    assert banner.raw == b"x\0\0\0\0\0"


def test_text_bytes_from_elsewhere_that_are_not_utf8_raise_on_read():
    record = probe.ProbeUnion()
    record.raw = b"\0\0\0a\xc3"  # the message text: "a" and half a character
    with pytest.raises(UnicodeDecodeError):
        record.message.text


def test_text_field_refuses_non_text():
    with pytest.raises(TypeError):
        probe.ProbeMessage().text = 5


def test_counted_bytes_follow_the_length_field():
    counted = probe.ProbeCounted()
    assert counted.data == b""
    counted.data = b"\x01\x00\xff"
    assert (counted.data, counted.length) == (b"\x01\x00\xff", 3)
    counted.data = b"\x09\x08\x07\x06\x05\x04"
    assert (counted.data, counted.length) == (b"\x09\x08\x07\x06", 4)
    counted.data = b"\x01"
    assert counted.data == b"\x01"
    assert counted.raw == b"\x01\x08\x07\x06\x01"  # the bytes after the copy stay


def test_counted_bytes_never_read_past_the_array():
    counted = probe.ProbeCounted()
    counted.data = b"abcd"
    counted.length = 200
    assert counted.data == b"abcd"


@pytest.mark.parametrize("value", [[1, 2], "ab", bytearray(b"ab"), None])
def test_bytes_arguments_take_only_bytes(value):
    with pytest.raises(TypeError):
        probe.ProbeCounted().data = value
    with pytest.raises(TypeError):
        probe.echo_bytes(value)


def test_byte_vectors_cross_as_bytes_both_ways():
    assert probe.echo_bytes(b"\x00\xff\x10\x00") == b"\x00\xff\x10\x00"
    assert type(probe.bytes_from_vector(3)) is bytes
    assert probe.bytes_from_vector(3) == b"\x00\x01\x02"
    assert probe.bytes_from_vector(0) == b""


def test_union_member_is_a_copy_until_assigned_back():
    union = probe.ProbeUnion()
    counted = union.counted
    counted.data = b"\x05\x06"
    assert union.raw == bytes(11)
    assert union.counted is not union.counted
    union.counted = counted
    assert union.counted.data == b"\x05\x06"


def test_assigning_a_union_member_keeps_the_bytes_beyond_it():
    union = probe.ProbeUnion()
    union.raw = b"\xff" * 11
    counted = probe.ProbeCounted()
    counted.data = b"\x01\x02"
    union.counted = counted
    assert union.raw == b"\x01\x02\0\0\x02" + b"\xff" * 6


def test_packed_field_reads_and_writes_by_value():
    message = probe.ProbeMessage()
    message.code = 0xBEEF
    message.tag = 7
    assert (message.code, message.tag) == (0xBEEF, 7)
    assert message.raw[:3] == b"\x07\xef\xbe"


@pytest.mark.parametrize("value", [70000, -1, "1"])
def test_packed_field_refuses_values_outside_its_type(value):
    message = probe.ProbeMessage()
    with pytest.raises(TypeError):
        message.code = value
    assert message.code == 0


def test_reference_count_changes_without_the_interpreter_lock_are_refused():
    with pytest.raises(RuntimeError, match="PyGILState_Check"):
        probe.copy_reference_without_gil(object())
