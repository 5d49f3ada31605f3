#!/usr/bin/env python3
"""How soon output goes on after the caller lets an XOFF go.

Starts the real door on each kind of line the caller can be on: a serial
line (DOOR.SYS for COM1 on a pseudo-terminal), a telnet socket (DOOR32.SYS
of comm type 2) and standard input and output (PIPSTACK_LINE=stdio on a
pseudo-terminal). On each it plays rounds at the main menu: the key H
together with an XOFF, so that the HighScores listing is held; a check that
nothing comes for a while; then the releasing byte, an XON or (every other
round) any other key, timed from its write on the caller's side to the
first byte of output that arrives. Prints the median and the worst case per
line.

    bench/xoff_release.py [path/to/pipstack] [rounds per line, default 10]

Goal: every release within 10 ms. Exit status 0 when met, 1 when not, 2 when
the door could not be driven.
"""
import os
import select
import socket
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import line_visit as lv  # noqa: E402

GOAL_MS = 10.0
HOLD_S = 0.3


def first_byte_after(fd, timeout=5.0):
    r, _, _ = select.select([fd], [], [], timeout)
    if not r:
        raise lv.Failure("no output within %.0f s of the release" % timeout)
    return time.perf_counter()


def to_main_menu(t, wrap):
    """Presses a key at every pause until the main menu is back."""
    end = time.monotonic() + 30
    while time.monotonic() < end:
        t.wait_for(lambda: lv.at_pause(t) or lv.prompt_is(t, "»"), "a pause or the main menu",
                   timeout=20, quiet=0.3)
        if lv.prompt_is(t, "»") and t.find("HighScores") is not None:
            return
        mark = len(t.received)
        t.send(wrap(b" "))
        t.wait_for(lambda: len(t.received) > mark, "the door's answer", quiet=0)
    raise lv.Failure("the main menu did not come back")


def rounds(t, wrap, count):
    times = []
    t.wait_for(lambda: lv.at_pause(t), "the title screen's pause prompt", timeout=30)
    t.send(wrap(b" "))
    to_main_menu(t, wrap)
    for i in range(count):
        before = len(t.received)
        t.send(wrap(b"H") + b"\x13")
        t.pump(HOLD_S)
        lv.check(len(t.received) == before,
                 "the door sent %d bytes after XOFF" % (len(t.received) - before))
        release = b"\x11" if i % 2 == 0 else b"x"
        start = time.perf_counter()
        t.send(release)
        arrived = first_byte_after(t.fd)
        times.append((arrived - start) * 1000)
        to_main_menu(t, wrap)
    return times


def serial(binary, count):
    master, slave, name = lv.pty_pair()
    door = lv.Door(binary, "GAP", "DOOR.SYS", lv.door_sys())
    try:
        door.start(env_line=name)
        return rounds(lv.Terminal(master), lambda b: b, count)
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def telnet(binary, count):
    door_end, caller_end = socket.socketpair()
    handle = door_end.fileno()
    door = lv.Door(binary, "DOOR32", "DOOR32.SYS", lv.door32_sys(2, handle))
    try:
        door.start(pass_fds=(handle,))
        door_end.close()
        return rounds(lv.Terminal(caller_end.fileno(), telnet=True), lv.telnet_keys, count)
    finally:
        door.cleanup()
        caller_end.close()


def stdio(binary, count):
    master, slave, _ = lv.pty_pair()
    door = lv.Door(binary, "GAP", "DOOR.SYS", lv.door_sys(port="COM0:"))
    try:
        door.start(env_line="stdio", stdin=slave, stdout=slave)
        return rounds(lv.Terminal(master), lambda b: b, count)
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/pipstack")
    count = max(2, int(sys.argv[2]) if len(sys.argv) > 2 else 10)
    met = True
    print("XOFF release to first byte of output, %d rounds per line (half XON, half"
          " another key)" % count)
    for label, run in (("serial line (pty)", serial), ("telnet socket", telnet),
                       ("standard input and output", stdio)):
        try:
            times = run(binary, count)
        except lv.Failure as f:
            print("could not drive the door on the %s: %s" % (label, f))
            return 2
        worst = max(times)
        print("  %-27s median %.3f ms   worst %.3f ms" % (label, statistics.median(times), worst))
        met = met and worst <= GOAL_MS
    print("  goal every release <= %.0f ms: %s" % (GOAL_MS, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
