#!/usr/bin/env python3
"""Recorded whole visits of the real pipstack binary, replayed byte for byte.

    replay.py PIPSTACK_BINARY check [NAME ...]   replay the recorded visits
    replay.py PIPSTACK_BINARY record [NAME ...]  record them (again)

Each visit runs the door in a fresh directory with a configuration file, a
drop file and the data files another recorded visit left (or none), under
the test settings that make a visit repeatable: a fixed random seed
(PIPSTACK_TEST_SEED), a fixed date (PIPSTACK_TEST_DATE) and pauses that
take no real time (PIPSTACK_TEST_DELAY_SCALE=0). The caller's whole input
is there before the door starts and the line stays open, so the door reads
the same bytes at the same points however fast it runs; a visit whose
input runs out ends by the inactivity limit on the door's own clock.

Recorded for each visit, in visits/NAME/: visit.json (how it was started,
its exit code), input.bin (what the caller or the sysop typed),
caller.bin.gz (the bytes sent to the caller), console.bin.gz (what the door
wrote to its standard output and error, when that is not the caller's
line; for a local visit what it drew on the sysop's terminal),
screen.txt (the last local screen) and files/ (every data file and
PST_TOP.ANS at the end).

Recording plays each visit's plan: the caller's keys are chosen from what
the door shows, one key at a time, each time replaying the visit so far
from the start (the door is deterministic, so the visit so far comes out
the same); the keys found are then the visit's input.
"""
import fcntl
import gzip
import json
import os
import pty
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
VISITS = os.path.join(HERE, "visits")
FIXTURES = os.path.join(HERE, "..", "fixtures", "drop")

DATE = "2026-12-14 10:00:00"
SETTINGS = {"PIPSTACK_TEST_DELAY_SCALE": "0"}
CLEARED = ("PIPSTACK_LINE", "PIPSTACK_DROP", "PIPSTACK_CHARSET", "PIPSTACK_SYSOP_CONSOLE",
           "PIPSTACK_TRACE", "PIPSTACK_TEST_SEED", "PIPSTACK_TEST_DATE", "PIPSTACK_SCREEN_DUMP")
TIMEOUT = 30


# ----------------------------------------------------------------------------
# Starting a visit.

def door32(comm_type, handle, name, level=100):
    return "\r\n".join([str(comm_type), str(handle), "38400", "Pipstack Test BBS 1.0", "12",
                        name, name.split()[0], str(level), "60", "1", "1"]) + "\r\n"


def door_sys(name, minutes=60):
    lines = ["COM1:", "38400", "8", "1", "Y", "Y", "Y", "Y", "Springfield", name,
             "555-0100", "555-0101", "PASSWORD", "0", "100", "1", "12/13/26", "3600",
             str(minutes), "GR"]
    return "\r\n".join(lines) + "\r\n"


def dorinfo(name, ansi=True):
    first, last = (name.split(" ", 1) + [""])[:2]
    lines = ["Pipstack Test BBS", "Sysop", "Person", "COM1", "38400 BAUD,N,8,1", "0",
             first.upper(), last.upper(), "Springfield", "1" if ansi else "0", "100", "45"]
    return "\r\n".join(lines) + "\r\n"


def prepare(visit, work, handle):
    """Writes the configuration, the drop file and the data files the visit
    starts from into work; returns (argv, environment)."""
    line = visit["line"]
    drop = visit.get("drop", "door32")
    name = visit.get("caller", "Quincy Caller")
    kinds = {"door32": ("DOOR32", "DOOR32.SYS"), "door.sys": ("GAP", "DOOR.SYS"),
             "dorinfo": ("RBBS", "DORINFO1.DEF")}
    bbs, drop_name = kinds[drop]
    with open(os.path.join(work, "door.cfg"), "wb") as f:
        f.write(("%s\r\n.\r\n\r\n\r\n0\r\n" % bbs).encode())
    if drop == "door32":
        text = door32(2 if line != "local" else 0, handle, name, visit.get("level", 100))
    elif drop == "door.sys":
        text = door_sys(name, visit.get("minutes", 60))
    else:
        text = dorinfo(name, visit.get("ansi", True))
    with open(os.path.join(work, drop_name), "wb") as f:
        f.write(text.encode("cp437"))
    if visit.get("from"):
        shutil.copytree(os.path.join(VISITS, visit["from"], "files"), work, dirs_exist_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in CLEARED}
    env.update(SETTINGS)
    env["PIPSTACK_TEST_SEED"] = str(visit.get("seed", 1))
    env["PIPSTACK_TEST_DATE"] = visit.get("date", DATE)
    env["PIPSTACK_SCREEN_DUMP"] = "screen.dump"
    env["TERM"] = "xterm"
    env["LANG"] = "C.UTF-8"
    if line == "stdio":
        env["PIPSTACK_LINE"] = "stdio"
    env.update(visit.get("env", {}))
    argv = visit.get("args", ["door.cfg"] + (["/L"] if line == "local" else []))
    return argv, env


