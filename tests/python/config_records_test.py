"""The config submodule's enums and records: defaults, configurations parsed
from text and read back through every field and alias, views and copies, and
the special setters with their errors."""

import gc
import json

import pytest

from _extbridge import command, config, module
from config_reading import (
    channel,
    configuration,
    matrix_zone,
    network,
    read_configuration,
    sensor,
    sequence,
    step,
    strip_zone,
    bitmap,
    group,
    orientation_dict,
)

ENUMS = [
    (config.NetworkType, dict(USB=1, CAN=2, I2C=0, UART=3)),
    (config.ZoneType, dict(STRIP=0, MATRIX=1)),
    (config.BitmapType, dict(STATIC=0, ANIMATED=1)),
]


@pytest.mark.parametrize("enum, members", ENUMS)
def test_enum_members_are_exported_under_their_names(enum, members):
    assert {name: int(value) for name, value in enum.__members__.items()} == members
    for name, value in members.items():
        assert getattr(config, name) is enum.__members__[name]
        assert enum(value) == getattr(config, name)
        assert getattr(config, name) != value  # scoped: never equal to an int


DEFAULTS = [
    (config.Color, dict(r=0, g=0, b=0)),
    (config.ZoneStrip, dict(length=0, reversed=False)),
    (config.ZoneMatrix, dict(rows=0, cols=0, orientation=0, matrix_orientation=orientation_dict(0))),
    (
        config.Zone,
        dict(id="", type=config.STRIP, brightness=None, length=0, reversed=False,
             matrix_rows=None, matrix_cols=None, matrix_orientation=None),
    ),
    (config.UARTNetwork, dict(baud=115200)),
    (config.I2CNetwork, dict(address=0)),
    (config.Network, dict(type=config.USB, address=None)),
    (config.Channel, dict(key="", id="", length=0, brightness=None, zones=[])),
    (
        config.ConfigAnimation,
        dict(id="", reversed=False, delay=0, color=None, repeatCount=None, animation_id="", repeat=None),
    ),
    (config.AnimationSequence, dict(id="", steps=[])),
    (
        config.Bitmap,
        dict(id="", type=config.STATIC, path=None, folder=None, frameDelay=None, frame_delay=None),
    ),
    (
        config.Module,
        dict(id="", type="", pollingRateMs=0, connectionType=module.ModuleConnectionType.I2C,
             customConfig=None, polling_rate_ms=0, connection_type="I2C", config=None),
    ),
    (config.AnimationGroup, dict(id="", zoneIds=[], zone_ids=[])),
    (
        config.VetraConfiguration,
        dict(teamNumber=None, channels=None, sequences=None, bitmaps=None, sensors=None,
             animationGroups=None, modules=None, groups=None),
    ),
]


@pytest.mark.parametrize("cls, expected", DEFAULTS, ids=[cls.__name__ for cls, _ in DEFAULTS])
def test_new_record_has_the_model_defaults(cls, expected):
    record = cls()
    assert {name: getattr(record, name) for name in expected} == expected


def test_new_unions_read_zero_in_every_reading():
    net = config.Network()
    assert (net.uart.baud, net.i2c.address) == (0, 0)
    zone = config.Zone()
    assert (zone.strip.length, zone.strip.reversed) == (0, False)
    assert (zone.matrix.rows, zone.matrix.cols, zone.matrix.orientation) == (0, 0, 0)
    assert read_configuration(config.VetraConfiguration()) == configuration()


def test_color_takes_three_bytes_or_nothing():
    c = config.Color(255, 128, 0)
    assert (c.r, c.g, c.b) == (255, 128, 0)
    for args, kwargs in [((256, 0, 0), {}), ((1, 2), {}), ((), dict(r=1, g=2, b=3)), ((-1, 0, 0), {})]:
        with pytest.raises(TypeError):
            config.Color(*args, **kwargs)


