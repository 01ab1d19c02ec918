#!/usr/bin/env python3
"""A POP3 proxy in front of the test Dovecot that cuts one mail short, as a broken line does.

  cutting_pop3_proxy.py <port file> <dovecot pop3s port> <cert> <key> <retr number> <bytes>

It offers STLS itself (with the test server's certificate) and speaks to Dovecot over implicit
TLS, relaying command by command. Of the RETR commands of all its connections, counted from 1,
the one numbered <retr number> gets its status line and <bytes> bytes of the mail, after which
the proxy ends TLS cleanly and closes the connection, so that the client sees an orderly end in
the middle of the mail. It writes its listening port to <port file> and serves connections one
after another until it is killed.
"""
import os
import socket
import ssl
import sys


def multiline(command, status):
    if not status.startswith(b"+OK"):
        return False
    words = command.split()
    verb = words[0].upper() if words else b""
    return verb in (b"CAPA", b"RETR", b"TOP") or (verb in (b"LIST", b"UIDL") and len(words) == 1)


class Session:
    def __init__(self, client, upstream, server_context):
        self.client = client
        self.client_file = client.makefile("rwb", buffering=0)
        self.upstream = upstream.makefile("rwb", buffering=0)
        self.server_context = server_context
        self.tls = False

    def to_client(self, data):
        self.client_file.write(data)

    # "done", "more" when the server asks the client for more (a SASL step), "closed".
    def relay_reply(self, command, cut):
        status = self.upstream.readline()
        if not status:
            return "closed"
        if command.upper().startswith(b"CAPA") and not self.tls and status.startswith(b"+OK"):
            self.to_client(status + b"STLS\r\n")
        else:
            self.to_client(status)
        if status.startswith(b"+ ") or status.rstrip(b"\r\n") == b"+":
            return "more"
        if not multiline(command, status):
            return "done"
        sent = 0
        while True:
            line = self.upstream.readline()
            if not line:
                return "closed"
            if cut is not None and sent + len(line) >= cut:
                self.to_client(line[: cut - sent])
                return "cut"
            self.to_client(line)
            sent += len(line)
            if line == b".\r\n":
                return "done"

    def run(self, state):
        self.to_client(self.upstream.readline())
        while True:
            command = self.client_file.readline()
            if not command:
                return
            if command.upper().startswith(b"STLS") and not self.tls:
                self.to_client(b"+OK Begin TLS negotiation\r\n")
                self.client_file.close()
                self.client = self.server_context.wrap_socket(self.client, server_side=True)
                self.client_file = self.client.makefile("rwb", buffering=0)
                self.tls = True
                continue
            self.upstream.write(command)
            cut = None
            if command.upper().startswith(b"RETR"):
                state["retr"] += 1
                if state["retr"] == state["target"]:
                    cut = state["bytes"]
            result = self.relay_reply(command, cut)
            while result == "more":
                answer = self.client_file.readline()
                if not answer:
                    return
                self.upstream.write(answer)
                result = self.relay_reply(command, None)
            if result == "cut" and self.tls:
                # An orderly end of TLS: the client reads the end of the connection, no error.
                self.client_file.close()
                self.client = self.client.unwrap()
            if result != "done":
                return

    def close(self):
        for thing in (self.client_file, self.upstream):
            try:
                thing.close()
            except OSError:
                pass
        try:
            self.client.close()
        except OSError:
            pass


def main(argv):
    port_file, upstream_port, cert, key, target, cut_bytes = argv[1:7]
    server_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server_context.load_cert_chain(cert, key)
    upstream_context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    upstream_context.check_hostname = False
    upstream_context.verify_mode = ssl.CERT_NONE
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    with open(port_file + ".part", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".part", port_file)
    state = {"retr": 0, "target": int(target), "bytes": int(cut_bytes)}
    while True:
        client, _ = listener.accept()
        upstream = upstream_context.wrap_socket(socket.create_connection(("127.0.0.1", int(upstream_port))))
        session = Session(client, upstream, server_context)
        try:
            session.run(state)
        except (OSError, ssl.SSLError):
            pass
        session.close()
        upstream.close()


if __name__ == "__main__":
    main(sys.argv)
