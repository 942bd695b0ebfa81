"""A first Python program for a Kinlet device: connect, light a zone, run an
animation, read the device's events, disconnect.

Usage: python3 kinlet_python_example.py <serial port>, for example
/dev/ttyACM0, with the folder that holds the _extbridge module and its
library on PYTHONPATH (build/python_package in a build of this project).
"""

import sys
import time

from _extbridge import event, kinlet


def describe(record):
    """One line for an event dict of GetEvents."""
    name = event.EventType(record["type"]).name
    details = " ".join(f"{key}={value}" for key, value in record["data"].items())
    line = f"Event: {name} {details}"
    if "extra_message" in record:
        line += f' extra="{record["extra_message"]}"'
    return line


def main(argv):
    if len(argv) < 2:
        print(f"usage: {argv[0]} <serial port>", file=sys.stderr)
        return 2

    device = kinlet.KinletInternal()
    # Keep the device's events queued for GetEvents instead of letting the
    # library drain them in the background.
    device.SetAutoPollEvents(False)
    try:
        # Checks the device's firmware in a handshake; waits up to 5 s, and
        # other Python threads wait with it.
        device.Connect(argv[1])
    except RuntimeError as error:
        print(f"Cannot connect: {error}", file=sys.stderr)
        return 1
    print("Connected.", flush=True)

    device.SetColor("desk", (255, 96, 0))
    # Builders start with the animation's own colour and speed and send
    # nothing until they are executed.
    device.SetAnimation(kinlet.Animation.Comet).ForZone("shelf").WithDelay(40).execute()
    print("Commands sent.", flush=True)

    # Events are read by polling: GetEvents returns what came since the
    # last call (at most 32).
    events = []
    deadline = time.monotonic() + 2
    while len(events) < 3 and time.monotonic() < deadline:
        events += device.GetEvents()
        time.sleep(0.05)
    for record in events:
        print(describe(record), flush=True)

    device.Disconnect()
    print("Disconnected.", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
