"""Driver of bench/idle_cpu.sh: doors on pseudo-terminals waiting for a
key, measured from /proc.

1. One door (a local logon) at its first prompt: its CPU time and its
   context switches (voluntary_ctxt_switches and nonvoluntary_ctxt_switches
   of /proc/PID/status: each wake-up of a sleeping process is one) over the
   wait. Goals: at most 0.5 % of a core and at most 2 wake-ups a minute.
2. Many idle doors at once (100 by default): their CPU time together over
   60 seconds as a share of one core. Goal: at most 0.2 %.

    idle_cpu.py PIPSTACK [seconds for the one door, at least 60] [doors]

Exit status 0 when every goal is met, 1 when one is not, 2 when the doors
could not be driven.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import time

GOAL_PERCENT = 0.5
GOAL_WAKEUPS_PER_MINUTE = 2
GOAL_MANY_PERCENT = 0.2
MANY_SECONDS = 60.0
F9 = b"\x1b[20~"
CONFIG = b"GAP\r\nC:\\BBS\\\r\n\r\n\r\n0\r\n"


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields after the command: state is index 0, utime 11, stime 12.
    return int(fields[11]) + int(fields[12])


def run_ns(pid):
    """Nanoseconds on a CPU (finer than the clock ticks); None when the
    kernel does not keep the figure."""
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def context_switches(pid):
    """Voluntary and involuntary context switches of the process so far."""
    counts = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                counts[name] = int(value)
    return counts["voluntary_ctxt_switches"], counts["nonvoluntary_ctxt_switches"]


def read_until(fd, wanted, seconds, seen):
    """Reads the door's output into seen until wanted appears."""
    end = time.monotonic() + seconds
    while wanted not in seen:
        left = end - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            seen += data
    return True


def drain(fds, seconds):
    """Keeps reading (so no door ever blocks on output) for a while;
    returns the number of bytes the doors wrote."""
    total = 0
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return total
        ready, _, _ = select.select(fds, [], [], left)
        for fd in ready:
            try:
                total += len(os.read(fd, 65536))
            except OSError:
                pass


