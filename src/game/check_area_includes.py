#!/usr/bin/env python3
"""Holds the includes between the game's areas to the graph src/game/CMakeLists.txt declares.

    check_area_includes.py <source root> <area table>
    check_area_includes.py --self-test

The table has one line per area: "<area> <folder under src/game> <deps,...>: <test deps,...>".
A file of src/game/<folder>/ may include "game/<other folder>/..." only when that folder's area
is the file's own or one of its DEPS; a file of tests/game/<folder>/ may also include its
TEST_DEPS. A folder inside another one is an area of its own (flow/scopes is not flow). Each
include against the graph is printed as "<file>:<line>: ..." and the check fails.
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"game/([^"]+)"')


def read_table(path):
    areas = {}  # folder -> (area, deps, test deps)
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            head, _, test_deps = line.partition(":")
            parts = head.split()
            area, folder = parts[0], parts[1]
            deps = parts[2].split(",") if len(parts) > 2 and parts[2] else []
            tdeps = [d for d in test_deps.strip().split(",") if d]
            areas[folder] = (area, set(deps), set(tdeps))
    return areas


def area_of(path, areas):
    """The area whose folder is the longest one holding `path` (relative to game/)."""
    best = None
    for folder in areas:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return areas[best][0] if best is not None else None


def check(root, areas):
    by_name = {a: (deps, tdeps) for a, deps, tdeps in areas.values()}
    errors = []
    for top, is_test in (("src", False), ("tests", True)):
        base = os.path.join(root, top, "game")
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, base).replace(os.sep, "/")
                own = area_of(rel, areas)
                if own is None:
                    if "/" in rel:
                        errors.append(f"{top}/game/{rel}: in no declared area")
                    continue
                deps, tdeps = by_name[own]
                allowed = deps | (tdeps if is_test else set())
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = area_of(m.group(1), areas)
                        shown = f"{top}/game/{rel}:{number}"
                        if target is None:
                            errors.append(f'{shown}: "game/{m.group(1)}" is in no declared area')
                        elif target != own and target not in allowed:
                            kind = "DEPS/TEST_DEPS" if is_test else "DEPS"
                            named = ", ".join(sorted(allowed)) or "none"
                            errors.append(
                                f"{shown}: forbidden include {own} -> {target} "
                                f'("game/{m.group(1)}"); {own} may use {kind}: {named}')
    return errors


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

        table = os.path.join(root, "areas.txt")
        write("areas.txt", "low low : \nhigh high low: \ntop high/top high,low: \nui ui low: top\n")
        write("src/game/low/a.h", '#include "game/low/b.h"\n')
        write("src/game/high/c.cpp", '#include "game/low/a.h"\n#include "game/high/top/d.h"\n')
        write("src/game/high/top/d.h", '#include "game/high/c.h"\n')
        write("src/game/low/e.cpp", '// #include "game/high/c.h" in a comment\n\n'
                                     '#include "game/high/c.h"\n')
        write("tests/game/ui/t.cpp", '#include "game/high/top/d.h"\n')
        write("src/game/ui/v.cpp", '#include "game/high/top/d.h"\n#include "game/gone/x.h"\n')
        errors = check(root, read_table(table))
        expected = [
            "src/game/high/c.cpp:2: forbidden include high -> top",
            "src/game/low/e.cpp:3: forbidden include low -> high",
            "src/game/ui/v.cpp:1: forbidden include ui -> top",
            'src/game/ui/v.cpp:2: "game/gone/x.h" is in no declared area',
        ]
        for e in expected:
            if not any(err.startswith(e) for err in errors):
                failures.append(f"missing: {e}")
        if len(errors) != len(expected):
            failures.append("unexpected: " + " | ".join(errors))
    for f in failures:
        print(f)
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    errors = check(argv[1], read_table(argv[2]))
    for e in errors:
        print(e)
    if errors:
        print("the game's areas point one way: include only the areas an area declares in "
              "src/game/CMakeLists.txt (a lower area is handed a stream or an interface)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