FULL_TEXT = json.dumps(
    {
        "team": "4321",
        "network": {"mode": "i2c", "address": 300},
        "channels": {
            "2": {
                "id": "front",
                "length": 60,
                "brightness": 300,
                "zones": [
                    {"id": "left", "type": "strip", "length": 30, "reversed": True, "brightness": 7},
                    {
                        "id": "panel",
                        "type": "Matrix",
                        "rows": 8,
                        "cols": 32,
                        "orientation": {"cornerTopBottom": "bottom", "axisLayout": "cols", "sequenceLayout": "Zigzag"},
                    },
                    {"id": "dropped", "type": "STRIP"},
                ],
            },
            "10": {"length": 5},
        },
        "sequences": [
            {
                "id": "intro",
                "steps": [
                    {"animationId": "Fill", "delay": 70000, "reversed": True,
                     "color": {"r": 300, "g": -5, "b": 10}, "repeat": 1000},
                    {"animationId": "Rainbow", "color": {"r": 1, "g": 2}, "repeat": 2.5},
                ],
            }
        ],
        "bitmaps": [
            {"id": "logo", "path": "logo.bmp", "folder": "unread"},
            {"id": "fire", "type": "Animated", "folder": "fire/", "delay": 40, "path": "unread"},
        ],
        "sensors": [
            {"id": "imu", "type": "bno055", "pollingRateMs": 20, "connection": "UART",
             "config": {"rate": 100, "gain": 2.5, "name": "x", "on": True, "neg": -1, "skipped": None}},
            {"id": "temp", "type": "tmp", "connection": "spi"},
        ],
        "groups": [{"id": "all", "zoneIds": ["left", 5, "panel"]}],
    }
)

PARSED = [
    (
        FULL_TEXT,
        configuration(
            team="4321",
            network=network(config.I2C, 44),
            channels=[
                channel("10", "10", 5),
                channel("2", "front", 60, brightness=255, zones=[
                    strip_zone("left", 30, reversed=True, brightness=7),
                    matrix_zone("panel", 8, 32, orientation=0b0101),
                ]),
            ],
            sequences=[sequence("intro", [
                step("Fill", delay=4464, reversed=True, color=(255, 0, 10), repeat=255),
                step("Rainbow"),
            ])],
            bitmaps=[
                bitmap("logo", path="logo.bmp"),
                bitmap("fire", config.ANIMATED, folder="fire/", frame_delay=40),
            ],
            sensors=[
                sensor("imu", "bno055", 20, module.UART,
                       dict(rate=100, gain=2.5, name="x", on=True, neg=2**64 - 1)),
                sensor("temp", "tmp"),
            ],
            groups=[group("all", ["left", "panel"])],
        ),
    ),
    ("{}", configuration()),
    ("[1, 2]", configuration()),
    ("null", configuration()),
    ('{"team": 5, "network": {"mode": "UART", "baudRate": 9600}}', configuration()),
    ('{"network": {"mode": "can"}}', configuration(network=network(config.CAN))),
    ('{"network": {"mode": "I2C", "address": -1}}', configuration(network=network(config.I2C, 255))),
    ('{"team": "", "channels": {"1": {"id": "", "length": 4}, "2": {"length": 65536}}}', configuration(team="")),
    (
        '{"sequences": [{"id": "s", "steps": [1, {"id": "x"}]}], "groups": [{"id": "g"}]}',
        configuration(sequences=[sequence("s")], groups=[group("g")]),
    ),
    (
        '{"sensors": [{"id": "m", "type": "t", "config": {"k": null}}]}',
        configuration(sensors=[sensor("m", "t")]),
    ),
]


@pytest.mark.parametrize("text, expected", PARSED)
def test_parsed_configuration_reads_back_through_fields_and_aliases(text, expected):
    assert read_configuration(config.ParseConfig(text)) == expected


def test_parsed_module_config_keeps_bool_and_integer_apart():
    parsed = config.ParseConfig(FULL_TEXT)
    values = parsed.sensors[0].customConfig
    assert type(values["on"]) is bool and type(values["rate"]) is int and type(values["gain"]) is float


@pytest.mark.parametrize("text", ["", "{} x", "{", "nonsense", '{"a": 1} // comment'])
def test_text_that_is_not_json_parses_to_none_with_one_log_line(text, capfd):
    assert config.ParseConfig(text) is None
    assert capfd.readouterr().out.count("Invalid JSON text provided") == 1


