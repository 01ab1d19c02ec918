#!/usr/bin/env python3
"""Reads a multipart/form-data body on standard input with python-multipart, the boundary given
as the first argument, and prints what an independent server would take from it: per part its
headers as they stand, then its name, file name and data (decoded by the part's
Content-Transfer-Encoding) in hexadecimal. Exits 1 when the body does not parse to its end."""
import sys

import multipart
from multipart.multipart import MultipartParser, parse_options_header

boundary = sys.argv[1].encode()
body = sys.stdin.buffer.read()
out = []

# The part heads, from the parser's own callbacks.
heads = []
name, value = [], []


def on_part_begin():
    heads.append([])


def on_header_field(data, start, end):
    name.append(data[start:end])


def on_header_value(data, start, end):
    value.append(data[start:end])


def on_header_end():
    heads[-1].append((b"".join(name), b"".join(value)))
    del name[:]
    del value[:]


MultipartParser(boundary, {"on_part_begin": on_part_begin, "on_header_field": on_header_field,
                           "on_header_value": on_header_value, "on_header_end": on_header_end}).write(body)

# The decoded parts, from the form parser.
parts = []
ended = []


def on_part(part):
    data = part.file_object.getvalue() if hasattr(part, "file_object") else (part.value or b"")
    file_name = getattr(part, "file_name", None)
    parts.append((part.field_name, file_name, data))


parser = multipart.FormParser("multipart/form-data", on_part, on_part, on_end=lambda: ended.append(True),
                              boundary=boundary)
parser.write(body)
parser.finalize()
if not ended:
    print("the body did not end with its closing delimiter")
    sys.exit(1)
if len(heads) != len(parts):
    print("heads and parts differ: %d, %d" % (len(heads), len(parts)))
    sys.exit(1)
for head, (field, file_name, data) in zip(heads, parts):
    for key, text in head:
        out.append("header " + key.decode("latin-1") + ": " + text.decode("latin-1"))
    out.append("part name=%s filename=%s data=%s" % (
        field.decode("latin-1"), "-" if file_name is None else file_name.decode("latin-1"), data.hex()))
print("\n".join(out))