def drain(fd, into):
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            return
        if not data:
            return
        into += data


def run(binary, visit, keys):
    """Runs one visit with keys as its input; returns what it left."""
    work = tempfile.mkdtemp(prefix="pipstack-replay-")
    try:
        line = visit["line"]
        handle = 0
        if line == "socket":
            door_end, caller_end = socket.socketpair()
            caller_end.sendall(keys)
            if visit.get("hangup"):
                caller_end.shutdown(socket.SHUT_WR)
            handle = door_end.fileno()
        argv, env = prepare(visit, work, handle)
        caller, console = bytearray(), bytearray()
        errors = open(os.path.join(work, "errors.out"), "w+b")
        keep = []  # descriptors the door's input stays open through
        threads = []
        if line == "stdio":
            r, w = os.pipe()
            os.write(w, keys)
            if visit.get("hangup"):
                os.close(w)
            else:
                keep.append(w)
            out_r, out_w = os.pipe()
            proc = subprocess.Popen([binary] + argv, cwd=work, env=env, stdin=r, stdout=out_w,
                                    stderr=errors)
            os.close(r)
            os.close(out_w)
            threads.append(threading.Thread(target=drain, args=(out_r, caller)))
            reads = [out_r]
        elif line == "socket":
            out_r, out_w = os.pipe()
            proc = subprocess.Popen([binary] + argv, cwd=work, env=env,
                                    stdin=subprocess.DEVNULL, stdout=out_w, stderr=errors,
                                    pass_fds=(handle,))
            door_end.close()
            os.close(out_w)
            keep.append(caller_end)
            threads.append(threading.Thread(target=drain, args=(caller_end.fileno(), caller)))
            threads.append(threading.Thread(target=drain, args=(out_r, console)))
            reads = [out_r]
        else:  # a local logon on the sysop's terminal, 80 x 25
            master, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            tty.setraw(slave)
            os.write(master, keys)
            proc = subprocess.Popen([binary] + argv, cwd=work, env=env, stdin=slave,
                                    stdout=slave, stderr=errors, start_new_session=True)
            os.close(slave)
            keep.append(master)
            threads.append(threading.Thread(target=drain, args=(master, console)))
            reads = []
        for t in threads:
            t.start()
        try:
            code = proc.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            code = "timeout"
        # The door is gone: its output ends (a pseudo-terminal's master then
        # reads EIO), and what kept its input open goes.
        for t in threads:
            t.join(5)
        for k in keep:
            if isinstance(k, socket.socket):
                k.close()
            else:
                os.close(k)
        for fd in reads:
            os.close(fd)
        errors.seek(0)
        console += errors.read()
        errors.close()
        result = {"exit": code, "caller": bytes(caller), "console": bytes(console)}
        try:
            with open(os.path.join(work, "screen.dump"), "rb") as f:
                result["screen"] = f.read()
        except OSError:
            result["screen"] = b""
        files = {}
        for root, _, names in os.walk(work):
            for n in names:
                path = os.path.relpath(os.path.join(root, n), work)
                if path == "PST_TOP.ANS" or path.startswith("data" + os.sep):
                    with open(os.path.join(work, path), "rb") as f:
                        files[path] = f.read()
        result["files"] = files
        return result
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ----------------------------------------------------------------------------
# Playing a plan while recording.

ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
ENDINGS = (b"Keyboard input time has expired!", b"Loss of Carrier Detected!")


