"""What the Python binding adds to a device call: KinletInternal.SetColor
beside a ctypes call of the library's vetra_SetColor on the same connected
handle, with the same call made from a C++ loop as the floor. Every call
sends its command to the scripted fake device over a pseudo-terminal.

Goal: the binding adds at most half the cost of the ctypes call, that is
(binding - C++ loop) <= 0.5 * ctypes. The same runs on the handle once it is
disconnected, where vetra_SetColor returns at once, show the cost of the
calls alone.

Run from the top of a build with tests (the fake device is a test-only
module):

    PYTHONPATH=build/python_package:build/tests/python \\
        /usr/bin/python3 bench/kinlet_set_color_bench.py [calls per round] [rounds]
"""

import ctypes
import os
import statistics
import sys
import time

import _extbridge
import _fake_device
from _extbridge import kinlet

HEARTBEAT = 1024
ZONE = "desk"


class CColor(ctypes.Structure):
    _fields_ = [("r", ctypes.c_uint8), ("g", ctypes.c_uint8), ("b", ctypes.c_uint8)]


def load_library():
    # The library the module itself loaded, from beside it.
    path = os.path.join(os.path.dirname(_extbridge.__file__), "libvetra_sdk_cpp.so.4")
    library = ctypes.CDLL(path)
    library.vetra_SetColor.argtypes = [ctypes.c_void_p, ctypes.c_char_p, CColor]
    library.vetra_SetColor.restype = ctypes.c_int
    return library


def main(argv):
    calls = int(argv[1]) if len(argv) > 1 else 20000
    rounds = int(argv[2]) if len(argv) > 2 else 15

    fake = _fake_device.FakeKinlet()
    device = kinlet.KinletInternal()
    device.Connect(fake.port)
    handle = _fake_device.handle_address(device)
    library = load_library()
    c_set_color = library.vetra_SetColor
    c_address = ctypes.cast(c_set_color, ctypes.c_void_p).value

    color = kinlet.Color(255, 96, 0)
    c_color = CColor(255, 96, 0)
    zone_bytes = ZONE.encode()
    assert c_set_color(handle, zone_bytes, c_color) == 0, "not connected"

    def binding():
        set_color = device.SetColor
        start = time.perf_counter_ns()
        for _ in range(calls):
            set_color(ZONE, color)
        return time.perf_counter_ns() - start

    def binding_tuple():
        set_color = device.SetColor
        start = time.perf_counter_ns()
        for _ in range(calls):
            set_color(ZONE, (255, 96, 0))
        return time.perf_counter_ns() - start

    def through_ctypes():
        start = time.perf_counter_ns()
        for _ in range(calls):
            c_set_color(handle, zone_bytes, c_color)
        return time.perf_counter_ns() - start

    def cpp_loop():
        return _fake_device.time_c_set_color(c_address, handle, ZONE, 255, 96, 0, calls)

    def empty_loop():
        start = time.perf_counter_ns()
        for _ in range(calls):
            pass
        return time.perf_counter_ns() - start

    runs = {
        "C++ loop": cpp_loop,
        "ctypes vetra_SetColor": through_ctypes,
        "KinletInternal.SetColor(Color)": binding,
        "KinletInternal.SetColor(tuple)": binding_tuple,
        "empty Python loop": empty_loop,
    }

    def measure(before_round):
        samples = {name: [] for name in runs}
        for _ in range(rounds):
            before_round()
            for name, run in runs.items():
                samples[name].append(run() / calls)
                fake.drop_received()
        return {name: statistics.median(values) for name, values in samples.items()}

    def heartbeat():
        # The device counts as connected for 5 s after its last heartbeat;
        # the library drains the events itself.
        fake.send_event(HEARTBEAT, bytes([1, 1, 1, 0]))

    connected = measure(heartbeat)
    still_connected = c_set_color(handle, zone_bytes, c_color) == 0
    # Without a connection vetra_SetColor returns at once: what is left is
    # the cost of the calls themselves.
    device.Disconnect()
    disconnected = measure(lambda: None)
    fake.close()
    if not still_connected:
        print("the device was no longer connected: figures are not valid", file=sys.stderr)
        return 1

    print(f"{calls} calls per round, {rounds} rounds; median ns per call")
    for title, median, goal in [("connected, sending", connected, " (goal <= 0.50)"),
                                ("disconnected, returning at once", disconnected, "")]:
        print(f"{title}:")
        for name, value in median.items():
            print(f"  {name:34} {value:8.0f}")
        floor = median["C++ loop"]
        ctypes_cost = median["ctypes vetra_SetColor"]
        print(f"  ctypes adds {ctypes_cost - floor:.0f} ns to the C call")
        for name in ("KinletInternal.SetColor(Color)", "KinletInternal.SetColor(tuple)"):
            added = median[name] - floor
            print(f"  {name} adds {added:.0f} ns, {added / ctypes_cost:.2f} of the ctypes "
                  f"call{goal}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
