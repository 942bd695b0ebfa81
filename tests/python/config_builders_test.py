"""The config submodule's builders, ParseConfig and SerializeConfigToJson:
builder chains against expected JSON values, write-then-parse round trips,
the module's own argument checks, and the lifetimes of nested builders."""

import gc
import json
import math
import weakref

import pytest

from _extbridge import config, module
from config_reading import orientation_dict, read_configuration

Builder = config.ConfigBuilder


def serialised(configuration):
    return json.loads(config.SerializeConfigToJson(configuration))


def full_chain():
    b = Builder().ForTeam("4321").SetNetworkType(config.I2C).SetI2cAddress(300)
    (
        b.AddChannel(3, "front", 60)
        .Brightness(999)
        .AddStripZone("left", 30, True, -5)
        .AddStripZone("right", 30)
        .AddMatrixZone("panel", 8, 32, 7, {"cornerTopBottom": "bottom", "axisLayout": "cols"})
        .EndChannel()
    )
    b.AddChannel(-1, "back", 5).EndChannel()
    seq = b.AddSequence("intro")
    seq.AddStep("Fill").WithColor(300, -1, 128).WithDelay(70000).WithRepeat(300).Reverse(True).EndStep()
    seq.AddStep("Rainbow").EndStep().EndSequence()
    b.AddBitmap("logo").Static("logo.bmp").EndBitmap()
    b.AddBitmap("fire").Animated("fire/", 40).EndBitmap()
    b.AddBitmap("blank").EndBitmap()
    (
        b.AddModule("imu", "bno055", -10, "uart")
        .WithConfig("rate", 100)
        .WithConfig("gain", 2.5)
        .WithConfig("name", "x")
        .WithConfig("on", True)
        .WithConfig("neg", -1)
        .EndModule()
    )
    b.AddModule("temp", "tmp", 70000, "Spi").EndModule()
    b.AddGroup("all").AddZone("left").AddZone("panel").AddZone("left").EndGroup()
    return b


FULL_JSON = {
    "team": "4321",
    "network": {"mode": "I2C", "address": 255},
    "channels": {
        "3": {
            "id": "front",
            "length": 60,
            "brightness": 255,
            "zones": [
                {"id": "left", "brightness": 0, "type": "strip", "length": 30, "reversed": True},
                {"id": "right", "type": "strip", "length": 30, "reversed": False},
                {"id": "panel", "brightness": 7, "type": "matrix", "rows": 8, "cols": 32,
                 "orientation": orientation_dict(0b0101)},
            ],
        },
        "-1": {"id": "back", "length": 5, "zones": []},
    },
    "sequences": [
        {
            "id": "intro",
            "steps": [
                {"animationId": "Fill", "color": {"r": 255, "g": 0, "b": 128}, "delay": 4464,
                 "reversed": True, "repeat": 255},
                {"animationId": "Rainbow", "delay": 0, "reversed": False},
            ],
        }
    ],
    "bitmaps": [
        {"id": "logo", "type": "static", "path": "logo.bmp"},
        {"id": "fire", "type": "animated", "folder": "fire/", "delay": 40},
        {"id": "blank", "type": "static"},
    ],
    "sensors": [
        {"id": "imu", "type": "bno055", "pollingRateMs": 0, "connection": "UART",
         "config": {"rate": 100, "gain": 2.5, "name": "x", "on": 1, "neg": -1.0}},
        {"id": "temp", "type": "tmp", "pollingRateMs": 4464, "connection": "SPI"},
    ],
    "groups": [{"id": "all", "zoneIds": ["left", "panel", "left"]}],
}

CHAINS = [
    (lambda: Builder(), {"network": {"mode": "USB"}}),
    (full_chain, FULL_JSON),
    (lambda: Builder().SetNetworkType(config.UART).SetBaudRate(14400), {"network": {"mode": "UART", "baudRate": 115200}}),
    (lambda: Builder().SetNetworkType(config.UART).SetBaudRate(921600), {"network": {"mode": "UART", "baudRate": 921600}}),
    (lambda: Builder().SetNetworkType(config.CAN).SetBaudRate(9600), {"network": {"mode": "CAN"}}),
    (lambda: Builder().ForTeam(""), {"team": "", "network": {"mode": "USB"}}),
    (
        lambda: Builder().SetBaudRate(115200).SetI2cAddress(8).SetNetworkType(config.I2C),
        {"network": {"mode": "I2C", "address": 8}},
    ),
]


