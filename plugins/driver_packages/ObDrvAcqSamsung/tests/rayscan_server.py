#!/usr/bin/env python3
"""The RayScan server's web service on loopback, for the RayScan tests. Prints "PORT <n>" once it
listens, then "GET <target>" for every request (the path and query exactly as sent).

  rayscan_server.py <InsertPatient reply>... [-- <EditPatient reply>...]

Each operation answers its replies in turn, the last one again for every further request. A
reply is a decimal code (the service's <int xmlns="RAYSCAN"> document), "plain:<code>" (the
element without its namespace), "text:<text>" (the element holding that text) or "silent" (the
request is read and never answered).
"""
import http.server
import sys
import threading
import time

_say_lock = threading.Lock()


def say(line):
    with _say_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def body_of(reply):
    head = '<?xml version="1.0" encoding="utf-8"?>\n'
    if reply.startswith("plain:"):
        return head + "<int>%s</int>" % reply[6:]
    if reply.startswith("text:"):
        return head + '<int xmlns="RAYSCAN">%s</int>' % reply[5:]
    return head + '<int xmlns="RAYSCAN">%d</int>' % int(reply)


def main():
    args = sys.argv[1:]
    split = args.index("--") if "--" in args else len(args)
    replies = {"InsertPatient": args[:split] or ["0"], "EditPatient": args[split + 1:] or ["0"]}
    served = {"InsertPatient": 0, "EditPatient": 0}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            say("GET " + self.path)
            operation = self.path.split("?", 1)[0].rsplit("/", 1)[-1]
            if operation not in replies:
                self.send_error(404)
                return
            with lock:
                queue = replies[operation]
                reply = queue[min(served[operation], len(queue) - 1)]
                served[operation] += 1
            if reply == "silent":
                time.sleep(3600)
                return
            data = body_of(reply).encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    say("PORT %d" % server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
