#!/usr/bin/env python3
# Test helper: a speed-test service on loopback over HTTPS (HTTP/1.1, keep-alive).
#   GET  /__down?bytes=N      N bytes (timing=a;b adds one Server-Timing header per value)
#   POST /__up                reads the body, answers 200
#   GET  /                    a home page naming /app-test.js; GET /app-test.js holds a token
#   GET  /netflix/speedtest/v2?...   the server list of the file "servers.json" in the folder
#   GET  /speedtest/range/0-N?...    N + 1 bytes; POST the same path reads the body
#   GET  /10GB.bin            206 with the bytes of its Range header
#   GET  /__status/N          that status
#   GET  /__set?key=value...  changes the switches below for the requests that follow
# Switches: status=N answers every transfer request with N; limit=B and limited=K: the next K
# connections after the switch answer 429 once B bytes went through them; slow=S sleeps S seconds after the
# headers of a download.
# Usage: speedtest_server.py <cert.pem> <key.pem> <folder> [port]; prints its port once it listens.
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

cert, key, folder = sys.argv[1:4]
port = int(sys.argv[4]) if len(sys.argv) > 4 else 0
switches = {"status": 0, "limit": 0, "limited": 0, "slow": 0.0, "first_limited": 0}
lock = threading.Lock()
connections = [0]
BLOCK = bytes(65536)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        with lock:
            connections[0] += 1
            self.number = connections[0]
        self.moved = 0

    def answer(self, code, data=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def refused(self):
        if switches["status"]:
            self.answer(switches["status"])
            return True
        first = switches["first_limited"]
        if first <= self.number < first + switches["limited"] and self.moved >= switches["limit"]:
            self.answer(429)
            return True
        return False

    def stream(self, code, n, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(n))
        self.end_headers()
        if switches["slow"]:
            self.wfile.flush()
            time.sleep(switches["slow"])
        while n > 0:
            part = min(n, len(BLOCK))
            self.wfile.write(BLOCK[:part])
            n -= part
            self.moved += part

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/__set":
            for name, values in query.items():
                switches[name] = float(values[0]) if name == "slow" else int(values[0])
            with lock:
                switches["first_limited"] = connections[0] + 1
            self.answer(200, b"ok")
        elif url.path.startswith("/__status/"):
            self.answer(int(url.path.split("/")[2]))
        elif url.path == "/__down":
            if self.refused():
                return
            timing = [("Server-Timing", v) for v in query.get("timing", [""])[0].split("|") if v]
            self.stream(200, int(query.get("bytes", ["0"])[0]), timing)
        elif url.path.startswith("/speedtest/range/0-"):
            if self.refused():
                return
            self.stream(200, int(url.path.rsplit("-", 1)[1]) + 1)
        elif url.path == "/10GB.bin":
            if self.refused():
                return
            last = int(self.headers.get("Range", "bytes=0-0").split("-")[1])
            self.stream(206, min(last + 1, 1 << 30))
        elif url.path == "/":
            self.answer(200, b'<html><script src="/app-x.css"></script><script src="/app-test.js"></script></html>')
        elif url.path == "/app-test.js":
            self.answer(200, b'var a={token:"abcDEF123"};')
        elif url.path == "/netflix/speedtest/v2":
            try:
                with open(os.path.join(folder, "servers.json"), "rb") as f:
                    self.answer(200, f.read())
            except OSError:
                self.answer(404)
        else:
            self.answer(404)

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        while n > 0:
            part = self.rfile.read(min(n, 65536))
            if not part:
                return
            n -= len(part)
            self.moved += len(part)
        if self.refused():
            return
        self.answer(200, b"ok")

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that hangs up mid-answer (a stopped test) is expected


server = Server(("127.0.0.1", port), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
