#!/usr/bin/env python3
"""Fails when a source under a lower layer includes a header of a higher one.

The layers, lowest first, are the top folders in the order the libraries are built on each other:
a folder may include its own headers and those of the folders before it. A lower layer that must
call up does so through an interface or hook that the higher layer installs, never through an
include. Tests count as part of their folder: a folder's tests build on what is below it, as its
sources do.

Usage: check_layers.py <source root>. Prints one line per wrong-way include and exits 1 when
there is one (or when a top folder holds sources but has no place in the order).
"""

import pathlib
import re
import sys

# Lowest first. What leaves and enters the program (printing, export, mail, import, the log window)
# builds on the viewer and serves the links. The cloud services' documents and clients come before
# the links, which configure and start them. The settings dialogs build on the storage backends'
# pages and edit what the viewer, mail, cloud and link code reads; they serve the main program and
# the replication programs. The viewer's windows, the links to other programs and the acquisition
# host with the plug-in boundary and the main program's own scanner, video and camera capture come
# before the main program, whose main window holds those windows, runs link commands and acquires
# images. The plug-ins build on the boundary and the
# layers below it; the small tools beside the main program may use the layers below them.
LAYERS = ["platform", "foundation", "imaging", "model", "storage", "viewer", "exchange", "cloud", "links", "settings_ui", "remoting", "replication", "installers", "acquisition", "capture", "plugins", "tools", "app"]
# Above every layer: programs that may use any of them, and that no layer may use.
TOP = ["bench", "fuzz"]
# Top folders without C++ sources of their own.
NOT_CODE = {"cmake", "resources", "scripts", "tests", "build", ".git", ".ci"}

SOURCE_SUFFIXES = {".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def rank_of(folder):
    if folder in LAYERS:
        return LAYERS.index(folder)
    if folder in TOP:
        return len(LAYERS)
    return None


def sources(folder):
    for path in sorted(folder.rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield path


def check(root):
    problems = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        name = folder.name
        if name in NOT_CODE or name.startswith("."):
            continue
        own_rank = rank_of(name)
        if own_rank is None:
            if any(True for _ in sources(folder)):
                problems.append(f"{name}/: a folder with sources but no place in the layer order "
                                f"(add it to LAYERS in {pathlib.Path(__file__).name})")
            continue
        for path in sources(folder):
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                included_rank = rank_of(included.split("/", 1)[0]) if "/" in included else None
                if included_rank is not None and included_rank > own_rank:
                    problems.append(f"{path.relative_to(root)}:{number}: {name} includes {included}, "
                                    f"which belongs to a higher layer")
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    if not (root / "platform").is_dir():
        print(f"{root}: not the source root (no platform folder)", file=sys.stderr)
        return 2
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layer order "
              f"{' < '.join(LAYERS)} < {', '.join(TOP)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
