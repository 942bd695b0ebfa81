"""The kinlet submodule's device builders: defaults, setters and their
aliases, execution, what reaches the device, and object lifetimes."""

import gc
import weakref

import pytest

from _extbridge import command, kinlet, led
from device_commands import ids, send_marker, wire_color

BUILDER_CLASSES = [kinlet.AnimationBuilder, kinlet.ImageSequenceBuilder, kinlet.MatrixTextBuilder]

# Fluent methods in registration order: CamelCase, execute, snake_case.
FLUENT = {
    kinlet.AnimationBuilder: [
        ("ForZone", "for_zone"), ("ForGroup", "for_group"), ("WithColor", "with_color"),
        ("WithDelay", "with_delay"), ("Reverse", "reverse"), ("RunOnce", "run_once"),
    ],
    kinlet.ImageSequenceBuilder: [
        ("ForZone", "for_zone"), ("ForGroup", "for_group"), ("WithColor", "with_color"),
        ("SetColor", "set_color"), ("RunOnce", "run_once"),
    ],
    kinlet.MatrixTextBuilder: [
        ("ForZone", "for_zone"), ("ForGroup", "for_group"), ("WithColor", "with_color"),
        ("WithDelay", "with_delay"), ("WithDirection", "with_direction"),
        ("WithBackgroundColor", "with_background_color"), ("WithFont", "with_font"),
        ("WithAlign", "with_align"), ("SmoothScroll", "smooth_scroll"),
        ("ShowBackground", "show_background"), ("PingPong", "ping_pong"),
        ("NoScroll", "no_scroll"), ("WithYOffset", "with_y_offset"), ("RunOnce", "run_once"),
    ],
}

PROPERTIES = {
    kinlet.AnimationBuilder: [
        "_color", "_delay_ms", "_zone_id", "_group_id", "_reversed", "_one_shot", "_executed",
    ],
    kinlet.ImageSequenceBuilder: [
        "_sequence_id", "_color", "_set_color", "_zone_id", "_group_id", "_one_shot", "_executed",
    ],
    kinlet.MatrixTextBuilder: [
        "_text", "_color", "_delay_ms", "_direction", "_bg_color", "_font", "_align", "_y_offset",
        "_zone_id", "_group_id", "_one_shot", "_executed",
    ],
}

# One valid argument for each setter (RunOnce executes, so it is left out).
SETTER_ARGUMENTS = {
    "ForZone": "z", "ForGroup": "g", "WithColor": (1, 2, 3), "WithDelay": 10, "Reverse": True,
    "SetColor": False, "WithDirection": kinlet.MatrixTextScrollDirection.RIGHT,
    "WithBackgroundColor": (4, 5, 6), "WithFont": kinlet.PICOPIXEL, "WithAlign": kinlet.CENTER,
    "SmoothScroll": False, "ShowBackground": True, "PingPong": True, "NoScroll": True,
    "WithYOffset": 3,
}


@pytest.fixture
def offline():
    """A device that never connects: builders made on it send nothing."""
    return kinlet.KinletInternal()


def make(device, cls):
    if cls is kinlet.AnimationBuilder:
        return device.SetAnimation(kinlet.Comet)
    if cls is kinlet.ImageSequenceBuilder:
        return device.SetImageSequence("waves")
    return device.SetText("Hi")


def own_names(cls):
    return [name for name in vars(cls) if not name.startswith("__")]


@pytest.mark.parametrize("cls", BUILDER_CLASSES, ids=lambda cls: cls.__name__)
def test_methods_then_properties_in_registration_order(cls):
    camel = [names[0] for names in FLUENT[cls]]
    snake = [names[1] for names in FLUENT[cls]]
    assert own_names(cls) == camel + ["execute"] + snake + PROPERTIES[cls]


@pytest.mark.parametrize("cls", BUILDER_CLASSES, ids=lambda cls: cls.__name__)
def test_an_alias_carries_the_docstring_and_argument_of_its_method(cls):
    for camel, snake in FLUENT[cls]:
        camel_doc = getattr(cls, camel).__doc__
        snake_doc = getattr(cls, snake).__doc__
        assert camel_doc.replace(camel, snake, 1) == snake_doc


