#!/usr/bin/env python3
"""Gives a fake vendor library the export names of the Windows standard calling convention
("_MAT_Connect@8"): every dynamic symbol spelled "_Name$N" at link time becomes "_Name@N". The
linkers read an '@' in a name as a symbol version, so the name can only be given after linking;
the library must be linked with --hash-style=sysv, whose hash table is rebuilt for the new names.

Usage: StdcallNames.py <library>"""
import struct
import sys


def elf_hash(name):
    h = 0
    for c in name:
        h = ((h << 4) + c) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    return h


def main(path):
    data = bytearray(open(path, "rb").read())
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        sys.exit(path + ": not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    by_type = {}
    for s in sections:
        by_type.setdefault(s[1], []).append(s)
    if 0x6FFFFFF6 in by_type:
        sys.exit(path + ": has a GNU hash table; link with --hash-style=sysv")
    dynsym = by_type[11][0]
    dynstr = sections[dynsym[6]]
    hash_section = by_type[5][0]
    count = dynsym[5] // 24
    names = []
    for i in range(count):
        st_name, = struct.unpack_from("<I", data, dynsym[4] + i * 24)
        at = dynstr[4] + st_name
        end = data.index(b"\0", at)
        name = bytes(data[at:end])
        if name.startswith(b"_") and b"$" in name:
            name = name.replace(b"$", b"@")
            data[at:end] = name
        names.append(name)
    nbucket, nchain = struct.unpack_from("<II", data, hash_section[4])
    buckets = [0] * nbucket
    chains = [0] * nchain
    for i in range(1, count):
        b = elf_hash(names[i]) % nbucket
        chains[i] = buckets[b]
        buckets[b] = i
    struct.pack_into("<%dI" % (nbucket + nchain), data, hash_section[4] + 8, *buckets, *chains)
    open(path, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1])
