#!/usr/bin/env python3
"""Several nodes playing at once on one data directory.

Starts N copies of the door (default 8) over standard input and output
(PIPSTACK_LINE=stdio), all in one directory and so on one `data`
directory, each as its own caller; a quarter of the nodes share their
caller's name with another node, so the same player is on two nodes at
once. Each node plays scripted games (bet, roll, exchange a die, another
game) and starts a new visit when one ends, for T seconds (default 60).
Then it checks and prints:

- games played, and every node's exit codes;
- the player file: 160 bytes a record, RecordNo 0..n-1, no name twice;
- the lock free at the end (its file stays: it is made once);
- the jackpot ledger: every change each node made to the jackpot (taken
  from the door's test trace, PIPSTACK_TRACE) against the final jackpot;
- the players' ledger: each player's balance and turns used against the
  changes every node made to them;
- today's high against the best score of a caller leaving;
- no balance in the player file below 0;
- the longest and the 99th-percentile wait for the node lock (goal: p99
  at most 20 ms) and how long it was held (goal: at most 50 ms).

With --all-in every bet is the whole balance the screen shows, so the
nodes that share a caller bet the same points at the same moment: each
point may be staked once only.

Usage: bench/multinode.py [--nodes N] [--seconds T] [--binary build/pipstack]
                          [--dir DIR] [--keep] [--all-in]
Exit code 0 when every check holds.
"""
import argparse
import fcntl
import os
import random
import re
import selectors
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
# The door waits for a key when it has sent nothing for this long (its
# own pauses between two pieces of output are 250 ms at most).
IDLE = 0.4


def real48(b):
    if b[0] == 0:
        return 0.0
    mant = int.from_bytes(b[1:6], "little") & ((1 << 39) - 1)
    sign = -1 if b[5] & 0x80 else 1
    return sign * (1 + mant / float(1 << 39)) * 2.0 ** (b[0] - 129)


def short_string(b):
    n = min(b[0], len(b) - 1)
    return b[1 : 1 + n].decode("latin-1")


def door_sys(name):
    lines = []
    for i in range(1, 21):
        lines.append(
            {1: "COM1:", 2: "38400", 10: name, 15: "10", 19: "60", 20: "GR"}.get(i, "1")
        )
    return "\r\n".join(lines) + "\r\n"


class Node:
    """One node: visits one after another until the time is up."""

    def __init__(self, index, name, root, binary, deadline, rng, all_in=False):
        self.all_in = all_in
        self.index = index
        self.name = name
        self.root = root
        self.binary = binary
        self.deadline = deadline
        self.rng = rng
        self.drop = os.path.join(root, "node%d" % index)
        os.makedirs(self.drop)
        with open(os.path.join(self.drop, "DOOR.SYS"), "w", newline="") as f:
            f.write(door_sys(name))
        self.cfg = os.path.join(self.drop, "node.cfg")
        with open(self.cfg, "w", newline="") as f:
            f.write("GAP\r\nnode%d\r\n\r\n\r\n0\r\n" % index)
        self.trace = os.path.join(self.drop, "trace.txt")
        self.exit_codes = []
        self.games = 0
        self.refused = 0
        self.proc = None
        self.buf = b""
        self.last_output = 0.0

    def start(self):
        env = dict(os.environ, PIPSTACK_LINE="stdio", PIPSTACK_TRACE=self.trace)
        self.proc = subprocess.Popen(
            [self.binary, os.path.relpath(self.cfg, self.root)],
            cwd=self.root,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            env=env,
        )
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.buf = b""

    def send(self, keys):
        self.buf = b""
        try:
            self.proc.stdin.write(keys)
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def react(self):
        """Answers the prompt the door shows last, once it waits for a key
        (no output for a moment)."""
        text = ANSI.sub(b"", self.buf)
        prompts = [
            (b"PAUSE", b" "),
            (b"Quit Pipstack", b"P" if time.time() < self.deadline else b"Q"),
            (b"Quit to BBS", b"Q"),
            (b"Enter bet", None),
            (b"Your choice", b"\r"),
            (b"Exchange which die", None),
            (b"Play another game", None),
            (b"Quit? [", b"N"),
        ]
        best, keys = -1, None
        for pattern, answer in prompts:
            at = text.rfind(pattern)
            if at > best:
                best, keys = at, (pattern, answer)
        if best < 0:
            return
        # Counted once, as the door asks again.
        self.refused += text.count(b"Too much!")
        pattern, answer = keys
        if pattern == b"Enter bet":
            shown = re.search(rb"Enter bet, ([0-9,]+) max", text[best:])
            if self.all_in and shown:
                answer = shown.group(1).replace(b",", b"") + b"\r"
            else:
                answer = str(self.rng.randint(1, 50)).encode() + b"\r"
        elif pattern == b"Exchange which die":
            answer = str(self.rng.randint(1, 6)).encode()
        elif pattern == b"Play another game":
            self.games += 1
            answer = b"Y" if time.time() < self.deadline else b"N"
        self.send(answer)


