#!/usr/bin/env python3
"""Keeps the folder layering at link level: a folder's library may use only names that its own
folder, a lower folder or the generated application defines.

Usage: check_layer_symbols.py PENDING_LIST folder=library.a ... app=application.a

A declared-but-link-resolved call into a higher folder (a header of the lower folder that only
declares the name) passes every include check; this one finds it. Names that still break the
order are listed in PENDING_LIST as "folder name" lines; that list only shrinks: a breach not in
it fails, and so does a listed name that no longer breaks the order.
"""
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_layers import RANK  # noqa: E402  (one order for both checks)


def names(library, defined):
    """The global names the library defines, or those it leaves undefined."""
    flag = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run(["nm", "-C", "--format=posix", flag, library], check=True, capture_output=True,
                         text=True).stdout
    found = set()
    for line in out.splitlines():
        if not line or line.endswith(":"):
            continue
        name, kind = _name_and_kind(line)
        if kind in ("TDBRVWGSiu" if defined else "U"):
            found.add(name)
    return found


def _name_and_kind(line):
    # posix format: "<name> <type> [<value> [<size>]]"; a demangled name may hold spaces.
    fields = line.split(" ")
    for i in range(len(fields) - 1, 0, -1):
        if len(fields[i]) == 1 and fields[i].isalpha():
            return " ".join(fields[:i]), fields[i]
    return line, ""


def main():
    pending_path = pathlib.Path(sys.argv[1])
    libraries = dict(arg.split("=", 1) for arg in sys.argv[2:])
    defined = {folder: names(lib, True) for folder, lib in libraries.items()}
    generated = defined.pop("app", set())
    definers = {}
    for folder, symbols in defined.items():
        for s in symbols:
            definers.setdefault(s, []).append(folder)
    breaches = {}
    for folder, lib in libraries.items():
        if folder == "app":
            continue
        for s in names(lib, False):
            homes = definers.get(s, [])
            if s in generated or not homes or any(h == folder or RANK[h] < RANK[folder] for h in homes):
                continue
            breaches[f"{folder} {s}"] = homes
    pending = set()
    for line in pending_path.read_text().splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            pending.add(line)
    failed = False
    for b in sorted(set(breaches) - pending):
        print(f"new breach: {b} (defined in {', '.join(breaches[b])})")
        failed = True
    for p in sorted(pending - set(breaches)):
        print(f"{pending_path}: no longer a breach, remove it: {p}")
        failed = True
    print(f"{len(breaches)} names still break the order (listed)" if not failed else "layering broken")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
