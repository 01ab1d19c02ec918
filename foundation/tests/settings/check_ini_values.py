#!/usr/bin/env python3
"""Checks ini files written by the program settings writers with Python's own ini parser.

Usage: check_ini_values.py EXPECTATIONS
EXPECTATIONS holds one tab-separated line per value: file, section, key, kind, value, where kind
is "text" (the stored text, exactly), "float" (a number equal to value), "sealed" (a sealed
secret: the mark "!" and nothing of the clear text value) or "absent" (the key must not be there). Prints each mismatch; exits 1 when there is one, 2 when a file does not parse.
"""
import configparser
import sys


def main():
    parsers = {}
    failures = []
    with open(sys.argv[1], encoding="utf-8") as expectations:
        for line in expectations:
            path, section, key, kind, value = line.rstrip("\n").split("\t")
            if path not in parsers:
                parser = configparser.ConfigParser(interpolation=None, strict=True)
                try:
                    with open(path, encoding="utf-8-sig") as f:
                        parser.read_file(f)
                except (OSError, configparser.Error) as error:
                    print(f"{path}: {error}")
                    return 2
                parsers[path] = parser
            parser = parsers[path]
            found = parser.get(section, key, fallback=None)
            if kind == "absent":
                ok = found is None
            elif found is None:
                ok = False
            elif kind == "sealed":
                ok = found.startswith("!") and value not in found
            elif kind == "float":
                ok = abs(float(found) - float(value)) < 1e-9
            else:
                ok = found == value
            if not ok:
                failures.append(f"{path} [{section}] {key}: expected {kind} {value!r}, found {found!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
