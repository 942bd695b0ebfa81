"""The kinlet submodule's enums and Color."""

import collections

import pytest

from _extbridge import kinlet

ANIMATIONS = [
    "None_", "Fill", "Blink", "Breathe", "RainbowRoll", "SineRoll", "Chase", "FadeIn", "FadeOut",
    "RainbowCycle", "AlternateBreathe", "GrowingBreathe", "Comet", "Sparkle", "Fire", "Scanner",
    "TheaterChase", "Twinkle", "Meteor", "Wave", "Pulse", "Larson", "Ripple", "Confetti", "Lava",
    "Plasma", "Heartbeat",
]


def font_members():
    members = dict(BUILTIN=0, TINY_3X3=1, PICOPIXEL=2, TOM_THUMB=3, ORG_01=4)
    faces = ["MONO", "MONO_BOLD", "SANS", "SANS_BOLD", "SERIF", "SERIF_BOLD"]
    for size, base in [(9, 10), (12, 20), (18, 30), (24, 40)]:
        for offset, face in enumerate(faces):
            members[f"FREE_{face}_{size}"] = base + offset
    return members


# Members in registration order, with their values.
@pytest.mark.parametrize(
    "enum, members",
    [
        (kinlet.Animation, {name: value for value, name in enumerate(ANIMATIONS)}),
        (kinlet.MatrixTextScrollDirection, dict(LEFT=0, RIGHT=1)),
        (kinlet.MatrixTextFont, font_members()),
        (kinlet.MatrixTextAlign, dict(LEFT=0, CENTER=1, RIGHT=2)),
    ],
    ids=lambda value: getattr(value, "__name__", ""),
)
def test_enum_members_in_order_with_their_values(enum, members):
    assert [(name, int(member)) for name, member in enum.__members__.items()] == list(
        members.items())


def test_exported_names_belong_to_the_enum_registered_last():
    assert kinlet.LEFT is kinlet.MatrixTextAlign.LEFT
    assert kinlet.RIGHT is kinlet.MatrixTextAlign.RIGHT
    assert kinlet.RIGHT == 2
    assert kinlet.CENTER is kinlet.MatrixTextAlign.CENTER
    assert kinlet.None_ is kinlet.Animation.None_
    assert kinlet.Heartbeat is kinlet.Animation.Heartbeat
    assert int(kinlet.Heartbeat) == 26
    assert kinlet.FREE_SANS_BOLD_18 is kinlet.MatrixTextFont.FREE_SANS_BOLD_18
    assert kinlet.FREE_SANS_BOLD_18 == 33


# The enums over the C interface's enums compare equal to ints; the one over
# the scoped animation enum only to its own members.
@pytest.mark.parametrize(
    "member, number, equal",
    [
        (kinlet.MatrixTextAlign.CENTER, 1, True),
        (kinlet.MatrixTextScrollDirection.RIGHT, 1, True),
        (kinlet.MatrixTextFont.TOM_THUMB, 3, True),
        (kinlet.Animation.Fill, 1, False),
        (kinlet.Animation.None_, 0, False),
    ],
)
def test_equality_with_ints(member, number, equal):
    assert (member == number) is equal
    assert (member != number) is not equal
    assert int(member) == number


def test_members_of_different_enums_with_one_value_are_unequal_unless_both_are_ints():
    assert kinlet.MatrixTextScrollDirection.RIGHT == kinlet.MatrixTextAlign.CENTER
    assert kinlet.Animation.Fill != kinlet.MatrixTextAlign.CENTER


def test_enums_are_made_from_ints_without_a_member():
    assert kinlet.Animation(1) == kinlet.Animation.Fill
    assert int(kinlet.Animation(300)) == 300
    assert int(kinlet.MatrixTextFont(50)) == 50
    with pytest.raises(TypeError):
        kinlet.Animation(70000)  # not 16 bits


# The matrix-text enums hold every unsigned 32-bit value, as their C
# counterparts do; the device gets the low byte.
@pytest.mark.parametrize(
    "enum", [kinlet.MatrixTextScrollDirection, kinlet.MatrixTextFont, kinlet.MatrixTextAlign],
    ids=lambda enum: enum.__name__)
def test_matrix_text_enums_hold_every_unsigned_32_bit_value(enum):
    for value in (2, 64, 99, 256, 2**32 - 1):
        assert int(enum(value)) == value
        assert enum(value) == value
    for value in (-1, 2**32):
        with pytest.raises(TypeError):
            enum(value)


@pytest.mark.parametrize(
    "operation",
    [
        lambda: kinlet.Animation.Fill < kinlet.Animation.Blink,
        lambda: kinlet.MatrixTextAlign.LEFT | kinlet.MatrixTextAlign.RIGHT,
        lambda: kinlet.MatrixTextFont.BUILTIN + 1,
    ],
)
def test_enums_have_no_arithmetic(operation):
    with pytest.raises(TypeError):
        operation()


def channels(color):
    return color.r, color.g, color.b


@pytest.mark.parametrize(
    "args, expected",
    [
        ((255, 128, 0), (255, 128, 0)),
        (((255, 128, 0),), (255, 128, 0)),
        (((0, 0, 0),), (0, 0, 0)),
        ((True, 0, 255), (1, 0, 255)),
    ],
    ids=["ints", "tuple", "black tuple", "bool"],
)
def test_color_from_three_ints_or_a_tuple(args, expected):
    assert channels(kinlet.Color(*args)) == expected


def test_color_from_a_tuple_subclass():
    Rgb = collections.namedtuple("Rgb", "r g b")
    assert channels(kinlet.Color(Rgb(1, 2, 3))) == (1, 2, 3)


@pytest.mark.parametrize(
    "args, error, message",
    [
        (((1, 2),), RuntimeError, r"^Color requires 3 values \(r, g, b\)$"),
        (((1, 2, 3, 4),), RuntimeError, r"^Color requires 3 values \(r, g, b\)$"),
        (((1, 2, 300),), RuntimeError, None),
        (((-1, 2, 3),), RuntimeError, None),
        ((("1", 2, 3),), RuntimeError, None),
        (((1.0, 2, 3),), RuntimeError, None),
        (([1, 2, 3],), TypeError, None),
        (((),), RuntimeError, None),
        ((), TypeError, None),
        ((1, 2, 256), TypeError, None),
        ((1, 2, -1), TypeError, None),
        ((1.5, 2, 3), TypeError, None),
        ((1, 2), TypeError, None),
    ],
)
def test_color_refuses(args, error, message):
    with pytest.raises(error, match=message):
        kinlet.Color(*args)


def test_color_channels_are_bytes():
    color = kinlet.Color(1, 2, 3)
    color.g = 255
    assert channels(color) == (1, 255, 3)
    for bad in (256, -1, None, 2.0):
        with pytest.raises(TypeError):
            color.g = bad
    assert channels(color) == (1, 255, 3)


def test_colors_have_no_equality_of_their_own():
    first, second = kinlet.Color(1, 2, 3), kinlet.Color(1, 2, 3)
    assert first != second
    assert first == first
