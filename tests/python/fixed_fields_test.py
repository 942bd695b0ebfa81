"""Fixed-size text and byte fields of the command and event records: what
each keeps of a longer value, that it never spills into its neighbours, and
that a text is cut on a whole character."""

import pytest

from _extbridge import command, event

E_ACUTE = "\u00e9"  # two UTF-8 bytes

# record, field, written, read back, (neighbouring field, its value afterwards)
KEEP_CASES = [
    (event.ErrorInfo, "message", "m" * 17, "m" * 15, ("type", event.ErrorType.FileNotFound)),
    (event.FatalErrorInfo, "message", "m" * 17, "m" * 15, ("type", event.FatalErrorType.InitError)),
    (event.ErrorInfo, "message", "m" * 15, "m" * 15, None),
    (command.SetMatrixTextData, "text", "t" * 30, "t" * 24, ("length", 0)),  # no NUL in a full field
    (command.SetMatrixTextGroupData, "text", "t" * 24, "t" * 24, ("length", 0)),
    (command.SetAssignedIdData, "id", "i" * 30, "i" * 24, None),
    (event.CustomInfo, "data", bytes(range(20)), bytes(range(16)), ("length", 16)),
    (event.CustomInfo, "data", b"\0\x01", b"\0\x01", ("length", 2)),
]


@pytest.mark.parametrize("record, field, written, read, neighbour", KEEP_CASES)
def test_field_keeps_what_fits(record, field, written, read, neighbour):
    r = record()
    setattr(r, field, written)
    assert getattr(r, field) == read
    if neighbour:
        name, value = neighbour
        assert getattr(r, name) == value


# A character that does not fit whole is left out, so the value reads back.
@pytest.mark.parametrize(
    "record, field, written, read",
    [
        (command.SetMatrixTextData, "text", "a" + E_ACUTE * 12, "a" + E_ACUTE * 11),  # 24 of 25
        (command.SetAssignedIdData, "id", "a" + E_ACUTE * 12, "a" + E_ACUTE * 11),
        (event.ErrorInfo, "message", E_ACUTE * 13, E_ACUTE * 7),  # 15 of 26 bytes
        (event.FatalErrorInfo, "message", "ab" + "\U0001F600" * 4, "ab" + "\U0001F600" * 3),
    ],
)
def test_text_is_cut_before_a_character_that_does_not_fit(record, field, written, read):
    r = record()
    setattr(r, field, written)
    assert getattr(r, field) == read


def test_padded_text_zeroes_the_rest_terminated_text_keeps_it():
    # Each shorter text is written over a longer one; then the byte after
    # "ab" is overwritten through another member of the union, which shows
    # what the field holds behind the text.
    body = command.SetMatrixTextData()
    body.text = "abcdef"
    body.text = "ab"
    assert body.text == "ab"
    led = command.LEDCommandData()
    led.setMatrixText = body
    animation = led.setAnimation  # its flags byte is the third text byte
    animation.reversed = True
    led.setAnimation = animation
    assert led.setMatrixText.text == "ab\x01"  # zero-padded: nothing behind

    info = event.ErrorInfo()
    info.message = "abcdef"
    info.message = "ab"
    assert info.message == "ab"
    data = event.EventData()
    data.error = info
    custom = data.custom  # its data bytes are the message bytes
    custom.length = 16
    raw = bytearray(custom.data)
    raw[2] = ord("c")
    custom.data = bytes(raw)
    data.custom = custom
    assert data.error.message == "abcdef"  # terminated: the old tail stays


def test_counted_bytes_never_read_past_the_array():
    info = event.CustomInfo()
    assert info.data == b""
    info.data = bytes(range(20))
    info.length = 200
    assert info.data == bytes(range(16))
    info.length = 3
    assert info.data == b"\0\x01\x02"


def test_event_text_message_keeps_its_terminator():
    assert event.Event(event.EventHeader(), "abc").getExtraMessage() == b"abc\0"
