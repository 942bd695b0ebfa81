"""kinlet.KinletInternal against the scripted fake device: connection,
events as dicts, LED commands, direct buffers, raw commands, module data and
configuration upload."""

import collections
import struct
import termios
import threading

import pytest

from _extbridge import command, kinlet
from device_commands import ids, send_marker, wire_color

METHODS = [
    ("Connect", "Connect to Kinlet device via serial port"),
    ("Disconnect", "Disconnect from Kinlet device"),
    ("IsConnected", "Check if connected to device"),
    ("GetEvents", "Get all events from device as a list of dicts"),
    ("SetAutoPollEvents", "Enable/disable automatic event polling"),
    ("PollEvents", "Manually poll for events"),
    ("LoadConfigurationFromFile", "Load configuration from JSON file"),
    ("ApplyConfigurationJson", "Apply configuration from JSON string"),
    ("RequestConfig", "Request configuration from device"),
    ("GetLatestModuleData", "Get latest module data as bytes"),
    ("PollModules", "Poll all registered modules for new data"),
    ("SetModulePollingEnabled", "Enable or disable automatic module polling"),
    ("SetColor", "Set solid color on zone"),
    ("SetGroupColor", "Set solid color on group"),
    ("SetAnimation", "Create an animation builder for the given animation"),
    ("SetImageSequence", "Create an image sequence builder for the given sequence ID"),
    ("SetText", "Create a matrix text builder for the given text"),
    ("SetAnimationSequence", "Play a predefined animation sequence on a zone"),
    ("SetGroupAnimationSequence", "Play a predefined animation sequence on a group"),
    ("SendDirectBuffer", "Send direct LED buffer to zone"),
    ("SendLEDCommand", "Send raw LED command bytes to device"),
    ("SendRawCommand", "Send pre-built raw command bytes directly to device"),
]

RGB = collections.namedtuple("RGB", "r g b")

# Event type codes.
ENABLED, DISABLED, CONNECTED, DISCONNECTED = 2, 4, 8, 16
ERROR, FATAL_ERROR, REGISTERED_ENTITY, CUSTOM, PIN_INTERRUPT, HEARTBEAT = (
    32, 64, 128, 256, 512, 1024)


def test_methods_in_registration_order_with_their_docstrings():
    names = [name for name in vars(kinlet.KinletInternal) if not name.startswith("__")]
    assert names == [name for name, _ in METHODS]
    for name, doc in METHODS:
        # pybind11 puts the signature first.
        assert getattr(kinlet.KinletInternal, name).__doc__.split("\n")[2] == doc


@pytest.mark.parametrize("name", ["Connect", "RequestConfig"])
def test_the_waiting_calls_say_that_other_threads_wait(name):
    doc = " ".join(getattr(kinlet.KinletInternal, name).__doc__.split())
    assert "holding the interpreter lock: other Python threads wait meanwhile." in doc


def test_a_new_device_is_not_connected_and_takes_no_arguments():
    assert kinlet.KinletInternal().IsConnected() is False
    with pytest.raises(TypeError):
        kinlet.KinletInternal("/dev/ttyACM0")


# --- Connection ---------------------------------------------------------------

@pytest.mark.parametrize(
    "baud_rate, speed",
    [((), termios.B115200), ((None,), termios.B115200), ((9600,), termios.B9600),
     ((921600,), termios.B921600)],
    ids=["default", "None", "9600", "921600"],
)
def test_connect_opens_the_port_at_the_rate(fake, baud_rate, speed):
    device = kinlet.KinletInternal()
    assert device.Connect(fake.port, *baud_rate) is True
    assert device.IsConnected() is True
    assert fake.output_speed == speed
    device.Disconnect()
    assert device.IsConnected() is False


