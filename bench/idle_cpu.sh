#!/bin/sh
# Idle doors: starts local logons in pseudo-terminals of 80 x 25, types a
# name and leaves each door waiting for a key. Measures one door over the
# wait (CPU share and context switches, that is wake-ups, a minute), then
# many doors at once (CPU share of one core over 60 s). Goals: one door at
# most 0.5 % and 2 wake-ups a minute; 100 doors together at most 0.2 %.
# Ends the doors with F9 afterwards.
#
#   bench/idle_cpu.sh [path/to/pipstack] [seconds for one door, at least 60] [doors]
#
# Exits 0 when the goals are met, 1 when one is not, 2 when the doors could
# not be driven.
BINARY=${1:-build/pipstack}
SECONDS_IDLE=${2:-60}
DOORS=${3:-100}
exec python3 "$(dirname "$0")/idle_cpu.py" "$BINARY" "$SECONDS_IDLE" "$DOORS"
