#!/usr/bin/env python3
"""An independent peer of the remote-object wire, written from the format alone (struct, socket).

Encodes commands to hex and decodes hex to a canonical JSON line, so that the C++ engine's bytes
can be checked against it in both directions; or serves one client on loopback.

  wire_peer.py encode-call ID OBJECT METHOD [--cp CODEC] [NAME:KIND=VALUE ...]
  wire_peer.py encode-result ID [--cp CODEC] [NAME:KIND=VALUE ...]
  wire_peer.py encode-exception ID MESSAGE [--cp CODEC]
  wire_peer.py decode HEX [--cp CODEC]
  wire_peer.py serve [--cp CODEC]
      listens on 127.0.0.1 port 0 and prints "PORT <n>"; registers the client as server "PyServer"
      version 100, answers one call with its parameters plus "Method", and prints each command it
      received as a JSON line.

KIND: s string, i int32, b boolean. CODEC: the texts' encoding on the wire (utf-8 by default,
cp1252 for the old Windows peers).
"""

import json
import socket
import struct
import sys

VERSION = 100
CALL, RESULT, EXCEPTION = 2, 3, 4
T_INTEGER, T_STRING, T_BOOLEAN, T_MEMORY, T_INT64, T_VALUES = 1, 2, 3, 6, 10, 11


class Writer:
    def __init__(self, codec):
        self.codec = codec
        self.out = bytearray()

    def int32(self, value):
        self.out += struct.pack("<i", value)

    def text(self, value):
        data = value.encode(self.codec)
        self.int32(len(data))
        self.out += data

    def header(self, code, command_id, count):
        self.out += struct.pack("<iiiii", VERSION, code, command_id, VERSION, count)

    def values_header(self, name, count):
        self.out += struct.pack("<H", T_VALUES)
        self.text(name)
        self.int32(count)

    def value(self, name, kind, raw):
        if kind == "s":
            self.out += struct.pack("<H", T_STRING)
            self.text(name)
            self.text(raw)
        elif kind == "i":
            self.out += struct.pack("<H", T_INTEGER)
            self.text(name)
            self.int32(int(raw))
        elif kind == "b":
            self.out += struct.pack("<H", T_BOOLEAN)
            self.text(name)
            self.out += struct.pack("<B", 1 if raw in ("1", "true") else 0)
        else:
            raise ValueError("unknown kind " + kind)


class Reader:
    def __init__(self, data, codec):
        self.data = data
        self.at = 0
        self.codec = codec

    def take(self, size):
        if size < 0 or self.at + size > len(self.data):
            raise ValueError("truncated at %d (need %d)" % (self.at, size))
        chunk = self.data[self.at:self.at + size]
        self.at += size
        return chunk

    def more(self):
        return self.at < len(self.data)


    def int32(self):
        return struct.unpack("<i", self.take(4))[0]

    def text(self):
        return self.take(self.int32()).decode(self.codec)

    def value(self):
        kind = struct.unpack("<H", self.take(2))[0]
        name = self.text()
        if kind == T_INTEGER:
            return {"type": kind, "name": name, "value": self.int32()}
        if kind == T_STRING:
            return {"type": kind, "name": name, "value": self.text()}
        if kind == T_BOOLEAN:
            return {"type": kind, "name": name, "value": self.take(1)[0] != 0}
        if kind == T_INT64:
            return {"type": kind, "name": name, "value": struct.unpack("<q", self.take(8))[0]}
        if kind == T_MEMORY:
            memory_class = self.int32()
            size = self.int32() if memory_class == 1 else 0
            self.take(size)
            return {"type": kind, "name": name, "class": memory_class, "size": size}
        if kind == T_VALUES:
            count = self.int32()
            return {"type": kind, "name": name, "members": [self.value() for _ in range(count)]}
        raise ValueError("unsupported type %d" % kind)

    def large_header(self):
        kind = struct.unpack("<H", self.take(2))[0]
        if kind != T_VALUES:
            raise ValueError("large-values header of type %d" % kind)
        return {"name": self.text(), "count": self.int32()}


