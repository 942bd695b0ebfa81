"""The command submodule: enums, command records with their views and
copies, and CommandBuilder, whose bytes must equal the library's own command
builder (reached through the test-only _command_builder_probe module)."""

import gc
import weakref

import pytest

import _command_builder_probe as library
from _extbridge import command

Builder = command.CommandBuilder


def color(r, g, b):
    c = command.AnimationColor()
    c.r, c.g, c.b = r, g, b
    return c


def flags(smooth=False, background=False, ping_pong=False, no_scroll=False):
    f = command.MatrixTextFlags()
    f.smoothScroll, f.showBackground, f.pingPong, f.noScroll = (
        smooth,
        background,
        ping_pong,
        no_scroll,
    )
    return f


def header(command_type, subtype):
    h = command.CommandHeader()
    h.type = command_type
    h.ledType = command.LEDCommandType(subtype)
    return h


ORANGE = (255, 128, 0)
TEAL = (0, 128, 128)
Align = command.MatrixTextAlign
Font = command.MatrixTextFont
Scroll = command.MatrixTextScrollDirection

# method, positional arguments, keyword arguments, the same call to the
# library's builder with every argument spelled out (colours as tuples, enums
# and flags as integers).
BUILDER_CASES = [
    ("build", (header(command.LED, 2),), {}, (1, 2, b"")),
    ("build", (header(command.System, 1), b"\x00\x01\xfe"), {}, (0, 1, b"\x00\x01\xfe")),
    ("buildSetAnimation", (0x1234, 0xBEEF, color(*ORANGE)), {}, (0x1234, 0xBEEF, ORANGE, 250, False, False)),
    ("buildSetAnimation", (1, 2, color(*TEAL)), dict(delay=65535, reversed=True, one_shot=True), (1, 2, TEAL, 65535, True, True)),
    ("buildSetAnimation", (1, 2, color(*TEAL)), dict(one_shot=True), (1, 2, TEAL, 250, False, True)),
    ("buildSetAnimationGroup", (0xFFFF, 7, color(*ORANGE)), {}, (0xFFFF, 7, ORANGE, 250, False, False)),
    ("buildSetAnimationGroup", (3, 7, color(*TEAL), 0, True), {}, (3, 7, TEAL, 0, True, False)),
    ("buildSetColor", (0x1234, color(255, 0, 16)), {}, (0x1234, (255, 0, 16))),
    ("buildSetColorGroup", (0x4321, color(*TEAL)), {}, (0x4321, TEAL)),
    ("buildSetAnimationSequence", (0x0102, 0x0304), {}, (0x0102, 0x0304)),
    ("buildSetAnimationSequenceGroup", (0x0506, 0x0708), {}, (0x0506, 0x0708)),
    ("buildSetBitmap", (9, 0xA0A0, color(*ORANGE)), {}, (9, 0xA0A0, ORANGE, False, False)),
    ("buildSetBitmap", (9, 1, color(*TEAL)), dict(set_color=True, one_shot=True), (9, 1, TEAL, True, True)),
    ("buildSetBitmapGroup", (10, 2, color(*ORANGE)), dict(one_shot=True), (10, 2, ORANGE, False, True)),
    ("buildSetMatrixText", (0x1111, "Hello", color(*ORANGE)), {}, (0x1111, "Hello", ORANGE, 0, 500, False, (0, 0, 0), 0, 0, 0, 0)),
    (
        "buildSetMatrixText",
        (0x2222, "x" * 30, color(*ORANGE)),
        dict(direction=Scroll.RIGHT, delay=20, one_shot=True, bg_color=color(*TEAL),
             font=Font.FREE_SERIF_BOLD_24, align=Align.CENTER, flags=flags(True, False, True, False),
             y_offset=-3),
        (0x2222, "x" * 30, ORANGE, 1, 20, True, TEAL, 45, 1, 0b0101, -3),
    ),
    ("buildSetMatrixText", (1, "\u00e9t\u00e9", color(1, 2, 3)), dict(y_offset=127, align=Align.RIGHT), (1, "\u00e9t\u00e9", (1, 2, 3), 0, 500, False, (0, 0, 0), 0, 2, 0, 127)),
    ("buildSetMatrixTextGroup", (0x3333, "", color(*TEAL)), {}, (0x3333, "", TEAL, 0, 500, False, (0, 0, 0), 0, 0, 0, 0)),
    (
        "buildSetMatrixTextGroup",
        (0x4444, "abcdefghijklmnopqrstuvw", color(*TEAL)),
        dict(font=Font.TOM_THUMB, flags=flags(False, True, False, True), y_offset=-128),
        (0x4444, "abcdefghijklmnopqrstuvw", TEAL, 0, 500, False, (0, 0, 0), 3, 0, 0b1010, -128),
    ),
    ("buildSetDirectBuffer", (0x1234, bytes(range(6)), 6, True), {}, (0x1234, bytes(range(6)), 6, True)),
    ("buildSetDirectBuffer", (7, b"\x01\x02\x03", 10, False), {}, (7, b"\x01\x02\x03", 3, False)),
    ("buildSetDirectBuffer", (7, b"\x01\x02\x03", 2, False), {}, (7, b"\x01\x02", 2, False)),
    ("buildSetDirectBuffer", (7, b"", 0, True), {}, (7, b"", 0, True)),
    ("buildClearStatusFlag", (0xDEADBEEF,), {}, (0xDEADBEEF,)),
    ("buildSetAssignedId", ("node-7",), {}, ("node-7",)),
    ("buildSetAssignedId", ("y" * 40,), {}, ("y" * 40,)),
    ("buildRestartDevice", (), {}, ()),
]