@pytest.mark.parametrize(
    "text",
    [
        '{"channels": {"1": {"id": "a", "length": "60"}}}',
        '{"channels": {"1": {"id": "a", "length": 6, "zones": [{"id": "z", "type": "strip", "reversed": 1}]}}}',
        '{"bitmaps": [{"id": "b", "type": 5}]}',
        '{"sensors": [{"id": "m", "type": "t", "pollingRateMs": "fast"}]}',
    ],
)
def test_value_of_the_wrong_json_type_raises_runtime_error(text):
    with pytest.raises(RuntimeError, match="type_error"):
        config.ParseConfig(text)


def test_network_is_a_view_that_keeps_its_configuration_alive():
    parsed = config.ParseConfig('{"network": {"mode": "I2C", "address": 8}}')
    view = parsed.network
    view.address = 9
    assert parsed.network.address == 9
    replacement = config.Network()
    parsed.network = replacement  # copied in
    replacement.type = config.CAN
    assert parsed.network.type == config.USB
    del parsed
    gc.collect()
    assert view.address is None and view.type == config.USB


def test_list_items_are_views_and_lists_are_new_containers():
    parsed = config.ParseConfig(FULL_TEXT)
    parsed.channels[1].zones[0].id = "renamed"
    parsed.sequences[0].steps[0].animation_id = "Wipe"
    parsed.sensors[0].connection_type = "DIO"
    assert parsed.channels[1].zones[0].id == "renamed"
    assert parsed.sequences[0].steps[0].id == "Wipe"
    assert parsed.modules[0].connectionType == module.DIO

    channels = parsed.channels
    channels.append(config.Channel())
    del channels[0]
    assert [c.key for c in parsed.channels] == ["10", "2"]
    groups = parsed.groups
    groups[0].zoneIds.append("lost")  # a new list of str, not a view
    assert parsed.groups[0].zone_ids == ["left", "panel"]


def test_item_view_keeps_the_whole_configuration_alive():
    zone = config.ParseConfig(FULL_TEXT).channels[1].zones[1]
    gc.collect()
    assert (zone.id, zone.matrix_rows, zone.matrix_cols) == ("panel", 8, 32)


def test_assigning_a_list_copies_its_records():
    parsed = config.VetraConfiguration()
    zone = config.Zone()
    ch = config.Channel()
    ch.zones = [zone]
    zone.id = "later"
    parsed.channels = [ch]
    ch.id = "later"
    assert (parsed.channels[0].id, parsed.channels[0].zones[0].id) == ("", "")


@pytest.mark.parametrize(
    "cls, name",
    [(config.VetraConfiguration, n) for n in ("channels", "sequences", "bitmaps", "sensors", "animationGroups", "modules", "groups")]
    + [(config.Channel, "zones"), (config.AnimationSequence, "steps")],
)
def test_list_field_docstrings_say_items_are_views(cls, name):
    assert "must not be used after this field" in getattr(cls, name).__doc__


def test_union_and_colour_properties_are_copies():
    parsed = config.ParseConfig(FULL_TEXT)
    zone = parsed.channels[1].zones[0]
    strip = zone.strip
    strip.length = 1
    assert zone.length == 30
    uart = parsed.network.uart
    uart.baud = 1
    assert parsed.network.uart.baud == 44
    step_record = parsed.sequences[0].steps[0]
    color = step_record.color
    color.r = 1
    assert step_record.color.r == 255
    step_record.color = color
    color.g = 99
    assert (step_record.color.r, step_record.color.g) == (1, 0)
    step_record.color = None
    assert step_record.color is None


def fresh(cls, **fields):
    record = cls()
    for name, value in fields.items():
        setattr(record, name, value)
    return record


