#!/usr/bin/env python3
"""Three boards linked by real binkd daemons on 127.0.0.1: a league's hub
and two members, set up from the README's league section as written.

    binkd_net.py transport     mail between the boards, secure and insecure
    binkd_net.py cleanup       every way out ends the daemons, removes the files
    binkd_net.py league PIPSTACK PIPSTACK_SYSOP   the league's month end to end
    binkd_net.py hang [--limit SECONDS]   (for cleanup) start, wait to be stopped

Each board gets a directory of its own in place of the root directory:
its binkd.cfg and league.cfg are the README's lines with /var/spool/ftn,
/var/log/binkd and /var/games/pipstack moved into it, the example host
names replaced by 127.0.0.1 and the binkp port by a free one (the second
member is the README's member with its own address, name and password).
Each board's binkd answers calls (binkd -s); mail moves only when a board
polls with the README's own command (binkd -p -P ADDRESS), so every
delivery is one bounded session and no timer of binkd's is waited for.
A visit on a board's door is played as tests/e2e/line_visit.py plays
one, through the pyte terminal emulator on a pseudo-terminal.

The daemons run in process groups of their own and are ended, and the
boards' directories removed, on every way out: a normal end, a failed
check, an exception, SIGTERM or SIGINT, or the run's own time limit.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(HERE, '..', '..', 'README.md')
BINKD = shutil.which('binkd') or '/usr/sbin/binkd'

# The whole run's limit: below the test's CTest TIMEOUT, so the run ends
# its daemons and removes its directories itself.
RUN_LIMIT_SECONDS = 100
LEAGUE_LIMIT_SECONDS = 300
# One poll (one binkp session between two boards on this machine).
POLL_LIMIT_SECONDS = 30

HUB, MEMBER1, MEMBER2 = '2:5020/100', '2:5020/101', '2:5020/102'
# What makes the second member out of the README's member.
MEMBER2_CHANGES = [('2:5020/101', MEMBER2), ('LinkOne101', 'LinkTwo102'),
                   ('Member One BBS', 'Member Two BBS')]


class Failure(Exception):
    pass


def readme_block(name):
    """The lines of the README's block marked <!-- league: NAME -->."""
    lines = open(README, encoding='utf-8').read().split('\n')
    marker = '<!-- league: %s -->' % name
    for i, line in enumerate(lines):
        if line.strip() == marker:
            indent = len(line) - len(line.lstrip()) + 4
            block = []
            for body in lines[i + 1:]:
                if body.strip() and not body.startswith(' ' * indent):
                    break
                block.append(body[indent:])
            while block and not block[0].strip():
                block.pop(0)
            while block and not block[-1].strip():
                block.pop()
            if block:
                return block
    raise Failure('README.md has no block marked %r' % marker)


def replaced(lines, changes):
    out = []
    for line in lines:
        for old, new in changes:
            line = line.replace(old, new)
        out.append(line)
    return out


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def bso_flow_name(address, flavour='f'):
    """The BSO flow file of a node in the default zone: net and node in hex."""
    net, node = re.fullmatch(r'\d+:(\d+)/(\d+)', address).groups()
    return '%04x%04x.%slo' % (int(net), int(node), flavour)


def poll_command(crontab_line):
    """The binkd poll of a README crontab line, as an argument list."""
    for part in crontab_line.split('&&'):
        words = part.split()
        starts = [i for i, w in enumerate(words) if os.path.basename(w) == 'binkd']
        if starts and '-P' in words:
            return words[starts[0]:]
    raise Failure('no binkd poll in %r' % crontab_line)