@pytest.mark.parametrize("method, args, kwargs, library_args", BUILDER_CASES)
def test_builder_bytes_equal_the_library_builder(method, args, kwargs, library_args):
    built = getattr(Builder, method)(*args, **kwargs)
    assert type(built) is bytes
    assert built == getattr(library, method)(*library_args)


# Layouts written out byte by byte, so a fault shared by both builders shows.
LAYOUT_CASES = [
    (Builder.buildSetColor(0x1234, color(255, 0, 16)), "01 02 34 12 ff 00 10"),
    (Builder.buildSetAnimation(0x0102, 0x0304, color(5, 6, 7), 250, True, True), "01 00 02 01 04 03 fa 00 05 06 07 03"),
    (Builder.buildSetBitmapGroup(0x0102, 0x0304, color(5, 6, 7), True), "01 07 02 01 04 03 05 06 07 01"),
    (Builder.buildSetDirectBuffer(0x0A0B, bytes(range(1, 7)), 6, True), "01 0a 0b 0a 06 00 80 01 02 03 04 05 06"),
    (Builder.buildSetDirectBuffer(0x0A0B, b"\x01\x02\x03", 10, False), "01 0a 0b 0a 03 00 00 01 02 03"),
    (Builder.buildClearStatusFlag(0x01020304), "00 00 04 03 02 01"),
    (Builder.buildRestartDevice(), "00 02 00 00"),
    (Builder.build(header(command.LED, 2)), "01 02"),
]


@pytest.mark.parametrize("built, layout", LAYOUT_CASES)
def test_builder_lays_out_the_wire_format(built, layout):
    assert built.hex(" ") == layout


def test_matrix_text_body_layout():
    built = Builder.buildSetMatrixText(
        0x0102, "t" * 30, color(1, 2, 3), Scroll.RIGHT, 0x0304, True, color(4, 5, 6),
        Font.FREE_SANS_12, Align.RIGHT, flags(no_scroll=True), -2,
    )
    assert len(built) == 2 + 41
    assert built[:10] == bytes([1, 8, 0x02, 0x01, 1, 1, 2, 3, 1, ord("t")])
    text = built[9:33]
    assert text == b"t" * 23 + b"\0"  # cut to 23 characters and a terminator
    assert built[33:] == bytes([23, 0x04, 0x03, 4, 5, 6, 22, 2, 0b1000, 0xFE])


def test_text_longer_than_the_field_is_cut_to_fit_before_its_nul():
    built = Builder.buildSetAssignedId("a" + "\u00e9" * 12)  # 25 UTF-8 bytes
    assert built[2:] == ("a" + "\u00e9" * 11).encode() + b"\0"


