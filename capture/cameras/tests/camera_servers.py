#!/usr/bin/env python3
"""The camera imaging server's two faces on loopback, for the camera tests. Each prints
"PORT <n>" once it listens, then one line per thing it received.

  camera_servers.py events
      A WebSocket server. Per connection: "OPEN <path>"; a text message received: "TEXT <text>";
      the end: "CLOSED <code> <reason>". Commands on standard input, one per line, to the last
      connection: "send <a>|<b>|..." sends one text message in those frames, "close" closes it
      (code 1000), "count" prints "CONNECTIONS <n>" (connections opened so far).
  camera_servers.py http <user:password> <capabilities xml file> <proof filter reply>
      An HTTP server. GET /vistacamix answers the file, after checking Basic authentication
      (401 otherwise). PUT .../prooffilter reads the multipart body with python-multipart and prints
      "PART name=<field> filename=<name> type=<content type> encoding=<transfer encoding>" per
      part; the reply: "negate" the part's bitmap negated as TIFF by ImageMagick, "400" and "500"
      those statuses, "text" a body that is no TIFF.
  camera_servers.py mjpeg <colour> <width>x<height>
      A network camera of one colour: GET /axis-cgi/mjpg/video.cgi streams motion-JPEG parts
      with their lengths every 40 ms, /nolength/video.cgi the same parts without lengths,
      /axis-cgi/jpg/image.cgi answers one JPEG. Each request: "GET <path>".
"""
import asyncio
import base64
import http.server
import subprocess
import sys
import threading

import multipart
from multipart.multipart import parse_options_header


_say_lock = threading.Lock()


def say(line):
    # The HTTP handlers run on threads of their own: each line goes out in one write under a lock,
    # so that two requests' lines never run into one.
    with _say_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def events():
    import websockets

    connections = []

    async def handler(socket, path=None):
        connections.append(socket)
        say("OPEN " + (path if path is not None else socket.path))
        try:
            async for message in socket:
                say("TEXT " + (message if isinstance(message, str) else message.hex()))
        except websockets.ConnectionClosed:
            pass
        say("CLOSED %s %s" % (socket.close_code, socket.close_reason))

    async def commands():
        loop = asyncio.get_running_loop()
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
        while True:
            line = (await reader.readline()).decode()
            if not line:
                return
            command, _, argument = line.rstrip("\n").partition(" ")
            if command == "send":
                await connections[-1].send(iter(argument.split("|")))
            elif command == "close":
                await connections[-1].close(1000, "server ends")
            elif command == "count":
                say("CONNECTIONS %d" % len(connections))

    async def main():
        async with websockets.serve(handler, "127.0.0.1", 0) as server:
            say("PORT %d" % server.sockets[0].getsockname()[1])
            await commands()

    asyncio.run(main())


def http_server(credentials, capabilities_file, proof_reply):
    expected = "Basic " + base64.b64encode(credentials.encode()).decode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body, content_type="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def authorised(self):
            if self.headers.get("Authorization") == expected:
                return True
            self.answer(401, b"Login failed")
            return False

        def do_GET(self):
            say("GET " + self.path)
            if not self.authorised():
                return
            if self.path != "/vistacamix":
                self.answer(404, b"no such resource")
                return
            with open(capabilities_file, "rb") as f:
                self.answer(200, f.read(), "text/xml")

        def do_PUT(self):
            say("PUT " + self.path)
            if not self.authorised():
                return
            body = self.rfile.read(int(self.headers["Content-Length"]))
            content_type, options = parse_options_header(self.headers["Content-Type"])
            say("CONTENT-TYPE " + content_type.decode())
            parts = []

            def on_file(part):
                parts.append(part)

            parser = multipart.FormParser(content_type.decode(), lambda field: None, on_file,
                                          boundary=options[b"boundary"])
            parser.write(body)
            parser.finalize()
            heads = {}
            for line in body.split(b"\r\n\r\n", 1)[0].split(b"\r\n")[1:]:
                key, _, value = line.decode("latin-1").partition(": ")
                heads[key.lower()] = value
            bitmap = b""
            for part in parts:
                part.file_object.seek(0)
                bitmap = part.file_object.read()
                say("PART name=%s filename=%s type=%s encoding=%s" % (
                    part.field_name.decode(), part.file_name.decode(), heads.get("content-type", "-"),
                    heads.get("content-transfer-encoding", "-")))
            if proof_reply in ("400", "500"):
                self.answer(int(proof_reply), b"refused")
            elif proof_reply == "text":
                self.answer(200, b"this is no picture", "image/tiff")
            else:
                tiff = subprocess.run(["convert", "bmp:-", "-negate", "tiff:-"], input=bitmap,
                                      capture_output=True, check=True).stdout
                self.answer(200, tiff, "image/tiff")

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    say("PORT %d" % server.server_address[1])
    server.serve_forever()


def mjpeg_server(colour, size):
    import time
    picture = subprocess.run(["convert", "-size", size, "xc:" + colour, "jpg:-"], capture_output=True,
                             check=True).stdout

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def do_GET(self):
            say("GET " + self.path)
            if self.path == "/axis-cgi/jpg/image.cgi":
                self.send_response(200)
                self.send_header("Content-Type", "image/jpeg")
                self.send_header("Content-Length", str(len(picture)))
                self.end_headers()
                self.wfile.write(picture)
                return
            if self.path not in ("/axis-cgi/mjpg/video.cgi", "/nolength/video.cgi"):
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "multipart/x-mixed-replace; boundary=myboundary")
            self.end_headers()
            lengths = self.path.startswith("/axis-cgi")
            try:
                while True:
                    head = "--myboundary\r\nContent-Type: image/jpeg\r\n"
                    if lengths:
                        head += "Content-Length: %d\r\n" % len(picture)
                    self.wfile.write(head.encode() + b"\r\n" + picture + b"\r\n")
                    self.wfile.flush()
                    time.sleep(0.04)
            except (BrokenPipeError, ConnectionResetError):
                pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    say("PORT %d" % server.server_address[1])
    server.serve_forever()


if sys.argv[1] == "events":
    events()
elif sys.argv[1] == "mjpeg":
    mjpeg_server(sys.argv[2], sys.argv[3])
else:
    http_server(sys.argv[2], sys.argv[3], sys.argv[4])
