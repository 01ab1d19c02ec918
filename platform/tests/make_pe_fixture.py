#!/usr/bin/env python3
"""Writes a minimal Windows program file (PE32 or PE32+) whose only section holds a resource
tree with string tables, for the tests of the string-resource reader.

make_pe_fixture.py OUT [--bits 32|64] [--string ID=TEXT[@LANG]]... [--damage KIND | --all-damages]

Each --string puts TEXT (UTF-8 here, UTF-16LE in the file) at its place in block ID // 16 + 1,
language LANG (default 0x409). Named resources stand before the string tables, as in
real files. --damage breaks one field of the finished file (see DAMAGES); --all-damages writes
one file for each beside OUT, named after OUT's stem, "-" and the damage.
"""
import argparse
import struct
import sys

RT_STRING = 6
RT_RCDATA = 10
SECTION_RVA = 0x1000
FILE_ALIGN = 0x200


def sorted_keys(directory):
    named = sorted(k for k in directory if isinstance(k, str))
    ids = sorted(k for k in directory if isinstance(k, int))
    return named + ids


def build_resources(tree):
    """The bytes of the resource section and where its parts lie: a dictionary of offsets."""
    order, queue = [], [tree]
    while queue:
        d = queue.pop(0)
        order.append(d)
        queue += [d[k] for k in sorted_keys(d) if isinstance(d[k], dict)]
    at, dir_at = 0, {}
    for d in order:
        dir_at[id(d)] = at
        at += 16 + 8 * len(d)
    name_at = {}
    for d in order:
        for k in sorted_keys(d):
            if isinstance(k, str):
                name_at[(id(d), k)] = at
                at += 2 + 2 * len(k)
    at = (at + 3) & ~3
    leaf_at = {}
    for d in order:
        for k in sorted_keys(d):
            if isinstance(d[k], bytes):
                leaf_at[(id(d), k)] = at
                at += 16
    data_at = {}
    for d in order:
        for k in sorted_keys(d):
            if isinstance(d[k], bytes):
                data_at[(id(d), k)] = at
                at = (at + len(d[k]) + 3) & ~3
    out = bytearray(at)
    places = {}
    for d in order:
        keys = sorted_keys(d)
        named = sum(isinstance(k, str) for k in keys)
        struct.pack_into("<IIHHHH", out, dir_at[id(d)], 0, 0, 4, 0, named, len(keys) - named)
        for i, k in enumerate(keys):
            entry = dir_at[id(d)] + 16 + 8 * i
            name = (0x80000000 | name_at[(id(d), k)]) if isinstance(k, str) else k
            target = d[k]
            field = (0x80000000 | dir_at[id(target)]) if isinstance(target, dict) else leaf_at[(id(d), k)]
            struct.pack_into("<II", out, entry, name, field)
            places[("entry", dir_at[id(d)], k)] = entry
            if isinstance(k, str):
                text = k.encode("utf-16-le")
                struct.pack_into("<H", out, name_at[(id(d), k)], len(k))
                out[name_at[(id(d), k)] + 2:name_at[(id(d), k)] + 2 + len(text)] = text
            if isinstance(target, bytes):
                leaf = leaf_at[(id(d), k)]
                struct.pack_into("<IIII", out, leaf, SECTION_RVA + data_at[(id(d), k)], len(target), 1252, 0)
                out[data_at[(id(d), k)]:data_at[(id(d), k)] + len(target)] = target
                places[("leaf", id(d), k)] = leaf
                places[("data", id(d), k)] = data_at[(id(d), k)]
    places["dirs"] = dir_at
    return bytes(out), places


