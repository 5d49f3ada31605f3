#!/usr/bin/env python3
"""Plays a remote caller of the real pipstack binary over a real line.

The caller's terminal is pyte, an independent terminal emulator: the door's
bytes (code page 437 with ANSI sequences) are fed to it, the test reads its
cells and colours, and it answers the door's cursor-position request itself.

    line_visit.py PIPSTACK_BINARY SCENARIO [--trace]

Each scenario starts the door in a fresh directory with a configuration file
and a drop file, plays the caller and checks what the caller's screen shows
and how the door ends. Exit status 0 when the scenario passed.
"""
import codecs
import fcntl
import os
import pty
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time
import tty

try:
    import pyte
except ImportError:  # Debian's python3-pyte lives in the system's packages
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

TRACE = "--trace" in sys.argv

PAUSE = "[■] PAUSE [■]"
IAC = 255
WILL, WONT, DO, DONT = 251, 252, 253, 254
ECHO, SGA, STATUS, TTYPE, NAWS = 1, 3, 5, 24, 31


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


class AnsiBbsScreen(pyte.Screen):
    """An 80 x 25 terminal as BBS callers use (ANSI-BBS): clearing the screen
    also puts the cursor home, a form feed clears the screen, and ESC[s and
    ESC[u save and restore the cursor."""

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()

    def form_feed(self):
        self.erase_in_display(2)


class AnsiBbsStream(pyte.Stream):
    basic = dict(pyte.Stream.basic)
    basic["\x0c"] = "form_feed"
    csi = dict(pyte.Stream.csi, s="save_cursor", u="restore_cursor")
    events = pyte.Stream.events | {"form_feed"}


class VtStream(pyte.Stream):
    """A VT-class terminal as xterm, PuTTY or a terminal's telnet client:
    ESC[2J clears without moving the cursor and a form feed is a line feed;
    ESC[s and ESC[u save and restore the cursor, as xterm does."""
    csi = dict(pyte.Stream.csi, s="save_cursor", u="restore_cursor")


class Terminal:
    """The caller's terminal on one end of the line."""

    def __init__(self, fd, telnet=False, vt=False, charset="cp437", answers=True,
                 negotiates=False):
        self.fd = fd
        self.telnet = telnet or negotiates
        # A telnet client that meets the door first: the door's option
        # commands are collected in commands, and answered as a client does
        # (DO for the door's WILL ECHO and WILL SUPPRESS-GO-AHEAD).
        self.negotiates = negotiates
        self.commands = []
        self._command = None
        # A UTF-8 terminal decodes what comes as UTF-8 and shows a byte that
        # is not UTF-8 as a failure of the test; its keys go out as UTF-8.
        self.charset = charset
        self.decoder = codecs.getincrementaldecoder(charset)()
        self.answers = answers
        if vt:
            self.screen = pyte.Screen(80, 25)
            self.stream = VtStream(self.screen)
        else:
            self.screen = AnsiBbsScreen(80, 25)
            self.stream = AnsiBbsStream(self.screen)
        self.screen.write_process_input = self._answer
        self.received = bytearray()
        self.closed = False
        self.last_byte_at = time.monotonic()
        self._iac = False
        # Set by a scenario: true once the door's process has ended.
        self.door_ended = lambda: False

    # The terminal's answers (the cursor position report) go to the door.
    def _answer(self, text):
        if self.answers:
            self.send(text.encode("latin-1"))

    def send(self, data):
        if isinstance(data, str):
            data = data.encode(self.charset)
        os.write(self.fd, data)

    def feed(self, data):
        try:
            self.stream.feed(self.decoder.decode(data))
        except UnicodeDecodeError as e:
            raise Failure("the door sent what a %s terminal cannot show: %s" % (self.charset, e))

    def _unescape(self, data):
        """Takes the telnet escaping off the door's bytes (IAC IAC is 255)."""
        out = bytearray()
        for b in data:
            if self._command is not None:
                self._take_command(self._command, b)
                self._command = None
            elif self._iac and self.negotiates and b != IAC:
                self._iac = False
                check(b in (WILL, WONT, DO, DONT), "the door sent IAC %d" % b)
                self._command = b
            elif self._iac:
                self._iac = False
                check(b == IAC, "the door sent IAC %d, not a doubled 255" % b)
                out.append(IAC)
            elif b == IAC:
                self._iac = True
            else:
                out.append(b)
        return bytes(out)

    def _take_command(self, command, option):
        self.commands.append((command, option))
        if TRACE:
            sys.stderr.write("<< IAC %d %d\n" % (command, option))
        if command == WILL and option in (ECHO, SGA):
            self.send(bytes([IAC, DO, option]))

    def pump(self, seconds):
        """Takes in what the door sends for the given time."""
        end = time.monotonic() + seconds
        while not self.closed:
            left = end - time.monotonic()
            if left <= 0:
                break
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError as e:
                sys.stderr.write("READ ERROR %r at %.3f\n" % (e, time.monotonic()))
                data = b""
            if not data:
                sys.stderr.write("CLOSED at %.3f\n" % time.monotonic())
                self.closed = True
                break
            self.received += data
            self.last_byte_at = time.monotonic()
            if self.telnet:
                data = self._unescape(data)
            self.feed(data)
            if TRACE:
                sys.stderr.write("<< %r\n" % data)

    def quiet_for(self):
        return time.monotonic() - self.last_byte_at

    def wait_for(self, test, what, timeout=20.0, quiet=0.15, idle=None):
        """Waits until test() holds and the door has been quiet a moment.
        With idle, the wait also ends as soon as the door has sent nothing
        for that long; while it keeps drawing, timeout is the limit."""
        began = time.monotonic()
        end = began + timeout
        while time.monotonic() < end:
            if idle is not None and self.quiet_for() > idle:
                break
            self.pump(0.05)
            if test() and self.quiet_for() >= quiet:
                return
            if (self.closed or self.door_ended()) and not test():
                self.pump(0.2)  # what the door wrote last
                if test():
                    return
                break
        raise Failure("waited %.1f s for %s (the door %s, the line %s, last byte %.1f s ago);"
                      " the caller's screen shows:\n%s"
                      % (time.monotonic() - began, what,
                         "had ended" if self.door_ended() else "was running",
                         "closed" if self.closed else "open", self.quiet_for(), self.dump()))

    def wait_text(self, text, timeout=20.0):
        self.wait_for(lambda: self.find(text) is not None, repr(text), timeout)

    # Reading the screen (columns and rows count from 1).
    def row(self, r):
        return self.screen.display[r - 1]

    def text(self, col, row, n):
        return self.row(row)[col - 1:col - 1 + n]

    def cell(self, col, row):
        return self.screen.buffer[row - 1][col - 1]

    def find(self, text):
        for r in range(1, 26):
            c = self.row(r).find(text)
            if c >= 0:
                return c + 1, r
        return None

    def cursor(self):
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    def before_cursor(self):
        x, y = self.cursor()
        return self.row(y)[:x - 1].rstrip()

    def at_cursor(self):
        x, y = self.cursor()
        return self.row(y)[x - 1:]

    def dump(self):
        x, y = self.cursor()
        lines = ["%2d|%s|" % (i + 1, line) for i, line in enumerate(self.screen.display)]
        return "\n".join(lines) + "\ncursor at column %d, row %d" % (x, y)

    def expect_at(self, col, row, text, fg=None, bg=None, bold=None):
        got = self.text(col, row, len(text))
        check(got == text, "at column %d, row %d: %r expected, %r shown\n%s"
              % (col, row, text, got, self.dump()))
        for i in range(len(text)):
            c = self.cell(col + i, row)
            for name, want, have in (("colour", fg, c.fg), ("ground", bg, c.bg),
                                     ("brightness", bold, c.bold)):
                check(want is None or want == have,
                      "at column %d, row %d: %s %r expected, %r shown"
                      % (col + i, row, name, want, have))