@pytest.mark.parametrize(
    "port, baud_rate, handshake, message",
    [
        ("/nonexistent/port", None, {}, "I/O error"),
        (None, 12345, {}, "Not supported"),
        (None, None, dict(major=3), "I/O error"),
        ("/dev/ttyS\0x", None, {}, "Invalid argument"),
    ],
    ids=["missing port", "odd rate", "old firmware", "NUL in the path"],
)
def test_a_failed_connect_raises_with_the_error_text(fake, port, baud_rate, handshake, message):
    fake.answer_handshakes(**handshake)
    device = kinlet.KinletInternal()
    with pytest.raises(RuntimeError, match=f"^Failed to connect: {message}$"):
        device.Connect(fake.port if port is None else port, baud_rate)
    assert device.IsConnected() is False


def test_connect_refuses_arguments_of_the_wrong_type(fake):
    device = kinlet.KinletInternal()
    for arguments in [(fake.port, 2**31), (fake.port, "115200"), (None,)]:
        with pytest.raises(TypeError):
            device.Connect(*arguments)


def test_a_device_connects_again_after_a_disconnect(fake, device):
    device.Disconnect()
    assert device.IsConnected() is False
    device.Connect(fake.port)
    assert device.IsConnected() is True
    device.SetColor("z", (1, 2, 3))
    assert fake.next_command() == command.CommandBuilder.buildSetColor(ids("z"),
                                                                       wire_color((1, 2, 3)))


# --- Events -------------------------------------------------------------------

def error_data(error_type, message):
    return bytes([error_type]) + message


EVENT_CASES = [
    ("heartbeat", HEARTBEAT, bytes([1, 1, 1, 0]), b"",
     {"type": HEARTBEAT, "data": {"status": 1, "enabled": 1, "connected_usb": 1, "can_ok": 0}}),
    ("heartbeat, unknown status", HEARTBEAT, bytes([0xFF, 0, 0, 1]), b"",
     {"type": HEARTBEAT, "data": {"status": -1, "enabled": 0, "connected_usb": 0, "can_ok": 1}}),
    ("heartbeat, flags as bytes", HEARTBEAT, bytes([3, 2, 200, 255]), b"",
     {"type": HEARTBEAT, "data": {"status": 3, "enabled": 2, "connected_usb": 200,
                                  "can_ok": 255}}),
    ("disabled", DISABLED, bytes([2]), b"", {"type": DISABLED, "data": {"cause": 2}}),
    ("connected", CONNECTED, bytes([4]), b"", {"type": CONNECTED, "data": {"connection_type": 4}}),
    ("disconnected", DISCONNECTED, bytes([1]), b"",
     {"type": DISCONNECTED, "data": {"connection_type": 1}}),
    ("error with extra", ERROR, error_data(4, b"overheat"), b"fan stalled",
     {"type": ERROR, "data": {"error_type": 4, "message": "overheat"},
      "extra_message": "fan stalled"}),
    ("error, message filling its field", ERROR, error_data(11, b"0123456789abcdef"), b"",
     {"type": ERROR, "data": {"error_type": 11, "message": "0123456789abcdef"}}),
    ("error, UTF-8 message", ERROR, error_data(0, "héllo".encode()), "ünï".encode(),
     {"type": ERROR, "data": {"error_type": 0, "message": "héllo"}, "extra_message": "ünï"}),
    ("fatal error", FATAL_ERROR, error_data(1, b"bad config"), b"",
     {"type": FATAL_ERROR, "data": {"fatal_error_type": 1, "message": "bad config"}}),
    ("registered entity", REGISTERED_ENTITY, struct.pack("<H", 4242), b"desk lamp",
     {"type": REGISTERED_ENTITY, "data": {"entity_id": 4242}, "extra_message": "desk lamp"}),
    ("registered entity, highest id", REGISTERED_ENTITY, struct.pack("<H", 65535), b"",
     {"type": REGISTERED_ENTITY, "data": {"entity_id": 65535}}),
    ("custom, 3 bytes", CUSTOM, bytes([7]) + bytes(range(1, 17)) + bytes([3]), b"",
     {"type": CUSTOM, "data": {"custom_type": 7, "custom_data": b"\x01\x02\x03"}}),
    ("custom, length beyond the data", CUSTOM, bytes([255]) + bytes(range(1, 17)) + bytes([20]),
     b"", {"type": CUSTOM, "data": {"custom_type": 255, "custom_data": bytes(range(1, 17))}}),
    ("custom, empty", CUSTOM, bytes([1]) + bytes(16) + bytes([0]), b"",
     {"type": CUSTOM, "data": {"custom_type": 1, "custom_data": b""}}),
    ("enabled", ENABLED, b"", b"", {"type": ENABLED, "data": {}}),
    ("pin interrupt", PIN_INTERRUPT, bytes([5]), b"ignored?",
     {"type": PIN_INTERRUPT, "data": {}, "extra_message": "ignored?"}),
    ("begin initialisation", 0, b"", b"", {"type": 0, "data": {}}),
]


