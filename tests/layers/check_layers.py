#!/usr/bin/env python3
"""Checks that the source tree's layers run one way.

The layers, top to bottom, are: main.cpp, flow, dice, screens, store, util,
door, platform, values. A file may include headers of its own folder and of
the folders below it, never of a folder above it; values/, at the bottom,
includes nothing but its own headers and the standard library.
Operating-system headers are included only under platform/.

Usage: check_layers.py SRC_DIR   (exit 1 and one line per fault on a fault)
       check_layers.py --self-test FIXTURE_SRC_DIR
"""
import os
import re
import sys

LAYERS = ["main", "flow", "dice", "screens", "store", "util", "door", "platform", "values"]

# Headers of the operating system rather than of C++: only platform/ may
# include them.
OS_HEADER = re.compile(
    r"(unistd|termios|fcntl|poll|signal|csignal|pty|dirent|pwd|grp|dlfcn|pthread|spawn|"
    r"syslog|sched|semaphore|utmp|utmpx|libgen|glob|wordexp|sys/.*|netinet/.*|arpa/.*|"
    r"net/.*|linux/.*)\.?h?$")
LOCAL = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM = re.compile(r"^\s*#\s*include\s*<([^>]+)>")


def layer_of(relative):
    """The layer of a path relative to the source directory."""
    folder = relative.split("/")[0] if "/" in relative else "main"
    return folder if folder in LAYERS else None


def faults(src):
    found = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                found.append("%s: not in any layer (%s)" % (rel, ", ".join(LAYERS)))
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = LOCAL.match(line)
                    if m:
                        target = layer_of(m.group(1))
                        if target is None:
                            found.append("%s:%d: includes %s, which is in no layer"
                                         % (rel, number, m.group(1)))
                        elif LAYERS.index(target) < LAYERS.index(own):
                            found.append("%s:%d: %s includes %s, a layer above it"
                                         % (rel, number, own, m.group(1)))
                    m = SYSTEM.match(line)
                    if m and own != "platform" and OS_HEADER.match(m.group(1)):
                        found.append("%s:%d: includes the system header <%s> outside platform/"
                                     % (rel, number, m.group(1)))
    return found


# What the fixture tree must give: each rule broken once, and nothing for
# the files that keep the rules.
FIXTURE_FAULTS = [
    "door/os_call.h:1: includes the system header <unistd.h> outside platform/",
    "store/upward.h:1: store includes flow/flow.h, a layer above it",
    "values/upward.h:1: values includes platform/clock.h, a layer above it",
]


def self_test(fixture):
    found = faults(fixture)
    if sorted(found) != sorted(FIXTURE_FAULTS):
        print("the check found:\n  %s\nwhere the fixture has:\n  %s"
              % ("\n  ".join(found) or "nothing", "\n  ".join(FIXTURE_FAULTS)))
        return 1
    print("self-test: the fixture's faults are found, and only they")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        return self_test(sys.argv[2])
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.stderr.write(__doc__)
        return 2
    found = faults(sys.argv[1])
    for f in found:
        print(f)
    if found:
        return 1
    print("layers: every include runs downward; no system header outside platform/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