class Door:
    """The door binary in a fresh directory, with its configuration file."""

    current = None  # the door of the scenario, for the report of a failure

    def __init__(self, binary, bbs_type, drop_name, drop_lines):
        self.binary = binary
        self.dir = tempfile.mkdtemp(prefix="pipstack-e2e-")
        os.mkdir(os.path.join(self.dir, "drop"))
        with open(os.path.join(self.dir, "door.cfg"), "wb") as f:
            f.write(("%s\r\n%s/drop\r\n\r\n\r\n0\r\n" % (bbs_type, self.dir)).encode())
        with open(os.path.join(self.dir, "drop", drop_name), "wb") as f:
            f.write(("\r\n".join(drop_lines) + "\r\n").encode("cp437"))
        self.proc = None
        self.final_state = ""
        self.console = os.path.join(self.dir, "console.txt")

    def start(self, env_line=None, stdin=subprocess.DEVNULL, stdout=None, pass_fds=(),
              extra_env=None):
        env = dict(os.environ)
        env.pop("PIPSTACK_LINE", None)
        env.pop("PIPSTACK_SCREEN_DUMP", None)
        if env_line is not None:
            env["PIPSTACK_LINE"] = env_line
        env.update(extra_env or {})
        out = stdout if stdout is not None else open(self.console, "wb")
        self.proc = subprocess.Popen([self.binary, "door.cfg"], cwd=self.dir, env=env,
                                     stdin=stdin, stdout=out, stderr=subprocess.STDOUT,
                                     pass_fds=pass_fds)
        if stdout is None:
            out.close()
        Door.current = self

    def state(self):
        if not self.proc:
            return "the door was not started"
        code = self.proc.poll()
        if code is None:
            return "the door is still running" + where_it_stands(self.proc.pid)
        return "the door ended with exit code %d; its console said:\n%s" % (
            code, self.console_text()[-2000:])

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("the door did not end within %.1f seconds" % timeout)

    def console_text(self):
        try:
            with open(self.console, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def cleanup(self):
        self.final_state = self.state()
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def where_it_stands(pid):
    """Where a door that should have gone on stands: the kernel's wait
    channel and, when gdb is there, the stack of every thread."""
    parts = []
    try:
        with open("/proc/%d/wchan" % pid) as f:
            parts.append("wait channel: " + f.read())
    except OSError:
        pass
    if shutil.which("gdb"):
        try:
            bt = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex",
                                 "thread apply all bt"], capture_output=True, text=True,
                                timeout=30).stdout
            parts.append("its stack:\n" + bt[-6000:])
        except (OSError, subprocess.SubprocessError):
            pass
    return "".join("\n" + p for p in parts)


def door_sys(port="COM1:", rate="38400", name="Quincy Caller", minutes="60"):
    lines = [""] * 20
    lines[0] = port
    lines[1] = rate
    lines[2] = "8"
    lines[3] = "1"
    lines[4:9] = ["Y", "Y", "Y", "Y", "Springfield"]
    lines[9] = name
    lines[10:14] = ["555-0100", "555-0101", "PASSWORD", "0"]
    lines[14] = "100"  # security level
    lines[15:18] = ["1", "12/13/26", "3600"]
    lines[18] = minutes
    lines[19] = "GR"
    return lines


def door32_sys(comm_type, handle, name="Quincy Caller"):
    return [str(comm_type), str(handle), "38400", "Test BBS 1.0", "7", name, "Quincy",
            "100", "60", "1", "1"]


# ----------------------------------------------------------------------------
# The caller's side of a visit.

def at_pause(t):
    return t.at_cursor().startswith(PAUSE)


def prompt_is(t, *endings):
    before = t.before_cursor()
    return any(before.endswith(e) for e in endings)


def press(t, key, keys_wrap=None):
    data = key.encode(t.charset) if isinstance(key, str) else key
    t.send(keys_wrap(data) if keys_wrap else data)


def die_face(t, col, row):
    """Counts the pips of the die box whose top-left cell is at col, row."""
    pips = 0
    for r in range(row + 1, row + 4):
        pips += t.text(col + 2, r, 9).count("■")
    return pips


DIE_COLUMNS = (2, 15, 28, 41, 54, 67)


def choose_exchange(t):
    """Picks the die whose exchange brings the caller's total nearest to 21."""
    mine = [die_face(t, c, 8) for c in DIE_COLUMNS]
    rolled = die_face(t, 67, 15)
    check(all(1 <= v <= 6 for v in mine) and 1 <= rolled <= 6,
          "dice not readable: %r, rolled %r\n%s" % (mine, rolled, t.dump()))
    total = sum(mine)
    best = min(range(6), key=lambda i: (abs(total - mine[i] + rolled - 21), i))
    return str(best + 1), mine, rolled