def shown_before_end(output):
    """The caller's text just before the door gave up waiting for a key,
    escape sequences taken out."""
    cut = max(output.rfind(e) for e in ENDINGS)
    if cut < 0:
        return None
    # The limit's message goes to row 23, after a colour.
    cut = output.rfind(b"\x1b[23;1H", 0, cut)
    return output[:cut]


class Caller:
    """Chooses keys by a plan: menu keys in order at the menus, and a policy
    for the game (the bet, how many games, which die to exchange)."""

    def __init__(self, plan):
        self.menu = list(plan.get("menu", "Q")) + list(plan.get("closing", "Q"))
        self.bets = list(plan.get("bets", ["10"]))
        self.games = plan.get("games", 1)
        self.moves = plan.get("moves", 12)
        self.forfeit = plan.get("forfeit", False)
        self.rng = random.Random(plan.get("policy", 7))
        self.lines = list(plan.get("lines", []))
        self.extra = dict(plan.get("extra", {}))  # move number: key before it
        self.moves_made = 0
        self.played = 0
        self.in_game = 0

    def key(self, raw):
        shown = ESCAPES.sub(b"", raw)
        tail = shown[-200:]
        if tail.endswith(b"PAUSE [\xfe]") or tail.rstrip(b"\x08 ").endswith(b"PAUSE [\xfe]"):
            return b" "
        if tail.endswith(b"max : "):
            self.in_game = 0
            bet = self.bets[0] if len(self.bets) == 1 else self.bets.pop(0)
            return bet.encode() + b"\r"
        if tail.endswith(b"Your choice : "):
            self.moves_made += 1
            extra = self.extra.pop(str(self.moves_made), None)
            if extra:
                return extra.encode()
            self.in_game += 1
            if self.in_game > self.moves:
                return b"Q"
            return b"\r"
        if tail.endswith(b"Exchange which die : "):
            return str(self.rng.randint(1, 6)).encode()
        if tail.endswith(b"Quit? [y/N]: "):
            return b"Y" if self.forfeit or self.in_game > self.moves else b"N"
        if tail.endswith(b"[Y/n] : "):
            self.played += 1
            return b"Y" if self.played < self.games else b"N"
        page = raw[raw.rfind(b"\x1b[2J"):]
        if b"\xaf" in page and re.search(rb"\x1b\[\d+;\d+H(\x1b\[[0-9;]*m)*$", raw):
            return self.menu.pop(0).encode() if self.menu else b"Q"
        if tail.endswith(b" : ") and self.lines:
            return self.lines.pop(0).encode() + b"\r"
        return None


def play(binary, visit):
    """Finds the visit's input by its plan; returns it."""
    keys = visit.get("prefix", "").encode("cp437")
    plan = visit.get("plan")
    if plan is None:
        return keys + visit.get("keys", "").encode("cp437")
    if visit["line"] == "local":
        # The local screen shows what a caller would see; the plan is
        # played on a standard-input line with the same seed and data, by
        # a caller of the same name with the sysop's access.
        name = keys.decode("cp437").rstrip("\r") or visit.get("caller", "Quincy Caller")
        remote = dict(visit, line="stdio", prefix="", caller=name, level=32000)
        remote.pop("args", None)
        return keys + play(binary, remote)
    caller = Caller(plan)
    for _ in range(2000):
        r = run(binary, visit, keys)
        shown = shown_before_end(r["caller"])
        if shown is None:
            return keys  # the visit ends with the keys it has
        if visit.get("env", {}).get("PIPSTACK_CHARSET") == "utf8":
            shown = shown.decode("utf-8", "replace").encode("cp437", "replace")
        k = caller.key(shown)
        if k is None:
            raise SystemExit("%s: no key for what the door shows: %r" % (visit["name"],
                                                                          shown[-120:]))
        keys += k
    raise SystemExit("%s: the plan did not end" % visit["name"])


# ----------------------------------------------------------------------------
# The visits.