def test_get_events_gives_one_dict_per_event_in_order(fake, device, settle):
    for _, event_type, data, extra, _ in EVENT_CASES:
        fake.send_event(event_type, data, extra)
    settle()
    events = device.GetEvents()
    assert events == [case[4] for case in EVENT_CASES]
    for event in events:
        assert list(event) == ["type", "data", "extra_message"][:len(event)]
    assert device.GetEvents() == []


@pytest.mark.parametrize(
    "data, extra, details",
    [
        (error_data(4, b"\xff\xfe"), b"", {"data": {"error_type": 4, "message": "\ufffd\ufffd"}}),
        # A character cut by the end of the 16-byte field.
        (error_data(4, b"abcdefghijklmno\xc3"), b"",
         {"data": {"error_type": 4, "message": "abcdefghijklmno\ufffd"}}),
        (error_data(4, b"ok"), b"\xc3",
         {"data": {"error_type": 4, "message": "ok"}, "extra_message": "\ufffd"}),
    ],
    ids=["message", "cut message", "extra message"],
)
def test_text_that_is_not_utf8_costs_no_event(fake, device, settle, data, extra, details):
    fake.send_event(ENABLED)
    fake.send_event(ERROR, data, extra)
    fake.send_event(DISABLED, bytes([3]))
    settle()
    assert device.GetEvents() == [
        {"type": ENABLED, "data": {}},
        {"type": ERROR, **details},
        {"type": DISABLED, "data": {"cause": 3}},
    ]
    assert device.GetEvents() == []


def test_get_events_takes_32_and_drops_the_rest(fake, device, settle):
    for entity in range(40):
        fake.send_event(REGISTERED_ENTITY, struct.pack("<H", entity))
    settle()
    events = device.GetEvents()
    assert [event["data"]["entity_id"] for event in events] == list(range(32))
    assert device.GetEvents() == []


def test_poll_events_empties_the_queue(fake, device, settle):
    fake.send_event(ENABLED)
    settle()
    assert device.PollEvents() is None
    assert device.GetEvents() == []


# --- LED commands -------------------------------------------------------------

LED_CASES = [
    ("color", lambda d: d.SetColor("desk", kinlet.Color(255, 96, 0)),
     command.CommandBuilder.buildSetColor(ids("desk"), wire_color((255, 96, 0)))),
    ("color from a tuple", lambda d: d.SetColor("desk", (0, 0, 0)),
     command.CommandBuilder.buildSetColor(ids("desk"), wire_color((0, 0, 0)))),
    ("color from a named tuple", lambda d: d.SetColor("desk", RGB(7, 8, 9)),
     command.CommandBuilder.buildSetColor(ids("desk"), wire_color((7, 8, 9)))),
    ("group color", lambda d: d.SetGroupColor("all", (1, 2, 3)),
     command.CommandBuilder.buildSetColorGroup(ids("all"), wire_color((1, 2, 3)))),
    ("sequence", lambda d: d.SetAnimationSequence("desk", "dawn"),
     command.CommandBuilder.buildSetAnimationSequence(ids("desk"), ids("dawn"))),
    ("group sequence", lambda d: d.SetGroupAnimationSequence("all", "dusk"),
     command.CommandBuilder.buildSetAnimationSequenceGroup(ids("all"), ids("dusk"))),
]


@pytest.mark.parametrize("call, expected", [case[1:] for case in LED_CASES],
                         ids=[case[0] for case in LED_CASES])
def test_led_commands_send_the_command_builders_bytes(fake, device, call, expected):
    assert call(device) is None
    assert fake.next_command() == expected


