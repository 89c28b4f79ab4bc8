#!/usr/bin/env python3
"""lumahost-demo end to end: the real binary on a free port, spoken to over raw TCP."""

import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

DEMO = sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin/lumahost-demo"


class DemoServer:
    """The real server on a free port; stopped by its own PID only."""

    def __init__(self, folder, *options):
        self.log = open(os.path.join(os.path.dirname(folder), "server.log"), "ab")
        self.process = subprocess.Popen([DEMO, "--port", "0", "--dir", folder, *options],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 20)
        if not ready:
            self.stop()
            raise RuntimeError("lumahost-demo printed no start-up line")
        self.first_line = self.process.stdout.readline()
        match = re.fullmatch(r"lumahost-demo: listening on 127\.0\.0\.1:(\d+), serving (.+)\n",
                             self.first_line)
        if not match:
            self.stop()
            raise RuntimeError(f"unexpected start-up line {self.first_line!r}")
        self.port = int(match.group(1))
        self.served = match.group(2)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        self.log.close()


class Reply:
    def __init__(self, data, reset):
        self.data = data
        self.reset = reset


def exchange(port, command, timeout=30):
    """Sends one command line and reads until the server ends the connection, as the panel does."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        connection.sendall(command)
        data = bytearray()
        try:
            while piece := connection.recv(65536):
                data += piece
        except ConnectionResetError:
            return Reply(bytes(data), True)
        return Reply(bytes(data), False)


def ask(port, command):
    reply = exchange(port, command)
    if reply.reset:
        raise AssertionError(f"{command!r}: the server reset the connection")
    return reply.data


def jpeg_size(data):
    """Width and height from the first start-of-frame marker; None if the bytes are no JPEG."""
    if not data.startswith(b"\xff\xd8") or not data.endswith(b"\xff\xd9"):
        return None
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    return None


class ServerTestCase(unittest.TestCase):
    options = ()

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="lumahost-demo-test-")
        self.folder = os.path.join(self.work, "served")
        os.makedirs(self.folder)
        self.prepare()
        self.server = DemoServer(self.folder, *self.options)
        self.port = self.server.port

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def prepare(self):
        pass

    def put(self, name, data=b"", modified=None, folder=None):
        path = os.path.join(folder or self.folder, name)
        with open(path, "wb") as out:
            out.write(data)
        if modified is not None:
            os.utime(path, (modified, modified))
        return path

    def listed(self):
        line = ask(self.port, b"LST:\r\n")
        self.assertTrue(line.endswith(b"\r\n"), line)
        return line[:-2].split(b",") if line != b"\r\n" else []

    def assertStillServes(self):
        self.assertEqual(ask(self.port, b"PIC:page.jpg\r\n"), self.page)


class ListingAndFetching(ServerTestCase):
    def prepare(self):
        self.page = os.urandom(3 * 1024 * 1024 + 17)  # many send pieces, the last one short
        self.put("page.jpg", self.page, modified=2_000_000)
        for name, modified in [("old.bmp", 1_000_000), ("a.JPEG", 2_000_000), ("icon.ico", 3_000_000),
                               ("clip.Gif", 3_000_001), ("m.wmf", 3_000_002), ("m.EMF", 3_000_003),
                               ("cursor.ani", 3_000_004), ("empty.jpg", 3_000_005)]:
            self.put(name, name.encode(), modified)
        for name in [".hidden.jpg", "scan.jpg.part", "notes.txt", "noextension", "comma,name.jpg",
                     "jpg", "tab\tname.gif"]:
            self.put(name, b"not served", 4_000_000)
        self.put("empty.jpg", b"", 3_000_005)
        os.makedirs(os.path.join(self.folder, "folder.jpg"))
        os.makedirs(os.path.join(self.folder, "sub"))
        self.put("inner.jpg", b"in a subfolder", folder=os.path.join(self.folder, "sub"))
        self.outside = self.put("outside.jpg", b"secret", folder=self.work)
        os.symlink(self.outside, os.path.join(self.folder, "link_out.jpg"))
        os.symlink("/etc/passwd", os.path.join(self.folder, "passwd.jpg"))
        os.symlink("old.bmp", os.path.join(self.folder, "link_in.bmp"))
        os.utime(os.path.join(self.folder, "old.bmp"), (1_000_000, 1_000_000))

    def test_start_up_line_names_the_folder(self):
        self.assertEqual(self.server.served, os.path.realpath(self.folder))

    def test_list_gives_the_images_oldest_first_then_by_name(self):
        self.assertEqual(self.listed(), [b"link_in.bmp", b"old.bmp", b"a.JPEG", b"page.jpg", b"icon.ico",
                                         b"clip.Gif", b"m.wmf", b"m.EMF", b"cursor.ani", b"empty.jpg"])

    def test_a_line_feed_alone_ends_the_command_too(self):
        self.assertEqual(ask(self.port, b"LST:\n"), ask(self.port, b"LST:\r\n"))

    def test_listed_pictures_come_byte_for_byte_with_a_graceful_close(self):
        self.assertStillServes()
        self.assertEqual(ask(self.port, b"PIC:empty.jpg\r\n"), b"")
        self.assertEqual(ask(self.port, b"PIC:m.EMF\r\n"), b"m.EMF")
        self.assertEqual(ask(self.port, b"PIC:link_in.bmp\r\n"), b"old.bmp")

    def test_anything_but_a_listed_name_gets_an_empty_reply(self):
        for name in [b"../outside.jpg", self.outside.encode(), b"/etc/passwd", b"link_out.jpg",
                     b"passwd.jpg", b"unknown.jpg", b"notes.txt", b".hidden.jpg", b"scan.jpg.part",
                     b"sub/inner.jpg", b"./page.jpg", b"page.jpg ", b" page.jpg", b"PAGE.JPG", b"",
                     b".", b"..", b"folder.jpg", b"page.jpg\x00.txt"]:
            with self.subTest(name=name):
                reply = exchange(self.port, b"PIC:" + name + b"\r\n")
                self.assertEqual((reply.data, reply.reset), (b"", False))

    def test_twenty_concurrent_clients_are_all_served(self):
        barrier = threading.Barrier(20)
        results = [None] * 20

        def client(index):
            barrier.wait()
            command = b"PIC:page.jpg\r\n" if index % 2 else b"LST:\r\n"
            results[index] = ask(self.port, command)

        threads = [threading.Thread(target=client, args=(i,)) for i in range(20)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(60)
        listing = ask(self.port, b"LST:\r\n")
        self.assertEqual(results, [self.page if i % 2 else listing for i in range(20)])


class MisbehavingClients(ServerTestCase):
    options = ("--idle-timeout", "1")

    def prepare(self):
        self.page = os.urandom(8 * 1024 * 1024)
        self.put("page.jpg", self.page)

    def test_unknown_commands_get_one_line(self):
        for command in [b"XYZ:1\r\n", b"lst:\r\n", b"\r\n", b"PIC\r\n", b"SCAN:id\r\n"]:
            with self.subTest(command=command):
                self.assertEqual(ask(self.port, command), b"Comando sconosciuto\r\n")

    def test_an_over_long_line_is_dropped_unanswered(self):
        reply = exchange(self.port, b"PIC:" + b"x" * (70 * 1024) + b"\r\n")
        self.assertEqual(reply.data, b"")
        self.assertStillServes()

    def test_clients_that_vanish_do_not_stop_the_server(self):
        # Gone before a whole line, gone with a reset mid-file, gone without reading the reply.
        with socket.create_connection(("127.0.0.1", self.port)) as half:
            half.sendall(b"PIC:page")
        with socket.create_connection(("127.0.0.1", self.port)) as reader:
            reader.sendall(b"PIC:page.jpg\r\n")
            reader.recv(1000)
            reader.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        with socket.create_connection(("127.0.0.1", self.port)) as deaf:
            deaf.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            deaf.sendall(b"PIC:page.jpg\r\n")
        self.assertStillServes()
        self.assertIsNone(self.server.process.poll())

    def test_a_silent_client_is_dropped_and_does_not_hold_up_others(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=20) as silent:
            self.assertStillServes()
            started = time.monotonic()
            self.assertEqual(silent.recv(10), b"")
            self.assertLess(time.monotonic() - started, 15)

    def test_a_stalled_reader_is_dropped(self):
        # Far more than the socket buffers hold, so the server's sends stall while we do not read.
        size = 64 << 20
        self.put("big.jpg", bytes(size))
        with socket.socket() as stalled:
            # A fixed receive window, set before connecting, keeps the kernel from buffering it all.
            stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 256 * 1024)
            stalled.settimeout(20)
            stalled.connect(("127.0.0.1", self.port))
            stalled.sendall(b"PIC:big.jpg\r\n")
            time.sleep(4)  # well past the server's one-second patience
            received = 0
            try:
                while piece := stalled.recv(1 << 20):
                    received += len(piece)
            except ConnectionResetError:
                pass
        self.assertLess(received, size)
        self.assertStillServes()


class GeneratedScans(ServerTestCase):
    def test_a_scan_makes_a_new_jpeg_page_that_is_listed_and_served(self):
        reply = ask(self.port, b"SCN:idpostaz_\r\n")
        match = re.fullmatch(rb"Scansione completata: (scan_\d{8}_\d{6}_\d+\.jpg)\r\n", reply)
        self.assertIsNotNone(match, reply)
        name = match.group(1)
        self.assertEqual(self.listed(), [name])
        page = ask(self.port, b"PIC:" + name + b"\r\n")
        self.assertEqual(jpeg_size(page), (1240, 1754))
        decoded = subprocess.run(["djpeg", "-outfile", os.devnull], input=page, capture_output=True)
        self.assertEqual((decoded.returncode, decoded.stderr), (0, b""))

    def test_every_scan_gets_its_own_name_even_without_an_id(self):
        names = set()
        for command in [b"SCN:\r\n", b"SCN:\r\n", b"SCN:" + b"x" * 5000 + b"\r\n"]:
            reply = ask(self.port, command)
            self.assertTrue(reply.startswith(b"Scansione completata: scan_"), reply)
            names.add(reply[len(b"Scansione completata: "):-2])
        self.assertEqual(len(names), 3)
        self.assertEqual(sorted(self.listed()), sorted(names))


class CommandScans(ServerTestCase):
    options = ("--scan-command", 'printf GIF89a; printf "[%s]" "$LUMAHOST_STATION_ID"; exit "${FAIL:-0}"',
               "--scan-extension", "gif")

    def test_the_command_output_becomes_the_image_and_the_id_never_reaches_the_shell(self):
        hostile = b"$(touch pwned); `touch pwned2`; touch pwned3"
        reply = ask(self.port, b"SCN:" + hostile + b"\r\n")
        match = re.fullmatch(rb"Scansione completata: (scan_\d{8}_\d{6}_\d+\.gif)\r\n", reply)
        self.assertIsNotNone(match, reply)
        self.assertEqual(ask(self.port, b"PIC:" + match.group(1) + b"\r\n"), b"GIF89a[" + hostile + b"]")
        leftovers = [name for folder in (self.folder, self.work, os.getcwd())
                     for name in os.listdir(folder) if name.startswith("pwned")]
        self.assertEqual(leftovers, [])


class FailingCommandScans(ServerTestCase):
    cases = [
        ("exit 3", b"Errore di scansione: il comando ha restituito il codice 3\r\n"),
        ("true", b"Errore di scansione: il comando non ha prodotto alcuna immagine\r\n"),
        ("printf x; kill -9 $$", b"Errore di scansione: il comando si e' interrotto\r\n"),
    ]

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="lumahost-demo-test-")
        self.folder = os.path.join(self.work, "served")
        os.makedirs(self.folder)

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_a_failing_command_is_reported_and_leaves_no_file(self):
        for command, expected in self.cases:
            with self.subTest(command=command):
                server = DemoServer(self.folder, "--scan-command", command)
                try:
                    self.assertEqual(ask(server.port, b"SCN:idpostaz_\r\n"), expected)
                finally:
                    server.stop()
                self.assertEqual(os.listdir(self.folder), [])


class CommandLine(unittest.TestCase):
    def test_usage_and_start_up_failures(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [(["--help"], 0, b"usage: lumahost-demo"),
                     (["--port", "70000"], 2, b"usage: lumahost-demo"),
                     (["--port", "x"], 2, b"usage: lumahost-demo"),
                     (["--dir"], 2, b"usage: lumahost-demo"),
                     (["--scan-extension", "txt"], 2, b"usage: lumahost-demo"),
                     (["--idle-timeout", "0"], 2, b"usage: lumahost-demo"),
                     (["stray"], 2, b"usage: lumahost-demo"),
                     (["--port", "0", "--dir", os.path.join(folder, "missing")], 1, b"lumahost-demo: "),
                     (["--port", "0", "--listen", "not-an-address"], 1, b"lumahost-demo: ")]
            for arguments, code, text in cases:
                with self.subTest(arguments=arguments):
                    run = subprocess.run([DEMO, *arguments], capture_output=True, timeout=20)
                    self.assertEqual(run.returncode, code, run.stderr)
                    self.assertIn(text, run.stdout if code == 0 else run.stderr)


if __name__ == "__main__":
    unittest.main()