# record, property, value, then the properties to read and what they hold.
EDITS = [
    (fresh(config.ZoneMatrix), "matrix_orientation", 13, dict(orientation=13)),
    (fresh(config.ZoneMatrix, orientation=0xFD), "matrix_orientation", {"cornerLeftRight": "right"}, dict(orientation=2)),
    (
        fresh(config.ZoneMatrix),
        "matrix_orientation",
        {"cornerTopBottom": "bottom", "cornerLeftRight": "right", "axisLayout": "cols", "sequenceLayout": "zigzag", "other": 5},
        dict(orientation=15),
    ),
    (fresh(config.ZoneMatrix, orientation=3), "matrix_orientation", {"cornerTopBottom": "Bottom", "axisLayout": "COLS"}, dict(orientation=0)),
    (fresh(config.ZoneMatrix), "matrix_orientation", True, dict(orientation=1)),
    (fresh(config.ZoneMatrix, orientation=5), "matrix_orientation", None, dict(orientation=5)),
    (fresh(config.ZoneMatrix, orientation=5), "matrix_orientation", 2.5, dict(orientation=5)),
    (fresh(config.ZoneMatrix, orientation=5), "matrix_orientation", "cols", dict(orientation=5)),
    (fresh(config.Network), "address", 5, dict(address=None, type=config.USB)),
    (fresh(config.Network, type=config.I2C), "address", 5, dict(address=5)),
    (fresh(config.ConfigAnimation), "animation_id", "Fill", dict(id="Fill")),
    (fresh(config.ConfigAnimation), "repeat", 7, dict(repeatCount=7)),
    (fresh(config.ConfigAnimation), "repeat", 300, dict(repeatCount=255)),
    (fresh(config.ConfigAnimation), "repeat", 65535, dict(repeatCount=255)),
    (fresh(config.Bitmap), "frame_delay", 65535, dict(frameDelay=65535)),
    (fresh(config.Module), "polling_rate_ms", 250, dict(pollingRateMs=250)),
    (fresh(config.Module), "connection_type", "UART", dict(connection_type="UART", connectionType=module.UART)),
    (fresh(config.Module, connectionType=module.DIO), "connection_type", "uart", dict(connection_type="DIO")),
    (fresh(config.Module, connectionType=module.DIO), "connection_type", "", dict(connection_type="DIO")),
    (fresh(config.Module), "connection_type", 4, dict(connection_type="AIO")),
    (fresh(config.Module), "connection_type", True, dict(connection_type="SPI")),
    (fresh(config.Module), "connection_type", 7, dict(connection_type=module.ModuleConnectionType(7))),
    (fresh(config.Module, connectionType=module.SPI), "connection_type", module.UART, dict(connection_type="SPI")),
    (fresh(config.Module, connectionType=module.SPI), "connection_type", None, dict(connection_type="SPI")),
    (
        fresh(config.Module),
        "config",
        {"t": True, "neg": -3, "f": 2.5, "s": "x", "max": 2**64 - 1, "big": 2**64},
        dict(customConfig={"t": 1, "neg": -3.0, "f": 2.5, "s": "x", "max": 2**64 - 1, "big": float(2**64)}),
    ),
    (fresh(config.Module, customConfig={"a": "b"}), "config", None, dict(customConfig=None)),
    (fresh(config.AnimationGroup), "zone_ids", ["a", "b", "a"], dict(zoneIds=["a", "b", "a"])),
    (fresh(config.Zone), "brightness", 255, dict(brightness=255)),
    (fresh(config.ZoneStrip), "reversed", 1, dict(reversed=True)),
]


@pytest.mark.parametrize("record, name, value, expected", EDITS)
def test_edit_through_alias_or_special_setter(record, name, value, expected):
    setattr(record, name, value)
    assert {key: getattr(record, key) for key in expected} == expected


def test_module_config_stores_true_as_an_unsigned_integer():
    sensor_record = fresh(config.Module, config={"t": True, "n": -3})
    assert type(sensor_record.customConfig["t"]) is int
    assert type(sensor_record.customConfig["n"]) is float


def test_modules_and_groups_aliases_set_the_lists():
    parsed = config.VetraConfiguration()
    parsed.modules = [fresh(config.Module, id="m")]
    parsed.groups = [fresh(config.AnimationGroup, id="g")]
    assert [m.id for m in parsed.sensors] == ["m"]
    assert [g.id for g in parsed.animationGroups] == ["g"]
    parsed.modules.append(config.Module())
    assert len(parsed.sensors) == 1
    parsed.modules = None
    assert parsed.sensors is None