def check_game_screen(t):
    """Chosen cells of the fixed game screen, with their colours."""
    t.expect_at(3, 1, "Computer's Dice ", fg="brown", bg="black", bold=True)
    t.expect_at(19, 1, ":", fg="white", bold=True)
    t.expect_at(3, 7, "Your Dice ", fg="brown", bold=True)
    t.expect_at(9, 18, "[ENTER]", fg="brown", bold=True)
    t.expect_at(21, 18, "Roll Die", fg="cyan", bold=False)
    t.expect_at(45, 19, "Help Me!", fg="cyan")
    t.expect_at(1, 15, "┌" + "─" * 62 + "┐", fg="cyan")
    t.expect_at(69, 20, "Roll Dice ", fg="white", bg="red", bold=True)
    # A die box: lit top-left edge in light cyan, dark right edge, on cyan.
    t.expect_at(2, 8, "▌┌", fg="cyan", bg="cyan", bold=True)
    t.expect_at(13, 8, "┐▐", fg="black", bg="cyan", bold=False)
    t.expect_at(7, 13, "#1", fg="white", bg="red", bold=True)


def play_visit(t, door, keys_wrap=None, log=None, hook=None):
    """A whole visit: title, main menu, one game played to its end, the
    closing menu and the closing screen. Returns the door's exit code.
    hook, when given, is called with "title", "main menu", "deal" and
    "closing menu" the first time each is shown, before its key is sent."""
    log = log or (lambda *_: None)
    hook = hook or (lambda *_: None)
    t.wait_for(lambda: at_pause(t), "the title screen's pause prompt")
    check(t.find("by Larkspire Software") or t.find("v1.0"), "no title screen\n" + t.dump())
    hook("title")
    played = False
    decided = False
    forfeit = False
    moves = 0
    rolls = 0


    bets = 0
    deadline = time.monotonic() + 100
    while time.monotonic() < deadline:
        t.wait_for(lambda: at_pause(t) or prompt_is(
            t, "»", "Your choice :", "Exchange which die :", "max :", "[Y/n] :", "]:")
            or t.closed, "a prompt", timeout=90, quiet=0.3, idle=20)
        if t.closed:
            break
        before = t.before_cursor()
        if at_pause(t):
            log("pause")
            press(t, " ", keys_wrap)
        elif before.endswith("max :"):
            if not bets:
                hook("deal")  # the dice are dealt before the bet is asked
            bets += 1
            log("bet")
            check_game_screen(t)
            press(t, "10\r", keys_wrap)
        elif before.endswith("Your choice :"):
            moves += 1
            if moves > 15:
                # A long game: forfeit it, which ends it as well.
                log("forfeit")
                forfeit = True
                press(t, "q", keys_wrap)
            else:
                rolls += 1
                press(t, "\r", keys_wrap)
        elif before.endswith("Exchange which die :"):
            key, mine, rolled = choose_exchange(t)
            log("dice %r rolled %d: exchange %s" % (mine, rolled, key))
            press(t, key, keys_wrap)
        elif before.endswith("[Y/n] :"):
            won = b"You have BlackJack!   You won 10 points." in t.received
            lost = b"Computer has BlackJack!   You lost 10 points." in t.received
            check(won or lost, "no result of the game\n" + t.dump())
            log("game over:", "won" if won else "lost")
            decided = True
            press(t, "n", keys_wrap)
        elif before.endswith("]:"):
            # The forfeit question.
            decided = forfeit
            press(t, "y" if forfeit else "n", keys_wrap)
        elif before.endswith("»"):
            screen_text = "\n".join(t.screen.display)
            if "Play Pipstack" in screen_text and not played:
                hook("main menu")
                log("main menu: play")
                played = True
                press(t, "p", keys_wrap)
            elif "Play Pipstack" in screen_text:
                press(t, "q", keys_wrap)
            else:
                hook("closing menu")
                log("closing menu: quit")
                press(t, "q", keys_wrap)
                break
        # The answer has to change the screen before the next prompt counts.
        mark = len(t.received)
        t.wait_for(lambda: len(t.received) > mark or t.closed, "the door's answer", timeout=10,
                   quiet=0)
    check(played, "the main menu was never offered")
    check(decided, "no game was played to its end\n" + t.dump())
    # One Enter is one key: no roll came without an Enter of its own.
    asked = bytes(t.received).count(b"Exchange which die ")
    check(asked == rolls, "%d rolls for %d Enters" % (asked, rolls))
    code = door.wait(20)
    t.pump(0.3)
    check(t.find("Compiled") is not None, "no closing screen\n" + t.dump())
    return code


# ----------------------------------------------------------------------------
# Scenarios.

def pty_pair():
    master, slave = pty.openpty()
    return master, slave, os.ttyname(slave)


def scenario_serial_visit(binary):
    """DOOR.SYS for COM1 at 38400, the line on a pseudo-terminal."""
    master, slave, name = pty_pair()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys())
    try:
        door.start(env_line=name)
        t = Terminal(master)
        t.door_ended = lambda: door.proc.poll() is not None
        code = play_visit(t, door, log=trace)
        check(code == 0, "exit code %r" % code)
        # The status line is the sysop's: it never reaches the caller.
        check(t.row(24).strip() == "" and t.row(25).strip() == "",
              "rows 24 and 25 show something\n" + t.dump())
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def scenario_serial_xoff(binary):
    """XOFF holds the door's output, XON lets it go on."""
    master, slave, name = pty_pair()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys())
    try:
        door.start(env_line=name)
        t = Terminal(master)
        t.wait_for(lambda: at_pause(t), "the title screen's pause prompt")
        t.send(b" ")
        t.wait_for(lambda: prompt_is(t, "»"), "the main menu")
        check(t.find("HighScores") is not None, "no HighScores entry\n" + t.dump())
        # The key and an XOFF together: the entry's word and the listing
        # that follows are held.
        before = len(t.received)
        t.send(b"H\x13")
        t.pump(2.0)
        check(len(t.received) == before,
              "the door sent %d bytes after XOFF" % (len(t.received) - before))
        t.send(b"\x11")
        t.wait_text("H I G H   S C O R E S", timeout=10)
        # XOFF once more at the listing's pause; any other key lets the
        # held output go as well and is taken as the key.
        t.wait_for(lambda: at_pause(t), "the listing's pause prompt")
        t.send(b"\x13")
        t.pump(0.5)
        t.send(b" ")
        t.wait_text("M o n t h l y   C h a m p s", timeout=10)
        t.wait_for(lambda: at_pause(t), "the next pause prompt")
        t.send(b" ")
        t.wait_for(lambda: prompt_is(t, "»"), "the main menu again")
        os.close(master)
        master = -1
        check(door.wait(5) == 0, "exit code not 0")
    finally:
        door.cleanup()
        if master >= 0:
            os.close(master)
        os.close(slave)