class Board:
    def __init__(self, name, address, root, port):
        self.name, self.address, self.root, self.port = name, address, root, port
        self.spool = os.path.join(root, 'spool')
        self.logdir = os.path.join(root, 'log')
        self.config = os.path.join(root, 'binkd.cfg')
        self.door = os.path.join(root, 'door')
        self.daemon = None

    def local(self, text):
        """A README path or name as this board has it."""
        return (text.replace('/var/spool/ftn', self.spool)
                .replace('/var/log/binkd', self.logdir)
                .replace('/etc/binkd/binkd.cfg', self.config)
                .replace('/var/games/pipstack', self.door))

    def write_config(self, lines, ports):
        """This board's binkd.cfg: the README's lines made local."""
        changes = [('iport 24554', 'iport %d' % self.port)]
        for host, port in ports.items():
            changes.append(('%s:24554' % host, '127.0.0.1:%d' % port))
        text = [self.local(l) for l in replaced(lines, changes)]
        leftover = [l for l in text if 'example.org' in l or '/var/' in l]
        if leftover:
            raise Failure('%s: README lines not made local: %r' % (self.name, leftover))
        words = {l.split()[0]: l.split()[1:] for l in text if l.strip()}
        self.outbound = words['domain'][1]
        self.inbound = words['inbound'][0]
        self.insecure = words['inbound-nonsecure'][0]
        self.nodes = [l.split()[1].split('@')[0] for l in text if l.startswith('node ')]
        # This machine only: answer on the loopback address.
        text.append('bindaddr 127.0.0.1')
        for d in (self.outbound, self.inbound, self.insecure, words['temp-inbound'][0],
                  os.path.dirname(words['log'][0])):
            os.makedirs(d, exist_ok=True)
        with open(self.config, 'w') as f:
            f.write('\n'.join(text) + '\n')

    def write_league_config(self, lines):
        """league.cfg in this board's door directory: the README's lines made
        local; returns its keys, each with its values in order."""
        text = [self.local(l) for l in lines]
        os.makedirs(self.door, exist_ok=True)
        with open(os.path.join(self.door, 'league.cfg'), 'w') as f:
            f.write('\n'.join(text) + '\n')
        keys = {}
        for line in text:
            key, _, value = line.split('#')[0].partition('=')
            if value:
                keys.setdefault(key.strip(), []).append(value.strip())
        return keys

    def start(self):
        log = open(os.path.join(self.root, 'daemon.out'), 'wb')
        self.daemon = subprocess.Popen([BINKD, '-s', '-q', self.config], stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.daemon.poll() is not None:
                raise Failure('%s: binkd ended at start:\n%s' % (self.name, self.log()))
            try:
                socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise Failure('%s: binkd does not answer on port %d' % (self.name, self.port))

    def stop(self):
        if self.daemon is None:
            return
        for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
            try:
                os.killpg(self.daemon.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.daemon.wait(timeout=wait)
                break
            except subprocess.TimeoutExpired:
                continue
        # Session children binkd forked are in the same group.
        try:
            os.killpg(self.daemon.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.daemon = None

    def poll(self, crontab_line):
        """Run the binkd poll of a README crontab line as this board."""
        argv = [self.local(w) for w in poll_command(crontab_line)]
        argv[0] = BINKD
        proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True)
        try:
            out, _ = proc.communicate(timeout=POLL_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            raise Failure('%s: poll did not end within %ds:\n%s' %
                          (self.name, POLL_LIMIT_SECONDS, self.log()))
        return proc.returncode, out.decode('utf-8', 'replace')

    def queue(self, to_address, name, data, flavour='f'):
        """A file in this board's outbound for to_address, sent and deleted (^)."""
        path = os.path.join(self.outbound, name)
        with open(path, 'wb') as f:
            f.write(data)
        with open(os.path.join(self.outbound, bso_flow_name(to_address, flavour)), 'a') as f:
            f.write('^%s\n' % path)
        return path

    def log(self):
        try:
            with open(os.path.join(self.logdir, 'binkd'), errors='replace') as f:
                return ''.join(f.readlines()[-40:])
        except OSError:
            return '(no log)'


class Net:
    """The hub and two members, each with its own binkd answering calls."""

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix='pipstack-league-')
        self.boards = []
        try:
            ports = {'hub.example.org': free_port(), 'member1.example.org': free_port(),
                     'member2.example.org': free_port()}
            self.hub = Board('hub', HUB, os.path.join(self.root, 'hub'),
                             ports['hub.example.org'])
            self.member1 = Board('member1', MEMBER1, os.path.join(self.root, 'member1'),
                                 ports['member1.example.org'])
            self.member2 = Board('member2', MEMBER2, os.path.join(self.root, 'member2'),
                                 ports['member2.example.org'])
            self.boards = [self.hub, self.member1, self.member2]
            member = readme_block('member binkd.cfg')
            self.hub.write_config(readme_block('hub binkd.cfg'), ports)
            self.member1.write_config(member, ports)
            self.member2.write_config(replaced(member, MEMBER2_CHANGES), ports)
            self.league = {
                self.hub: self.hub.write_league_config(readme_block('hub league.cfg')),
                self.member1: self.member1.write_league_config(
                    readme_block('member league.cfg')),
                self.member2: self.member2.write_league_config(
                    replaced(readme_block('member league.cfg'), MEMBER2_CHANGES)),
            }
            for board in self.boards:
                board.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # No signal or time limit may cut the clean-up short.
        stops = (signal.SIGTERM, signal.SIGINT, signal.SIGALRM)
        saved = {sig: signal.signal(sig, signal.SIG_IGN) for sig in stops}
        try:
            for board in self.boards:
                board.stop()
            shutil.rmtree(self.root, ignore_errors=True)
        finally:
            for sig, handler in saved.items():
                signal.signal(sig, handler)
        return False

    def members(self):
        return [self.member1, self.member2]

    def stranger(self, name, address, password):
        """One more board, not started, calling the hub as ADDRESS with
        PASSWORD (- for none): made from the README's member lines."""
        board = Board(name, address, os.path.join(self.root, name), free_port())
        lines = replaced(readme_block('member binkd.cfg'),
                         [('2:5020/101@fidonet', address + '@fidonet'),
                          ('LinkOne101', password)])
        board.write_config(lines, {'hub.example.org': self.hub.port})
        return board


def files_in(directory):
    return sorted(n for n in os.listdir(directory)
                  if os.path.isfile(os.path.join(directory, n)))


def settled(condition, seconds=10):
    """condition() once it holds, or at the end of SECONDS: the answering
    board ends its side of a session (removes what it sent, its .bsy) a
    moment after the caller's poll has returned."""
    deadline = time.monotonic() + seconds
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.05)
    return condition()


def check(condition, what, *boards):
    if not condition:
        raise Failure(what + ''.join('\n--- %s log:\n%s' % (b.name, b.log()) for b in boards))
    print('ok   ' + what)


def transport(net):
    """Files queued in a BSO outbound reach the other side's secure inbound
    over password-protected sessions; a caller without the password reaches
    only the insecure inbound, or nothing."""
    export_line, import_line = readme_block('member crontab')
    hub, m1, m2 = net.hub, net.member1, net.member2

    # Each board's league.cfg names its binkd's outbound and secure inbound,
    # and the links binkd has passwords for.
    for board, keys in net.league.items():
        check(keys['outbound'] == [board.outbound] and keys['inbound'] == [board.inbound]
              and board.inbound != board.insecure and keys['address'] == [board.address],
              '%s\'s league.cfg names its own address, binkd\'s outbound and secure inbound'
              % board.name)
    check(sorted(v.split()[0] for v in net.league[hub]['member']) == hub.nodes
          == [MEMBER1, MEMBER2] and net.league[hub]['hub'] == [HUB],
          'the hub\'s members are the links its binkd has passwords for')
    for member in net.members():
        check(net.league[member]['hub'] == [HUB] and member.nodes == [HUB],
              '%s\'s hub is its one binkd link' % member.name)

    # Member 1 queues a file for the hub and polls (the export line's poll).
    sent = m1.queue(HUB, 'm1month.pkt', b'member one month\n')
    rc, out = m1.poll(export_line)
    check(rc == 0, 'member 1 polls the hub (exit %d)' % rc, m1, hub)
    check(settled(lambda: files_in(hub.inbound) == ['m1month.pkt']),
          'member 1\'s file is in the hub\'s secure inbound: %r' % files_in(hub.inbound), m1, hub)
    check(open(os.path.join(hub.inbound, 'm1month.pkt'), 'rb').read() == b'member one month\n',
          'it arrives whole', hub)
    check(files_in(hub.insecure) == [], 'the hub\'s insecure inbound stays empty', hub)
    check(not os.path.exists(sent) and files_in(m1.outbound) == [],
          'the sent file and its flow file left member 1\'s outbound: %r'
          % files_in(m1.outbound), m1)

    # The hub queues a file for each member, one in a normal flow file
    # (.flo), one in a crash one (.clo); each member's poll takes its own.
    for member, flavour in zip(net.members(), 'fc'):
        hub.queue(member.address, 'to%s.pkt' % member.name, member.name.encode() * 3, flavour)
    check(sorted(n for n in files_in(hub.outbound) if n.endswith('lo'))
          == ['139c0065.flo', '139c0066.clo'], 'the hub\'s flow files name net and node in hex')
    for member in net.members():
        rc, out = member.poll(import_line)
        check(rc == 0, '%s polls the hub (exit %d)' % (member.name, rc), member, hub)
        check(files_in(member.inbound) == ['to%s.pkt' % member.name],
              '%s takes only its own file into its secure inbound: %r'
              % (member.name, files_in(member.inbound)), member, hub)
        check(open(os.path.join(member.inbound, 'to%s.pkt' % member.name), 'rb').read()
              == member.name.encode() * 3, 'it arrives whole', member)
        check(files_in(member.insecure) == [], '%s\'s insecure inbound stays empty'
              % member.name, member)
    check(settled(lambda: files_in(hub.outbound) == []),
          'the hub\'s outbound is empty once both polled: %r' % files_in(hub.outbound), hub)

    # The hub calls a member itself (the member's daemon answers).
    hub.queue(MEMBER2, 'push.pkt', b'pushed\n')
    rc, out = hub.poll('binkd -p -P %s /etc/binkd/binkd.cfg' % MEMBER2)
    check(rc == 0 and settled(lambda: 'push.pkt' in files_in(m2.inbound)),
          'the hub\'s call delivers into member 2\'s secure inbound', hub, m2)

    # A board claiming member 1's address with the wrong password: refused,
    # nothing in either of the hub's inbounds, its file still queued.
    before = (files_in(hub.inbound), files_in(hub.insecure))
    forger = net.stranger('forger', MEMBER1, 'WrongPassword')
    forged = forger.queue(HUB, 'forged.pkt', b'forged\n')
    forger.poll(import_line)
    check('incorrect password' in hub.log(), 'the hub refuses the wrong password', hub, forger)
    check((files_in(hub.inbound), files_in(hub.insecure)) == before,
          'a wrong password delivers nothing into either inbound', hub, forger)
    check(os.path.exists(forged), 'the refused file stays in the caller\'s outbound', forger)

    # A board the hub does not list, calling without a password: a
    # non-secure session, its file lands in the insecure inbound only.
    stranger = net.stranger('stranger', '2:5020/199', '-')
    stranger.queue(HUB, 'stranger.pkt', b'not a member\n')
    rc, out = stranger.poll(import_line)
    check(settled(lambda: 'stranger.pkt' in files_in(hub.insecure)),
          'an unlisted board\'s file lands in the hub\'s insecure inbound: %r'
          % files_in(hub.insecure), hub, stranger)
    check('stranger.pkt' not in files_in(hub.inbound),
          'and never in the secure inbound, the only one the league reads', hub)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie is dead; only its parent's wait removes it.
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def hang(net):
    """Print the run's directory and daemons, then wait to be stopped."""
    print(net.root, *[b.daemon.pid for b in net.boards], flush=True)
    while True:
        time.sleep(1)


def cleanup():
    """Every way out ends the daemons and removes the directories: a check
    failing here, a SIGTERM and the run's own limit in a run of its own."""
    def left_behind(root, pids):
        return [p for p in pids if alive(p)] + ([root] if os.path.exists(root) else [])

    runs = []
    try:
        with Net() as inner:
            runs.append((inner.root, [b.daemon.pid for b in inner.boards]))
            raise Failure('a failing check')
    except Failure:
        pass
    check(left_behind(*runs[0]) == [], 'a failed check leaves no daemon and no directory')

    for how, argv in (('SIGTERM', ['hang']), ('its limit', ['hang', '--limit', '3'])):
        proc = subprocess.Popen([sys.executable, os.path.abspath(__file__)] + argv,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        words = proc.stdout.readline().split()
        check(len(words) == 4, 'a run started three daemons (%s)' % how)
        if how == 'SIGTERM':
            proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            raise Failure('a run did not end by %s' % how)
        proc.stdout.close()
        proc.stderr.close()
        root, pids = words[0].decode(), [int(w) for w in words[1:]]
        check(proc.returncode == 1 and left_behind(root, pids) == [],
              'a run ended by %s leaves no daemon and no directory' % how)


def run_line(board, line, sysop):
    """Run a README crontab line (its commands joined by &&) as BOARD, with
    the board's directories and this build's pipstack-sysop; the outputs."""
    outputs = []
    for part in line.split('&&'):
        words = part.split()
        if len(words) >= 5 and all(re.fullmatch(r'[0-9*/,-]+', w) for w in words[:5]):
            words = words[5:]  # the crontab's time fields
        if words[:3] == ['sudo', '-u', 'ftn']:
            words = words[3:]
        if os.path.basename(words[0]) == 'binkd':
            rc, out = board.poll(part)
        else:
            if words[0] != 'pipstack-sysop':
                raise Failure('%r: neither binkd nor pipstack-sysop' % part)
            argv = [sysop] + [board.local(w) for w in words[1:]]
            proc = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=POLL_LIMIT_SECONDS)
            rc, out = proc.returncode, proc.stdout.decode('utf-8', 'replace')
        check(rc == 0, '%s: %s (exit %d)%s' % (board.name, ' '.join(words[:5]), rc,
                                              '' if rc == 0 else '\n' + out), board)
        outputs.append(out)
    return outputs


def board_door(binary, board, caller):
    """The door in BOARD's door directory, a caller on a serial line."""
    sys.path.insert(0, os.path.join(HERE, '..', 'e2e'))
    import line_visit

    class BoardDoor(line_visit.Door):
        def __init__(self):
            self.binary, self.dir = binary, board.door
            drop = os.path.join(self.dir, 'drop')
            os.makedirs(drop, exist_ok=True)
            with open(os.path.join(self.dir, 'door.cfg'), 'wb') as f:
                f.write(('GAP\r\n%s\r\n\r\n\r\n0\r\n' % drop).encode())
            with open(os.path.join(drop, 'DOOR.SYS'), 'wb') as f:
                f.write(('\r\n'.join(line_visit.door_sys(name=caller)) + '\r\n')
                        .encode('cp437'))
            self.proc, self.final_state = None, ''
            self.console = os.path.join(self.dir, 'console.txt')

    return line_visit, BoardDoor()


def on_door(binary, board, caller, play):
    """Runs BOARD's door for CALLER on a pseudo-terminal, with play(line_visit,
    t, door) as the caller's side; what play returns, the door ended."""
    line_visit, door = board_door(binary, board, caller)
    master, slave, name = line_visit.pty_pair()
    try:
        door.start(env_line=name)
        t = line_visit.Terminal(master)
        t.door_ended = lambda: door.proc.poll() is not None
        try:
            return play(line_visit, t, door)
        except line_visit.Failure as e:
            raise Failure('%s\'s visit on %s: %s' % (caller, board.name, e))
    finally:
        if door.proc and door.proc.poll() is None:
            door.proc.kill()
            door.proc.wait()
        os.close(master)
        os.close(slave)


def visit(binary, board, caller):
    """One caller's whole visit on BOARD's door: one game played."""
    code = on_door(binary, board, caller,
                   lambda line_visit, t, door: line_visit.play_visit(t, door))
    check(code == 0, '%s plays a game on %s\'s door (exit %r)' % (caller, board.name, code))


def look_at_standings(line_visit, t):
    """The caller's side of a visit that only looks at the league: past the
    title, L on the main menu, the standings' pause, Q on the main menu and
    on the closing menu. Returns the standings screen's rows as shown."""
    shown, asked = None, False
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        t.wait_for(lambda: line_visit.at_pause(t) or line_visit.prompt_is(t, '»')
                   or t.closed, 'a prompt', timeout=30, quiet=0.3)
        if t.closed:
            break
        screen = '\n'.join(t.screen.display)
        if line_visit.at_pause(t):
            if asked and shown is None:
                if 'L E A G U E   S T A N D I N G S' not in screen:
                    raise Failure('L on the main menu shows no standings:\n' + t.dump())
                shown = list(t.screen.display)
            t.send(' ')
        elif 'Play Pipstack' in screen:
            if shown is None:
                if asked or 'L ─ League Standings' not in screen:
                    raise Failure('the main menu offers no league standings (L) or L does'
                                  ' nothing:\n' + t.dump())
                asked = True
                t.send('l')
            else:
                t.send('q')
        elif 'Quit to BBS' in screen:
            t.send('q')
            break
        else:
            raise Failure('a menu this visit does not expect:\n' + t.dump())
        mark = len(t.received)
        t.wait_for(lambda: len(t.received) > mark or t.closed, 'the door\'s answer',
                   timeout=10, quiet=0)
    if shown is None:
        raise Failure('the visit ended without the standings:\n' + t.dump())
    return shown


def standings_visit(binary, board, caller):
    """One caller's visit on BOARD's door that looks at the league's
    standings and quits; the standings screen the caller's terminal showed."""
    def play(line_visit, t, door):
        shown = look_at_standings(line_visit, t)
        code = door.wait(20)
        t.pump(0.3)
        check(code == 0 and t.find('Compiled') is not None,
              '%s looks at the league standings on %s\'s door and quits (exit %r)'
              % (caller, board.name, code))
        return shown
    return on_door(binary, board, caller, play)


def rendered(path):
    """An ANSI file as an 80-column BBS terminal shows it: its rows."""
    sys.path.insert(0, os.path.join(HERE, '..', 'e2e'))
    import line_visit
    screen = line_visit.AnsiBbsScreen(80, 25)
    with open(path, 'rb') as f:
        line_visit.AnsiBbsStream(screen).feed(f.read().decode('cp437'))
    return list(screen.display)


# Where the places stand (columns count from 1, as on the screen): the
# door's standings screen and LEAGUE.ANS drawn from column 1. Each is the
# rows of the ten places, the columns of a place's number, name and points,
# and the row of this board's place.
DOOR_STANDINGS = dict(rows=range(12, 22), number=(13, 15), name=(17, 45), points=(50, 66),
                      place=(9, 17, 66))
LEAGUE_ANS = dict(rows=range(9, 19), number=(10, 12), name=(14, 42), points=(46, 62),
                  place=(20, 10, 64))


def columns(row, span):
    return row[span[0] - 1:span[1]].strip()


def read_places(rows, layout, what):
    """The places shown: (number, name, points) for each of the ten rows
    with a name; a row without one may show only its number."""
    places = []
    for number, r in enumerate(layout['rows'], 1):
        row = rows[r - 1]
        shown = [columns(row, layout[k]) for k in ('number', 'name', 'points')]
        if shown[0] not in ('', str(number)):
            raise Failure('%s: row %d shows place %r, not %d:\n%s'
                          % (what, r, shown[0], number, '\n'.join(rows)))
        if shown[1] or shown[2]:
            places.append((shown[0], shown[1], shown[2]))
    return places


def place_line(rows, layout):
    r, first, last = layout['place']
    return rows[r - 1][first - 1:last].strip()


def without_place_line(rows, layout):
    return [row for r, row in enumerate(rows, 1) if r != layout['place'][0]]


def league(net, binary, sysop):
    """The league's month from the visits to every board's standings: each
    board plays, the members export and poll, the hub merges and exports,
    the members poll and import; every board then holds the same standings,
    shows them to a caller who presses L on the door's main menu and
    writes them into its LEAGUE.ANS at that visit's end, each board with
    its own place."""
    hub, members = net.hub, net.members()
    boards = [hub] + members

    # README step 3: the keys, then league.cfg with the public keys in it.
    keygen_line, = readme_block('keygen')
    keys = {}
    for board in boards:
        out = run_line(board, keygen_line.lstrip('$ '), sysop)[0]
        found = re.findall(r'\b[0-9a-f]{64}\b', out)
        check(len(found) == 1, '%s: keygen prints one public key' % board.name)
        keys[board] = found[0]
    check(len(set(keys.values())) == 3, 'every board has a key of its own')
    placeholders = {'1' * 64: keys[net.member1], '2' * 64: keys[net.member2],
                    '0' * 64: keys[hub]}
    for board in boards:
        cfg = os.path.join(board.door, 'league.cfg')
        with open(cfg) as f:
            text = f.read()
        for placeholder, key in placeholders.items():
            text = text.replace(placeholder, key)
        with open(cfg, 'w') as f:
            f.write(text)

    callers = {hub: 'Hana Hub', net.member1: 'Ann One', net.member2: 'Bob Two'}
    for board, caller in callers.items():
        visit(binary, board, caller)
    # A visit's end writes LEAGUE.ANS beside PST_TOP.ANS; before any
    # standings came, it says so.
    for board in boards:
        ans = os.path.join(board.door, 'LEAGUE.ANS')
        check(os.path.isfile(ans) and os.path.isfile(os.path.join(board.door, 'PST_TOP.ANS')),
              '%s\'s visit wrote LEAGUE.ANS beside PST_TOP.ANS' % board.name)
        rows = rendered(ans)
        check(read_places(rows, LEAGUE_ANS, ans) == []
              and place_line(rows, LEAGUE_ANS) == 'No standings yet',
              '%s\'s LEAGUE.ANS has no standings yet' % board.name)

    (export_line, import_line), = [readme_block('member crontab')]
    hub_line, = readme_block('hub crontab')
    for member in members:
        run_line(member, export_line, sysop)
    check(settled(lambda: len(files_in(hub.inbound)) == 2),
          'both members\' packets are in the hub\'s secure inbound: %r' % files_in(hub.inbound))
    run_line(hub, hub_line, sysop)
    check(files_in(hub.inbound) == [], 'the hub\'s import took them from the inbound')
    for member in members:
        run_line(member, import_line, sysop)
        check(files_in(member.inbound) == [], '%s\'s import took the standings from the inbound'
              % member.name)

    shows, own_place = {}, {}
    for board in boards:
        out = run_line(board, 'pipstack-sysop --dir /var/games/pipstack league show', sysop)[0]
        here = re.findall(r'^\s+(\d+)\. .* \((\S+)\) \d+  <- this board$', out, re.M)
        check(len(here) == 1 and here[0][1] == board.address,
              '%s\'s standings mark its own board: %r' % (board.name, here))
        own_place[board] = here[0][0]
        shows[board] = out.replace('  <- this board', '')
    print(shows[hub])
    for board, caller in callers.items():
        csv = run_line(board, 'pipstack-sysop --dir /var/games/pipstack players --csv', sysop)[0]
        balance, = [l.split(',')[2] for l in csv.splitlines() if l.split(',')[1:2] == [caller]]
        board_name = net.league[board]['board'][0]
        line = r'\d+\. %s of %s %s\n' % (re.escape(caller), re.escape(board_name), balance)
        check(re.search(line, shows[hub]),
              'the standings show %s of %s with the balance the board holds, %s'
              % (caller, board_name, balance))
    for member in members:
        check(shows[member] == shows[hub], '%s shows the standings the hub shows' % member.name)
        check(files_in(member.insecure) == [], '%s\'s insecure inbound stayed empty'
              % member.name)

    # The players as the door shows them: the name and the board in the 29
    # cells of a name (the name cut to 15), the points with thousands
    # separated, in the order league show lists them.
    players = re.findall(r'^\s+(\d+)\. (.+) of (.+) (\d+)$',
                         shows[hub].split('\nPlayers:\n', 1)[1], re.M)
    check(len(players) == len(callers), 'league show lists the %d players: %r'
          % (len(callers), players))
    expected = [(number, ('%s │ %s' % (name[:15], board_name))[:29],
                 '{:,}'.format(int(points))) for number, name, board_name, points in players]
    place_lines = {board: 'This board: place %s of %d' % (own_place[board], len(boards))
                   for board in boards}

    # One more visit on each board: L on the main menu shows the league's
    # standings; every board shows the same top ten, and its own place.
    screens = {board: standings_visit(binary, board, caller) for board, caller in callers.items()}
    for board in boards:
        what = '%s\'s door' % board.name
        check(read_places(screens[board], DOOR_STANDINGS, what) == expected,
              '%s shows the players and points league show lists: %r'
              % (what, read_places(screens[board], DOOR_STANDINGS, what)))
        check(place_line(screens[board], DOOR_STANDINGS) == place_lines[board],
              '%s shows its own place: %r' % (what, place_line(screens[board], DOOR_STANDINGS)))
    for member in members:
        check(without_place_line(screens[member], DOOR_STANDINGS)
              == without_place_line(screens[hub], DOOR_STANDINGS),
              '%s\'s door shows the standings screen the hub\'s shows' % member.name)

    # Those visits' ends wrote LEAGUE.ANS with the same standings.
    pictures = {}
    for board in boards:
        ans = os.path.join(board.door, 'LEAGUE.ANS')
        check(os.path.isfile(ans), '%s has LEAGUE.ANS' % board.name)
        pictures[board] = rendered(ans)
        check(read_places(pictures[board], LEAGUE_ANS, ans) == expected,
              '%s\'s LEAGUE.ANS holds the players and points the door showed: %r'
              % (board.name, read_places(pictures[board], LEAGUE_ANS, ans)))
        check(place_line(pictures[board], LEAGUE_ANS) == place_lines[board],
              '%s\'s LEAGUE.ANS gives its own place: %r'
              % (board.name, place_line(pictures[board], LEAGUE_ANS)))
    print('\n'.join(pictures[hub]).rstrip())
    for member in members:
        check(without_place_line(pictures[member], LEAGUE_ANS)
              == without_place_line(pictures[hub], LEAGUE_ANS),
              '%s\'s LEAGUE.ANS shows what the hub\'s shows' % member.name)


MODES = {'transport': transport, 'cleanup': cleanup, 'hang': hang, 'league': league}
# CTest's code for a test that could not run here (SKIP_RETURN_CODE).
SKIPPED = 77


def main(argv):
    limit = RUN_LIMIT_SECONDS
    if len(argv) == 4 and argv[2] == '--limit' and argv[3].isdigit():
        limit, argv = int(argv[3]), argv[:2]
    programs = []
    if len(argv) == 4 and argv[1] == 'league':
        programs, argv = argv[2:], argv[:2]
    if len(argv) != 2 or argv[1] not in MODES or (argv[1] == 'league') != bool(programs):
        print(__doc__, file=sys.stderr)
        return 2
    if not os.access(BINKD, os.X_OK):
        print('skipped: binkd is not installed (Debian package binkd)', file=sys.stderr)
        return SKIPPED

    def stop(signum, frame):
        raise Failure('stopped by signal %d' % signum)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGALRM):
        signal.signal(sig, stop)
    if programs:
        usage = subprocess.run([programs[1], '--help'], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT).stdout.decode('utf-8', 'replace')
        if not re.search(r'^\s*league\b', usage, re.M):
            print('skipped: %s has no league command' % programs[1], file=sys.stderr)
            return SKIPPED
    # Three whole visits take longer than the rest.
    signal.alarm(LEAGUE_LIMIT_SECONDS if argv[1] == 'league' else limit)
    try:
        if argv[1] == 'cleanup':
            cleanup()
        else:
            with Net() as net:
                MODES[argv[1]](net, *programs)
    except Failure as e:
        print('FAIL ' + str(e), file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