@pytest.mark.parametrize("cls", BUILDER_CLASSES, ids=lambda cls: cls.__name__)
def test_builders_cannot_be_made_from_python(cls):
    with pytest.raises(TypeError):
        cls()


def test_new_animation_builder_starts_with_the_animations_own_colour_and_delay(offline):
    for animation in (kinlet.Fill, kinlet.Comet, kinlet.Heartbeat):
        builder = offline.SetAnimation(animation)
        assert builder._color == tuple(led.builtin_animation_default_color_rgb(animation))
        assert builder._delay_ms == led.builtin_animation_default_delay_ms(animation)
    # The table holds no entry for None.
    none = offline.SetAnimation(kinlet.None_)
    assert (none._color, none._delay_ms) == ((0, 0, 240), 250)
    assert (none._zone_id, none._group_id, none._reversed, none._one_shot, none._executed) == (
        None, None, False, False, False)


def test_new_image_sequence_and_text_builders(offline):
    sequence = offline.SetImageSequence("waves")
    assert [getattr(sequence, name) for name in PROPERTIES[kinlet.ImageSequenceBuilder]] == [
        "waves", (255, 255, 255), True, None, None, False, False]
    text = offline.SetText("Hi")
    assert [getattr(text, name) for name in PROPERTIES[kinlet.MatrixTextBuilder]] == [
        "Hi", (255, 255, 255), 50, kinlet.MatrixTextScrollDirection.LEFT, (0, 0, 0),
        kinlet.BUILTIN, kinlet.MatrixTextAlign.LEFT, 0, None, None, False, False]
    assert type(text._direction) is kinlet.MatrixTextScrollDirection
    assert type(text._font) is kinlet.MatrixTextFont
    assert type(text._align) is kinlet.MatrixTextAlign


@pytest.mark.parametrize(
    "cls, method, argument, prop, expected",
    [
        (kinlet.AnimationBuilder, "WithColor", kinlet.Color(1, 2, 3), "_color", (1, 2, 3)),
        (kinlet.AnimationBuilder, "WithColor", (0, 255, 0), "_color", (0, 255, 0)),
        (kinlet.AnimationBuilder, "WithDelay", 0, "_delay_ms", 0),
        (kinlet.AnimationBuilder, "WithDelay", 2**32 - 1, "_delay_ms", 2**32 - 1),
        (kinlet.AnimationBuilder, "Reverse", True, "_reversed", True),
        (kinlet.ImageSequenceBuilder, "WithColor", (9, 8, 7), "_color", (9, 8, 7)),
        (kinlet.ImageSequenceBuilder, "SetColor", False, "_set_color", False),
        (kinlet.MatrixTextBuilder, "WithDelay", 70000, "_delay_ms", 70000),
        (kinlet.MatrixTextBuilder, "WithDirection", kinlet.MatrixTextScrollDirection.RIGHT,
         "_direction", kinlet.MatrixTextScrollDirection.RIGHT),
        (kinlet.MatrixTextBuilder, "WithBackgroundColor", (4, 5, 6), "_bg_color", (4, 5, 6)),
        (kinlet.MatrixTextBuilder, "WithFont", kinlet.FREE_SERIF_BOLD_24, "_font",
         kinlet.FREE_SERIF_BOLD_24),
        (kinlet.MatrixTextBuilder, "WithAlign", kinlet.RIGHT, "_align", kinlet.RIGHT),
        (kinlet.MatrixTextBuilder, "WithYOffset", 5, "_y_offset", 5),
        (kinlet.MatrixTextBuilder, "WithYOffset", 200, "_y_offset", -56),
        (kinlet.MatrixTextBuilder, "WithYOffset", 300, "_y_offset", 44),
        (kinlet.MatrixTextBuilder, "WithYOffset", -129, "_y_offset", 127),
        (kinlet.MatrixTextBuilder, "WithYOffset", -(2**31), "_y_offset", 0),
    ],
)
@pytest.mark.parametrize("naming", [0, 1], ids=["CamelCase", "snake_case"])
def test_setters_and_aliases_change_their_property_and_return_the_builder(
        offline, cls, method, argument, prop, expected, naming):
    name = dict(FLUENT[cls])[method] if naming else method
    builder = make(offline, cls)
    assert getattr(builder, name)(argument) is builder
    assert getattr(builder, prop) == expected