def scenario_serial_hangup(binary):
    """The caller hangs up at a prompt: the door ends within a second or two,
    with exit code 0."""
    master, slave, name = pty_pair()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys())
    try:
        door.start(env_line=name)
        t = Terminal(master)
        t.wait_for(lambda: at_pause(t), "the title screen's pause prompt")
        t.pump(1.0)
        hung_up = time.monotonic()
        os.close(master)
        master = -1
        code = door.wait(10)
        took = time.monotonic() - hung_up
        check(code == 0, "exit code %r" % code)
        check(took < 2.5, "the door took %.2f s to see the hang-up" % took)
        trace("ended %.2f s after the hang-up" % took)
    finally:
        door.cleanup()
        if master >= 0:
            os.close(master)
        os.close(slave)


def telnet_keys(data):
    """Wraps keys the way a telnet client mixes in its own talk: option
    negotiations and a subnegotiation around them, Enter as CR LF or CR NUL."""
    wrapped = bytearray(b"\xff\xfd\x01\xff\xfb\x18")
    for b in data:
        if b == 13:
            wrapped += b"\r\n" if len(wrapped) % 2 else b"\r\x00"
        else:
            wrapped.append(b)
        wrapped += b"\xff\xfa\x18\x00ANSI\xff\xf0\xff\xf1"
    return bytes(wrapped)


def scenario_telnet_visit(binary):
    """DOOR32.SYS of comm type 2 with a socket handle; the caller's keys come
    with telnet negotiations mixed in."""
    door_end, caller_end = socket.socketpair()
    handle = door_end.fileno()
    door = Door(binary, "DOOR32", "DOOR32.SYS", door32_sys(2, handle))
    try:
        door.start(pass_fds=(handle,))
        door_end.close()
        t = Terminal(caller_end.fileno(), telnet=True)
        t.door_ended = lambda: door.proc.poll() is not None
        code = play_visit(t, door, keys_wrap=telnet_keys, log=trace)
        check(code == 0, "exit code %r" % code)
    finally:
        door.cleanup()
        caller_end.close()


def scenario_telnet_hangup(binary):
    """PIPSTACK_LINE=fd:N: the caller closes the connection at a prompt; the
    door says so on the caller's screen and ends with exit code 0."""
    door_end, caller_end = socket.socketpair()
    handle = door_end.fileno()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys(port="COM0:"))
    try:
        door.start(env_line="fd:%d" % handle, pass_fds=(handle,))
        door_end.close()
        t = Terminal(caller_end.fileno(), telnet=True)
        t.wait_for(lambda: at_pause(t), "the title screen's pause prompt")
        t.send(telnet_keys(b" "))
        t.wait_for(lambda: prompt_is(t, "»"), "the main menu")
        caller_end.shutdown(socket.SHUT_WR)
        t.wait_text("Loss of Carrier Detected!  Returning to BBS!", timeout=5)
        x, y = t.find("Loss of Carrier Detected!")
        t.expect_at(x, y, "Loss of Carrier Detected!  Returning to BBS!", fg="brown", bold=True)
        check(door.wait(5) == 0, "exit code not 0")
    finally:
        door.cleanup()
        caller_end.close()


def scenario_telnet_hangup_while_dealing(binary):
    """The caller closes the connection while the dice are dealt (six seconds
    of flickering dice): the door ends within a second, saying so."""
    door_end, caller_end = socket.socketpair()
    handle = door_end.fileno()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys(port="COM0:"))
    dump = os.path.join(door.dir, "screen.txt")
    try:
        door.start(env_line="fd:%d" % handle, pass_fds=(handle,),
                   extra_env={"PIPSTACK_SCREEN_DUMP": dump})
        door_end.close()
        t = Terminal(caller_end.fileno(), telnet=True)
        t.wait_for(lambda: at_pause(t), "the title screen's pause prompt")
        t.send(telnet_keys(b" "))
        t.wait_for(lambda: prompt_is(t, "»"), "the main menu")
        t.send(telnet_keys(b"p"))
        t.wait_for(lambda: at_pause(t), "today's high before the games")
        t.send(telnet_keys(b" "))
        t.wait_for(lambda: b"Rolling Computer's Dice..." in t.received, "the dealing",
                   timeout=5, quiet=0)
        t.pump(0.5)
        caller_end.shutdown(socket.SHUT_WR)
        hung_up = time.monotonic()
        # The caller's side still takes in what the door sends.
        while door.proc.poll() is None and time.monotonic() < hung_up + 10:
            t.pump(0.02)
        took = time.monotonic() - hung_up
        code = door.wait(1)
        t.pump(0.3)
        check(code == 0, "exit code %r" % code)
        # Output still queued for a caller who has gone is given up as soon
        # as the line cannot take it, so the notice is looked for on the
        # door's own screen, where it always stands.
        local = local_screen_rows(dump)
        check(local is not None and
              any("Loss of Carrier Detected!  Returning to BBS!" in row for row in local[21:23]),
              "no word of the lost carrier on the local screen:\n%s" % ("\n".join(local or [])))
        check(took < 1.5, "the door took %.2f s to see the hang-up" % took)
        trace("ended %.2f s after the hang-up" % took)
    finally:
        door.cleanup()
        caller_end.close()


def enter_as_telnet_client(data):
    """Keys as a telnet client in character mode sends them: Enter as CR NUL
    or CR LF in turn, a 255 doubled. A 255 goes before each menu key, where
    the menus pass over it."""
    out = bytearray()
    for b in data:
        if b in b"pq":
            out += b"\xff\xff"
        if b == 13:
            enter_as_telnet_client.crlf = not getattr(enter_as_telnet_client, "crlf", False)
            out += b"\r\n" if enter_as_telnet_client.crlf else b"\r\x00"
        elif b == IAC:
            out += b"\xff\xff"
        else:
            out.append(b)
    return bytes(out)


