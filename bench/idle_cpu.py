"""Driver of bench/idle_cpu.sh: the door on a pseudo-terminal, its CPU
time over an idle key wait read from /proc."""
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
F9 = b"\x1b[20~"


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


def drain(fd, seconds):
    """Keeps reading (so the door never blocks on output) for a while;
    returns the number of bytes the door wrote."""
    total = 0
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return total
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return total
            total += len(data)


def main():
    binary = os.path.abspath(sys.argv[1])
    idle = max(20.0, float(sys.argv[2]))
    if not os.access(binary, os.X_OK):
        print(f"idle_cpu: no program at {binary} (build it first)", file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="pipstack-idle-")
    with open(os.path.join(work, "bench.cfg"), "wb") as f:
        f.write(b"GAP\r\nC:\\BBS\\\r\n\r\n\r\n0\r\n")

    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm"
        os.execv(binary, [binary, "bench.cfg", "/L"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    seen = bytearray()
    try:
        if not read_until(fd, "Please enter your name: ".encode(), 10, seen):
            print("idle_cpu: the door did not ask for a name", file=sys.stderr)
            return 2
        os.write(fd, b"Bench\r")
        if not read_until(fd, b"Security Level: 0", 10, seen):
            print("idle_cpu: the status line did not appear", file=sys.stderr)
            return 2
        drain(fd, 1.0)  # let the first screen settle

        hz = os.sysconf("SC_CLK_TCK")
        cpu0, ns0, wall0 = cpu_ticks(pid), run_ns(pid), time.monotonic()
        written = drain(fd, idle)
        cpu1, ns1, wall1 = cpu_ticks(pid), run_ns(pid), time.monotonic()
        cpu = (cpu1 - cpu0) / hz
        wall = wall1 - wall0
        percent = 100.0 * cpu / wall

        os.write(fd, F9)
        _, status = os.waitpid(pid, 0)
        pid = 0
        code = os.waitstatus_to_exitcode(status)

        print(f"idle wait:        {wall:.1f} s wall")
        print(f"CPU time used:    {cpu * 1000:.0f} ms (utime + stime, {hz} ticks/s)")
        if ns0 is not None and ns1 is not None:
            print(f"time on a CPU:    {(ns1 - ns0) / 1e6:.2f} ms "
                  f"({100.0 * (ns1 - ns0) / 1e9 / wall:.4f} %, scheduler figure)")
        print(f"bytes written:    {written} while idle")
        print(f"idle CPU:         {percent:.3f} % (goal: at most {GOAL_PERCENT} %)")
        print(f"door ended by F9: exit code {code}")
        if code != 0:
            return 2
        return 0 if percent <= GOAL_PERCENT else 1
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)


if __name__ == "__main__":
    sys.exit(main())