@pytest.mark.parametrize("call", [case[1] for case in LED_CASES],
                         ids=[case[0] for case in LED_CASES])
def test_led_commands_of_a_disconnected_device_report_nothing(call):
    assert call(kinlet.KinletInternal()) is None


@pytest.mark.parametrize(
    "call",
    [
        lambda d: d.SetColor("desk", [255, 0, 0]),
        lambda d: d.SetColor("desk", (255, 0)),
        lambda d: d.SetColor("desk", ("255", 0, 0)),
        lambda d: d.SetColor(b"\0", None),
        lambda d: d.SetGroupColor(1, (1, 2, 3)),
        lambda d: d.SendRawCommand("text"),
        lambda d: d.SendLEDCommand(bytearray(b"\x01\x02")),
        lambda d: d.SendDirectBuffer("z", b"abc", -1, False),
        lambda d: d.SendDirectBuffer("z", "abc", 3, False),
    ],
)
def test_arguments_of_the_wrong_type_raise_type_error(call):
    with pytest.raises(TypeError):
        call(kinlet.KinletInternal())


def direct_buffer(zone, frame, delta):
    return command.CommandBuilder.buildSetDirectBuffer(ids(zone), frame, len(frame), delta)


FRAME = bytes(range(30))

DIRECT_CASES = [
    ("whole frame", FRAME, 30, False, 0, direct_buffer("strip", FRAME, False)),
    ("length beyond the data sends the data", FRAME, 300, False, 0,
     direct_buffer("strip", FRAME, False)),
    ("length cuts the data", FRAME, 10, True, 0, direct_buffer("strip", FRAME[:10], True)),
    ("largest frame", bytes(4077), 5000, False, 0, direct_buffer("strip", bytes(4077), False)),
    ("frame too large", bytes(4078), 4078, False, 1, None),
    ("empty data", b"", 10, False, 1, None),
    ("length 0", FRAME, 0, False, 1, None),
]


@pytest.mark.parametrize("data, length, delta, code, expected",
                         [case[1:] for case in DIRECT_CASES],
                         ids=[case[0] for case in DIRECT_CASES])
def test_send_direct_buffer_sends_at_most_length_bytes(fake, device, data, length, delta, code,
                                                       expected):
    assert device.SendDirectBuffer("strip", data, length, delta) == code
    marker = send_marker(device)
    if expected is not None:
        assert fake.next_command() == expected
    assert fake.next_command() == marker


# A NUL would cut the name on its way to the device: "a\0b" would address "a".
NUL_NAME_CASES = [
    ("SetColor", lambda d: d.SetColor("a\0b", (1, 2, 3)), "^zone_id must not"),
    ("SetGroupColor", lambda d: d.SetGroupColor("a\0b", (1, 2, 3)), "^group_id must not"),
    ("SetAnimationSequence", lambda d: d.SetAnimationSequence("a\0b", "dawn"),
     "^zone_id must not"),
    ("SetGroupAnimationSequence", lambda d: d.SetGroupAnimationSequence("a\0b", "dusk"),
     "^group_id must not"),
    ("SendDirectBuffer", lambda d: d.SendDirectBuffer("a\0b", FRAME, 30, False),
     "^zone_id must not"),
    ("builder ForZone", lambda d: d.SetText("Hi").ForZone("a\0b").execute(), "^Zone name must not"),
    ("builder for_group", lambda d: d.SetAnimation(kinlet.Fill).for_group("a\0b").execute(),
     "^Group name must not"),
    ("builder ForGroup after a zone",
     lambda d: d.SetImageSequence("logo").ForZone("a").ForGroup("\0").execute(),
     "^Group name must not"),
]


@pytest.mark.parametrize("call, message", [case[1:] for case in NUL_NAME_CASES],
                         ids=[case[0] for case in NUL_NAME_CASES])
def test_names_with_a_nul_raise_value_error_and_send_nothing(fake, device, call, message):
    with pytest.raises(ValueError, match=message + " contain a NUL character$"):
        call(device)
    marker = send_marker(device)
    assert fake.next_command() == marker