def visits():
    v = []

    def add(name, line, **kw):
        kw.update(name=name, line=line)
        if "start" in kw:
            kw["from"] = kw.pop("start")
        v.append(kw)

    def game(menu="PQ", games=1, **kw):
        return dict(kw, menu=menu, games=games)

    # A new installation on 14 December: callers on each kind of line and
    # drop file, every menu, games won, lost, forfeited, the jackpots.
    add("a01-first-caller-quits", "stdio", plan={"menu": "Q"})
    add("a02-lost-to-computer", "stdio", seed=11, start="a01-first-caller-quits",
        plan=game())
    add("a03-socket-three-games", "socket", seed=12, caller="Rosa Marsh",
        start="a02-lost-to-computer", plan=game(games=3))
    add("a04-listings-info-help", "stdio", caller="Rosa Marsh", start="a03-socket-three-games",
        plan={"menu": "HYIQ"})
    add("a05-caller-wins", "stdio", seed=18, caller="Walt Winner", start="a04-listings-info-help",
        plan=game())
    add("a06-jackpot-dealt", "socket", seed=3, caller="Jack Potts", start="a05-caller-wins",
        plan=game())
    add("a07-computer-dealt-21", "stdio", seed=1, caller="Hal Ving",
        start="a06-jackpot-dealt", plan=game())
    add("a08-super-jackpot", "stdio", seed=2079, caller="Sue Perb",
        start="a07-computer-dealt-21", plan=game())
    add("a09-forfeit", "socket", seed=5, caller="Quincy Caller", start="a08-super-jackpot",
        plan=game(moves=1))
    add("a10-bets-refused", "stdio", seed=6, caller="Bea Tover", start="a09-forfeit",
        plan=game(bets=["5000", "0", "abc", "250"]))
    add("a11-help-and-redraw-in-game", "stdio", seed=7, caller="Rosa Marsh",
        start="a10-bets-refused", plan=game(extra={"1": "?", "3": "R"}))
    add("a12-all-in-and-lost", "socket", seed=8, caller="Al Lin", start="a11-help-and-redraw-in-game",
        plan=game(bets=["1000"], moves=1, games=2))
    add("a13-broke-caller-returns", "stdio", seed=9, caller="Al Lin",
        start="a12-all-in-and-lost", plan=game(games=2))
    add("a14-local-sysop-menu", "local", start="a13-broke-caller-returns",
        prefix="Sam Sysop\r", plan={"menu": "SBTSQQ", "lines": ["3", "20"]})
    add("a15-local-plays", "local", seed=20, start="a14-local-sysop-menu", prefix="Sam Sysop\r",
        plan=game(games=2))
    add("a16-out-of-turns", "stdio", seed=21, caller="Otto Turns", start="a15-local-plays",
        plan=game(games=5))
    add("a17-out-of-turns-returns", "stdio", seed=22, caller="Otto Turns",
        start="a16-out-of-turns", plan=game())
    add("a18-door-sys", "stdio", drop="door.sys", seed=23, caller="Dora Sys",
        start="a17-out-of-turns-returns", plan=game(games=2))
    add("a19-dorinfo", "stdio", drop="dorinfo", seed=24, caller="Dori Info",
        start="a18-door-sys", plan=game())
    add("a20-dorinfo-without-ansi", "stdio", drop="dorinfo", ansi=False, caller="Plain Text",
        start="a19-dorinfo", keys=" ")
    add("a21-utf8-caller", "socket", seed=25, caller="Ute Eff", start="a20-dorinfo-without-ansi",
        env={"PIPSTACK_CHARSET": "utf8"}, plan=game(menu="HPQ"))
    add("a22-telnet-on-stdio", "stdio", seed=26, caller="Tel Net", start="a21-utf8-caller",
        env={"PIPSTACK_LINE": "telnet"}, plan=game())
    add("a23-code-page-name", "stdio", seed=27, caller="Zo\u00eb \u00c5ngstr\u00f6m",
        start="a22-telnet-on-stdio", plan=game(menu="PYQ"))
    add("a24-long-name", "socket", seed=28,
        caller="Bartholomew Maximilian Fotheringham-Smythe", start="a23-code-page-name",
        plan=game(menu="YPQ"))
    add("a25-hangup-at-title", "stdio", caller="Hank Upton", start="a24-long-name",
        keys="", hangup=True)
    add("a26-hangup-keys-pending", "socket", seed=29, caller="Hank Upton",
        start="a25-hangup-at-title", keys=" P 10\r", hangup=True)
    add("a27-inactive-at-menu", "stdio", caller="Ina Active", start="a26-hangup-keys-pending",
        keys=" ")
    add("a28-door-sys-four-minutes", "stdio", drop="door.sys", minutes=4, seed=30,
        caller="Tim Out", start="a13-broke-caller-returns", plan=game(games=3, moves=6))
    add("a29-five-games", "socket", seed=31, caller="Fay Games", start="a27-inactive-at-menu",
        plan=game(games=5, moves=6))
    add("a30-scores-at-day-end", "stdio", caller="Rosa Marsh", start="a29-five-games",
        plan={"menu": "HQ", "closing": "HYQ"})

    # The next day: the daily winner paid, turns given again.
    day2 = "2026-12-15 09:30:00"
    add("b01-next-day-first-caller", "stdio", seed=40, date=day2, caller="Walt Winner",
        start="a30-scores-at-day-end", plan=game(menu="YPQ"))
    add("b02-turns-back", "socket", seed=41, date=day2, caller="Otto Turns",
        start="b01-next-day-first-caller", plan=game(games=2))
    add("b03-local-sysop-restores", "local", date=day2, start="b02-turns-back",
        prefix="Sam Sysop\r", plan={"menu": "STBQHQ", "lines": ["50"]})
    add("b04-broke-caller-next-day", "stdio", seed=42, date=day2, caller="Al Lin",
        start="b03-local-sysop-restores", plan=game())
    add("b05-many-games", "stdio", seed=43, date=day2, caller="Quincy Caller",
        start="b04-broke-caller-next-day", plan=game(games=6, moves=4, bets=["100"]))
    add("b06-listings", "socket", date=day2, caller="Rosa Marsh", start="b05-many-games",
        plan={"menu": "HYQ"})

    # A new month: the champion into the hall of fame.
    month = "2027-01-02 14:00:00"
    add("c01-new-month", "stdio", seed=50, date=month, caller="Rosa Marsh",
        start="b06-listings", plan=game(menu="HPQ"))
    add("c02-hall-of-fame", "socket", date=month, caller="Jack Potts", start="c01-new-month",
        plan={"menu": "HQ"})
    add("c03-new-month-plays", "stdio", seed=51, date=month, caller="Sue Perb",
        start="c02-hall-of-fame", plan=game(games=3))
    add("c04-local-new-month", "local", seed=52, date=month, start="c03-new-month-plays",
        prefix="Sam Sysop\r", plan=game(menu="YPQ"))
    add("c05-utf8-listings", "stdio", date=month, caller="Ute Eff", start="c04-local-new-month",
        env={"PIPSTACK_CHARSET": "utf8"}, plan={"menu": "HYIQ"})

    # Edges of the calendar, each from a fresh start or a day's data.
    add("d01-empty-socket-quits", "socket", caller="Nora New", plan={"menu": "Q"})
    add("d02-empty-local-sysop", "local", prefix="Sam Sysop\r", plan={"menu": "SQQ"})
    add("d03-midnight-in-game", "stdio", seed=60, date="2026-12-14 23:59:40",
        caller="Mid Night", start="a30-scores-at-day-end", plan=game(games=3))
    add("d04-leap-day", "socket", seed=61, date="2028-02-29 12:00:00", caller="Lea Pday",
        start="c05-utf8-listings", plan=game(menu="YPHQ"))
    add("d05-year-end", "stdio", seed=62, date="2026-12-31 23:00:00", caller="Eve Newyear",
        start="b06-listings", plan=game(menu="HPQ"))
    add("d06-door32-local-drop", "local", seed=63, args=["door.cfg"], start="a05-caller-wins",
        caller="Loc Al", plan=game())
    add("d07-empty-dorinfo-plays", "stdio", drop="dorinfo", seed=64, caller="Dee Info",
        plan=game(games=2))
    add("d08-empty-door-sys-super", "socket", seed=8145, caller="Sue Two",
        plan=game(menu="PHQ"))
    add("d09-jackpot-then-listings", "stdio", seed=24, caller="Jack Two",
        start="a01-first-caller-quits", plan=game(menu="PHYQ"))
    add("d10-won-then-more", "stdio", seed=20, caller="Win Two", start="a01-first-caller-quits",
        plan=game(games=3))
    add("d11-won-twice", "socket", seed=22, caller="Win Three", start="d10-won-then-more",
        plan=game(games=2))
    add("d12-socket-hangup-keys-pending", "socket", caller="Hal Pless", start="a01-first-caller-quits",
        keys=" I ", hangup=True)
    add("d13-inactive-in-game", "stdio", seed=65, caller="Ina Game",
        start="a01-first-caller-quits", keys=" P 10\r")
    add("d14-many-redraws", "stdio", seed=66, caller="Reed Raw", start="a01-first-caller-quits",
        plan=game(menu="?P?Q", extra={"1": "R", "2": "R", "4": "?"}))
    return v


