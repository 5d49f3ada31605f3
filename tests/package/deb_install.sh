#!/usr/bin/env bash
# The Debian package installed, removed and purged for real:
#   deb_install.sh build-deb/pipstack_<version>_<arch>.deb
# After dpkg -i the group pipstack is a system group and the door's
# directory /var/games/pipstack is root:pipstack, mode 2775; a BBS user who
# joined the group (as the README says) plays a visit there, and what the
# door made stays in the group. dpkg -r keeps the directory and the group;
# dpkg --purge removes the directory, and the group too unless a user still
# belongs to it. It needs root and dpkg, and a machine where pipstack, its
# group and its directory are not there yet: otherwise it says why and
# skips (exit 0), touching nothing.
set -euo pipefail

deb=$(realpath "$1")
dir=/var/games/pipstack
skip() { echo "deb_install: skipped: $*"; exit 0; }
fail() { echo "deb_install: FAILED: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || skip "not root (dpkg -i needs root)"
command -v dpkg >/dev/null || skip "no dpkg on this machine"
command -v runuser >/dev/null || skip "no runuser on this machine"
[ -z "$(dpkg-query -W -f='${Status}' pipstack 2>/dev/null | grep -v not-installed)" ] ||
    skip "a pipstack package is installed on this machine"
! getent group pipstack >/dev/null || skip "the group pipstack exists on this machine"
[ ! -e "$dir" ] || skip "$dir exists on this machine"

user=pipstack-test-$$
work=$(mktemp -d)
cleanup() {
    if id "$user" >/dev/null 2>&1; then deluser --quiet "$user" >/dev/null 2>&1 || true; fi
    dpkg --purge pipstack >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

expect_mode() { # path owner:group mode
    local got
    got=$(stat -c '%U:%G %a' "$1")
    [ "$got" = "$2 $3" ] || fail "$1 is $got, not $2 $3"
}
group_exists() { getent group pipstack >/dev/null; }

dpkg -i "$deb" >/dev/null
group_exists || fail "dpkg -i made no group pipstack"
gid=$(getent group pipstack | cut -d: -f3)
[ "$gid" -lt 1000 ] || fail "the group pipstack (gid $gid) is no system group"
expect_mode "$dir" root:pipstack 2775
[ -x /usr/games/pipstack ] && [ -x /usr/games/pipstack-sysop ] || fail "the programs are not in /usr/games"

# A BBS user set up as the README says, playing one visit (title, quit,
# quit) on standard input and output in the door's directory.
adduser --system --no-create-home --quiet "$user"
adduser --quiet "$user" pipstack
chmod 755 "$work"
printf 'GAP\r\n%s\r\n\r\n\r\n0\r\n' "$work" >"$work/door.cfg"
{
    printf 'COM1:\r\n38400\r\n'
    for line in $(seq 3 20); do
        case $line in
        10) printf 'Jane Caller\r\n' ;;
        15) printf '10\r\n' ;;
        19) printf '30\r\n' ;;
        20) printf 'GR\r\n' ;;
        *) printf '1\r\n' ;;
        esac
    done
} >"$work/DOOR.SYS"
chmod 644 "$work/door.cfg" "$work/DOOR.SYS"
code=0
(printf ' QQ'; sleep 3) | (cd "$dir" && runuser -u "$user" -- env PIPSTACK_LINE=stdio \
    PIPSTACK_TEST_DELAY_SCALE=0 /usr/games/pipstack "$work/door.cfg" >/dev/null) || code=$?
[ "$code" = 0 ] || fail "the visit as $user ended with exit code $code"
grep -q "	Jane Caller	quit	" "$dir/data/Visits.Log" || fail "no visit in $dir/data/Visits.Log"
[ "$(stat -c %G "$dir/data")" = pipstack ] && [ -g "$dir/data" ] ||
    fail "$dir/data is not setgid in the group pipstack"
for f in "$dir/PST_TOP.ANS" "$dir"/data/*; do
    [ "$(stat -c %U:%G "$f")" = "$user:pipstack" ] || fail "$f is not $user's in the group pipstack"
done

# Removed: the programs go, the game's directory and the group stay.
dpkg -r pipstack >/dev/null
[ ! -e /usr/games/pipstack ] || fail "dpkg -r left /usr/games/pipstack"
[ -f "$dir/data/PIPSTACK.Dat" ] || fail "dpkg -r removed the game's data"
group_exists || fail "dpkg -r removed the group"

# Purged: the directory goes; the group stays while the user belongs to it.
dpkg --purge pipstack >/dev/null
[ ! -e "$dir" ] || fail "dpkg --purge left $dir"
group_exists || fail "dpkg --purge removed the group of $user"

# Installed again over the group that is left, then purged once the user
# has left it: the group goes too.
dpkg -i "$deb" >/dev/null
[ "$(getent group pipstack | cut -d: -f3)" = "$gid" ] || fail "a second install made another group"
expect_mode "$dir" root:pipstack 2775
deluser --quiet "$user" pipstack
dpkg --purge pipstack >/dev/null
[ ! -e "$dir" ] || fail "dpkg --purge left $dir"
! group_exists || fail "dpkg --purge left the group pipstack without members"
echo "deb_install: installed, played as a member of the group, removed and purged: all as expected"
