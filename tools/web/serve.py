#!/usr/bin/env python3
"""Serves build-web/ on 127.0.0.1 for the browser build.

  tools/web/serve.py --port N [--leaderboard URL] [--isolate] [--root DIR]

--leaderboard URL: requests under /lb/ go on to that leaderboard service, so the page
and the board share one origin (the page needs no CORS then).
--isolate: the COOP/COEP headers that a build with threads needs.
"""
import argparse
import http.server
import os
import sys
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".html": "text/html; charset=utf-8"}
PROXY_CAP = 1 << 20  # the game reads at most this much of a reply


def make_handler(root, leaderboard, isolate):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **kw):
            super().__init__(*a, directory=root, **kw)

        def guess_type(self, path):
            return TYPES.get(os.path.splitext(path)[1], super().guess_type(path))

        def end_headers(self):
            if isolate:
                self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            # A rebuilt game must not run against a cached asset pack.
            self.send_header("Cache-Control", "no-cache")
            super().end_headers()

        def log_message(self, fmt, *args):
            if os.environ.get("TZ_SERVE_LOG"):
                super().log_message(fmt, *args)

        def do_GET(self):
            if self.path.startswith("/lb/"):
                return self.proxy()
            return super().do_GET()

        def proxy(self):
            if not leaderboard:
                return self.send_error(502, "no leaderboard service (start with --leaderboard URL)")
            url = leaderboard.rstrip("/") + self.path
            try:
                with urllib.request.urlopen(url, timeout=10) as r:
                    status, body, ctype = r.status, r.read(PROXY_CAP + 1), r.headers.get("Content-Type")
            except urllib.error.HTTPError as e:
                status, body, ctype = e.code, e.read(PROXY_CAP + 1), e.headers.get("Content-Type")
            except (urllib.error.URLError, OSError) as e:
                return self.send_error(502, "leaderboard service unreachable: %s" % e)
            self.send_response(status)
            self.send_header("Content-Type", ctype or "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Handler


def main():
    ap = argparse.ArgumentParser(description="Serves the browser build on 127.0.0.1.")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--leaderboard", help="address of a leaderboard service for /lb/")
    ap.add_argument("--isolate", action="store_true", help="send COOP/COEP (threads)")
    ap.add_argument("--root", default=os.path.join(HERE, "..", "..", "build-web"))
    a = ap.parse_args()
    root = os.path.abspath(a.root)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit("serve.py: no index.html in %s: run tools/ci/build-web.sh first" % root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), make_handler(root, a.leaderboard, a.isolate))
    print("serving %s on http://127.0.0.1:%d/" % (root, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