@pytest.mark.parametrize("make, expected", CHAINS)
def test_builder_chain_serialises_to_the_expected_json(make, expected):
    text = config.SerializeConfigToJson(make().Build())
    assert json.loads(text) == expected
    assert " " not in text.replace('"4321"', "")  # compact


def test_serialised_config_value_kinds():
    values = serialised(full_chain().Build())["sensors"][0]["config"]
    assert type(values["on"]) is int and type(values["neg"]) is float


# The differences of a write-then-parse round trip, applied to the plain form.
def normalised(plain):
    net = plain["network"]
    if net["type"] == config.I2C:
        network = dict(type=config.I2C, word=net["word"] & 0xFF)
    elif net["type"] == config.CAN:
        network = dict(type=config.CAN, word=0)
    else:
        network = dict(type=config.USB, word=0)

    channels = {}
    for ch in plain["channels"] or []:
        key = ch["key"] or ch["id"]
        channels[key] = dict(ch, key=key, zones=[normalised_zone(z) for z in ch["zones"]])
    kept = [channels[k] for k in sorted(channels, key=str.encode) if channels[k]["id"] and channels[k]["length"]]

    bitmaps = [
        dict(b, path=None) if b["type"] == config.ANIMATED else dict(b, type=config.STATIC, folder=None, frame_delay=None)
        for b in plain["bitmaps"] or []
    ]
    sensors = []
    for s in plain["sensors"] or []:
        values = {k: v for k, v in (s["config"] or {}).items() if not (isinstance(v, float) and not math.isfinite(v))}
        connection = s["connection"] if int(s["connection"]) <= 4 else module.I2C
        sensors.append(dict(s, connection=connection, config=values or None))
    return dict(
        plain,
        network=network,
        channels=kept or None,
        sequences=plain["sequences"] or None,
        bitmaps=bitmaps or None,
        sensors=sensors or None,
        groups=plain["groups"] or None,
    )


def normalised_zone(zone):
    if zone["type"] == config.STRIP:
        return zone
    bits = zone["orientation_bits"] & 0x0F
    return dict(zone, type=config.MATRIX, orientation_bits=bits, orientation=orientation_dict(bits))


def edited_after_build():
    b = full_chain()
    b.AddChannel(10, "ten", 1).AddMatrixZone("high bits", 1, 1, None, 0xF6).EndChannel()
    b.AddChannel(2, "", 4).EndChannel()
    built = b.Build()
    built.channels[1].key = ""  # written under its id
    built.channels[2].zones[0].type = config.ZoneType(7)
    built.sequences = []
    built.bitmaps[1].path = "unwritten"
    built.sensors[0].config = {"nan": math.nan, "inf": -math.inf, "max": 2**64 - 1, "tiny": 5e-324, "": "empty key"}
    built.sensors[1].connectionType = module.ModuleConnectionType(9)
    built.sensors[1].customConfig = {}
    return built


def uart_network():
    built = Builder().SetNetworkType(config.UART).SetBaudRate(57600).Build()
    built.teamNumber = "\u00e9quipe \u2603"
    return built


ROUND_TRIPS = [
    lambda: Builder().Build(),
    lambda: full_chain().Build(),
    edited_after_build,
    uart_network,
    lambda: Builder().SetNetworkType(config.NetworkType(9)).SetBaudRate(9600).Build(),
    lambda: Builder().SetNetworkType(config.I2C).SetBaudRate(230400).Build(),
]


@pytest.mark.parametrize("make", ROUND_TRIPS)
def test_parse_of_serialised_configuration_equals_it_after_normalisation(make):
    original = make()
    parsed = config.ParseConfig(config.SerializeConfigToJson(original))
    assert read_configuration(parsed) == normalised(read_configuration(original))


@pytest.mark.parametrize(
    "value, stored",
    [(9600, 9600), (921600, 921600), (115201, 115200), (14400, 115200), (0, 115200),
     (1000000, 115200), (-9600, 115200), (2**31 - 1, 115200)],
)
def test_baud_rate_outside_the_serial_rates_becomes_115200(value, stored):
    assert Builder().SetBaudRate(value).Build().network.uart.baud == stored


@pytest.mark.parametrize("value, stored", [(300, 255), (-4, 0), (8, 8), (-(2**31), 0)])
def test_i2c_address_is_clamped(value, stored):
    net = Builder().SetNetworkType(config.I2C).SetI2cAddress(value).Build().network
    assert net.address == stored


def channel_of(fill):
    b = Builder()
    fill(b.AddChannel(1, "c", 10)).EndChannel()
    return b.Build().channels[0]


