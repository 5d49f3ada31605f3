#!/usr/bin/env python3
"""A caller with a real telnet client (inetutils telnet) in a tmux pane,
through the README's front-end recipes: socat with the door on a
pseudo-terminal (PIPSTACK_LINE=telnet), and the client's socket handed over
as standard input and output as inetd does it (socat's nofork option,
PIPSTACK_LINE=telnet:0).

    telnet_client.py PIPSTACK_BINARY {socat_pty,socket_on_stdin} [--trace]

The client must leave line mode because the door asks it to: keys act
without Enter, the client echoes nothing, and PIPSTACK_CHARSET=auto finds
the pane's UTF-8. Exit status 0 when the visit passed, 77 when telnet, tmux
or socat is missing (the test is then skipped), 1 when it failed.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

TRACE = "--trace" in sys.argv
SKIP = 77


class Failure(Exception):
    pass


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_listening(port, timeout=10.0):
    """Waits until something listens on the port (read from /proc/net/tcp,
    so that no probe connection uses up the front end's one accept)."""
    want = ":%04X" % port
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        with open("/proc/net/tcp") as f:
            for row in f.readlines()[1:]:
                fields = row.split()
                if fields[1].endswith(want) and fields[3] == "0A":
                    return
        time.sleep(0.05)
    raise Failure("socat did not listen on port %d" % port)


def door_sys():
    lines = ["COM0:", "0", "", "1", "", "", "", "", "", "Telnet Caller", "", "", "", "",
             "50", "", "", "", "60", "GR"]
    return "\r\n".join(lines) + "\r\n"


class Pane:
    """A tmux server of its own with one 80 x 25 pane running the client."""

    def __init__(self, workdir, command):
        self.socket = os.path.join(workdir, "tmux.sock")
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm")
        env.pop("TMUX", None)
        self.env = env
        subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", "new-session", "-d",
                        "-x", "80", "-y", "25", command], env=env, check=True)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), env=self.env,
                              capture_output=True, text=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p")

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def wait_for(self, test, what, timeout=20.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            text = self.screen()
            if test(text):
                return text
            time.sleep(0.1)
        raise Failure("waited %.0f s for %s; the pane shows:\n%s" % (timeout, what, self.screen()))

    def close(self):
        self.tmux("kill-server")


def prompt_row(text):
    """The menu's prompt row: what follows its "»"."""
    for line in text.splitlines():
        if "│      »" in line:
            return line[line.index("»") + 1:]
    return None


def visit(binary, recipe):
    work = tempfile.mkdtemp(prefix="pipstack-telnet-")
    pane = None
    front = None
    try:
        shutil.copy(binary, os.path.join(work, "pipstack"))
        os.mkdir(os.path.join(work, "node1"))
        with open(os.path.join(work, "node1.cfg"), "w") as f:
            f.write("GAP\r\n%s/node1\r\n\r\n\r\n0\r\n" % work)
        with open(os.path.join(work, "node1", "door.sys"), "w") as f:
            f.write(door_sys())
        port = free_port()
        if recipe == "socat_pty":
            line = "telnet"
            address = "SYSTEM:'cd %s && PIPSTACK_LINE=telnet PIPSTACK_CHARSET=auto exec " \
                      "./pipstack node1.cfg',pty,raw,echo=0" % work
        else:
            # As inetd starts a program: the client's socket on descriptors 0
            # and 1, through a small script.
            line = "telnet:0"
            script = os.path.join(work, "door.sh")
            with open(script, "w") as f:
                f.write("#!/bin/sh\ncd %s && PIPSTACK_LINE=telnet:0 PIPSTACK_CHARSET=auto "
                        "exec ./pipstack node1.cfg\n" % work)
            os.chmod(script, 0o755)
            address = "EXEC:%s,nofork" % script
        front = subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port,
                                  address], cwd=work, stderr=subprocess.DEVNULL)
        wait_listening(port)
        started = time.monotonic()
        pane = Pane(work, "telnet 127.0.0.1 %d; sleep 30" % port)

        # The title in UTF-8: the door asked the pane and got its answer at
        # once, so the whole start takes far less than the 3 s ANSI wait.
        text = pane.wait_for(lambda t: "[■] PAUSE [■]" in t, "the title's pause prompt")
        took = time.monotonic() - started
        if "╔═╗" not in text:
            raise Failure("no UTF-8 glyphs on the title (%s):\n%s" % (line, text))
        if took > 2.5:
            raise Failure("the title took %.2f s" % took)
        # A key acts without Enter.
        pane.keys(" ")
        text = pane.wait_for(lambda t: "Play Pipstack" in t and prompt_row(t) is not None,
                             "the main menu after one key")
        # A key the menu passes over: the client does not echo it.
        pane.keys("x")
        time.sleep(1.0)
        row = prompt_row(pane.screen())
        if row is None or row.split("│")[0].strip() != "":
            raise Failure("the client echoed into the picture: %r\n%s" % (row, pane.screen()))
        pane.keys("h")
        pane.wait_for(lambda t: "H I G H" in t, "the high scores after one key")
        for _ in range(2):
            pane.wait_for(lambda t: "[■] PAUSE [■]" in t, "a pause of the listings")
            pane.keys(" ")
            time.sleep(0.5)
        pane.wait_for(lambda t: "Play Pipstack" in t, "the main menu again")
        pane.keys("q")
        pane.wait_for(lambda t: "Quit to BBS" in t, "the closing menu")
        pane.keys("q")
        pane.wait_for(lambda t: "Connection closed by foreign host." in t, "the end of the visit")
        log = open(os.path.join(work, "data", "Visits.Log")).read()
        fields = log.rstrip("\n").split("\n")[-1].split("\t")
        if len(fields) != 9 or fields[3] != "quit" or fields[4] != "bbs":
            raise Failure("the visit log says %r" % log)
        if TRACE:
            sys.stderr.write("%s: title after %.2f s\n" % (recipe, took))
    finally:
        if pane:
            pane.close()
        if front and front.poll() is None:
            front.kill()
            front.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    args = [a for a in sys.argv[1:] if a != "--trace"]
    if len(args) != 2 or args[1] not in ("socat_pty", "socket_on_stdin"):
        sys.stderr.write("usage: telnet_client.py PIPSTACK_BINARY {socat_pty,socket_on_stdin}\n")
        return 2
    missing = [p for p in ("telnet", "tmux", "socat") if shutil.which(p) is None]
    if missing:
        sys.stdout.write("skipped: %s not installed\n" % ", ".join(missing))
        return SKIP
    try:
        visit(os.path.abspath(args[0]), args[1])
    except Failure as f:
        sys.stdout.write("FAILED %s: %s\n" % (args[1], f))
        return 1
    sys.stdout.write("passed %s\n" % args[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