def test_a_target_replaces_the_other(offline):
    builder = offline.SetText("Hi")
    assert builder.for_zone("panel") is builder
    assert (builder._zone_id, builder._group_id) == ("panel", None)
    assert builder.ForGroup("signs") is builder
    assert (builder._zone_id, builder._group_id) == (None, "signs")


@pytest.mark.parametrize(
    "call",
    [
        lambda device: device.SetAnimation(1),
        lambda device: device.SetAnimation(kinlet.MatrixTextAlign.LEFT),
        lambda device: device.SetText("Hi").WithDirection(kinlet.LEFT),
        lambda device: device.SetText("Hi").WithDirection(0),
        lambda device: device.SetText("Hi").WithFont(3),
        lambda device: device.SetText("Hi").WithAlign(kinlet.MatrixTextScrollDirection.LEFT),
        lambda device: device.SetText("Hi").WithAlign(command.MatrixTextAlign.LEFT),
        lambda device: device.SetAnimation(kinlet.Fill).WithDelay(-1),
        lambda device: device.SetAnimation(kinlet.Fill).WithDelay(2**32),
        lambda device: device.SetText("Hi").WithYOffset(2**31),
        lambda device: device.SetAnimation(kinlet.Fill).WithColor((0, 255)),
        lambda device: device.SetAnimation(kinlet.Fill).WithColor((0, 255, 256)),
        lambda device: device.SetAnimation(kinlet.Fill).WithColor([0, 255, 0]),
        lambda device: device.SetAnimation(kinlet.Fill).ForZone(7),
    ],
)
def test_arguments_of_the_wrong_type_or_range_raise_type_error(offline, call):
    with pytest.raises(TypeError):
        call(offline)


@pytest.mark.parametrize("cls", BUILDER_CLASSES, ids=lambda cls: cls.__name__)
def test_execute_without_a_target_raises_and_leaves_the_builder_open(offline, cls):
    builder = make(offline, cls)
    for run in (builder.execute, builder.RunOnce):
        with pytest.raises(RuntimeError, match=r"^Must call ForZone\(\) or ForGroup\(\) before "
                                               r"executing$"):
            run()
        assert builder._executed is False
    builder.ForZone("z").execute()
    assert builder._executed is True


@pytest.mark.parametrize("cls", BUILDER_CLASSES, ids=lambda cls: cls.__name__)
def test_every_setter_of_an_executed_builder_raises_and_changes_nothing(offline, cls):
    builder = make(offline, cls).ForZone("z")
    builder.execute()
    before = [getattr(builder, name) for name in PROPERTIES[cls]]
    for camel, snake in FLUENT[cls]:
        for name in (camel, snake):
            arguments = [SETTER_ARGUMENTS[camel]] if camel != "RunOnce" else []
            with pytest.raises(RuntimeError, match="^Builder has already been executed$"):
                getattr(builder, name)(*arguments)
    assert [getattr(builder, name) for name in PROPERTIES[cls]] == before
    builder.execute()  # does nothing


# --- What reaches the device ------------------------------------------------

def animation_bytes(target, by_group, animation, rgb, delay, reversed_, one_shot):
    build = (command.CommandBuilder.buildSetAnimationGroup if by_group
             else command.CommandBuilder.buildSetAnimation)
    name = "None" if animation == kinlet.None_ else animation.name
    return build(ids(target), ids(name), wire_color(rgb), min(delay, 65535), reversed_, one_shot)