def string_block(strings):
    out = bytearray()
    for i in range(16):
        text = strings.get(i, "").encode("utf-16-le")
        out += struct.pack("<H", len(text) // 2) + text
    return bytes(out)


def build(bits, strings):
    blocks = {}
    for ident, text, lang in strings:
        blocks.setdefault(ident // 16 + 1, {}).setdefault(lang, {})[ident % 16] = text
    string_types = {b: {lang: string_block(s) for lang, s in langs.items()} for b, langs in blocks.items()}
    tree = {"SETTINGS": {1: {0x409: b"not a string table"}}}
    if string_types:
        tree[RT_STRING] = string_types
    tree[RT_RCDATA] = {"LAYOUT": {0x409: b"\x01\x02\x03\x04"}, 1: {0x409: b"\x05\x06"}}
    rsrc, places = build_resources(tree)
    places["tree"] = tree

    pe32 = bits == 32
    optional_size = (96 if pe32 else 112) + 16 * 8
    headers_size = FILE_ALIGN
    raw_size = (len(rsrc) + FILE_ALIGN - 1) // FILE_ALIGN * FILE_ALIGN
    image_size = SECTION_RVA + ((len(rsrc) + 0xFFF) & ~0xFFF)

    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x80)
    machine = 0x14C if pe32 else 0x8664
    characteristics = 0x0102 if pe32 else 0x0022
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", machine, 1, 0, 0, 0, optional_size, characteristics)
    if pe32:
        optional = struct.pack("<HBBIIIIIII", 0x10B, 1, 0, 0, 0, 0, 0, 0, 0, 0x400000)
    else:
        optional = struct.pack("<HBBIIIIIQ", 0x20B, 1, 0, 0, 0, 0, 0, 0, 0x140000000)
    optional += struct.pack("<IIHHHHHHIIIIHH", 0x1000, FILE_ALIGN, 4, 0, 0, 0, 4, 0, 0, image_size,
                            headers_size, 0, 2, 0)
    sizes = struct.pack("<IIII", 0x100000, 0x1000, 0x100000, 0x1000) if pe32 else \
        struct.pack("<QQQQ", 0x100000, 0x1000, 0x100000, 0x1000)
    optional += sizes + struct.pack("<II", 0, 16)
    directories = [(0, 0)] * 16
    directories[2] = (SECTION_RVA, len(rsrc))
    optional += b"".join(struct.pack("<II", *d) for d in directories)
    assert len(optional) == optional_size, len(optional)
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(rsrc), SECTION_RVA, raw_size, headers_size, 0, 0, 0, 0,
                          0x40000040)
    head = bytes(dos) + coff + optional
    places["coff"] = len(dos) + 4
    places["section"] = len(head)
    head += section
    head += b"\0" * (headers_size - len(head))
    places["rsrc"] = headers_size
    return bytearray(head + rsrc + b"\0" * (raw_size - len(rsrc))), places


def damage(image, places, kind, first_id):
    rsrc = places["rsrc"]
    tree = places["tree"]
    dirs = places["dirs"]
    block = first_id // 16 + 1
    strings = tree.get(RT_STRING, {})
    languages = strings.get(block)
    lang = sorted(languages)[0] if languages else None
    leaf = places.get(("leaf", id(languages), lang)) if languages else None
    data = places.get(("data", id(languages), lang)) if languages else None
    type_entry = places[("entry", 0, RT_STRING)] if strings else None

    def put(fmt, at, *values):
        struct.pack_into(fmt, image, at, *values)

    if kind == "truncated-string":
        # The file ends inside the text of the string.
        return image[:rsrc + data + 2 * (first_id % 16 + 1) + 2]
    if kind == "block-size-past-section":
        put("<I", rsrc + leaf + 4, 0x10000)
    elif kind == "block-outside-sections":
        put("<I", rsrc + leaf, 0x00F00000)
    elif kind == "string-length-past-block":
        put("<H", rsrc + data, 0xFFFF)
    elif kind == "types-past-resources":
        put("<I", rsrc + type_entry + 4, 0x80000000 | 0x7FFFFFF0)
    elif kind == "block-points-to-its-parent":
        block_entry = places[("entry", dirs[id(strings)], block)]
        put("<I", rsrc + block_entry + 4, 0x80000000 | dirs[id(strings)])
    elif kind == "language-is-a-directory":
        language_entry = places[("entry", dirs[id(languages)], lang)]
        put("<I", rsrc + language_entry + 4, 0x80000000 | 0)
    elif kind == "entries-past-resources":
        put("<H", rsrc + 14, 0xFFFF)
    elif kind == "section-past-file":
        put("<I", places["section"] + 20, 0x7FFFFFF0)
    elif kind == "too-many-sections":
        put("<H", places["coff"] + 2, 0xFFFF)
    elif kind == "optional-header-past-file":
        put("<H", places["coff"] + 16, 0xFFFF)
    elif kind == "not-a-program":
        image[0:2] = b"ZM"
    else:
        sys.exit("unknown damage " + kind)
    return image


DAMAGES = ["truncated-string", "block-size-past-section", "block-outside-sections", "string-length-past-block",
           "types-past-resources", "block-points-to-its-parent", "language-is-a-directory",
           "entries-past-resources", "section-past-file", "too-many-sections", "optional-header-past-file",
           "not-a-program"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--bits", type=int, choices=(32, 64), default=32)
    parser.add_argument("--string", action="append", default=[])
    parser.add_argument("--damage", choices=DAMAGES)
    parser.add_argument("--all-damages", action="store_true")
    args = parser.parse_args()
    strings = []
    for item in args.string:
        ident, _, rest = item.partition("=")
        text, _, lang = rest.rpartition("@") if "@" in rest else (rest, "", "0x409")
        strings.append((int(ident), text, int(lang, 0)))
    first = strings[0][0] if strings else 0
    outputs = [(args.out, args.damage)]
    if args.all_damages:
        stem, dot, extension = args.out.rpartition(".")
        outputs = [(stem + "-" + kind + dot + extension, kind) for kind in DAMAGES]
    for out, kind in outputs:
        image, places = build(args.bits, strings)
        if kind:
            image = damage(image, places, kind, first)
        with open(out, "wb") as f:
            f.write(image)


if __name__ == "__main__":
    main()
