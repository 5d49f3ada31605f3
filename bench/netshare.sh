#!/usr/bin/env bash
# Several nodes on a data directory on a network file system: mounts a
# directory over sshfs (SFTP to an sshd of its own on 127.0.0.1, with host
# and user keys made for the run), runs bench/multinode.py with `data` on
# the mount, and judges its checks: every exit code 0, the player file
# whole, nothing lost from the jackpot or any player's balance and turns,
# no temporary file left. The lock waits are printed as measured and not
# judged (a network round trip is in every one of them).
#
#   bench/netshare.sh [--nodes N] [--seconds T] [--binary build/pipstack]
#
# Exits 0 when every check holds, 1 when one does not, 2 when the mount
# could not be made. Where FUSE, sshfs or sshd is missing it prints why
# it skips and exits 0. Everything it starts (sshd, the mount, the nodes)
# is ended on every way out, and each step has a time limit.
set -u
cd "$(dirname "$0")/.."

NODES=8
RUN_SECONDS=60
BINARY=build/pipstack
while [ $# -gt 0 ]; do
    case "$1" in
    --nodes) NODES=$2; shift 2 ;;
    --seconds) RUN_SECONDS=$2; shift 2 ;;
    --binary) BINARY=$2; shift 2 ;;
    *) echo "usage: $0 [--nodes N] [--seconds T] [--binary PATH]" >&2; exit 2 ;;
    esac
done

skip() {
    echo "netshare: skipped: $*"
    exit 0
}
SSHD=/usr/sbin/sshd
command -v sshfs >/dev/null || skip "sshfs is not installed (Debian package sshfs)"
[ -x "$SSHD" ] || skip "sshd is not installed (Debian package openssh-server)"
command -v ssh-keygen >/dev/null || skip "ssh-keygen is not installed"
FUSERMOUNT=$(command -v fusermount3 || command -v fusermount) || skip "fusermount is not installed"
[ -c /dev/fuse ] || skip "no /dev/fuse on this machine (FUSE is not available here)"
{ exec 9<>/dev/fuse; } 2>/dev/null || skip "/dev/fuse cannot be opened here"
exec 9>&-
[ -x "$BINARY" ] || { echo "netshare: no program at $BINARY" >&2; exit 2; }
BINARY=$(cd "$(dirname "$BINARY")" && pwd)/$(basename "$BINARY")

WORK=$(mktemp -d /tmp/pipstack-netshare.XXXXXX)
SSHD_PID=
BENCH_PID=
MOUNTED=
MADE_PRIVSEP=
cleanup() {
    trap - EXIT INT TERM HUP
    # The nodes first, so nothing holds the mount.
    if [ -n "$BENCH_PID" ]; then
        kill -TERM -- "-$BENCH_PID" 2>/dev/null
        sleep 1
        kill -KILL -- "-$BENCH_PID" 2>/dev/null
        wait "$BENCH_PID" 2>/dev/null
    fi
    if [ -n "$MOUNTED" ]; then
        timeout 20 "$FUSERMOUNT" -u "$WORK/root/data" 2>/dev/null ||
            timeout 20 "$FUSERMOUNT" -uz "$WORK/root/data" 2>/dev/null ||
            umount -l "$WORK/root/data" 2>/dev/null
    fi
    if [ -n "$SSHD_PID" ]; then
        kill -TERM "$SSHD_PID" 2>/dev/null
        wait "$SSHD_PID" 2>/dev/null
    fi
    [ -n "$MADE_PRIVSEP" ] && rmdir /run/sshd 2>/dev/null
    # Removed only when nothing is mounted below it any more.
    if ! grep -q " $WORK/" /proc/mounts; then rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$WORK/remote/data" "$WORK/root/data"
ssh-keygen -q -t ed25519 -N '' -f "$WORK/host_key" || exit 2
ssh-keygen -q -t ed25519 -N '' -f "$WORK/user_key" || exit 2
cp "$WORK/user_key.pub" "$WORK/authorized_keys"
chmod 600 "$WORK/authorized_keys"
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])') || exit 2
cat >"$WORK/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $PORT
HostKey $WORK/host_key
PidFile none
AuthorizedKeysFile $WORK/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
Subsystem sftp internal-sftp
EOF
# Run as root, sshd needs its privilege separation directory.
if [ "$(id -u)" = 0 ] && [ ! -d /run/sshd ]; then
    mkdir -p /run/sshd && MADE_PRIVSEP=1
fi
"$SSHD" -D -e -f "$WORK/sshd_config" 2>"$WORK/sshd.log" &
SSHD_PID=$!
listening=
for _ in $(seq 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $PORT), 1)" 2>/dev/null; then
        listening=1
        break
    fi
    kill -0 "$SSHD_PID" 2>/dev/null || break
    sleep 0.1
done
[ -n "$listening" ] || { echo "netshare: sshd did not start:"; cat "$WORK/sshd.log"; exit 2; }

if ! timeout 30 sshfs -p "$PORT" \
    -o "IdentityFile=$WORK/user_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes" \
    "$(id -un)@127.0.0.1:$WORK/remote/data" "$WORK/root/data"; then
    echo "netshare: the sshfs mount failed:"
    tail -5 "$WORK/sshd.log"
    exit 2
fi
MOUNTED=1
echo "netshare: data on $(grep " $WORK/root/data " /proc/mounts | cut -d' ' -f1,3)"

# The nodes in a process group of their own, so that every one of them
# can be ended with the bench.
setsid timeout $((${RUN_SECONDS%.*} + 400)) python3 bench/multinode.py --nodes "$NODES" \
    --seconds "$RUN_SECONDS" --binary "$BINARY" --dir "$WORK/root" >"$WORK/bench.txt" 2>&1 &
BENCH_PID=$!
wait "$BENCH_PID"
bench_rc=$?
BENCH_PID=
# (The bench's directory goes with the rest of the run.)
grep -v '^directory kept:' "$WORK/bench.txt"
# Every check but the lock waits must hold.
if grep '^FAIL' "$WORK/bench.txt" | grep -qv -E '^FAIL  lock (wait|held):'; then
    echo "netshare: FAIL"
    exit 1
fi
if ! grep -q '^ok    exit codes' "$WORK/bench.txt"; then
    echo "netshare: FAIL (the bench ended with $bench_rc before its checks)"
    exit 1
fi
echo "netshare: ok"
exit 0
