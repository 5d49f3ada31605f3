#!/bin/sh
# Idle CPU of the door: starts a local logon in a pseudo-terminal of
# 80 x 25, types a name, leaves the door waiting for a key and measures
# the CPU time the process uses while it waits, as a share of the wall
# time. Goal: at most 0.5 %. Ends the door with F9 afterwards.
#
#   bench/idle_cpu.sh [path/to/pipstack] [seconds to wait, at least 20]
#
# Exits 0 when the goal is met, 1 when it is not, 2 when the door could
# not be driven.
BINARY=${1:-build/pipstack}
SECONDS_IDLE=${2:-25}
exec python3 "$(dirname "$0")/idle_cpu.py" "$BINARY" "$SECONDS_IDLE"