@pytest.mark.parametrize("value, stored", [(999, 255), (-1, 0), (7, 7)])
def test_channel_brightness_is_clamped(value, stored):
    assert channel_of(lambda c: c.Brightness(value)).brightness == stored


@pytest.mark.parametrize("value, stored", [(-5, 0), (None, None), (300, 255), (True, 1), (2**31 - 1, 255)])
def test_strip_zone_brightness_is_clamped_or_unset(value, stored):
    zone = channel_of(lambda c: c.AddStripZone("z", 3, brightness=value)).zones[0]
    assert (zone.brightness, zone.length, zone.reversed) == (stored, 3, False)


@pytest.mark.parametrize(
    "orientation, stored",
    [({"axisLayout": "cols"}, 4), ("cols", 0), (None, 0), (2.5, 0), ([1], 0), (255, 255), (True, 1),
     ({"cornerTopBottom": "bottom", "sequenceLayout": "zigzag", "x": 1}, 9)],
)
def test_matrix_zone_orientation_from_int_dict_or_other(orientation, stored):
    zone = channel_of(lambda c: c.AddMatrixZone("m", 2, 3, None, orientation)).zones[0]
    assert (zone.matrix.orientation, zone.matrix_rows, zone.matrix_cols, zone.brightness) == (stored, 2, 3, None)


def test_matrix_zone_defaults():
    zone = channel_of(lambda c: c.AddMatrixZone("m", 2, 3)).zones[0]
    assert (zone.type, zone.brightness, zone.matrix.orientation) == (config.MATRIX, None, 0)


@pytest.mark.parametrize(
    "add",
    [
        lambda c: c.AddStripZone("z", 3, False, 2.7),
        lambda c: c.AddStripZone("z", 3, False, "5"),
        lambda c: c.AddStripZone("z", 3, False, 2**31),
        lambda c: c.AddMatrixZone("m", 2, 3, None, 256),
        lambda c: c.AddMatrixZone("m", 2, 3, None, -1),
        lambda c: c.AddMatrixZone("m", 2, 3, None, {"axisLayout": 1}),
    ],
)
def test_zone_argument_that_does_not_convert_raises_runtime_error_and_adds_nothing(add):
    def fill(channel):
        channel.AddStripZone("kept", 1)
        with pytest.raises(RuntimeError):
            add(channel)
        return channel

    assert [z.id for z in channel_of(fill).zones] == ["kept"]


def step_of(fill):
    b = Builder()
    fill(b.AddSequence("s").AddStep("Fill")).EndStep().EndSequence()
    return b.Build().sequences[0].steps[0]


@pytest.mark.parametrize(
    "fill, expected",
    [
        (lambda s: s.WithColor(300, -1, 128), dict(color=(255, 0, 128))),
        (lambda s: s.WithColor(-(2**31), 2**31 - 1, 0), dict(color=(0, 255, 0))),
        (lambda s: s.WithDelay(-5), dict(delay=0)),
        (lambda s: s.WithDelay(65535), dict(delay=65535)),
        (lambda s: s.WithDelay(65536), dict(delay=0)),
        (lambda s: s.WithDelay(70000), dict(delay=4464)),
        (lambda s: s.WithRepeat(-1), dict(repeat=0)),
        (lambda s: s.WithRepeat(300), dict(repeat=255)),
        (lambda s: s.Reverse(True), dict(reversed=True)),
        (lambda s: s, dict(color=None, delay=0, repeat=None, reversed=False)),
    ],
)
def test_step_values_are_clamped_or_wrapped(fill, expected):
    step = step_of(fill)
    read = dict(
        color=None if step.color is None else (step.color.r, step.color.g, step.color.b),
        delay=step.delay,
        repeat=step.repeatCount,
        reversed=step.reversed,
    )
    assert {k: read[k] for k in expected} == expected


@pytest.mark.parametrize(
    "polling, connection, expected_rate, expected_connection",
    [(-10, "uart", 0, module.UART), (70000, "Spi", 4464, module.SPI), (65535, " SPI", 65535, module.I2C),
     (5, "", 5, module.I2C), (5, "aio", 5, module.AIO), (5, "USB", 5, module.I2C)],
)
def test_module_polling_rate_and_connection_text(polling, connection, expected_rate, expected_connection):
    b = Builder()
    b.AddModule("m", "t", polling, connection).EndModule()
    sensor = b.Build().sensors[0]
    assert (sensor.pollingRateMs, sensor.connectionType, sensor.customConfig) == (expected_rate, expected_connection, None)