class SocketReader(Reader):
    def __init__(self, conn, codec):
        super().__init__(b"", codec)
        self.conn = conn

    def take(self, size):
        if size < 0:
            raise ValueError("negative length %d" % size)
        chunk = bytearray()
        while len(chunk) < size:
            part = self.conn.recv(size - len(chunk))
            if not part:
                raise ValueError("connection closed")
            chunk += part
        return bytes(chunk)


def decode(data, codec):
    reader = Reader(data, codec)
    commands = []
    while reader.more():
        commands.append(read_command(reader))
    return commands


def read_command(reader):
    version, code, command_id, version2, count = struct.unpack("<iiiii", reader.take(20))
    command = {"version": version, "code": code, "id": command_id, "version2": version2, "count": count}
    if code == CALL:
        command["method_info"] = reader.value()
        command["small"] = reader.value()
        command["large"] = reader.large_header()
    elif code == RESULT:
        command["result"] = reader.value()
        command["large"] = reader.large_header()
    elif code == EXCEPTION:
        command["messages"] = [reader.value() for _ in range(count)]
    else:
        raise ValueError("unknown command code %d" % code)
    return command


def write_member(writer, member):
    kinds = {T_STRING: "s", T_INTEGER: "i", T_BOOLEAN: "b"}
    value = member["value"]
    if member["type"] == T_BOOLEAN:
        value = "1" if value else "0"
    writer.value(member["name"], kinds[member["type"]], str(value))


def serve(codec):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print("PORT %d" % server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    reader = SocketReader(conn, codec)
    writer = Writer(codec)
    writer.header(CALL, 1, 3)
    writer.values_header("MethodInfo", 2)
    writer.value("ObjectName", "s", "")
    writer.value("MethodName", "s", "RegisterClient")
    writer.values_header("SmallParameters", 2)
    writer.value("ServerName", "s", "PyServer")
    writer.value("ServerVersion", "i", "100")
    writer.values_header("LargeParameters", 0)
    conn.sendall(writer.out)
    print(json.dumps(read_command(reader), sort_keys=True), flush=True)
    call = read_command(reader)
    print(json.dumps(call, sort_keys=True), flush=True)
    members = call["small"]["members"]
    writer = Writer(codec)
    writer.header(RESULT, call["id"], 2)
    writer.values_header("", len(members) + 1)
    for member in members:
        write_member(writer, member)
    writer.value("Method", "s", call["method_info"]["members"][1]["value"])
    writer.values_header("LargeResultValues", 0)
    conn.sendall(writer.out)
    while conn.recv(65536):
        pass
    return 0


def parse_values(items):
    parsed = []
    for item in items:
        declared, _, raw = item.partition("=")
        name, _, kind = declared.rpartition(":")
        parsed.append((name, kind, raw))
    return parsed


def main(argv):
    codec = "utf-8"
    if "--cp" in argv:
        at = argv.index("--cp")
        codec = argv[at + 1]
        del argv[at:at + 2]
    command = argv[1]
    if command == "serve":
        return serve(codec)
    if command == "decode":
        print(json.dumps(decode(bytes.fromhex(argv[2]), codec), sort_keys=True, ensure_ascii=True))
        return 0
    writer = Writer(codec)
    if command == "encode-call":
        command_id, object_name, method = int(argv[2]), argv[3], argv[4]
        values = parse_values(argv[5:])
        writer.header(CALL, command_id, 3)
        writer.values_header("MethodInfo", 2)
        writer.value("ObjectName", "s", object_name)
        writer.value("MethodName", "s", method)
        writer.values_header("SmallParameters", len(values))
        for name, kind, raw in values:
            writer.value(name, kind, raw)
        writer.values_header("LargeParameters", 0)
    elif command == "encode-result":
        command_id = int(argv[2])
        values = parse_values(argv[3:])
        writer.header(RESULT, command_id, 2)
        writer.values_header("", len(values))
        for name, kind, raw in values:
            writer.value(name, kind, raw)
        writer.values_header("LargeResultValues", 0)
    elif command == "encode-exception":
        writer.header(EXCEPTION, int(argv[2]), 1)
        writer.value("Msg", "s", argv[3])
    else:
        raise SystemExit("unknown command " + command)
    print(writer.out.hex())
    return 0


if __name__ == "__main__":
    sys.exit(main(list(sys.argv)))