def negotiated_visit(binary, door, t, started):
    """The door as the telnet server of a client that meets it first: its
    offer, its answers to the client's own options, a visit played with
    the client's keys, and auto choosing UTF-8 at once."""
    t.door_ended = lambda: door.proc.poll() is not None
    # The offer comes first, before anything else the door sends.
    t.wait_for(lambda: len(t.commands) >= 2, "the door's offer", timeout=10, quiet=0)
    check(t.commands[:2] == [(WILL, ECHO), (WILL, SGA)],
          "the door offered %r" % t.commands)
    check(bytes(t.received).startswith(bytes([IAC, WILL, ECHO, IAC, WILL, SGA])),
          "the offer was not the first thing sent: %r" % bytes(t.received[:12]))
    # What a client asks on its own: each is refused once, with the
    # refusal that fits; a request for what already holds is not answered.
    t.send(bytes([IAC, WILL, TTYPE, IAC, WILL, NAWS, IAC, DO, STATUS, IAC, DO, ECHO,
                  IAC, WILL, SGA]))
    t.wait_for(lambda: len(t.commands) >= 6, "the door's answers", timeout=10, quiet=0.5)
    answers = t.commands[2:]
    check(answers == [(DONT, TTYPE), (DONT, NAWS), (WONT, STATUS), (DO, SGA)],
          "the door answered %r" % answers)
    # The position request was answered at once: UTF-8 is chosen well
    # within the ANSI wait, and the title comes in UTF-8.
    t.wait_for(lambda: at_pause(t), "the title screen's pause prompt")
    took = time.monotonic() - started
    check(took < 2.5, "the title took %.2f s" % took)
    check("═".encode() in bytes(t.received), "no UTF-8 box glyphs: auto chose code page 437")
    code = play_visit(t, door, keys_wrap=enter_as_telnet_client, log=trace)
    check(code == 0, "exit code %r" % code)
    # Nothing more was negotiated: no answer loops.
    check(len(t.commands) == 6, "the door went on negotiating: %r" % t.commands[6:])


def scenario_telnet_server_socket(binary):
    """PIPSTACK_LINE=telnet:N (inetd hands the client's socket over): the door
    negotiates as a telnet server."""
    door_end, caller_end = socket.socketpair()
    handle = door_end.fileno()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys(port="COM0:"))
    try:
        t = Terminal(caller_end.fileno(), vt=True, charset="utf-8", negotiates=True)
        started = time.monotonic()
        door.start(env_line="telnet:%d" % handle, pass_fds=(handle,),
                   extra_env={"PIPSTACK_CHARSET": "auto"})
        door_end.close()
        negotiated_visit(binary, door, t, started)
    finally:
        door.cleanup()
        caller_end.close()


def scenario_telnet_server_stdio(binary):
    """PIPSTACK_LINE=telnet on a pseudo-terminal (socat with pty,raw,echo=0
    passes the client's bytes through): the door negotiates as a telnet
    server, and gives the terminal back as it found it."""
    master, slave, _ = pty_pair()
    # socat's pty,raw,echo=0: the client's bytes reach the door unchanged.
    tty.setraw(slave)
    raw = termios.tcgetattr(slave)
    door = Door(binary, "GAP", "DOOR.SYS", door_sys(port="COM0:"))
    try:
        t = Terminal(master, vt=True, charset="utf-8", negotiates=True)
        started = time.monotonic()
        door.start(env_line="telnet", stdin=slave, stdout=slave,
                   extra_env={"PIPSTACK_CHARSET": "auto"})
        negotiated_visit(binary, door, t, started)
        check(termios.tcgetattr(slave) == raw, "the terminal was not given back as found")
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def run_on_stdio(binary, bbs_type, drop_name, drop_lines, env_line, keys_wrap=None):
    master, slave, _ = pty_pair()
    door = Door(binary, bbs_type, drop_name, drop_lines)
    try:
        door.start(env_line=env_line, stdin=slave, stdout=slave)
        t = Terminal(master)
        t.door_ended = lambda: door.proc.poll() is not None
        code = play_visit(t, door, keys_wrap=keys_wrap, log=trace)
        check(code == 0, "exit code %r" % code)
        # Nothing meant for the sysop reached the caller: no status line,
        # no console messages.
        check(t.row(24).strip() == "" and t.row(25).strip() == "",
              "rows 24 and 25 show something\n" + t.dump())
        check(b"\xe2\x96\xa0 " not in bytes(t.received) and "Quincy Caller" not in
              "\n".join(t.screen.display[22:]), "a console message reached the caller")
        # The terminal is handed back as the door found it.
        mode = termios.tcgetattr(slave)
        check(mode[3] & termios.ICANON and mode[3] & termios.ECHO,
              "the terminal was left raw")
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def scenario_stdio_visit(binary):
    """PIPSTACK_LINE=stdio with a DOOR.SYS that says COM0 (local): the caller
    on standard input and output is remote all the same."""
    run_on_stdio(binary, "GAP", "DOOR.SYS", door_sys(port="COM0:"), "stdio")


def scenario_door32_stdio_visit(binary):
    """DOOR32.SYS of comm type 2 whose handle is the door's own standard input,
    a terminal and no socket: the caller is on standard input and output."""
    run_on_stdio(binary, "DOOR32", "DOOR32.SYS", door32_sys(2, 0), None)


def scenario_stdio_crlf_visit(binary):
    """A telnet client behind a pty host: every Enter arrives as CR LF (the bet
    too) and each pause is answered with Enter as CR NUL."""
    def enter_as_telnet_sends_it(data):
        return data.replace(b"\r", b"\r\n").replace(b" ", b"\r\0")
    run_on_stdio(binary, "GAP", "DOOR.SYS", door_sys(port="COM0:"), "stdio",
                 keys_wrap=enter_as_telnet_sends_it)


def scenario_stdio_ctrl_j_visit(binary):
    """Each roll is asked with Ctrl-J (LF), which the game's prompts take as
    Enter, right after a bet that ended in CR: a LF typed on its own is a
    key, not the second half of the CR before it. (A game the deal decides
    has no roll: the visit is played again.)"""
    lfs = []

    def rolls_with_ctrl_j(data):
        if data == b"\r":
            lfs.append(1)
            return b"\n"
        return data
    for _ in range(3):
        run_on_stdio(binary, "GAP", "DOOR.SYS", door_sys(port="COM0:"), "stdio",
                     keys_wrap=rolls_with_ctrl_j)
        if lfs:
            return
    raise Failure("three deals in a row decided the game: no roll was asked")


