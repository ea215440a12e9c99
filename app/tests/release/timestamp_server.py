#!/usr/bin/env python3
# Test helper: an RFC 3161 timestamp server on loopback. A request POSTed to / is answered by
# `openssl ts -reply` with the given configuration; one POSTed to /none gets a reply of no
# bytes, as a server that gives no timestamp. Prints its port on one line once it listens.
# Usage: timestamp_server.py <openssl ts configuration> <scratch folder>
import http.server
import os
import subprocess
import sys

config, scratch = sys.argv[1:3]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, code, data):
        self.send_response(code)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/none":
            self.answer(200, b"")
            return
        query_file = os.path.join(scratch, "query.tsq")
        reply_file = os.path.join(scratch, "reply.tsr")
        with open(query_file, "wb") as out:
            out.write(query)
        made = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", query_file,
                               "-out", reply_file], cwd=scratch, capture_output=True)
        if made.returncode != 0:
            sys.stderr.write(made.stderr.decode(errors="replace"))
            self.answer(500, b"")
            return
        with open(reply_file, "rb") as f:
            self.answer(200, f.read())

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