def test_send_direct_buffer_without_a_connection_gives_3():
    assert kinlet.KinletInternal().SendDirectBuffer("strip", FRAME, 30, False) == 3


def test_send_led_command_sends_nothing(fake, device):
    raw = command.CommandBuilder.buildSetColor(ids("desk"), wire_color((1, 2, 3)))
    assert device.SendLEDCommand(raw) is None
    marker = send_marker(device)
    assert fake.next_command() == marker


@pytest.mark.parametrize(
    "data, sent",
    [(b"\x01\x02" + bytes(range(200)), True), (b"\x01", True), (b"", False)],
    ids=["command", "one byte", "empty"],
)
def test_send_raw_command_sends_the_bytes_unchanged(fake, device, data, sent):
    assert device.SendRawCommand(data) is None
    marker = send_marker(device)
    if sent:
        assert fake.next_command() == data
    assert fake.next_command() == marker


def test_two_threads_send_raw_commands_on_one_device(fake, device):
    count = 1000
    errors = []

    def send(thread):
        try:
            for number in range(count):
                device.SendRawCommand(b"\x01\x02" + struct.pack("<BH", thread, number))
        except BaseException as error:  # reported below
            errors.append(error)

    threads = [threading.Thread(target=send, args=(thread,)) for thread in (1, 2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []
    received = {1: [], 2: []}
    for _ in range(2 * count):
        payload = fake.next_command()
        assert payload is not None and payload[:2] == b"\x01\x02"
        thread, number = struct.unpack("<BH", payload[2:])
        received[thread].append(number)
    assert received == {1: list(range(count)), 2: list(range(count))}
    assert fake.wire_errors == 0


# --- Module data --------------------------------------------------------------

def test_module_data_arrives_in_order_after_a_poll(fake, device, settle):
    assert device.GetLatestModuleData("thermo") == b""  # registers the name
    fake.send_module_data("thermo", b"21.5 C")
    fake.send_module_data("thermo", b"21.7 C")
    fake.send_module_data("other", b"x")
    settle()
    assert device.GetLatestModuleData("thermo") == b""  # not polled yet
    assert device.PollModules() is None
    assert device.GetLatestModuleData("thermo") == b"21.5 C"
    assert device.GetLatestModuleData("thermo") == b"21.7 C"
    assert device.GetLatestModuleData("thermo") == b""
    assert device.GetLatestModuleData("") == b""


def test_a_module_name_with_a_nul_raises_value_error_and_registers_nothing(fake, device, settle):
    with pytest.raises(ValueError, match="^module_id must not contain a NUL character$"):
        device.GetLatestModuleData("thermo\0x")
    fake.send_module_data("thermo", b"21.5 C")
    settle()
    device.PollModules()
    assert device.GetLatestModuleData("thermo") == b""  # "thermo" was not registered


def test_module_polling_switched_off_keeps_the_records_queued(fake, device, settle):
    device.GetLatestModuleData("thermo")
    assert device.SetModulePollingEnabled(False) is None
    fake.send_module_data("thermo", b"\x00\x01")
    settle()
    device.PollModules()
    assert device.GetLatestModuleData("thermo") == b""
    device.SetModulePollingEnabled(True)
    device.PollModules()
    assert device.GetLatestModuleData("thermo") == b"\x00\x01"


# --- Configuration upload -----------------------------------------------------

def test_configuration_upload_needs_text_and_a_connection(tmp_path, fake, device):
    text = '{"team":"42"}'
    assert device.ApplyConfigurationJson(text) is True
    assert device.ApplyConfigurationJson("") is False
    path = tmp_path / "config.json"
    path.write_text(text)
    assert device.LoadConfigurationFromFile(str(path)) is True
    assert device.LoadConfigurationFromFile(str(tmp_path / "missing.json")) is False
    # The part before the NUL names a file that exists.
    assert device.LoadConfigurationFromFile(str(path) + "\0.txt") is False
    device.Disconnect()
    assert device.ApplyConfigurationJson(text) is False
    assert device.LoadConfigurationFromFile(str(path)) is False