def run(args):
    root = args.dir or tempfile.mkdtemp(prefix="pipstack-multinode-")
    os.makedirs(os.path.join(root, "data"), exist_ok=True)
    binary = os.path.abspath(args.binary)
    rng = random.Random(args.seed)
    distinct = max(1, (args.nodes * 3) // 4)
    start = time.time()
    deadline = start + args.seconds
    nodes = [
        Node(i, "Bench Player %d" % (i % distinct), root, binary, deadline, random.Random(rng.random()),
             args.all_in)
        for i in range(args.nodes)
    ]
    sel = selectors.DefaultSelector()
    for n in nodes:
        n.start()
        sel.register(n.proc.stdout, selectors.EVENT_READ, n)
    hard_stop = deadline + 180
    running = set(nodes)
    while running:
        if time.time() > hard_stop:
            for n in running:
                n.proc.kill()
                n.exit_codes.append("killed")
            break
        now = time.time()
        for n in running:
            if n.buf and now - n.last_output > IDLE:
                n.react()
        for key, _ in sel.select(timeout=0.05):
            n = key.data
            try:
                chunk = os.read(key.fileobj.fileno(), 65536)
            except BlockingIOError:
                continue
            if chunk:
                n.buf = (n.buf + chunk)[-4096:]
                n.last_output = time.time()
                continue
            sel.unregister(key.fileobj)
            n.exit_codes.append(n.proc.wait())
            n.proc.stdout.close()
            n.proc.stdin.close()
            # Another visit while there is time for one.
            if time.time() < deadline - 5:
                n.start()
                sel.register(n.proc.stdout, selectors.EVENT_READ, n)
            else:
                running.discard(n)
    wall = time.time() - start
    return root, nodes, wall


def check(root, nodes, wall, args):
    ok = True

    def verdict(good, text):
        nonlocal ok
        ok = ok and good
        print(("ok    " if good else "FAIL  ") + text)

    data = os.path.join(root, "data")
    visits = sum(len(n.exit_codes) for n in nodes)
    codes = [c for n in nodes for c in n.exit_codes]
    print("nodes %d, %.0f s, %d visits, %d games, %d bets refused (above the balance)"
          % (len(nodes), wall, visits, sum(n.games for n in nodes), sum(n.refused for n in nodes)))
    verdict(all(c == 0 for c in codes), "exit codes: %s" % sorted(set(map(str, codes))))

    players = open(os.path.join(data, "PIPSTACK.Dat"), "rb").read()
    records = [players[i : i + 160] for i in range(0, len(players), 160)]
    damaged = 0 if len(players) % 160 == 0 else 1
    names = {}
    for i, r in enumerate(records):
        if len(r) < 160 or struct.unpack("<h", r[0:2])[0] != i:
            damaged += 1
            continue
        names.setdefault(short_string(r[2:33]).upper(), []).append(i)
    doubles = sum(len(v) - 1 for v in names.values())
    verdict(damaged == 0 and doubles == 0,
            "player file: %d records, %d damaged, %d names twice" % (len(records), damaged, doubles))
    lock_free = True
    if os.path.exists(os.path.join(data, "busy.$$$")):
        with open(os.path.join(data, "busy.$$$"), "rb+") as f:
            try:
                fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                fcntl.lockf(f, fcntl.LOCK_UN)
            except OSError:
                lock_free = False
    verdict(lock_free, "lock free at the end")
    leftovers = [f for f in os.listdir(data) if f.endswith(".tmp")]
    verdict(not leftovers, "no temporary files left %s" % (leftovers or ""))

    traces = []
    for n in nodes:
        if os.path.exists(n.trace):
            traces += open(n.trace, encoding="latin-1").read().splitlines()
    stats = open(os.path.join(data, "Stats.Dat"), "rb").read()
    jackpot = real48(stats[1157:1163])
    changes = [float(t.split()[1]) for t in traces if t.startswith("jackpot ")]
    expected = 10000 + sum(changes)
    lost = abs(expected - jackpot) > 0.01
    verdict(not lost, "jackpot ledger: %d changes, 10,000 + changes = %.2f, file %.2f" % (len(changes), expected, jackpot))

    # Each player: 1000 at the start of the day, then every node's changes.
    totals, turns = {}, {}
    for t in traces:
        if t.startswith("player "):
            _, dt, du, name = t.split(" ", 3)
            totals[name] = totals.get(name, 1000.0) + float(dt)
            turns[name] = turns.get(name, 0) + int(du)
    negative = [(short_string(r[2:33]), real48(r[33:39])) for r in records if real48(r[33:39]) < 0]
    verdict(not negative, "no balance below 0 %s" % (negative[:3] or ""))
    wrong = []
    for r in records:
        name = short_string(r[2:33])
        total = real48(r[33:39])
        used = struct.unpack("<h", r[45:47])[0]
        if name in totals and (abs(totals[name] - total) > 0.01 or turns[name] != used):
            wrong.append((name, totals[name], total, turns[name], used))
    verdict(not wrong, "players' ledger: %d players, %d differ %s" % (len(totals), len(wrong), wrong[:3] or ""))

    high = real48(stats[775:781])
    high_name = short_string(stats[781:1037])
    leaving = [(float(t.split()[1]), t.split(" ", 2)[2]) for t in traces if t.startswith("leaving ")]
    best = max([s for s, _ in leaving], default=0.0)
    holders = {name for s, name in leaving if s == best}
    verdict(high == best and (high_name in holders or not leaving),
            "today's high: %s %.0f, best score of a leaving caller %.0f" % (high_name, high, best))

    waits = sorted(int(t.split()[1]) / 1000.0 for t in traces if t.startswith("lockwait "))
    if waits:
        p99 = waits[min(len(waits) - 1, int(len(waits) * 0.99))]
        verdict(p99 <= 20, "lock wait: %d takes, longest %.1f ms, p99 %.2f ms, median %.3f ms"
                % (len(waits), waits[-1], p99, waits[len(waits) // 2]))
    holds = sorted(int(t.split()[1]) / 1000.0 for t in traces if t.startswith("lockheld "))
    if holds:
        p99 = holds[min(len(holds) - 1, int(len(holds) * 0.99))]
        verdict(holds[-1] <= 50, "lock held: %d holds, longest %.1f ms, p99 %.2f ms, median %.3f ms"
                % (len(holds), holds[-1], p99, holds[len(holds) // 2]))
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--nodes", type=int, default=8)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--binary", default="build/pipstack")
    ap.add_argument("--dir", help="directory to run in (default: a new temporary one)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", action="store_true", help="keep the directory")
    ap.add_argument("--all-in", action="store_true", help="every bet is the whole balance shown")
    args = ap.parse_args()
    root, nodes, wall = run(args)
    ok = check(root, nodes, wall, args)
    if args.keep or not ok:
        print("directory kept:", root)
    elif not args.dir:
        shutil.rmtree(root)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
