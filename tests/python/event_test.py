"""The event submodule: enums, info records and their union, the event
header, ErrorFlags and the event record with its extra message."""

import gc
import weakref

import pytest

from _extbridge import event

ENUMS = [
    (
        event.EventType,
        dict(BeginInitialization=0, FinishInitialization=1, Enabled=2, Disabled=4, Connected=8,
             Disconnected=16, Error=32, FatalError=64, RegisteredEntity=128, Custom=256,
             PinInterrupt=512, HeartBeat=1024),
    ),
    (event.Status, dict(Unknown=-1, Booting=0, Active=1, Error=2, Fatal=3)),
    (event.DisabledCause, dict(NoHeartbeat=0, Manual=1, EStop=2, Restart=3)),
    (event.ConnectionType, dict(USB=0, WebUSB=1, I2C=2, CAN=3, UART=4)),
    (
        event.ErrorType,
        dict(FileNotFound=0, InvalidFile=1, EntityNotFound=2, DeviceMalfunction=3, QueueFull=4,
             LedStrip=5, LedMatrix=6, InvalidAnimationSequence=7, InvalidChannel=8,
             DuplicateID=9, InvalidConfigUpload=10, ModuleError=11),
    ),
    (event.FatalErrorType, dict(InitError=0, BadConfig=1, StartTask=2, CreateQueue=3)),
]


@pytest.mark.parametrize("enum, members", ENUMS)
def test_enum_members_and_values(enum, members):
    assert {name: int(value) for name, value in enum.__members__.items()} == members


def test_status_error_owns_the_exported_name():
    assert event.Error is event.Status.Error
    assert int(event.Error) == 2
    assert event.HeartBeat is event.EventType.HeartBeat
    assert event.Unknown is event.Status.Unknown


def test_event_type_takes_values_without_a_member():
    header = event.EventHeader()
    header.type = event.EventType(2048)
    assert int(header.type) == 2048
    assert "OTA" not in event.EventType.__members__


def flags_after(kind, value, action):
    flags = event.ErrorFlags()
    action(flags, kind(value))
    return flags.nonFatalErrors, flags.fatalErrors, flags.errors


# Types of 16 or more have no bit in their half of the word.
@pytest.mark.parametrize(
    "kind, value, non_fatal, fatal, errors",
    [
        (event.ErrorType, 0, 1, 0, 1),
        (event.ErrorType, 4, 16, 0, 16),
        (event.ErrorType, 15, 0x8000, 0, 0x8000),
        (event.ErrorType, 16, 0, 0, 0),
        (event.ErrorType, 200, 0, 0, 0),
        (event.FatalErrorType, 0, 0, 1, 0x10000),
        (event.FatalErrorType, 1, 0, 2, 131072),
        (event.FatalErrorType, 15, 0, 0x8000, 0x80000000),
        (event.FatalErrorType, 16, 0, 0, 0),
        (event.FatalErrorType, 200, 0, 0, 0),
    ],
)
def test_error_flags_raise_test_and_clear_one_bit_per_type(kind, value, non_fatal, fatal, errors):
    flags = event.ErrorFlags()
    flags.raiseError(kind(value))
    assert (flags.nonFatalErrors, flags.fatalErrors, flags.errors) == (non_fatal, fatal, errors)
    assert flags.isErrorSet(kind(value)) is (errors != 0)
    flags.raiseError(kind(value))
    flags.clearError(kind(value))
    assert flags.errors == 0
    assert flags.isErrorSet(kind(value)) is False


def test_error_flags_mask_clears_both_halves():
    flags = event.ErrorFlags()
    assert flags.errors == 0
    flags.raiseError(event.FatalErrorType.StartTask)
    assert (flags.fatalErrors, flags.errors) == (4, 262144)
    flags.clearError(262144)
    assert flags.errors == 0
    flags.raiseError(event.QueueFull)
    flags.raiseError(event.BadConfig)
    flags.clearError(0xFFFF)
    assert (flags.nonFatalErrors, flags.fatalErrors) == (0, 2)
    flags.raiseError(event.QueueFull)
    flags.clearError(0xFFFFFFFF)
    assert flags.errors == 0
    # Same numbers, different halves: the enum decides.
    flags.raiseError(event.ErrorType.InvalidFile)
    assert flags.isErrorSet(event.FatalErrorType.BadConfig) is False


@pytest.mark.parametrize(
    "call",
    [
        lambda f: f.raiseError(4),
        lambda f: f.isErrorSet(4),
        lambda f: f.clearError(-1),
        lambda f: f.raiseError(event.Status.Error),
        lambda f: f.clearError(1 << 32),
    ],
)
def test_error_flags_refuse_plain_integers_for_types(call):
    with pytest.raises(TypeError):
        call(event.ErrorFlags())


def test_error_flags_fields_are_read_only():
    flags = event.ErrorFlags()
    for name in ("errors", "nonFatalErrors", "fatalErrors"):
        with pytest.raises(AttributeError):
            setattr(flags, name, 1)


def header_of(kind):
    header = event.EventHeader()
    header.type = kind
    return header