ENUMS = [
    (command.CommandType, dict(System=0, LED=1, Device=2)),
    (
        command.LEDCommandType,
        dict(SetAnimation=0, SetAnimationGroup=1, SetColor=2, SetColorGroup=3,
             SetAnimationSequence=4, SetAnimationSequenceGroup=5, SetBitmap=6, SetBitmapGroup=7,
             SetMatrixText=8, SetMatrixTextGroup=9, SetDirectBuffer=10),
    ),
    (command.SystemCommandType, dict(ClearStatusFlag=0, SetAssignedId=1, RestartDevice=2)),
    (command.MatrixTextScrollDirection, dict(LEFT=0, RIGHT=1)),
    (
        command.MatrixTextFont,
        dict(BUILTIN=0, TINY_3X3=1, PICOPIXEL=2, TOM_THUMB=3, ORG_01=4,
             **{f"FREE_{face}_{size}": tens * 10 + unit
                for tens, size in enumerate((9, 12, 18, 24), start=1)
                for unit, face in enumerate(("MONO", "MONO_BOLD", "SANS", "SANS_BOLD", "SERIF", "SERIF_BOLD"))}),
    ),
    (command.MatrixTextAlign, dict(LEFT=0, CENTER=1, RIGHT=2)),
]


@pytest.mark.parametrize("enum, members", ENUMS)
def test_enum_members_and_values(enum, members):
    assert {name: int(value) for name, value in enum.__members__.items()} == members


def test_later_enum_owns_a_shared_exported_name():
    assert command.LEFT is command.MatrixTextAlign.LEFT
    assert command.RIGHT is command.MatrixTextAlign.RIGHT
    assert command.CENTER is command.MatrixTextAlign.CENTER
    assert command.LED is command.CommandType.LED
    assert command.RIGHT != 2 and command.LEFT != 0
    assert command.MatrixTextScrollDirection.RIGHT != command.MatrixTextAlign.LEFT


@pytest.mark.parametrize(
    "call",
    [
        lambda: Builder.buildSetColor(65536, color(0, 0, 0)),
        lambda: Builder.buildSetColor(-1, color(0, 0, 0)),
        lambda: Builder.buildSetColor("1", color(0, 0, 0)),
        lambda: Builder.buildSetColor(1, (1, 2, 3)),
        lambda: Builder.buildSetMatrixText(1, "a", color(0, 0, 0), direction=0),
        lambda: Builder.buildSetMatrixText(1, "a", color(0, 0, 0), align=Scroll.LEFT),
        lambda: Builder.buildSetMatrixText(1, "a", color(0, 0, 0), y_offset=128),
        lambda: Builder.buildClearStatusFlag(1 << 32),
        lambda: Builder.buildSetDirectBuffer(1, [1, 2], 2, False),
        lambda: Builder.buildSetDirectBuffer(1, b"ab", 65536, False),
        lambda: Builder(),
    ],
)
def test_unconvertible_arguments_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_matrix_text_flags_map_to_their_bits():
    for name, bit in [("smoothScroll", 0), ("showBackground", 1), ("pingPong", 2), ("noScroll", 3)]:
        f = command.MatrixTextFlags()
        setattr(f, name, True)
        built = Builder.buildSetMatrixText(0, "", color(0, 0, 0), flags=f)
        assert built[2 + 39] == 1 << bit, name
        assert getattr(f, name) is True


def test_matrix_text_flags_write_one_bit_each():
    f = flags(True, True, True, True)
    f.pingPong = False
    assert (f.smoothScroll, f.showBackground, f.pingPong, f.noScroll) == (True, True, False, True)
    assert f.reserved == 0
    with pytest.raises(AttributeError):
        f.reserved = 1


def animation_flags_byte(body):
    # The flags byte (offset 9) overlaps the third text byte of the matrix
    # text body (text starts at 7), so it can be read through the union.
    data = command.LEDCommandData()
    body.color = color(0, ord("a"), ord("b"))
    data.setAnimation = body
    return data.setMatrixText.text.encode()[2]


def test_animation_flag_properties_own_one_bit_each():
    body = command.SetAnimationData()
    assert (body.reversed, body.oneShot) == (False, False)
    body.oneShot = True
    assert animation_flags_byte(body) == 0b10
    body.reversed = True
    assert animation_flags_byte(body) == 0b11
    body.oneShot = False
    assert (body.reversed, body.oneShot) == (True, False)
    assert animation_flags_byte(body) == 0b01


