#!/usr/bin/env python3
"""lumadesk-cli end to end: against the real lumahost-demo, and against small misbehaving servers."""

import os
import pty
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import tty
import unittest

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin")
CLI = os.path.join(BIN, "lumadesk-cli")
DEMO = os.path.join(BIN, "lumahost-demo")


def cli(*args, cwd=None):
    return subprocess.run([CLI, *args], capture_output=True, timeout=60, cwd=cwd)


def cli_on_terminal(*args, stream="stdout"):
    """Runs the cli with one stream on a terminal (a raw pty), the other dropped; returns
    (code, what the terminal got)."""
    controller, terminal = pty.openpty()
    tty.setraw(terminal)
    streams = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    streams[stream] = terminal
    process = subprocess.Popen([CLI, *args], **streams)
    os.close(terminal)
    output = b""
    while True:
        try:
            piece = os.read(controller, 4096)
        except OSError:  # the terminal's other side has gone
            break
        if not piece:
            break
        output += piece
    os.close(controller)
    return process.wait(timeout=60), output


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
        self.assertEqual(result.stderr, b"lumadesk-cli: Socket Error # 10061 Connection refused.\n")
        self.assertEqual(result.stdout, b"")

    def test_port_text_goes_through_the_panels_conversion(self):
        self.assertEqual(cli("--port", "porta", "scan").stderr,
                         b"lumadesk-cli: 'porta' is not a valid integer value\n")
        # Hexadecimal gives the integer's 32 bits, passed on: the connect fails, nothing refuses.
        for text in ("$FFFFFFFF", "0x80000000"):
            self.assertEqual(cli("--port", text, "scan").stderr,
                             b"lumadesk-cli: Socket Error # 10049 Cannot assign requested address.\n")

    def test_over_talkative_and_resetting_servers(self):
        cases = [
            (b"x" * 20000, False, "list", b"lumadesk-cli: Max line length exceeded.\n"),
            (b"no line feed", False, "scan", b"lumadesk-cli: Connection Closed Gracefully.\n"),
            (b"x" * 3000, True, "scan", b"lumadesk-cli: Socket Error # 10054 Connection reset by peer.\n"),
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

    def test_every_bad_argument_is_one_line_and_exit_code_2(self):
        cases = [(), ("frobnicate",), ("fetch",), ("--port",), ("--colour", "red", "list"),
                 ("--dir", "", "fetch", "x.jpg"), ("--id", "\u0101", "scan"), ("fetch", b"caff\xe8.jpg"),
                 ("fetch", "\u4e2d.jpg"), ("render", ""), ("version", ""), ("update-check", "", "1.0")]
        for args in cases:
            result = cli(*args)
            self.assertEqual(result.returncode, 2, args)
            self.assertEqual(result.stdout, b"", args)
            self.assertTrue(result.stderr.startswith(b"lumadesk-cli: "), (args, result.stderr))
            self.assertEqual(result.stderr.count(b"\n"), 1, (args, result.stderr))

    def test_run_time_failures_exit_with_1_and_never_a_signal(self):
        with tempfile.TemporaryDirectory() as folder:
            server = MisbehavingServer(b"bytes")
            missing = os.path.join(folder, "missing")
            result = cli("--port", str(server.port), "--dir", missing, "fetch", "x.jpg")
            server.close()
            self.assertEqual(result.returncode, 1)
            self.assertTrue(result.stderr.startswith(b'lumadesk-cli: Cannot create file "' + missing.encode()),
                            result.stderr)

        # A reader that has gone: the write fails, and that is a failure like any other.
        server = MisbehavingServer(b",".join(b"scan%05d.jpg" % i for i in range(1000)) + b"\r\n")
        reader, writer = os.pipe()
        os.close(reader)
        process = subprocess.run([CLI, "--port", str(server.port), "list"], stdout=writer,
                                 stderr=subprocess.PIPE, timeout=60)
        os.close(writer)
        server.close()
        self.assertEqual(process.returncode, 1, process.stderr)
        self.assertEqual(process.stderr, b"lumadesk-cli: cannot write the output\n")


class HelpAndVersion(unittest.TestCase):
    def test_help_on_standard_output_and_exit_0(self):
        help_text = cli("--help")
        self.assertEqual((help_text.returncode, help_text.stderr), (0, b""))
        for command in (b"scan", b"list", b"fetch ENTRY", b"render FILE [OUT.png]", b"version FILE",
                        b"update-check URL VERSION", b"127.0.0.1", b"8090", b"idpostaz_"):
            self.assertIn(command, help_text.stdout)
        self.assertEqual(cli("-h").stdout, help_text.stdout)
        scan_help = cli("scan", "--help")
        self.assertEqual(scan_help.returncode, 0)
        self.assertTrue(scan_help.stdout.startswith(b"usage: lumadesk-cli [--host H] [--port P] [--id ID] scan\n"))

    def test_version(self):
        version = cli("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^lumadesk-cli \d+\.\d+\.\d+\.\d+\n$")


class WindowsCodePageOnTheWire(unittest.TestCase):
    # Windows-1252 text, and the five byte values Windows-1252 leaves undefined (the C1 controls
    # of the same number) in the server's folder part, which goes back but names no file.
    ENTRY = b"scansioni\x81\x8d\x8f\x90\x9d\\caff\xe8 \x80.gif"
    ENTRY_TEXT = "scansioni\u0081\u008d\u008f\u0090\u009d\\caff\u00e8 \u20ac.gif"

    def test_list_prints_utf8_and_fetch_sends_the_listed_bytes_back(self):
        server = MisbehavingServer(self.ENTRY + b",uno.jpg\r\n")
        listed = cli("--port", str(server.port), "list")
        server.close()
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout, (self.ENTRY_TEXT + "\nuno.jpg\n").encode())

        with tempfile.TemporaryDirectory() as folder:
            server = MisbehavingServer(b"GIF89a")
            entry = listed.stdout.splitlines()[0]
            fetched = cli("--port", str(server.port), "--dir", folder, "fetch", entry)
            server.close()
            self.assertEqual(fetched.returncode, 0, fetched.stderr)
            self.assertEqual(server.command, b"PIC:" + self.ENTRY + b"\r\n")
            stored = os.path.join(folder, "caff\u00e8 \u20ac.gif")
            self.assertEqual(fetched.stdout, stored.encode() + b"\n")
            with open(stored, "rb") as stored_file:
                self.assertEqual(stored_file.read(), b"GIF89a")

            # In the file's own name they are refused like any control character.
            refused = cli("--port", "1", "--dir", folder, "fetch", "caff\u00e8\u009d.gif")
            self.assertEqual(refused.returncode, 1)
            self.assertIn("non è un nome di file valido".encode(), refused.stderr)

    def test_the_workstation_id_and_the_scan_reply(self):
        server = MisbehavingServer(b"Scansione per \xabcitt\xe0\xbb avviata\n")
        scanned = cli("--port", str(server.port), "--id", "citt\u00e0", "scan")
        server.close()
        self.assertEqual(server.command, b"SCN:citt\xe0\r\n")
        self.assertEqual(scanned.stdout, "Scansione per \u00abcitt\u00e0\u00bb avviata\n".encode())


