#!/usr/bin/env python3
# Test helper: an HTTPS server on loopback that serves the files of one folder by name,
# answers /status/<n> with that status, /bytes/<n> with n bytes, /redirect/<path> with a
# redirect to /<path>, and appends each request's path and headers to a log as one JSON line. Prints its port on one line once it listens.
# A path that begins with /space-<name>/, where the folder holds a folder of that name, is that
# space's: served from that folder, logged in its requests.log without the prefix, and redirected
# within it, so the test programs that share one server see only their own files and requests.
# Usage: https_server.py <cert.pem> <key.pem> <folder> <log>
import http.server
import json
import os
import ssl
import sys

cert, key, folder, log = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, code, data=b""):
        self.send_response(code)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        space, path = "", self.path
        first, _, rest = path[1:].partition("/")
        if first.startswith("space-") and os.path.isdir(os.path.join(folder, first)):
            space, path = "/" + first, "/" + rest
        served = os.path.join(folder, space[1:]) if space else folder
        with open(os.path.join(served, "requests.log") if space else log, "a") as out:
            out.write(json.dumps({"path": path, "headers": [[k, v] for k, v in self.headers.items()]}) + "\n")
        if path.startswith("/status/"):
            self.answer(int(path.split("/")[2]))
            return
        if path.startswith("/bytes/"):
            n = int(path.split("/")[2])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            chunk = b"x" * 65536
            while n > 0:
                self.wfile.write(chunk[:n])
                n -= min(n, len(chunk))
            return
        if path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", space + path[len("/redirect"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        try:
            with open(os.path.join(served, os.path.basename(path)), "rb") as f:
                data = f.read()
        except OSError:
            self.answer(404)
            return
        self.answer(200, data)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
