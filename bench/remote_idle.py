#!/usr/bin/env python3
"""CPU share of a remote caller's door waiting for a key.

Starts the real door for a remote caller on each kind of line (a serial
device played by a pseudo-terminal, a telnet socket, standard input and
output), lets it reach the title screen's key wait, then measures the CPU
time the process uses over the wait as a share of the wall time, and its
context switches (wake-ups) a minute.

    bench/remote_idle.py [path/to/pipstack] [seconds, at least 20] [line ...]

Lines: serial, telnet, stdio (default: all three). Goal: at most 0.5 %.
Exit status 0 when met on every line, 1 when not, 2 when the door could not
be driven.
"""
import os
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import line_visit as lv  # noqa: E402

GOAL_PERCENT = 0.5


def cpu_ns(pid):
    """Nanoseconds on a CPU, from schedstat where the kernel keeps it, else
    from the clock ticks of stat."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1e9 / os.sysconf("SC_CLK_TCK")


def switches(pid):
    """Context switches of the process so far (each wake-up is one)."""
    total = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                total += int(value)
    return total


def measure(door, t, seconds):
    t.wait_for(lambda: lv.at_pause(t), "the title screen's pause prompt", timeout=30)
    t.pump(1.0)
    pid = door.proc.pid
    c0, s0, w0 = cpu_ns(pid), switches(pid), time.monotonic()
    t.pump(seconds)  # the caller sends nothing
    c1, s1, w1 = cpu_ns(pid), switches(pid), time.monotonic()
    lv.check(door.proc.poll() is None, "the door ended during the wait")
    return (100.0 * (c1 - c0) / 1e9 / (w1 - w0), (c1 - c0) / 1e6, w1 - w0,
            (s1 - s0) * 60.0 / (w1 - w0))


def run(binary, line, seconds):
    if line == "serial":
        master, slave, name = lv.pty_pair()
        door = lv.Door(binary, "GAP", "DOOR.SYS", lv.door_sys())
        try:
            door.start(env_line=name)
            return measure(door, lv.Terminal(master), seconds)
        finally:
            door.cleanup()
            os.close(master)
            os.close(slave)
    if line == "telnet":
        door_end, caller_end = socket.socketpair()
        door = lv.Door(binary, "DOOR32", "DOOR32.SYS", lv.door32_sys(2, door_end.fileno()))
        try:
            door.start(pass_fds=(door_end.fileno(),))
            door_end.close()
            return measure(door, lv.Terminal(caller_end.fileno(), telnet=True), seconds)
        finally:
            door.cleanup()
            caller_end.close()
    master, slave, _ = lv.pty_pair()
    door = lv.Door(binary, "GAP", "DOOR.SYS", lv.door_sys())
    try:
        door.start(env_line="stdio", stdin=slave, stdout=slave)
        return measure(door, lv.Terminal(master), seconds)
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def main():
    args = sys.argv[1:]
    binary = os.path.abspath(args[0] if args else "build/pipstack")
    seconds = max(20.0, float(args[1]) if len(args) > 1 else 20.0)
    lines = args[2:] or ["serial", "telnet", "stdio"]
    worst = 0.0
    for line in lines:
        try:
            share, cpu_ms, wall, wakeups = run(binary, line, seconds)
        except lv.Failure as f:
            print("could not drive the door on the %s line: %s" % (line, f))
            return 2
        worst = max(worst, share)
        print("remote caller on the %-6s line: %.1f ms of CPU in %.1f s waiting for a key = %.3f %%"
              ", %.1f wake-ups a minute" % (line, cpu_ms, wall, share, wakeups))
    met = worst <= GOAL_PERCENT
    print("goal at most %.1f %%: %s" % (GOAL_PERCENT, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
