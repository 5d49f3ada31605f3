#!/usr/bin/env python3
"""Checks that the source tree's layers run one way.

The layers, top to bottom, are: the entry points (main.cpp, sysop_main.cpp),
sysop (the maintenance program), flow, dice, screens, store, util,
door, platform, values. A file may include headers of its own folder and of
the folders below it, never of a folder above it; values/, at the bottom,
includes nothing but its own headers and the standard library.
Operating-system headers are included only under platform/, and so is what
reaches the system through the C++ library: the environment (getenv), the
file system (std::filesystem, fopen, the file streams) and the clocks
(std::chrono's system, steady and high-resolution clocks, time(),
clock_gettime, gettimeofday, localtime).

Usage: check_layers.py SRC_DIR   (exit 1 and one line per fault on a fault)
       check_layers.py --self-test FIXTURE_SRC_DIR
"""
import os
import re
import sys

LAYERS = ["main", "sysop", "flow", "dice", "screens", "store", "util", "door", "platform", "values"]

# Headers of the operating system rather than of C++: only platform/ may
# include them.
OS_HEADER = re.compile(
    r"(unistd|termios|fcntl|poll|signal|csignal|pty|dirent|pwd|grp|dlfcn|pthread|spawn|"
    r"syslog|sched|semaphore|utmp|utmpx|libgen|glob|wordexp|sys/.*|netinet/.*|arpa/.*|"
    r"net/.*|linux/.*)\.?h?$")
# What reaches the system through the C++ or C library: only platform/ may
# use it. Each is (what the fault calls it, the pattern), looked for in the
# code with its comments and string literals taken out.
SYSTEM_USES = [
    ("getenv", re.compile(r"\b(secure_)?getenv\b")),
    ("std::filesystem", re.compile(r"\bstd\s*::\s*filesystem\b|#\s*include\s*<filesystem>")),
    ("fopen", re.compile(r"\bfopen\b")),
    ("a file stream", re.compile(r"\b(std\s*::\s*)?[io]?fstream\b|#\s*include\s*<fstream>")),
    ("a clock", re.compile(r"\b(system_clock|steady_clock|high_resolution_clock)\b")),
    ("time()", re.compile(r"(?<![\w.>:])(std\s*::\s*)?time\s*\(|(?<![\w:])::\s*time\s*\(")),
    ("clock_gettime", re.compile(r"\bclock_gettime\b")),
    ("gettimeofday", re.compile(r"\bgettimeofday\b")),
    ("localtime", re.compile(r"\blocaltime(_r|_s)?\b")),
]
STRING = re.compile(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'')
LOCAL = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM = re.compile(r"^\s*#\s*include\s*<([^>]+)>")


def layer_of(relative):
    """The layer of a path relative to the source directory."""
    folder = relative.split("/")[0] if "/" in relative else "main"
    return folder if folder in LAYERS else None


def code_lines(f):
    """The lines of a source file with comments and string literals blanked
    out (an #include line keeps its <header>)."""
    in_block = False
    for number, line in enumerate(f, 1):
        code = ""
        rest = line if line.lstrip().startswith("#") else STRING.sub('""', line)
        while rest:
            if in_block:
                end = rest.find("*/")
                if end < 0:
                    rest = ""
                else:
                    in_block = False
                    rest = rest[end + 2:]
                continue
            line_comment, block = rest.find("//"), rest.find("/*")
            if line_comment >= 0 and (block < 0 or line_comment < block):
                code += rest[:line_comment]
                break
            if block >= 0:
                code += rest[:block] + " "
                in_block = True
                rest = rest[block + 2:]
                continue
            code += rest
            break
        yield number, line, code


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
                for number, line, code in code_lines(f):
                    if own != "platform":
                        for what, pattern in SYSTEM_USES:
                            if pattern.search(code):
                                found.append("%s:%d: uses %s outside platform/" % (rel, number, what))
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


# What the fixture tree must give: each rule broken, each way of reaching
# the system found, and nothing for the files that keep the rules (platform/
# may do all of it; a mention in a comment or a string, or a member named
# time, is no use).
FIXTURE_FAULTS = [
    "door/os_call.h:1: includes the system header <unistd.h> outside platform/",
    "store/upward.h:1: store includes flow/flow.h, a layer above it",
    "door/environment.h:3: uses getenv outside platform/",
    "store/files.h:3: uses std::filesystem outside platform/",
    "store/files.h:4: uses a file stream outside platform/",
    "store/files.h:5: uses std::filesystem outside platform/",
    "store/files.h:6: uses a file stream outside platform/",
    "store/files.h:7: uses a file stream outside platform/",
    "store/files.h:8: uses a file stream outside platform/",
    "store/files.h:9: uses fopen outside platform/",
    "util/clocks.h:4: uses a clock outside platform/",
    "util/clocks.h:5: uses a clock outside platform/",
    "util/clocks.h:6: uses a clock outside platform/",
    "util/clocks.h:7: uses time() outside platform/",
    "util/clocks.h:8: uses time() outside platform/",
    "util/clocks.h:9: uses clock_gettime outside platform/",
    "util/clocks.h:10: uses gettimeofday outside platform/",
    "util/clocks.h:11: uses localtime outside platform/",
    "util/clocks.h:12: uses localtime outside platform/",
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
    print("layers: every include runs downward; no system header, environment, file system "
          "or clock outside platform/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