def sequence_bytes(target, by_group, sequence, rgb, set_color, one_shot):
    build = (command.CommandBuilder.buildSetBitmapGroup if by_group
             else command.CommandBuilder.buildSetBitmap)
    return build(ids(target), ids(sequence), wire_color(rgb), set_color, one_shot)


def text_bytes(target, by_group, text, rgb=(255, 255, 255), direction=0, delay=50, one_shot=False,
               bg=(0, 0, 0), font=0, align=0, flags=1, y_offset=0):
    build = (command.CommandBuilder.buildSetMatrixTextGroup if by_group
             else command.CommandBuilder.buildSetMatrixText)
    flag_record = command.MatrixTextFlags()
    flag_record.smoothScroll = bool(flags & 1)
    flag_record.showBackground = bool(flags & 2)
    flag_record.pingPong = bool(flags & 4)
    flag_record.noScroll = bool(flags & 8)
    return build(ids(target), text, wire_color(rgb), command.MatrixTextScrollDirection(direction),
                 min(delay, 65535), one_shot, wire_color(bg), command.MatrixTextFont(font),
                 command.MatrixTextAlign(align), flag_record, y_offset)


COMET = led.builtin_animation_default_color_rgb(kinlet.Comet)
COMET_DELAY = led.builtin_animation_default_delay_ms(kinlet.Comet)

WIRE_CASES = [
    ("animation, zone, defaults",
     lambda d: d.SetAnimation(kinlet.Comet).ForZone("shelf").execute(),
     animation_bytes("shelf", False, kinlet.Comet, COMET, COMET_DELAY, False, False)),
    ("animation, group, every setter",
     lambda d: d.SetAnimation(kinlet.Comet).ForGroup("all").WithColor((1, 2, 3)).WithDelay(40)
     .Reverse(True).RunOnce(),
     animation_bytes("all", True, kinlet.Comet, (1, 2, 3), 40, True, True)),
    ("animation, None, long delay sent as the longest",
     lambda d: d.SetAnimation(kinlet.None_).for_zone("z").with_delay(2**32 - 1).execute(),
     animation_bytes("z", False, kinlet.None_, (0, 0, 240), 65535, False, False)),
    ("animation, run once without one-shot still sends",
     lambda d: d.SetAnimation(kinlet.Fill).ForZone("z").RunOnce(False),
     animation_bytes("z", False, kinlet.Fill, led.builtin_animation_default_color_rgb(kinlet.Fill),
                     led.builtin_animation_default_delay_ms(kinlet.Fill), False, False)),
    ("sequence, zone, defaults",
     lambda d: d.SetImageSequence("waves").ForZone("panel").execute(),
     sequence_bytes("panel", False, "waves", (255, 255, 255), True, False)),
    ("sequence, group, every setter",
     lambda d: d.SetImageSequence("waves").ForGroup("signs").WithColor((7, 8, 9)).SetColor(False)
     .run_once(),
     sequence_bytes("signs", True, "waves", (7, 8, 9), False, True)),
    ("text, zone, defaults",
     lambda d: d.SetText("Hello").ForZone("panel").execute(),
     text_bytes("panel", False, "Hello")),
    ("text, group, every setter",
     lambda d: d.SetText("Hello").ForGroup("signs").WithColor((0, 255, 0)).WithDelay(80)
     .WithDirection(kinlet.MatrixTextScrollDirection.RIGHT).WithBackgroundColor((1, 1, 1))
     .WithFont(kinlet.FREE_SANS_BOLD_18).WithAlign(kinlet.CENTER).SmoothScroll(False)
     .ShowBackground(True).PingPong(True).NoScroll(True).WithYOffset(200).RunOnce(),
     text_bytes("signs", True, "Hello", (0, 255, 0), 1, 80, True, (1, 1, 1), 33, 1, 0b1110,
                -56)),
    ("text, enum values beyond their members sent as their low byte",
     lambda d: d.SetText("Hi").ForZone("panel")
     .WithDirection(kinlet.MatrixTextScrollDirection(257)).WithFont(kinlet.MatrixTextFont(99))
     .WithAlign(kinlet.MatrixTextAlign(256)).execute(),
     text_bytes("panel", False, "Hi", direction=1, font=99, align=0)),
    ("text, long delay sent as the longest",
     lambda d: d.SetText("x" * 23).ForZone("panel").with_delay(100000).execute(),
     text_bytes("panel", False, "x" * 23, delay=65535)),
]