# record, property, value, error; the property reads the same afterwards.
FAILED_EDITS = [
    (fresh(config.ZoneMatrix, orientation=9), "orientation", 256, TypeError),
    (fresh(config.ZoneMatrix, orientation=9), "matrix_orientation", 256, RuntimeError),
    (fresh(config.ZoneMatrix, orientation=9), "matrix_orientation", -1, RuntimeError),
    (fresh(config.ZoneMatrix, orientation=9), "matrix_orientation", {"cornerTopBottom": "top", "axisLayout": 1}, RuntimeError),
    (fresh(config.ZoneMatrix, orientation=9), "matrix_orientation", {"sequenceLayout": None}, RuntimeError),
    (fresh(config.Network, type=config.I2C), "address", 256, TypeError),
    (fresh(config.Network, type=config.I2C), "address", -1, TypeError),
    (fresh(config.Network), "type", 1, TypeError),
    (fresh(config.ConfigAnimation, repeatCount=3), "repeat", None, TypeError),
    (fresh(config.ConfigAnimation, repeatCount=3), "repeat", 65536, TypeError),
    (fresh(config.ConfigAnimation, repeatCount=3), "repeat", -1, TypeError),
    (fresh(config.ConfigAnimation, repeatCount=3), "repeatCount", 256, TypeError),
    (fresh(config.ConfigAnimation), "delay", 65536, TypeError),
    (fresh(config.ConfigAnimation), "reversed", None, TypeError),
    (fresh(config.ConfigAnimation), "color", (1, 2, 3), TypeError),
    (fresh(config.ConfigAnimation), "color", command.AnimationColor(), TypeError),
    (fresh(config.ConfigAnimation), "animation_id", None, TypeError),
    (fresh(config.ZoneStrip), "reversed", None, TypeError),
    (fresh(config.Bitmap, frameDelay=4), "frame_delay", None, TypeError),
    (fresh(config.Bitmap), "type", config.STRIP, TypeError),
    (fresh(config.Module), "pollingRateMs", 65536, TypeError),
    (fresh(config.Module), "polling_rate_ms", -1, TypeError),
    (fresh(config.Module), "connectionType", 2, TypeError),
    (fresh(config.Module), "connection_type", 2**32, RuntimeError),
    (fresh(config.Module), "connection_type", -1, RuntimeError),
    (fresh(config.Module, customConfig={"a": 1}), "customConfig", {"k": None}, TypeError),
    (fresh(config.Module, customConfig={"a": 1}), "config", {"k": [1]}, TypeError),
    (fresh(config.Module, customConfig={"a": 1}), "config", {1: "x"}, TypeError),
    (fresh(config.Module, customConfig={"a": 1}), "config", "x", TypeError),
    (fresh(config.Module, customConfig={"a": 1}), "config", {"k": -(2**1100)}, TypeError),
    (fresh(config.Zone), "id", None, TypeError),
    (fresh(config.Zone), "type", 0, TypeError),
    (fresh(config.Zone), "brightness", 256, TypeError),
    (fresh(config.Channel), "length", -1, TypeError),
    (fresh(config.Channel), "zones", [config.Channel()], TypeError),
    (fresh(config.UARTNetwork), "baud", 2**32, TypeError),
    (fresh(config.Color), "r", 256, TypeError),
    (fresh(config.VetraConfiguration), "teamNumber", 5, TypeError),
    (fresh(config.VetraConfiguration), "sensors", [config.Zone()], TypeError),
    (fresh(config.AnimationGroup), "zone_ids", "ab", TypeError),
]


@pytest.mark.parametrize("record, name, value, error", FAILED_EDITS)
def test_refused_edit_raises_and_changes_nothing(record, name, value, error):
    before = getattr(record, name)
    with pytest.raises(error):
        setattr(record, name, value)
    assert getattr(record, name) == before


@pytest.mark.parametrize(
    "cls, name",
    [(config.Zone, n) for n in ("strip", "matrix", "length", "reversed", "matrix_rows", "matrix_cols", "matrix_orientation")]
    + [(config.Network, "uart"), (config.Network, "i2c")],
)
def test_derived_properties_are_read_only(cls, name):
    with pytest.raises(AttributeError):
        setattr(cls(), name, getattr(cls(), name))


def test_zone_properties_follow_its_type():
    zone = config.ParseConfig(FULL_TEXT).channels[1].zones[0]
    assert (zone.length, zone.reversed, zone.matrix_orientation) == (30, True, None)
    zone.type = config.MATRIX  # the same union bytes, now read as a matrix
    assert (zone.length, zone.reversed) == (None, None)
    assert zone.matrix_rows == 30 and zone.matrix_rows == zone.matrix.rows