def test_record_fields_are_views_into_their_owner():
    cmd = command.LEDCommand()
    cmd.type = command.SetMatrixText
    cmd.data.setMatrixText = command.SetMatrixTextData()
    body = cmd.data.setMatrixText  # a copy
    body.color.r = 9  # changes the copy through a view
    body.flags.pingPong = True
    assert (body.color.r, body.flags.pingPong) == (9, True)
    assert cmd.data.setMatrixText.color.r == 0
    cmd.data.setMatrixText = body
    assert cmd.data.setMatrixText.color.r == 9
    assert cmd.data.setMatrixText.flags.pingPong is True


def test_union_member_read_is_a_copy_until_assigned_back():
    data = command.LEDCommandData()
    fresh = data.setAnimation
    assert (fresh.zoneId, fresh.animationId, fresh.delay) == (0, 0, 0)
    fresh.zoneId = 77
    assert data.setAnimation.zoneId == 0
    data.setAnimation = fresh
    assert data.setAnimation.zoneId == 77


def test_union_assignment_keeps_the_bytes_after_the_member():
    data = command.LEDCommandData()
    text = command.SetMatrixTextData()
    text.zoneId, text.text, text.delay = 5, "keep me", 1234
    data.setMatrixText = text
    small = command.SetColorData()  # 5 bytes: zone id and colour
    small.zoneId, small.color = 6, color(1, 2, 3)
    data.setColor = small
    after = data.setMatrixText
    assert (after.zoneId, after.oneShot, after.color.r, after.color.g) == (6, 1, 2, 3)
    assert (after.text, after.delay) == ("keep me", 1234)


def test_assigning_a_record_field_copies_the_value():
    body = command.SetColorData()
    source = color(1, 2, 3)
    body.color = source
    source.r = 200
    assert body.color.r == 1


def test_view_keeps_its_owner_alive():
    owner = command.LEDCommand()
    alive = weakref.ref(owner)
    view = owner.data
    del owner
    gc.collect()
    assert alive() is not None
    view.setColor = command.SetColorData()
    del view
    gc.collect()
    assert alive() is None


def test_header_subtype_is_one_byte_read_two_ways():
    h = command.CommandHeader()
    h.type = command.CommandType.System
    h.ledType = command.LEDCommandType.SetColor
    assert h.systemType == command.SystemCommandType.RestartDevice
    h.systemType = command.SystemCommandType.SetAssignedId
    assert h.ledType == command.LEDCommandType.SetAnimationGroup
    assert Builder.build(h) == b"\x00\x01"


def test_system_command_union_and_fields():
    sc = command.SystemCommand()
    sc.type = command.SystemCommandType.ClearStatusFlag
    clear = command.ClearStatusFlagData()
    clear.mask = 0xFFFFFFFF
    sc.data.clearStatusFlag = clear
    assert sc.data.restartDevice.delayMs == 0xFFFF
    with pytest.raises(TypeError):
        clear.mask = -1
    with pytest.raises(TypeError):
        sc.type = 0


@pytest.mark.parametrize(
    "member, record, values",
    [
        ("setBitmap", command.SetBitmapData, dict(zoneId=1, bitmapId=2, setColor=True, oneShot=True)),
        ("setBitmapGroup", command.SetBitmapGroupData, dict(groupId=1, bitmapId=0xFFFF, setColor=False, oneShot=True)),
        ("setAnimationGroup", command.SetAnimationGroupData, dict(groupId=3, animationId=4, delay=5, reversed=True, oneShot=False)),
        ("setAnimationSequence", command.SetAnimationSequenceData, dict(zoneId=6, sequenceId=7)),
        ("setAnimationSequenceGroup", command.SetAnimationSequenceGroupData, dict(groupId=8, sequenceId=9)),
        ("setDirectBuffer", command.SetDirectBufferData, dict(zoneId=10, length=11, delta=True)),
    ],
)
def test_every_union_member_reads_and_writes_as_a_record(member, record, values):
    body = record()
    for name, value in values.items():
        setattr(body, name, value)
    data = command.LEDCommandData()
    setattr(data, member, body)
    back = getattr(data, member)
    assert type(back) is record
    assert {name: getattr(back, name) for name in values} == values
