#!/usr/bin/env python3
"""Key-to-echo latency of a remote caller's line prompt.

Starts the real door with DOOR.SYS for COM1 at 38400 on a pseudo-terminal
(PIPSTACK_LINE names the slave), plays the caller up to the game's bet entry
(a line prompt that echoes what is typed), then types keys one at a time,
alternately a digit and a backspace, and times each from the write of the
key on the caller's side to the arrival of its whole echo ("5" or BS blank
BS). Prints the median, the 99th percentile and the worst case.

    bench/line_latency.py [path/to/pipstack] [keys, at least 1000]

Goal: 99th percentile at most 2 ms. Exit status 0 when met, 1 when not,
2 when the door could not be driven.
"""
import os
import select
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import line_visit as lv  # noqa: E402

GOAL_P99_MS = 2.0


def read_exactly(fd, want, timeout=5.0):
    got = b""
    end = time.monotonic() + timeout
    while len(got) < len(want):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise lv.Failure("echo %r not complete: %r" % (want, got))
        got += os.read(fd, len(want) - len(got))
    if got != want:
        raise lv.Failure("echo %r expected, %r came" % (want, got))


def to_bet_prompt(t):
    """Title, main menu, Play, the games' first bet prompt."""
    t.wait_for(lambda: lv.at_pause(t), "the title screen's pause prompt", timeout=30)
    t.send(b" ")
    t.wait_for(lambda: lv.prompt_is(t, "»"), "the main menu")
    t.send(b"p")
    end = time.monotonic() + 60
    while time.monotonic() < end:
        t.wait_for(lambda: lv.at_pause(t) or lv.prompt_is(t, "max :"), "the bet prompt",
                   timeout=30, quiet=0.3)
        if lv.prompt_is(t, "max :"):
            return
        mark = len(t.received)
        t.send(b" ")
        t.wait_for(lambda: len(t.received) > mark, "the door's answer", quiet=0)
    raise lv.Failure("no bet prompt")


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/pipstack")
    keys = max(1000, int(sys.argv[2]) if len(sys.argv) > 2 else 1000)
    master, slave, name = lv.pty_pair()
    door = lv.Door(binary, "GAP", "DOOR.SYS", lv.door_sys())
    times = []
    try:
        door.start(env_line=name)
        t = lv.Terminal(master)
        to_bet_prompt(t)
        t.pump(0.3)
        for i in range(keys):
            key, echo = (b"5", b"5") if i % 2 == 0 else (b"\b", b"\b \b")
            start = time.perf_counter_ns()
            os.write(master, key)
            read_exactly(master, echo)
            times.append((time.perf_counter_ns() - start) / 1e6)
    except lv.Failure as f:
        print("could not drive the door: %s" % f)
        return 2
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)
    times.sort()
    p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
    median = statistics.median(times)
    print("key-to-echo over a pseudo-terminal, %d keys at the bet prompt" % len(times))
    print("  median %.3f ms   p99 %.3f ms   worst %.3f ms" % (median, p99, times[-1]))
    met = p99 <= GOAL_P99_MS
    print("  goal p99 <= %.1f ms: %s" % (GOAL_P99_MS, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