@pytest.mark.parametrize("run, expected", [case[1:] for case in WIRE_CASES],
                         ids=[case[0] for case in WIRE_CASES])
def test_an_executed_builder_sends_the_command_builders_bytes_once(fake, device, run, expected):
    run(device)
    marker = send_marker(device)
    assert fake.next_command() == expected
    assert fake.next_command() == marker


def test_execute_twice_sends_once(fake, device):
    builder = device.SetAnimation(kinlet.Fill).ForZone("z")
    builder.execute()
    builder.execute()
    marker = send_marker(device)
    assert fake.next_command() != marker
    assert fake.next_command() == marker


def test_run_once_sends_at_once_and_executes(fake, device):
    builder = device.SetText("Hi").ForZone("panel")
    assert builder.run_once() is builder
    assert builder._executed is True and builder._one_shot is True
    assert fake.next_command() == text_bytes("panel", False, "Hi", one_shot=True)
    with pytest.raises(RuntimeError, match="^Builder has already been executed$"):
        builder.with_color((1, 2, 3))


@pytest.mark.parametrize(
    "run",
    [
        lambda d: d.SetText("x" * 25).ForZone("panel").execute(),  # refused by the device layer
        lambda d: d.SetAnimation(kinlet.Fill).ForZone("z"),  # never executed
    ],
    ids=["text of 25 characters", "dropped builder"],
)
def test_builders_that_send_nothing(fake, device, run):
    run(device)
    gc.collect()
    marker = send_marker(device)
    assert fake.next_command() == marker


def test_a_builder_of_a_disconnected_device_counts_as_executed(fake, device):
    device.Disconnect()
    builder = device.SetAnimation(kinlet.Fill).ForZone("z")
    builder.execute()
    assert builder._executed is True


# --- Lifetimes ---------------------------------------------------------------

@pytest.mark.parametrize("cls", BUILDER_CLASSES, ids=lambda cls: cls.__name__)
def test_a_builder_keeps_its_device_alive_until_it_goes(fake, cls):
    device = kinlet.KinletInternal()
    device.SetAutoPollEvents(False)
    device.Connect(fake.port)
    alive = weakref.ref(device)
    builder = make(device, cls)
    del device
    gc.collect()
    assert alive() is not None
    builder.ForZone("z").execute()
    assert fake.next_command() is not None
    del builder
    gc.collect()
    assert alive() is None


def test_a_builder_of_a_temporary_device_executes():
    builder = kinlet.KinletInternal().SetAnimation(kinlet.Fill)
    gc.collect()
    builder.ForZone("z").execute()
    assert builder._executed is True


def test_fluent_chains_return_the_same_objects_and_everything_is_collected():
    device = kinlet.KinletInternal()
    assert device.SetAutoPollEvents(False) is device
    assert device.SetAutoPollEvents(True).SetAutoPollEvents(False) is device
    builders = [make(device, cls) for cls in BUILDER_CLASSES]
    for builder in builders:
        for camel, snake in FLUENT[type(builder)]:
            if camel != "RunOnce":
                assert getattr(builder, camel)(SETTER_ARGUMENTS[camel]) is builder
                assert getattr(builder, snake)(SETTER_ARGUMENTS[camel]) is builder
    watched = [weakref.ref(device)] + [weakref.ref(builder) for builder in builders]
    del device, builders, builder
    gc.collect()
    assert [ref() for ref in watched] == [None] * 4


def test_two_builders_of_one_device_are_distinct(offline):
    first = offline.SetAnimation(kinlet.Fill)
    second = offline.SetAnimation(kinlet.Fill)
    assert first is not second
    first.ForZone("a")
    assert second._zone_id is None
