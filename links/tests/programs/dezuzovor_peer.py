#!/usr/bin/python3
"""A stand-in for DezuzOvor's window.

Serves the socket DEZUZOVOR_SOCKET names, appends "start <arguments>" and then each message line to
the file DEZUZOVOR_LOG, and answers a message that asks for an answer ("... 2 0") with the number in
DEZUZOVOR_EXISTS (0 when unset). Ends on the line "quit", or after a minute without a connection.
"""
import os
import socket
import sys

path = os.environ["DEZUZOVOR_SOCKET"]
log = os.environ["DEZUZOVOR_LOG"]
answer = os.environ.get("DEZUZOVOR_EXISTS", "0")


def note(text):
    with open(log, "a", encoding="utf-8") as out:
        out.write(text + "\n")


note("start " + " ".join(sys.argv[1:]))
if os.path.exists(path):
    os.unlink(path)
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(4)
server.settimeout(60)
try:
    while True:
        connection, _ = server.accept()
        with connection:
            connection.settimeout(10)
            line = b""
            while not line.endswith(b"\n"):
                part = connection.recv(64)
                if not part:
                    break
                line += part
            text = line.decode().strip()
            if not text:
                continue
            if text == "quit":
                break
            note(text)
            if text.endswith(" 2 0"):
                connection.sendall((answer + "\n").encode())
except socket.timeout:
    pass
finally:
    os.unlink(path)
