"""Expected command bytes for the tests that send through KinletInternal to
the fake device, built with the command submodule's CommandBuilder."""

from _extbridge import command
from _extbridge.util.hashing import IDCreator


def ids(name):
    """The 16-bit id of a zone, group, sequence or animation name."""
    return IDCreator.createId(name)


def wire_color(rgb):
    color = command.AnimationColor()
    color.r, color.g, color.b = rgb
    return color


def send_marker(device):
    """Sends a colour command and returns its bytes: what the fake device
    receives before it was sent by nothing else."""
    device.SetColor("marker", (1, 1, 1))
    return command.CommandBuilder.buildSetColor(ids("marker"), wire_color((1, 1, 1)))
