"""Reads configuration records of _extbridge.config into plain Python values
(dicts, lists, tuples), through every field and every alias, so that tests
compare whole configurations with ==. Each alias is checked against the
field it stands for while reading."""

from _extbridge import config, module

# The connection_type alias gives these names for the five known types.
CONNECTION_NAMES = {0: "I2C", 1: "SPI", 2: "UART", 3: "DIO", 4: "AIO"}


def read_color(color):
    return None if color is None else (color.r, color.g, color.b)


def read_zone(zone):
    """The strip or matrix reading of the union, after the type; the aliases
    must agree with it (and be None where the type does not select them)."""
    plain = dict(id=zone.id, type=zone.type, brightness=zone.brightness)
    strip, matrix = zone.strip, zone.matrix
    is_strip, is_matrix = zone.type == config.STRIP, zone.type == config.MATRIX
    assert (zone.length, zone.reversed) == ((strip.length, strip.reversed) if is_strip else (None, None))
    expected = (matrix.rows, matrix.cols, matrix.matrix_orientation) if is_matrix else (None, None, None)
    assert (zone.matrix_rows, zone.matrix_cols, zone.matrix_orientation) == expected
    if is_strip:
        plain.update(length=strip.length, reversed=strip.reversed)
    else:
        plain.update(
            rows=matrix.rows,
            cols=matrix.cols,
            orientation=matrix.matrix_orientation,
            orientation_bits=matrix.orientation,
        )
    return plain


def read_network(network):
    """The type and the four-byte address/baud word, read as the UART baud
    rate; the I2C address is its low byte."""
    word = network.uart.baud
    assert network.i2c.address == word & 0xFF
    assert network.address == (word & 0xFF if network.type == config.I2C else None)
    return dict(type=network.type, word=word)


def read_channel(channel):
    return dict(
        key=channel.key,
        id=channel.id,
        length=channel.length,
        brightness=channel.brightness,
        zones=[read_zone(z) for z in channel.zones],
    )


def read_step(step):
    assert step.animation_id == step.id
    assert step.repeat == step.repeatCount
    return dict(
        id=step.id,
        reversed=step.reversed,
        delay=step.delay,
        color=read_color(step.color),
        repeat=step.repeatCount,
    )


def read_sequence(sequence):
    return dict(id=sequence.id, steps=[read_step(s) for s in sequence.steps])


def read_bitmap(bitmap):
    assert bitmap.frame_delay == bitmap.frameDelay
    return dict(
        id=bitmap.id,
        type=bitmap.type,
        path=bitmap.path,
        folder=bitmap.folder,
        frame_delay=bitmap.frameDelay,
    )


def read_module(sensor):
    assert sensor.polling_rate_ms == sensor.pollingRateMs
    assert repr(sensor.config) == repr(sensor.customConfig)  # NaN never equals itself
    connection = int(sensor.connectionType)
    expected_name = CONNECTION_NAMES.get(connection, module.ModuleConnectionType(connection))
    assert sensor.connection_type == expected_name
    return dict(
        id=sensor.id,
        type=sensor.type,
        polling_rate_ms=sensor.pollingRateMs,
        connection=sensor.connectionType,
        config=sensor.customConfig,
    )


def read_group(group):
    assert group.zone_ids == group.zoneIds
    return dict(id=group.id, zone_ids=group.zoneIds)


def read_list(items, read):
    return None if items is None else [read(item) for item in items]


def read_configuration(configuration):
    """The whole configuration as plain values; None stays None."""
    if configuration is None:
        return None
    modules = read_list(configuration.sensors, read_module)
    groups = read_list(configuration.animationGroups, read_group)
    assert repr(read_list(configuration.modules, read_module)) == repr(modules)
    assert read_list(configuration.groups, read_group) == groups
    return dict(
        team=configuration.teamNumber,
        network=read_network(configuration.network),
        channels=read_list(configuration.channels, read_channel),
        sequences=read_list(configuration.sequences, read_sequence),
        bitmaps=read_list(configuration.bitmaps, read_bitmap),
        sensors=modules,
        groups=groups,
    )


# Expected values in the same plain form.


def network(type=config.USB, word=0):
    return dict(type=type, word=word)


def strip_zone(id, length, reversed=False, brightness=None):
    return dict(id=id, type=config.STRIP, brightness=brightness, length=length, reversed=reversed)


ORIENTATION_WORDS = [
    ("cornerTopBottom", "top", "bottom"),
    ("cornerLeftRight", "left", "right"),
    ("axisLayout", "rows", "cols"),
    ("sequenceLayout", "progressive", "zigzag"),
]


def orientation_dict(bits):
    return {key: (set_word if bits & (1 << bit) else clear) for bit, (key, clear, set_word) in enumerate(ORIENTATION_WORDS)}


def matrix_zone(id, rows, cols, orientation=0, brightness=None):
    return dict(
        id=id,
        type=config.MATRIX,
        brightness=brightness,
        rows=rows,
        cols=cols,
        orientation=orientation_dict(orientation),
        orientation_bits=orientation,
    )


def channel(key, id, length, zones=(), brightness=None):
    return dict(key=key, id=id, length=length, brightness=brightness, zones=list(zones))


def step(id, delay=0, reversed=False, color=None, repeat=None):
    return dict(id=id, reversed=reversed, delay=delay, color=color, repeat=repeat)


def sequence(id, steps=()):
    return dict(id=id, steps=list(steps))


def bitmap(id, type=config.STATIC, path=None, folder=None, frame_delay=None):
    return dict(id=id, type=type, path=path, folder=folder, frame_delay=frame_delay)


def sensor(id, type, polling_rate_ms=0, connection=module.I2C, config=None):
    return dict(id=id, type=type, polling_rate_ms=polling_rate_ms, connection=connection, config=config)


def group(id, zone_ids=()):
    return dict(id=id, zone_ids=list(zone_ids))


def configuration(team=None, network=network(), channels=None, sequences=None, bitmaps=None, sensors=None, groups=None):
    return dict(
        team=team,
        network=network,
        channels=channels,
        sequences=sequences,
        bitmaps=bitmaps,
        sensors=sensors,
        groups=groups,
    )
