#!/usr/bin/env python3
"""Writes resources/dicom/DicomDictionary.txt from dcmtk's copy of the DICOM data dictionary.

Usage: make_dicom_dictionary.py [dicom.dic] [output]

The input is the dictionary that Debian's dcmtk package installs (/usr/share/libdcmtk*/dicom.dic),
a machine-readable copy of the data elements of PS3.6 (and the command elements of PS3.7). Every
public entry is kept; dcmtk's private, illegal and generic pseudo-entries are not. Run it again
after a newer dcmtk brings a newer edition, and review the difference.

Choices made where the standard allows several VRs (the reader needs one):
  US or SS          -> US
  OB or OW          -> OW   (also Pixel Data)
  US or OW, US or SS or OW -> OW   (LUT Data, the gray lookup table)
  dcmtk's "up" (an offset in a directory record) -> UL
Entries that need no table or that the reader cannot hold as numbers are left out: the item and
delimitation tags (answered by rule), UN itself, and the 64-bit VRs OV, SV and UV; such tags are
read as UN bytes, as any tag missing from the table is.
Repeating groups and elements of the standard are written with "xx" in place of the repeated
byte: "60xx,3000" (Overlay Data in any group 6000-60FE), "0020,31xx".
"""
import glob
import os
import re
import sys

PSEUDO_VRS = {"xs": "US", "ox": "OW", "px": "OW", "lt": "OW", "up": "UL"}
LEFT_OUT_VRS = {"na", "UN", "OV", "SV", "UV"}
LINE = re.compile(r"^\(([0-9A-F]{4})(?:-([0-9A-F]{4}))?,([0-9A-F]{4})(?:-([0-9A-F]{4}))?\)\t(\S+)\t(\S+)\t(\S+)\t(\S+)")


def default_input():
    found = sorted(glob.glob("/usr/share/libdcmtk*/dicom.dic"))
    if not found:
        sys.exit("dcmtk's dicom.dic not found: install the dcmtk package (scripts/install-deps.sh)")
    return found[-1]


def repeated(first, last, what, line):
    """'6000'-'60FF' -> '60xx'; the only range forms PS3.6 uses."""
    if last is None:
        return first
    if first[:2] == last[:2] and first[2:] == "00" and last[2:] == "FF":
        return first[:2] + "xx"
    sys.exit("unexpected %s range %s-%s: %s" % (what, first, last, line))


def edition(text):
    match = re.search(r"Generated automatically from (DICOM PS ?3\.6-\S+)", text)
    return match.group(1) if match else "an unnamed edition of PS3.6"


def convert(source):
    text = open(source, encoding="utf-8").read()
    entries = {}
    for line in text.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        group_first, group_last, element_first, element_last, vr, keyword, _vm, version = match.groups()
        if not version.startswith("DICOM") or vr in LEFT_OUT_VRS:
            continue
        group = repeated(group_first, group_last, "group", line)
        element = repeated(element_first, element_last, "element", line)
        if "x" not in group and int(group, 16) & 1:
            continue
        vr = PSEUDO_VRS.get(vr, vr)
        if not re.fullmatch(r"[A-Z]{2}", vr):
            sys.exit("unexpected VR %s: %s" % (vr, line))
        keyword = keyword[len("RETIRED_"):] if keyword.startswith("RETIRED_") else keyword
        tag = "%s,%s" % (group, element)
        if tag in entries and entries[tag] != (vr, keyword):
            sys.exit("tag %s given twice with different entries" % tag)
        entries[tag] = (vr, keyword)
    return edition(text), entries


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else default_input()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "resources", "dicom", "DicomDictionary.txt")
    name, entries = convert(source)
    header = """# DICOM data dictionary used to give implicit-VR data elements their value representation.
#
# Every public data element of the DICOM standard's data dictionary ({name}), with the
# command elements of PS3.7, converted by scripts/make_dicom_dictionary.py from the
# machine-readable copy that Debian's dcmtk package installs ({source}).
#
# One attribute per line: "gggg,eeee VR Keyword" (tag as group,element in hexadecimal). "xx" in
# place of a byte marks the standard's repeating groups and elements ("60xx,3000": Overlay Data
# in every overlay group 6000-60FE). Attributes that DICOM allows with several VRs carry one of
# them: US for "US or SS", OW for "OB or OW", "US or OW" and "US or SS or OW" (Pixel Data, LUT
# Data, overlay and curve data). Left out: the item and delimitation tags (the lookup answers
# them by rule), and the attributes of VR UN, OV, SV and UV, which stay UN bytes like any tag
# not listed here. Group lengths (element 0000) and private tags are answered by rule too.
# The build turns this file into sorted tables (imaging/dicom/DicomDictionaryGen.cmake); a
# malformed line, a duplicate tag or a VR outside the table's set fails the build.
""".format(name=name, source=source)
    def order(tag):
        return tag.replace("x", "0")
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(header)
        for tag in sorted(entries, key=lambda t: (order(t), t)):
            vr, keyword = entries[tag]
            out.write("%s %s %s\n" % (tag, vr, keyword))
    print("%d entries written to %s" % (len(entries), output))


if __name__ == "__main__":
    main()