class SysopConsole:
    """The sysop's terminal: the door's standard input and output, a
    pseudo-terminal whose output is read and thrown away (the door must
    never block on it)."""

    def __init__(self):
        self.master, self.slave, _ = pty_pair()
        set_window_size(self.slave)

    def drain(self):
        while select.select([self.master], [], [], 0)[0]:
            try:
                if not os.read(self.master, 65536):
                    return
            except OSError:
                return

    def press(self, keys):
        os.write(self.master, keys)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def set_window_size(fd):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))


F10 = b"\x1b[21~"  # as xterm sends it


def chat_hangup(binary, ansi):
    """The sysop presses F10 on the console; in the chat the caller hangs up
    while nobody types: the door ends within a second with the carrier
    notice and exit code 0, and the visit log says so."""
    master, slave, name = pty_pair()
    console = SysopConsole()
    drop = door_sys()
    if not ansi:
        drop[19] = "NG"
    door = Door(binary, "GAP", "DOOR.SYS", drop)
    dump = os.path.join(door.dir, "screen.txt")
    try:
        door.start(env_line=name, stdin=console.slave, stdout=console.slave,
                   extra_env={"PIPSTACK_SCREEN_DUMP": dump})
        # A terminal without ANSI does not answer the chat's probe either.
        t = Terminal(master, answers=ansi)
        t.door_ended = lambda: door.proc.poll() is not None

        def pump(seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end and not t.closed:
                console.drain()
                t.pump(0.05)

        def wait(test, what, timeout):
            end = time.monotonic() + timeout
            while not test():
                check(time.monotonic() < end and door.proc.poll() is None,
                      "waited for %s\n%s" % (what, t.dump()))
                pump(0.1)

        if ansi:
            wait(lambda: at_pause(t), "the title screen's pause prompt", 20)
        else:
            wait(lambda: t.find("MUST have Ansi") is not None, "the notice for no ANSI", 20)
        pump(0.5)
        console.press(F10)
        wait(lambda: b"Chat Mode" in t.received if ansi else
             b"Chat mode entered" in t.received, "the chat", 10)
        pump(1.5)
        check(door.proc.poll() is None, "the door ended before the hang-up")
        os.close(master)
        master = -1
        hung_up = time.monotonic()
        while door.proc.poll() is None and time.monotonic() < hung_up + 10:
            console.drain()
            time.sleep(0.02)
        took = time.monotonic() - hung_up
        code = door.wait(1)
        check(code == 0, "exit code %r" % code)
        check(took < 1.5, "the door took %.2f s to see the hang-up in chat" % took)
        local = local_screen_rows(dump)
        check(local is not None and
              any("Loss of Carrier Detected!  Returning to BBS!" in row for row in local),
              "no word of the lost carrier on the local screen:\n%s" % "\n".join(local or []))
        with open(os.path.join(door.dir, "data", "Visits.Log"), "rb") as f:
            log = f.read().decode("utf-8", "replace")
        fields = log.rstrip("\r\n").split("\n")[-1].split("\t")
        check(len(fields) == 9 and fields[3] == "carrier" and fields[4] == "bbs",
              "the visit log says %r" % log)
        trace("ended %.2f s after the hang-up" % took)
    finally:
        door.cleanup()
        if master >= 0:
            os.close(master)
        os.close(slave)
        console.close()


def scenario_chat_hangup(binary):
    chat_hangup(binary, ansi=True)


def scenario_line_chat_hangup(binary):
    chat_hangup(binary, ansi=False)


def scenario_function_keys(binary):
    """The caller's function and cursor keys, as xterm, VT100, the Linux
    console and SCO terminals send them, act as nothing: at the main menu
    (F1 and Home are not P and H), at the bet's line prompt (an arrow types
    no "[A") and at the closing menu (F2 is not Q). The visit goes on."""
    master, slave, name = pty_pair()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys())
    keys = [b"\x1bOP", b"\x1b[H", b"\x1bOQ", b"\x1b[A", b"\x1bOA", b"\x1b[1;5A", b"\x1b[[A",
            b"\x1b[M", b"\x1b[11~", b"\x1b[15;2~", b"\x1b[21~", b"\x1b[20~", b"\x1b[1~",
            b"\x1b[4~", b"\x1b[Z"]
    try:
        door.start(env_line=name)
        t = Terminal(master)
        t.door_ended = lambda: door.proc.poll() is not None

        def nothing_happens(kind):
            mark = len(t.received)
            before = t.before_cursor()
            for k in keys:
                t.send(k)
                t.pump(0.1)  # one key at a time, as typed
            t.pump(0.6)
            check(door.proc.poll() is None, "the door ended at the %s" % kind)
            check(len(t.received) == mark and t.before_cursor() == before,
                  "the %s answered key sequences: %r\n%s"
                  % (kind, bytes(t.received[mark:]), t.dump()))
            trace("nothing at the %s" % kind)

        code = play_visit(t, door, log=trace,
                          hook=lambda kind: kind != "title" and nothing_happens(kind))
        check(code == 0, "exit code %r" % code)
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def local_screen_rows(path):
    """Rows 1 to 23 of the door's local screen as it last dumped it."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    rows = data.split(b"\n")
    if len(rows) < 25:
        return None
    return [rows[i].replace(b"\x00", b" ").decode("cp437") for i in range(23)]


def local_screen_attrs(path):
    """The attributes of rows 1 to 23 of the door's local screen, as the
    dump has them after the characters (80 pairs of hex digits a row)."""
    try:
        with open(path, "rb") as f:
            rows = f.read().split(b"\n")
    except OSError:
        return None
    if len(rows) < 50:
        return None
    return [bytes.fromhex(rows[25 + i].decode()) for i in range(23)]


PC_COLOURS = ("black", "blue", "green", "cyan", "red", "magenta", "brown", "white")


def colour_differences(t, attrs):
    """Cells whose colours on the caller's screen are not the local screen's
    attribute: the ground (and blinking) everywhere, the colour and
    brightness where a character shows."""
    diffs = []
    for r in range(23):
        for c in range(80):
            attr = attrs[r][c]
            cell = t.screen.buffer[r][c]
            fg, bg = attr & 7, (attr >> 4) & 7
            fg_ok = cell.fg == PC_COLOURS[fg] or (fg == 7 and cell.fg == "default")
            bg_ok = cell.bg == PC_COLOURS[bg] or (bg == 0 and cell.bg == "default")
            blank = cell.data in (" ", "\u00a0", "")
            # Blinking where the emulator keeps it (Debian's pyte drops it).
            blink = getattr(cell, "blink", bool(attr & 0x80))
            if not bg_ok or blink != bool(attr & 0x80) or (
                    not blank and (not fg_ok or cell.bold != bool(attr & 8))):
                diffs.append("column %d, row %d %r: local attribute %02X, caller %s on %s%s%s"
                             % (c + 1, r + 1, cell.data, attr, cell.fg, cell.bg,
                                " bold" if cell.bold else "", " blink" if blink else ""))
    return diffs


def compare_with_local(t, dump, what, timeout=5.0, colours=False):
    """The caller's screen shows what the door's local screen shows, cell for
    cell (characters, rows 1 to 23; with colours, their colours too)."""
    end = time.monotonic() + timeout
    colour_diffs = []
    while True:
        local = local_screen_rows(dump)
        caller = t.screen.display[:23]
        if local == caller:
            attrs = local_screen_attrs(dump) if colours else None
            colour_diffs = colour_differences(t, attrs) if attrs else []
            if colours and attrs is None:
                colour_diffs = ["(no attributes in the dump)"]
            if not colour_diffs:
                trace("same screen:", what)
                return
        if time.monotonic() > end:
            break
        t.pump(0.1)
    if local == caller:
        raise Failure("%s: the caller's colours differ from the local screen's:\n%s\n%s"
                      % (what, "\n".join(colour_diffs[:20]), t.dump()))
    diff = []
    for i in range(23):
        have = caller[i]
        want = local[i] if local else "(no dump)"
        if have != want:
            diff.append("row %2d local  |%s|\n       caller |%s|" % (i + 1, want, have))
    raise Failure("%s: the caller's screen differs from the local screen:\n%s\n%s"
                  % (what, "\n".join(diff), t.dump()))


def scenario_vt_screens(binary):
    """A VT-class caller (ESC[2J does not home the cursor) sees every screen
    as the door's local screen shows it: the title, the main menu, the high
    scores, Your Info, the game after a deal and the closing menu."""
    master, slave, name = pty_pair()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys())
    dump = os.path.join(door.dir, "screen.txt")
    try:
        door.start(env_line=name, extra_env={"PIPSTACK_SCREEN_DUMP": dump})
        t = Terminal(master, vt=True)
        t.door_ended = lambda: door.proc.poll() is not None
        seen = []

        def pages(first_key, what):
            """Presses first_key at the main menu and compares every page
            until the main menu is back."""
            t.send(first_key)
            page = 0
            while True:
                t.wait_for(lambda: at_pause(t) or prompt_is(t, "»"), what, timeout=15,
                           quiet=0.3)
                if prompt_is(t, "»"):
                    check(page > 0, "%s showed no page\n%s" % (what, t.dump()))
                    return
                page += 1
                compare_with_local(t, dump, "%s, page %d" % (what, page))
                mark = len(t.received)
                t.send(b" ")
                t.wait_for(lambda: len(t.received) > mark, "the next page", quiet=0)

        def hook(kind):
            compare_with_local(t, dump, kind)
            seen.append(kind)
            if kind == "main menu":
                pages(b"h", "the high scores")
                pages(b"y", "Your Info")
                compare_with_local(t, dump, "the main menu again")

        code = play_visit(t, door, log=trace, hook=hook)
        check(code == 0, "exit code %r" % code)
        check(seen == ["title", "main menu", "deal", "closing menu"], "screens seen: %r" % seen)
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def scenario_utf8_screens(binary):
    """PIPSTACK_CHARSET=utf8 with a terminal that speaks UTF-8: every byte the
    door sends is UTF-8, and the title, the main menu and the game after a
    deal show as the local screen shows them, characters and colours."""
    master, slave, name = pty_pair()
    door = Door(binary, "GAP", "DOOR.SYS", door_sys())
    dump = os.path.join(door.dir, "screen.txt")
    try:
        door.start(env_line=name, extra_env={"PIPSTACK_SCREEN_DUMP": dump,
                                             "PIPSTACK_CHARSET": "utf8"})
        t = Terminal(master, vt=True, charset="utf-8")
        t.door_ended = lambda: door.proc.poll() is not None
        seen = []

        def hook(kind):
            compare_with_local(t, dump, kind, colours=True)
            seen.append(kind)

        code = play_visit(t, door, log=trace, hook=hook)
        check(code == 0, "exit code %r" % code)
        check(seen == ["title", "main menu", "deal", "closing menu"], "screens seen: %r" % seen)
        received = bytes(t.received)
        received.decode("utf-8")  # the whole visit, not only what was looked at
        check("═".encode() in received and "■".encode() in received,
              "no box or die glyphs in UTF-8")
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


def pump_to_first_clear(t, timeout=10.0):
    """Feeds the terminal what the door sends up to its first screen clear;
    returns the bytes from there on, not yet fed."""
    end = time.monotonic() + timeout
    got = bytearray()
    fed = 0
    while time.monotonic() < end:
        r, _, _ = select.select([t.fd], [], [], 0.05)
        if r:
            data = os.read(t.fd, 65536)
            if not data:
                break
            got += data
            t.received += data
        at = got.find(b"\x1b[2J")
        upto = at if at >= 0 else len(got)
        # The clear may be cut at the end of a read: its start waits.
        if at < 0:
            for keep in (3, 2, 1):
                if got.endswith(b"\x1b[2J"[:keep]):
                    upto = max(fed, len(got) - keep)
                    break
        t.feed(bytes(got[fed:upto]))
        fed = upto
        if at >= 0:
            return bytes(got[at:])
    raise Failure("the door cleared no screen; it sent %r" % bytes(got))


def scenario_auto_charset(binary):
    """PIPSTACK_CHARSET=auto: a terminal that shows a two-byte UTF-8 character
    in one column gets UTF-8, one that shows two characters gets code page
    437, and one that does not answer the position request gets code page
    437 after the ANSI wait. The probe leaves nothing on the caller's screen."""
    for kind, charset, answers, expect in (("UTF-8", "utf-8", True, "utf8"),
                                           ("single-byte", "cp437", True, "cp437"),
                                           ("silent", "cp437", False, "cp437")):
        master, slave, name = pty_pair()
        door = Door(binary, "GAP", "DOOR.SYS", door_sys())
        dump = os.path.join(door.dir, "screen.txt")
        try:
            # What the BBS left on the caller's screen; the cursor after it.
            t = Terminal(master, vt=True, charset=charset, answers=answers)
            t.stream.feed("Entering Pipstack...")
            started = time.monotonic()
            door.start(env_line=name, extra_env={"PIPSTACK_SCREEN_DUMP": dump,
                                                 "PIPSTACK_CHARSET": "auto"})
            t.door_ended = lambda: door.proc.poll() is not None
            rest = pump_to_first_clear(t)
            took = time.monotonic() - started
            check(t.row(1).rstrip() == "Entering Pipstack..." and t.cursor() == (21, 1)
                  and all(t.row(r).strip() == "" for r in range(2, 26)),
                  "%s terminal: the probe left something behind\n%s" % (kind, t.dump()))
            if answers:
                check(took < 2.5, "%s terminal: the probe took %.2f s" % (kind, took))
            else:
                check(2.5 < took < 5, "%s terminal: the door waited %.2f s" % (kind, took))
            t.feed(rest)
            t.wait_for(lambda: at_pause(t), "the title screen's pause prompt")
            compare_with_local(t, dump, "%s terminal, title" % kind, colours=(expect == "utf8"))
            title = bytes(t.received)[bytes(t.received).find(b"\x1b[2J"):]
            if expect == "utf8":
                title.decode("utf-8")
                check("═".encode() in title, "%s terminal: no UTF-8 box glyphs" % kind)
            else:
                check(b"\xcd" in title and "═".encode() not in title,
                      "%s terminal: the title is not code page 437" % kind)
            trace("%s terminal: %s after %.2f s" % (kind, expect, took))
        finally:
            door.cleanup()
            os.close(master)
            os.close(slave)


def local_screen(path):
    """The 25 rows of the door's local screen (characters) as it last
    dumped them."""
    with open(path, "rb") as f:
        rows = f.read().split(b"\n")
    check(len(rows) >= 25, "no whole screen in the dump")
    return [rows[i].replace(b"\x00", b" ").decode("cp437") for i in range(25)]


def scenario_narrow_sysop_terminal(binary):
    """A local logon on a sysop's terminal 60 columns wide: the terminal
    (pyte) shows the local screen's first 60 columns and nothing else; the
    status rows, whose figures change in place (F6 and F7 give and take
    five minutes), leave no character of the columns cut off in the
    terminal's last column."""
    cols = 60
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, cols, 0, 0))
    door = Door(binary, "GAP", "DOOR.SYS", door_sys())
    dump = os.path.join(door.dir, "screen.dump")
    try:
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", PIPSTACK_SCREEN_DUMP=dump)
        env.pop("PIPSTACK_LINE", None)
        door.proc = subprocess.Popen([binary, "door.cfg", "/L"], cwd=door.dir, env=env,
                                     stdin=slave, stdout=slave, stderr=slave,
                                     start_new_session=True)
        Door.current = door
        screen = pyte.Screen(cols, 25)
        stream = pyte.ByteStream(screen)

        def pump(seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                if select.select([master], [], [], 0.05)[0]:
                    try:
                        stream.feed(os.read(master, 65536))
                    except OSError:
                        return

        def shown_as_dumped(when):
            pump(0.6)
            local = local_screen(dump)
            for row in range(25):
                shown = "".join(screen.buffer[row][c].data for c in range(cols))
                check(shown == local[row][:cols],
                      "%s, row %d: the terminal shows %r, the screen's first %d columns are %r"
                      % (when, row + 1, shown, cols, local[row][:cols]))

        pump(0.5)
        os.write(master, b"Sam Sysop\r")
        shown_as_dumped("at the title")
        for key, name in ((b"\x1b[17~", "F6"), (b"\x1b[18~", "F7"), (b"\x1b[18~", "F7")):
            os.write(master, key)
            shown_as_dumped("after " + name)
        os.write(master, b"\x1b[20~")  # F9 ends the visit
        check(door.wait(10) == 0, "F9: the door did not end with exit code 0")
    finally:
        door.cleanup()
        os.close(master)
        os.close(slave)


SCENARIOS = {
    "serial_visit": scenario_serial_visit,
    "serial_xoff": scenario_serial_xoff,
    "serial_hangup": scenario_serial_hangup,
    "telnet_visit": scenario_telnet_visit,
    "telnet_hangup": scenario_telnet_hangup,
    "stdio_visit": scenario_stdio_visit,
    "door32_stdio_visit": scenario_door32_stdio_visit,
    "stdio_crlf_visit": scenario_stdio_crlf_visit,
    "telnet_hangup_while_dealing": scenario_telnet_hangup_while_dealing,
    "stdio_ctrl_j_visit": scenario_stdio_ctrl_j_visit,
    "chat_hangup": scenario_chat_hangup,
    "line_chat_hangup": scenario_line_chat_hangup,
    "function_keys": scenario_function_keys,
    "narrow_sysop_terminal": scenario_narrow_sysop_terminal,


    "vt_screens": scenario_vt_screens,
    "utf8_screens": scenario_utf8_screens,
    "auto_charset": scenario_auto_charset,
    "telnet_server_socket": scenario_telnet_server_socket,
    "telnet_server_stdio": scenario_telnet_server_stdio,
}


def trace(*parts):
    if TRACE:
        sys.stderr.write(" ".join(str(p) for p in parts) + "\n")


def main():
    args = [a for a in sys.argv[1:] if a != "--trace"]
    if len(args) != 2 or args[1] not in SCENARIOS:
        sys.stderr.write("usage: line_visit.py PIPSTACK_BINARY {%s} [--trace]\n"
                         % ",".join(SCENARIOS))
        return 2
    binary, name = os.path.abspath(args[0]), args[1]
    started = time.monotonic()
    try:
        SCENARIOS[name](binary)
    except Failure as f:
        sys.stdout.write("FAILED %s: %s\n" % (name, f))
        if Door.current:
            sys.stdout.write("(%s)\n" % Door.current.final_state)
        return 1
    sys.stdout.write("passed %s in %.1f s\n" % (name, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
