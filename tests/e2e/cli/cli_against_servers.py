#!/usr/bin/env python3
"""lumadesk-cli end to end: against the real lumahost-demo, and against small misbehaving servers."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin")
CLI = os.path.join(BIN, "lumadesk-cli")
DEMO = os.path.join(BIN, "lumahost-demo")


def cli(*args, cwd=None):
    return subprocess.run([CLI, *args], capture_output=True, timeout=60, cwd=cwd)


class MisbehavingServer:
    """Accepts one connection, reads the command line, sends `reply`, then closes or resets."""

    def __init__(self, reply, reset=False):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.command = b""
        self.thread = threading.Thread(target=self._serve, args=(reply, reset), daemon=True)
        self.thread.start()

    def _serve(self, reply, reset):
        connection, _ = self.listener.accept()
        while not self.command.endswith(b"\r\n"):
            piece = connection.recv(1024)
            if not piece:
                break
            self.command += piece
        connection.sendall(reply)
        if reset:
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        else:
            connection.shutdown(socket.SHUT_WR)
            while connection.recv(1024):
                pass
        connection.close()

    def close(self):
        self.thread.join(timeout=10)
        self.listener.close()


class AgainstTheDemoServer(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="lumadesk-cli-e2e-")
        self.served = os.path.join(self.work, "served")
        self.fetched = os.path.join(self.work, "fetched")
        os.makedirs(self.served)
        os.makedirs(self.fetched)
        self.image = bytes(range(256)) * 400
        with open(os.path.join(self.served, "page one.jpg"), "wb") as out:
            out.write(self.image)
        self.server = subprocess.Popen([DEMO, "--port", "0", "--dir", self.served],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.server.stdout.readline()
        self.port = first.rsplit(":", 1)[1].split(",")[0].strip()

    def tearDown(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        self.server.stdout.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_list_fetch_and_scan(self):
        listed = cli("--port", self.port, "list")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout, b"page one.jpg\n")

        fetched = cli("--port", self.port, "--dir", self.fetched, "fetch", "page one.jpg")
        self.assertEqual(fetched.returncode, 0, fetched.stderr)
        stored = os.path.join(self.fetched, "page one.jpg")
        self.assertEqual(fetched.stdout.decode().strip(), stored)
        with open(stored, "rb") as stored_file:
            self.assertEqual(stored_file.read(), self.image)

        scanned = cli("--port", self.port, "--id", "postazione7", "scan")
        self.assertEqual(scanned.returncode, 0, scanned.stderr)
        self.assertTrue(scanned.stdout.endswith(b"\n"))
        self.assertEqual(len(cli("--port", self.port, "list").stdout.splitlines()), 2)

    def test_fetch_into_the_current_folder_by_default(self):
        fetched = cli("--port", self.port, "fetch", "page one.jpg", cwd=self.fetched)
        self.assertEqual(fetched.returncode, 0, fetched.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.fetched, "page one.jpg")))


class Failures(unittest.TestCase):
    def test_refused_connection(self):
        with socket.create_server(("127.0.0.1", 0)) as probe:
            port = probe.getsockname()[1]
        result = cli("--port", str(port), "list")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"Socket Error # 10061\r\nConnection refused.\n")
        self.assertEqual(result.stdout, b"")

    def test_port_text_goes_through_the_panels_conversion(self):
        self.assertEqual(cli("--port", "porta", "scan").stderr, b"'porta' is not a valid integer value\n")

    def test_over_talkative_and_resetting_servers(self):
        cases = [
            (b"x" * 20000, False, "list", b"Max line length exceeded.\n"),
            (b"no line feed", False, "scan", b"Connection Closed Gracefully.\n"),
            (b"x" * 3000, True, "scan", b"Socket Error # 10054\r\nConnection reset by peer.\n"),
        ]
        for reply, reset, command, message in cases:
            server = MisbehavingServer(reply, reset)
            result = cli("--port", str(server.port), command)
            server.close()
            self.assertEqual((result.returncode, result.stderr), (1, message))

    def test_fetch_sends_the_whole_entry_and_stores_the_bare_name(self):
        with tempfile.TemporaryDirectory() as folder:
            server = MisbehavingServer(b"GIF89a")
            result = cli("--port", str(server.port), "--dir", folder, "fetch", "2026/12/scan.gif")
            server.close()
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(server.command, b"PIC:2026/12/scan.gif\r\n")
            with open(os.path.join(folder, "scan.gif"), "rb") as stored:
                self.assertEqual(stored.read(), b"GIF89a")

    def test_usage_errors(self):
        for args in [(), ("frobnicate",), ("fetch",), ("--port",), ("--colour", "red", "list")]:
            self.assertEqual(cli(*args).returncode, 2, args)


if __name__ == "__main__":
    unittest.main()