# A value given to WithConfig and to the config dict of a record: both pick the
# same kind of value.
CONFIG_VALUES = [
    (True, 1, int),
    (False, 0, int),
    (-1, -1.0, float),
    (2.5, 2.5, float),
    ("x", "x", str),
    (2**64 - 1, 2**64 - 1, int),
    (2**64, float(2**64), float),
]


@pytest.mark.parametrize("value, stored, kind", CONFIG_VALUES)
def test_config_value_picks_the_first_kind_that_takes_it(value, stored, kind):
    b = Builder()
    b.AddModule("m", "t", 0, "I2C").WithConfig("k", value).EndModule()
    from_builder = b.Build().sensors[0].customConfig["k"]
    record = config.Module()
    record.config = {"k": value}
    from_record = record.customConfig["k"]
    for got in (from_builder, from_record):
        assert got == stored and type(got) is kind


@pytest.mark.parametrize("value", [None, [1], -(2**1100), object()])
def test_config_value_of_no_kind_raises_type_error(value):
    module_builder = Builder().AddModule("m", "t", 0, "I2C")
    with pytest.raises(TypeError):
        module_builder.WithConfig("k", value)
    record = config.Module()
    with pytest.raises(TypeError):
        record.config = {"k": value}
    assert record.config is None


def test_later_config_value_replaces_an_earlier_one():
    b = Builder()
    b.AddModule("m", "t", 0, "I2C").WithConfig("k", "text").WithConfig("k", 2.0).EndModule()
    assert serialised(b.Build())["sensors"][0]["config"] == {"k": 2.0}


@pytest.mark.parametrize(
    "call",
    [
        lambda: Builder().AddChannel(1, "c", 70000),
        lambda: Builder().AddChannel(2**31, "c", 1),
        lambda: Builder().AddChannel(1, None, 1),
        lambda: Builder().AddBitmap("b").Animated("f", -1),
        lambda: Builder().AddChannel(1, "c", 1).AddMatrixZone("m", 1, 1, 300),
        lambda: Builder().AddChannel(1, "c", 1).AddStripZone("z", 1, None),
        lambda: Builder().AddChannel(1, "c", 1).Brightness(2**31),
        lambda: Builder().SetNetworkType(3),
        lambda: Builder().SetNetworkType(config.ZoneType.STRIP),
        lambda: Builder().SetBaudRate(2**31),
        lambda: Builder().AddSequence("s").AddStep("a").Reverse(None),
        lambda: Builder().AddSequence("s").AddStep("a").WithColor(2**31, 0, 0),
        lambda: Builder().AddModule("m", "t", 0, 1),
        lambda: config.SerializeConfigToJson(None),
        lambda: config.SerializeConfigToJson(Builder()),
        lambda: config.ParseConfig(None),
    ],
)
def test_arguments_that_do_not_convert_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    "cls",
    [config.ChannelBuilder, config.SequenceBuilder, config.StepBuilder, config.BitmapBuilder,
     config.ModuleBuilder, config.GroupBuilder],
)
def test_nested_builders_have_no_constructor(cls):
    with pytest.raises(TypeError):
        cls()


def test_setters_return_their_object_and_end_methods_the_parent():
    b = Builder()
    assert b.ForTeam("t") is b and b.SetNetworkType(config.USB) is b
    assert b.SetBaudRate(9600) is b and b.SetI2cAddress(1) is b
    channel = b.AddChannel(1, "c", 1)
    assert type(channel) is config.ChannelBuilder
    assert channel.Brightness(1) is channel and channel.AddStripZone("z", 1) is channel
    assert channel.AddMatrixZone("m", 1, 1) is channel and channel.EndChannel() is b
    sequence = b.AddSequence("s")
    step = sequence.AddStep("Fill")
    assert step.WithColor(1, 2, 3) is step and step.WithDelay(1) is step
    assert step.WithRepeat(1) is step and step.Reverse(False) is step
    assert step.EndStep() is sequence and sequence.EndSequence() is b
    bitmap = b.AddBitmap("b")
    assert bitmap.Static("p") is bitmap and bitmap.Animated("f", 1) is bitmap and bitmap.EndBitmap() is b
    sensor = b.AddModule("m", "t", 0, "I2C")
    assert sensor.WithConfig("k", 1) is sensor and sensor.EndModule() is b
    grp = b.AddGroup("g")
    assert grp.AddZone("z") is grp and grp.EndGroup() is b