@pytest.mark.parametrize(
    "text, stored",
    [
        ("abc", b"abc\0"),
        ("", b"\0"),
        ("ab\0cd", b"ab\0"),  # read as a C string
        ("\u00e9t\u00e9", "\u00e9t\u00e9".encode() + b"\0"),
    ],
)
def test_text_message_is_stored_with_its_terminator(text, stored):
    e = event.Event(header_of(event.Custom), text)
    assert e.hasExtraMessage() is True
    assert e.getExtraMessage() == stored
    assert e.getExtraMessageLength() == len(stored)
    assert e.getExtraMessageStr() == stored.decode()
    assert e.header.type == event.Custom


def test_event_without_message():
    for e in (event.Event(), event.Event(header_of(event.Connected)), event.Event(header_of(event.Connected), None)):
        assert e.hasExtraMessage() is False
        assert (e.getExtraMessage(), e.getExtraMessageStr(), e.getExtraMessageLength()) == (b"", "", 0)
    assert int(event.Event().header.type) == 0


def test_set_extra_message_replaces_or_clears():
    e = event.Event(header_of(event.Custom), "first")
    e.setExtraMessage("")
    assert (e.hasExtraMessage(), e.getExtraMessageStr(), e.getExtraMessageLength()) == (True, "\0", 1)
    e.setExtraMessage("second")
    assert e.getExtraMessage() == b"second\0"
    e.setExtraMessage(None)
    assert (e.hasExtraMessage(), e.getExtraMessage()) == (False, b"")
    with pytest.raises(TypeError):
        e.setExtraMessage(5)


def test_over_long_text_keeps_what_the_length_field_counts():
    e = event.Event()
    e.setExtraMessage("x" * 70000)
    assert e.getExtraMessageLength() == 65535
    stored = e.getExtraMessage()
    assert stored == b"x" * 65534 + b"\0"


def test_message_that_is_not_utf8_raises_on_reading_as_text():
    e = event.Event(event.EventHeader(), b"\xffok")  # bytes go in as they are
    assert e.getExtraMessage() == b"\xffok\0"
    with pytest.raises(UnicodeDecodeError):
        e.getExtraMessageStr()


def test_header_and_data_are_views_into_the_event():
    e = event.Event()
    e.header.type = event.EventType.Error
    info = e.header.data.error
    info.type = event.ErrorType.LedStrip
    info.message = "strip 2"
    assert e.header.data.error.message == ""  # a copy until assigned back
    e.header.data.error = info
    assert (e.header.type, e.header.data.error.type) == (event.EventType.Error, event.LedStrip)
    assert e.header.data.error.message == "strip 2"


def test_union_assignment_keeps_the_bytes_after_the_member():
    data = event.EventData()
    custom = event.CustomInfo()
    custom.type = 9
    custom.data = bytes(range(10, 26))
    data.custom = custom
    beat = event.HeartBeatInfo()
    beat.status, beat.enabled, beat.connectedUSB, beat.canOK = event.Status.Unknown, 1, 0, 1
    data.heartBeat = beat
    after = data.custom
    assert after.type == 0xFF  # the status byte -1
    assert after.data == bytes([1, 0, 1]) + bytes(range(13, 26))
    assert after.length == 16
    assert data.heartBeat.status == event.Status.Unknown


def test_header_view_keeps_the_event_alive():
    e = event.Event(event.EventHeader(), "kept")
    alive = weakref.ref(e)
    header = e.header
    del e
    gc.collect()
    assert alive() is not None
    header.type = event.Custom
    del header
    gc.collect()
    assert alive() is None


def test_event_constructors_copy_the_header():
    header = header_of(event.HeartBeat)
    e = event.Event(header, "x")
    header.type = event.Custom
    assert e.header.type == event.HeartBeat


@pytest.mark.parametrize(
    "record, field, value",
    [
        (event.DisabledInfo, "cause", event.DisabledCause.EStop),
        (event.ConnectedInfo, "type", event.ConnectionType.CAN),
        (event.DisconnectedInfo, "type", event.ConnectionType.UART),
        (event.ErrorInfo, "type", event.ErrorType.ModuleError),
        (event.FatalErrorInfo, "type", event.FatalErrorType.CreateQueue),
        (event.RegisteredEntityInfo, "id", 0xFFFF),
        (event.CustomInfo, "type", 255),
        (event.PinInterruptInfo, "pin", 17),
        (event.HeartBeatInfo, "status", event.Status.Fatal),
        (event.HeartBeatInfo, "canOK", 1),
    ],
)
def test_info_fields_read_back_and_refuse_other_types(record, field, value):
    info = record()
    setattr(info, field, value)
    assert getattr(info, field) == value
    with pytest.raises(TypeError):
        setattr(info, field, "x")
    with pytest.raises(TypeError):
        setattr(info, field, -1 if isinstance(value, int) else int(value))


def test_records_without_fields_construct():
    for record in (event.BeginInitInfo, event.FinishInitInfo, event.EnabledInfo):
        record()
        assert not [name for name in vars(record) if not name.startswith("_")]