def start_door(binary, work):
    """A local logon on a fresh 80 x 25 pseudo-terminal in the directory
    work (with its configuration file), left at its first prompt. Returns
    pid, fd and whether the door got there."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm"
        os.execv(binary, [binary, "bench.cfg", "/L"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = bytearray()
    if not read_until(fd, "Please enter your name: ".encode(), 30, seen):
        print("idle_cpu: the door did not ask for a name", file=sys.stderr)
        return pid, fd, False
    os.write(fd, b"Bench\r")
    if not read_until(fd, b"Security Level: 0", 30, seen):
        print("idle_cpu: the status line did not appear", file=sys.stderr)
        return pid, fd, False
    return pid, fd, True


def end_doors(doors):
    """F9 to each door; returns the exit codes (a door that does not end is
    killed and counts as None)."""
    for pid, fd in doors:
        try:
            os.write(fd, F9)
        except OSError:
            pass
    codes = []
    deadline = time.monotonic() + 30
    for pid, fd in doors:
        code = None
        while time.monotonic() < deadline:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                code = os.waitstatus_to_exitcode(status)
                break
            drain([fd], 0.05)
        if code is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(fd)
        codes.append(code)
    return codes


def one_door(binary, work, idle):
    doors = []
    try:
        pid, fd, ok = start_door(binary, work)
        doors.append((pid, fd))
        if not ok:
            return 2
        drain([fd], 1.0)  # let the first screen settle

        hz = os.sysconf("SC_CLK_TCK")
        cpu0, ns0, sw0, wall0 = cpu_ticks(pid), run_ns(pid), context_switches(pid), \
            time.monotonic()
        written = drain([fd], idle)
        cpu1, ns1, sw1, wall1 = cpu_ticks(pid), run_ns(pid), context_switches(pid), \
            time.monotonic()
        cpu = (cpu1 - cpu0) / hz
        wall = wall1 - wall0
        percent = 100.0 * cpu / wall
        voluntary, involuntary = sw1[0] - sw0[0], sw1[1] - sw0[1]
        per_minute = (voluntary + involuntary) * 60.0 / wall

        (code,) = end_doors(doors)
        doors = []

        print("One door at a prompt")
        print(f"  idle wait:          {wall:.1f} s wall")
        print(f"  CPU time used:      {cpu * 1000:.0f} ms (utime + stime, {hz} ticks/s)")
        if ns0 is not None and ns1 is not None:
            print(f"  time on a CPU:      {(ns1 - ns0) / 1e6:.2f} ms "
                  f"({100.0 * (ns1 - ns0) / 1e9 / wall:.4f} %, scheduler figure)")
        print(f"  context switches:   {voluntary} voluntary, {involuntary} involuntary")
        print(f"  wake-ups a minute:  {per_minute:.2f} (goal: at most {GOAL_WAKEUPS_PER_MINUTE})")
        print(f"  bytes written:      {written} while idle")
        print(f"  idle CPU:           {percent:.3f} % (goal: at most {GOAL_PERCENT} %)")
        print(f"  ended by F9:        exit code {code}")
        if code != 0:
            return 2
        return 0 if percent <= GOAL_PERCENT and per_minute <= GOAL_WAKEUPS_PER_MINUTE else 1
    finally:
        end_doors(doors)


def many_doors(binary, work, count):
    doors = []
    try:
        started = time.monotonic()
        for i in range(count):
            # Each door in a directory of its own, as on separate BBSes: no
            # door waits for another's lock.
            own = os.path.join(work, str(i))
            os.mkdir(own)
            with open(os.path.join(own, "bench.cfg"), "wb") as f:
                f.write(CONFIG)
            pid, fd, ok = start_door(binary, own)
            doors.append((pid, fd))
            if not ok:
                return 2
        fds = [fd for _, fd in doors]
        drain(fds, 2.0)
        ready = time.monotonic() - started

        ns = [run_ns(pid) for pid, _ in doors]
        exact = all(v is not None for v in ns)
        take = (lambda pid: run_ns(pid) / 1e9) if exact else \
            (lambda pid: cpu_ticks(pid) / os.sysconf("SC_CLK_TCK"))
        sw = lambda pid: sum(context_switches(pid))  # noqa: E731
        cpu0 = sum(take(pid) for pid, _ in doors)
        sw0 = sum(sw(pid) for pid, _ in doors)
        wall0 = time.monotonic()
        written = drain(fds, MANY_SECONDS)
        wall = time.monotonic() - wall0
        cpu1 = sum(take(pid) for pid, _ in doors)
        sw1 = sum(sw(pid) for pid, _ in doors)
        alive = sum(1 for pid, _ in doors if os.waitpid(pid, os.WNOHANG) == (0, 0))
        percent = 100.0 * (cpu1 - cpu0) / wall

        codes = end_doors(doors)
        doors = []

        print(f"{count} idle doors at their prompts")
        print(f"  all at a prompt:    after {ready:.1f} s")
        print(f"  idle wait:          {wall:.1f} s wall, {alive} doors still waiting at its end")
        print(f"  CPU time used:      {(cpu1 - cpu0) * 1000:.1f} ms together "
              f"({'scheduler figure' if exact else 'clock ticks'})")
        print(f"  context switches:   {sw1 - sw0} together "
              f"({(sw1 - sw0) * 60.0 / wall / count:.2f} a minute per door)")
        print(f"  bytes written:      {written} while idle")
        print(f"  idle CPU:           {percent:.4f} % of one core "
              f"(goal: at most {GOAL_MANY_PERCENT} %)")
        ended = sum(1 for c in codes if c == 0)
        print(f"  ended by F9:        {ended} of {count} with exit code 0")
        if ended != count or alive != count:
            return 2
        return 0 if percent <= GOAL_MANY_PERCENT else 1
    finally:
        end_doors(doors)


def main():
    binary = os.path.abspath(sys.argv[1])
    idle = max(60.0, float(sys.argv[2])) if len(sys.argv) > 2 else 60.0
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    if not os.access(binary, os.X_OK):
        print(f"idle_cpu: no program at {binary} (build it first)", file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="pipstack-idle-")
    with open(os.path.join(work, "bench.cfg"), "wb") as f:
        f.write(CONFIG)
    one = one_door(binary, work, idle)
    if one == 2:
        return 2
    many = many_doors(binary, work, count) if count > 0 else 0
    return max(one, many)


if __name__ == "__main__":
    sys.exit(main())