class ServerBytesOnATerminal(unittest.TestCase):
    # Blanks and controls at the ends of the whole line are trimmed: the escapes stand inside it.
    LIST = b"caff\xe8.jpg,\x1b]0;pwned\x07title.jpg,a\rb\tc.jpg,osc\x9d8;;x\x9d.jpg\r\n"

    def test_a_terminal_sees_control_characters_escaped_and_a_pipe_gets_them_as_they_are(self):
        server = MisbehavingServer(self.LIST)
        code, output = cli_on_terminal("--port", str(server.port), "list")
        server.close()
        self.assertEqual(code, 0)
        self.assertEqual(output, "caff\u00e8.jpg\n".encode() + b"\\x1B]0;pwned\\x07title.jpg\n"
                                 b"a\\x0Db\\x09c.jpg\nosc\\x9D8;;x\\x9D.jpg\n")

        server = MisbehavingServer(self.LIST)
        piped = cli("--port", str(server.port), "list")
        server.close()
        self.assertEqual(piped.stdout, "caff\u00e8.jpg\n".encode() + b"\x1b]0;pwned\x07title.jpg\n"
                                       b"a\rb\tc.jpg\n" + "osc\u009d8;;x\u009d.jpg\n".encode())

    def test_standard_error_too(self):
        with socket.create_server(("127.0.0.1", 0)) as probe:
            closed_port = str(probe.getsockname()[1])
        code, output = cli_on_terminal("--port", closed_port, "list", stream="stderr")
        self.assertEqual((code, output), (1, b"lumadesk-cli: Socket Error # 10061 Connection refused.\n"))
        code, output = cli_on_terminal("--port", "\x1b]0;x\x07", "list", stream="stderr")
        self.assertEqual((code, output), (1, b"lumadesk-cli: '\\x1B]0;x\\x07' is not a valid integer value\n"))

    def test_the_scan_reply_too(self):
        server = MisbehavingServer(b"ok\x1b[2J\x1b[H\n")
        code, output = cli_on_terminal("--port", str(server.port), "scan")
        server.close()
        self.assertEqual((code, output), (0, b"ok\\x1B[2J\\x1B[H\n"))


if __name__ == "__main__":
    unittest.main()