def test_chain_on_a_temporary_builder_ends_at_that_builder():
    b = Builder().AddChannel(1, "c", 5).AddStripZone("z", 3).EndChannel()
    gc.collect()
    assert type(b) is Builder
    b.AddGroup("g").EndGroup()
    assert list(serialised(b.Build())) == ["network", "channels", "groups"]


def every_builder():
    b = Builder()
    channel = b.AddChannel(1, "c", 5)
    sequence = b.AddSequence("s")
    step = sequence.AddStep("Fill")
    bitmap = b.AddBitmap("b")
    sensor = b.AddModule("m", "t", 0, "I2C")
    grp = b.AddGroup("g")
    return [b, channel, sequence, step, bitmap, sensor, grp]


def test_finished_builders_are_collected():
    builders = every_builder()
    b, channel, sequence, step, bitmap, sensor, grp = builders
    b.ForTeam("t").SetBaudRate(9600)
    channel.Brightness(3).AddStripZone("z", 1).EndChannel()
    step.WithColor(1, 2, 3).WithDelay(4).WithRepeat(5).Reverse(True).EndStep().EndSequence()
    bitmap.Static("p").EndBitmap()
    sensor.WithConfig("k", "v").EndModule()
    grp.AddZone("z").EndGroup()
    refs = [weakref.ref(o) for o in builders]
    del builders, b, channel, sequence, step, bitmap, sensor, grp
    gc.collect()
    assert [r() for r in refs] == [None] * len(refs)


def test_abandoned_builders_are_collected():
    refs = [weakref.ref(o) for o in every_builder()]
    gc.collect()
    assert [r() for r in refs] == [None] * len(refs)


def test_nested_builder_keeps_its_parent_alive_while_it_lives():
    b = Builder()
    sequence = b.AddSequence("s")
    step = sequence.AddStep("Fill")
    parents = [weakref.ref(b), weakref.ref(sequence)]
    del b, sequence
    gc.collect()
    assert all(r() is not None for r in parents)
    step.EndStep().EndSequence()  # reaches both through the kept objects
    assert len(parents[0]().Build().sequences) == 1
    del step
    gc.collect()
    assert [r() for r in parents] == [None, None]


def test_built_configuration_is_independent_of_its_builder():
    b = Builder()
    b.AddChannel(1, "c", 5).EndChannel()
    first = b.Build()
    first.channels[0].id = "changed"
    b.AddChannel(2, "d", 5).EndChannel()
    assert [c.id for c in first.channels] == ["changed"]
    assert [c.id for c in b.Build().channels] == ["c", "d"]


# Bytes are taken as text without a check; the writer refuses what is not UTF-8.
INVALID_NAMES = [
    lambda: Builder().ForTeam(b"\xff"),
    lambda: Builder().AddChannel(1, b"bad\xc3", 5).EndChannel(),
    lambda: Builder().AddChannel(1, "c", 5).AddStripZone(b"\x80", 1).EndChannel(),
    lambda: Builder().AddSequence("s").AddStep(b"\xfe").EndStep().EndSequence(),
    lambda: Builder().AddBitmap("b").Static(b"p\xff").EndBitmap(),
    lambda: Builder().AddModule("m", b"\xc0\xaf", 0, "I2C").EndModule(),
    lambda: Builder().AddModule("m", "t", 0, "I2C").WithConfig(b"\xff", 1).EndModule(),
    lambda: Builder().AddModule("m", "t", 0, "I2C").WithConfig("k", b"\xe2\x82").EndModule(),
    lambda: Builder().AddGroup("g").AddZone(b"\xff").EndGroup(),
]


@pytest.mark.parametrize("make", INVALID_NAMES)
def test_text_that_is_not_utf8_makes_serialising_raise(make):
    built = make().Build()
    with pytest.raises(RuntimeError, match="UTF-8"):
        config.SerializeConfigToJson(built)


def test_text_that_is_not_utf8_does_not_read_back_as_str():
    b = Builder()
    b.AddChannel(1, b"bad\xff", 5).EndChannel()
    with pytest.raises(UnicodeDecodeError):
        b.Build().channels[0].id


def test_text_with_a_lone_surrogate_is_refused():
    with pytest.raises(TypeError):
        Builder().ForTeam("\udc80")


def test_functions_carry_their_docstrings():
    assert "Parse configuration from JSON string" in config.ParseConfig.__doc__
    assert "Serialize configuration to JSON string" in config.SerializeConfigToJson.__doc__
