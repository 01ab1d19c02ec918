#!/usr/bin/env python3
"""Prints a DICOM file's elements as pydicom reads them, in the reader tests' canonical form.

Usage: pydicom_dump.py <file>

One line per element: "<depth> <gggg,eeee> <VR> <value>"; a sequence item is a line
"<depth> item" with its elements one level deeper. Values: texts joined by backslashes, integers
in decimal, floats in their shortest round-trip form, AT as gggg,eeee, binary values as "len=N"
("len=u" for undefined length). Reading stops after Pixel Data, as the reader under test does.
"""
import sys

import pydicom
from pydicom.tag import Tag

BINARY = {"OB", "OD", "OF", "OL", "OW", "UN", "OB or OW", "US or OW"}


def number(value):
    if isinstance(value, float):
        return repr(value)
    return str(int(value))


def text(elem):
    value = elem.value
    if value is None:
        return ""
    if elem.VR == "AT":
        values = value if isinstance(value, (list, tuple, pydicom.multival.MultiValue)) else [value]
        return "\\".join("%04x,%04x" % (Tag(v).group, Tag(v).element) for v in values)
    if elem.VR in ("US", "SS", "UL", "SL", "FL", "FD", "US or SS"):
        values = value if isinstance(value, (list, tuple, pydicom.multival.MultiValue)) else [value]
        return "\\".join(number(v) for v in values)
    if isinstance(value, pydicom.multival.MultiValue):
        return "\\".join(str(v) for v in value)
    return str(value)


def binary(elem):
    if elem.is_undefined_length:
        return "len=u"
    return "len=%d" % len(elem.value or b"")


def vr_text(vr):
    """pydicom 2.3 gives a VR as a plain text or as a member of its VR enumeration."""
    return getattr(vr, "value", vr)


def dump(dataset, depth, out):
    for elem in dataset:
        tag = "%04x,%04x" % (elem.tag.group, elem.tag.element)
        elem.VR = vr_text(elem.VR)
        if elem.VR == "SQ":
            out.append("%d %s SQ" % (depth, tag))
            for item in elem.value:
                out.append("%d item" % (depth + 1))
                dump(item, depth + 2, out)
        elif elem.VR in BINARY:
            out.append("%d %s %s %s" % (depth, tag, elem.VR, binary(elem)))
        else:
            out.append("%d %s %s %s" % (depth, tag, elem.VR, text(elem)))
        if depth == 0 and elem.tag == 0x7FE00010:
            return True
    return False


def main():
    ds = pydicom.dcmread(sys.argv[1], force=False)
    out = []
    dump(ds.file_meta, 0, out)
    dump(ds, 0, out)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