# ----------------------------------------------------------------------------

def save(visit, keys, result):
    d = os.path.join(VISITS, visit["name"])
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(os.path.join(d, "files"))
    meta = {k: visit[k] for k in ("line", "drop", "caller", "from", "seed", "date", "env",
                                  "minutes", "ansi", "args", "hangup") if k in visit}
    meta["exit"] = result["exit"]
    with open(os.path.join(d, "visit.json"), "w") as f:
        json.dump(meta, f, indent=1, sort_keys=True)
        f.write("\n")
    for name, data in (("input.bin", keys), ("screen.txt", result["screen"])):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    for name, data in (("caller.bin.gz", result["caller"]), ("console.bin.gz", result["console"])):
        with open(os.path.join(d, name), "wb") as f:
            f.write(gzip.compress(data, mtime=0))
    for path, data in result["files"].items():
        full = os.path.join(d, "files", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def load(name):
    d = os.path.join(VISITS, name)
    with open(os.path.join(d, "visit.json")) as f:
        meta = json.load(f)
    meta["visit"] = name
    rec = {"exit": meta["exit"], "files": {}}
    for key, fname in (("input", "input.bin"), ("caller", "caller.bin.gz"),
                       ("console", "console.bin.gz"), ("screen", "screen.txt")):
        with open(os.path.join(d, fname), "rb") as f:
            rec[key] = f.read()
        if fname.endswith(".gz"):
            rec[key] = gzip.decompress(rec[key])
    base = os.path.join(d, "files")
    for root, _, names in os.walk(base):
        for n in names:
            full = os.path.join(root, n)
            with open(full, "rb") as f:
                rec["files"][os.path.relpath(full, base)] = f.read()
    return meta, rec


def first_difference(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n


def compare(name, rec, got):
    faults = []
    if rec["exit"] != got["exit"]:
        faults.append("exit code %r, recorded %r" % (got["exit"], rec["exit"]))
    for key in ("caller", "console", "screen"):
        if rec[key] != got[key]:
            at = first_difference(rec[key], got[key])
            faults.append("%s differs at byte %d of %d (recorded %d): recorded %r, now %r" % (
                key, at, len(got[key]), len(rec[key]), rec[key][at:at + 60], got[key][at:at + 60]))
    for path in sorted(set(rec["files"]) | set(got["files"])):
        a, b = rec["files"].get(path), got["files"].get(path)
        if a is None:
            faults.append("%s was not left by the recorded visit" % path)
        elif b is None:
            faults.append("%s is missing" % path)
        elif a != b:
            at = first_difference(a, b)
            faults.append("%s differs at byte %d: recorded %r, now %r" % (path, at, a[at:at + 40],
                                                                          b[at:at + 40]))
    return ["%s: %s" % (name, f) for f in faults]


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in ("check", "record"):
        raise SystemExit(__doc__)
    binary, mode, names = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    table = visits()
    if names:
        table = [v for v in table if v["name"] in names]
    if mode == "record":
        for visit in table:
            keys = play(binary, visit)
            result = run(binary, visit, keys)
            save(visit, keys, result)
            print("%-36s exit %s, %6d bytes to the caller, %d files" % (
                visit["name"], result["exit"], len(result["caller"]), len(result["files"])))
        return 0
    faults = []
    recorded = sorted(os.listdir(VISITS))
    known = {v["name"] for v in visits()}
    for name in recorded:
        if name not in known:
            faults.append("%s: recorded but not in the table" % name)
    for visit in table:
        if visit["name"] not in recorded:
            faults.append("%s: not recorded" % visit["name"])
            continue
        meta, rec = load(visit["name"])
        got = run(binary, visit, rec["input"])
        faults += compare(visit["name"], rec, got)
    for f in faults:
        print(f)
    print("replay: %d visits, %d faults" % (len(table), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
