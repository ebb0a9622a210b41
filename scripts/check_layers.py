#!/usr/bin/env python3
"""Keeps the folder layering of DESIGN.md: a folder includes and links only folders below it.

Checks every source of the runtime folders for `#include "<folder>/..."` of a higher folder (or of
a peer of the same rank), and every CMakeLists.txt of those folders for a link to a higher folder
or a link added to another folder's target. Prints each breach as FILE:LINE and exits 1 on any.
"""
import pathlib
import re
import sys

# Lowest first; folders of one rank are peers and may not include each other either.
RANKS = [["image"], ["platform"], ["data"], ["executive"], ["blocks"], ["drivers"],
         ["canopen", "modbus", "service", "redundancy", "logs"], ["app"]]
RANK = {folder: r for r, folders in enumerate(RANKS) for folder in folders}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/')
LINK = re.compile(r'target_link_libraries\s*\(\s*(\S+)\s+([^)]*)\)')


def check_includes(root, folder, breaches):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or m.group(1) not in RANK or m.group(1) == folder:
                continue
            if RANK[m.group(1)] >= RANK[folder]:
                breaches.append(f"{path.relative_to(root)}:{number}: {folder} includes {m.group(1)}")


def check_links(root, folder, breaches):
    cmake = root / folder / "CMakeLists.txt"
    if not cmake.exists():
        return
    text = cmake.read_text()
    for m in LINK.finditer(text):
        number = text.count("\n", 0, m.start()) + 1
        target = m.group(1)
        if target in RANK and target != folder:
            breaches.append(f"{cmake.relative_to(root)}:{number}: {folder} adds links to {target}")
        for word in m.group(2).split():
            if word in RANK and word != folder and RANK[word] >= RANK[folder]:
                breaches.append(f"{cmake.relative_to(root)}:{number}: {folder} links {word}")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    breaches = []
    for folder in RANK:
        if (root / folder).is_dir():
            check_includes(root, folder, breaches)
            check_links(root, folder, breaches)
    for b in breaches:
        print(b)
    print(f"{len(breaches)} layering breaches" if breaches else "layering kept")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
