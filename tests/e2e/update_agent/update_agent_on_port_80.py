#!/usr/bin/env python3
"""The update check end to end: a real HTTP server on port 80 of a private network namespace.

Runs the update check program given (and lumadesk-cli's update-check, when the cli beside it
has that command) against pages served on http://localhost/.
"""

import os
import socket
import subprocess
import sys
import threading
import unittest

INSIDE = "--inside-namespace"
PAGE_PATH = "/downloads/orvex/updates/vudovozirarar.html"
PAGE_URL = "http://localhost" + PAGE_PATH


def page(version, redirection=None):
    lines = ["<html><head>",
             '<META NAME="mxProduct" CONTENT="ORVEX Lumadesk">',
             '<META NAME="mxVersion" CONTENT="%s">' % version,
             '<META NAME="mxAuthor" CONTENT="ORVEX">']
    if redirection:
        lines.append('<META NAME="mxRedirection" CONTENT="%s">' % redirection)
    lines += ["</head><body>Aggiornamenti</body></html>", ""]
    return "\r\n".join(lines).encode("latin-1")


def reply(body):
    return b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body


class PageServer:
    """Port 80 on 127.0.0.1; records each request's bytes, answers by path, then closes."""

    def __init__(self, pages):
        self.pages = pages
        self.requests = []
        self.listener = socket.create_server(("127.0.0.1", 80))
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                request = b""
                while b"\r\n\r\n" not in request:
                    piece = connection.recv(4096)
                    if not piece:
                        break
                    request += piece
                self.requests.append(request)
                path = request.split(b" ")[1].decode() if b" " in request else ""
                connection.sendall(self.pages.get(path, b""))
                connection.shutdown(socket.SHUT_WR)
                while connection.recv(4096):
                    pass

    def close(self):
        # Shutting the listener down wakes the blocked accept, so the port is free again.
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        self.thread.join(timeout=30)


def programs(probe):
    found = [[probe]]
    cli = os.path.join(os.path.dirname(probe), "lumadesk-cli")
    if os.path.exists(cli):
        usage = subprocess.run([cli, "update-check"], capture_output=True, timeout=30)
        if b"update-check" in usage.stderr and usage.returncode == 2:
            found.append([cli, "update-check"])
    return found


class UpdateCheckOnPort80(unittest.TestCase):
    PROBE = None

    def setUp(self):
        newer = page("1.0.0.33")
        self.server = PageServer({
            PAGE_PATH: reply(newer),
            "/same.html": reply(page("1.0.0.32")),
            "/moved.html": reply(page("0.1", redirection="http://localhost/same.html")),
            "/no-tags.html": b"HTTP/1.0 404 Not Found\r\n\r\n<html>Not found</html>\r\n",
        })
        self.newer_size = len(newer)

    def tearDown(self):
        self.server.close()

    def check(self, url, version):
        outputs = []
        for command in programs(self.PROBE):
            done = subprocess.run(command + [url, version], capture_output=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            outputs.append(done.stdout.decode("latin-1").splitlines())
        for other in outputs[1:]:
            self.assertEqual(other, outputs[0])
        return outputs[0]

    def test_newer_version_with_the_exact_request(self):
        lines = self.check(PAGE_URL, "0.0.0.0")
        size = self.newer_size
        self.assertEqual(lines[:4], ["OnBeforeGetInfo", "OnDownload %d %d" % (size, size),
                                     "OnAfterGetInfo", "OnUpdateAvailable 0.0.0.0 1.0.0.33"])
        self.assertEqual(lines[4:], ["PageInfo.ProductName=ORVEX Lumadesk",
                                     "PageInfo.ClientFileName=", "PageInfo.Version=1.0.0.33",
                                     "PageInfo.Author=ORVEX", "PageInfo.Email=",
                                     "PageInfo.Download=", "PageInfo.Redirection=",
                                     "PageInfo.RunParameters="])
        self.assertEqual(self.server.requests[0],
                         b"GET " + PAGE_PATH.encode() + b" HTTP/1.0\r\nHost: localhost\r\n"
                         b"User-Agent: TmxWebUpdate\r\nAccept: */*\r\n\r\n")

    def test_same_version_after_a_redirection(self):
        lines = self.check("localhost/moved.html", "1.0.0.32")
        self.assertEqual([line for line in lines if not line.startswith(("OnDownload ", "PageInfo."))],
                         ["OnBeforeGetInfo", "OnAfterGetInfo", "OnNoUpdateFound"])
        self.assertIn(b"GET /same.html HTTP/1.0\r\n", self.server.requests[1])

    def test_error_page_without_tags(self):
        lines = self.check("http://localhost/no-tags.html", "1.0.0.32")
        self.assertEqual(lines[0], "OnBeforeGetInfo")
        self.assertEqual(lines[-10:-8], ["OnAfterGetInfo", "OnDownloadError"])

    def test_nobody_listening(self):
        lines = self.check("http://127.0.0.2/x.html", "1.0.0.32")
        self.assertEqual(lines[:4], ["OnBeforeGetInfo", "OnDownloadError", "OnAfterGetInfo",
                                     "OnDownloadError"])
        self.assertEqual(len(lines), 12)


def main():
    if INSIDE in sys.argv:
        sys.argv.remove(INSIDE)
        UpdateCheckOnPort80.PROBE = os.path.abspath(sys.argv.pop(1))
        unittest.main()
        return
    try:
        allowed = subprocess.run(["unshare", "-n", "true"], capture_output=True, timeout=30)
    except FileNotFoundError:
        allowed = None
    if allowed is None or allowed.returncode != 0:
        print("SKIP: unshare -n is not permitted here, so port 80 cannot be taken privately")
        sys.exit(77)
    script = " ".join(["ip link set lo up &&", "exec", sys.executable, os.path.abspath(__file__),
                       INSIDE] + ["'%s'" % arg for arg in sys.argv[1:]])
    sys.exit(subprocess.run(["unshare", "-n", "sh", "-c", script], timeout=110).returncode)


if __name__ == "__main__":
    main()
