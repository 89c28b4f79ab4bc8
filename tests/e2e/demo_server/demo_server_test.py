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

    def __init__(self, folder, *options, env=None):
        self.log_path = os.path.join(os.path.dirname(folder), "server.log")
        self.log = open(self.log_path, "ab")
        self.process = subprocess.Popen([DEMO, "--port", "0", "--dir", folder, *options],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True, env=env)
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
        code = self.process.wait(timeout=10)
        self.process.stdout.close()
        self.log.close()
        return code

    def wait_for_log(self, pattern, timeout=20):
        """Polls the server's log until a line matches; returns the match."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log_path, "rb") as log:
                match = re.search(pattern, log.read())
            if match:
                return match
            time.sleep(0.02)
        raise AssertionError(f"the server never logged {pattern!r}")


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

    def test_list_gives_the_images_newest_first_then_by_name(self):
        self.assertEqual(self.listed(), [b"empty.jpg", b"cursor.ani", b"m.EMF", b"m.wmf", b"clip.Gif",
                                         b"icon.ico", b"a.JPEG", b"page.jpg", b"old.bmp"])

    def test_a_line_feed_alone_ends_the_command_too(self):
        self.assertEqual(ask(self.port, b"LST:\n"), ask(self.port, b"LST:\r\n"))

    def test_listed_pictures_come_byte_for_byte_with_a_graceful_close(self):
        self.assertStillServes()
        self.assertEqual(ask(self.port, b"PIC:empty.jpg\r\n"), b"")
        self.assertEqual(ask(self.port, b"PIC:m.EMF\r\n"), b"m.EMF")

    def test_anything_but_a_listed_name_is_refused_with_a_reset(self):
        # A close would be the end of an empty picture, stored over the client's good copy.
        for name in [b"../outside.jpg", self.outside.encode(), b"/etc/passwd", b"link_out.jpg",
                     b"passwd.jpg", b"unknown.jpg", b"notes.txt", b".hidden.jpg", b"scan.jpg.part",
                     b"sub/inner.jpg", b"./page.jpg", b"page.jpg ", b" page.jpg", b"PAGE.JPG", b"",
                     b".", b"..", b"folder.jpg", b"page.jpg\x00.txt", b"link_in.bmp"]:
            with self.subTest(name=name):
                reply = exchange(self.port, b"PIC:" + name + b"\r\n")
                self.assertEqual((reply.data, reply.reset), (b"", True))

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

    def test_the_log_shows_control_characters_escaped_c1_ones_too(self):
        # CSI as the single byte 0x9B and as U+009B in UTF-8, an OSC, and the C0 escape.
        exchange(self.port, b"PIC:a\x9b2Jb\xc2\x9b2Jc\x1b]0;x\x07.jpg\r\n")
        self.server.wait_for_log(rb"PIC:a\\x9B2Jb\\x9B2Jc\\x1B\]0;x\\x07\.jpg refused")
        with open(self.server.log_path, "rb") as log:
            text = log.read()
        self.assertFalse(any(byte in text for byte in (b"\x9b", b"\x1b", b"\x07")), text)

    def test_the_log_escapes_bidi_and_other_invisible_format_characters(self):
        # A right-to-left override would show "a<U+202E>gpj.exe" as "aexe.jpg".
        controls = ["\u202e", "\u2066", "\u2069", "\u200f", "\u061c", "\u2028", "\ufeff"]
        name = "a" + "".join(controls) + "gpj.exe"
        exchange(self.port, b"PIC:" + name.encode() + b"\r\n")
        self.server.wait_for_log(rb"PIC:a\\xE2\\x80\\xAE\\xE2\\x81\\xA6.*gpj\.exe refused")
        with open(self.server.log_path, "rb") as log:
            text = log.read().decode()
        self.assertFalse([c for c in controls if c in text], ascii(text))
        # Ordinary text beyond ASCII stays as it is.
        exchange(self.port, "PIC:città.jpg\r\n".encode())
        self.server.wait_for_log("PIC:città\\.jpg refused".encode())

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
            # The server's one-second patience with a reader that takes nothing.
            self.server.wait_for_log(rb"silent for too long, dropped")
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


def connect_from(source, port, timeout=20):
    """A client connection from a chosen loopback address (127.0.0.2 is another client)."""
    connection = socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0))
    return connection


def read_reply(connection):
    data = bytearray()
    while piece := connection.recv(65536):
        data += piece
    return bytes(data)


def queue_scan(server, station, ahead, timeout=30):
    """A client that asks for a scan, once the server has put it in the queue."""
    client = socket.create_connection(("127.0.0.1", server.port), timeout=timeout)
    client.sendall(b"SCN:" + station + b"\r\n")
    server.wait_for_log(b"SCN:" + re.escape(station) + rb" queued, %d ahead" % ahead)
    return client


def cli(*arguments):
    return subprocess.run([os.path.join(os.path.dirname(DEMO), "lumadesk-cli"), *arguments],
                          capture_output=True, timeout=60)


class OpenedOnce(ServerTestCase):
    """A served name is opened once, relative to the folder, without following a link and without
    blocking, and what was opened is checked: links and FIFOs give no bytes and hold no thread."""

    def prepare(self):
        self.page = b"page bytes" * 1000
        self.put("page.jpg", self.page)
        self.put("outside.jpg", b"secret", folder=self.work)
        os.symlink(os.path.join(self.work, "outside.jpg"), os.path.join(self.folder, "out.jpg"))
        os.symlink("/dev/zero", os.path.join(self.folder, "zero.jpg"))
        os.symlink("page.jpg", os.path.join(self.folder, "same.jpg"))
        os.mkfifo(os.path.join(self.folder, "pipe.jpg"))
        os.mkfifo(os.path.join(self.folder, "fed.gif"))
        # A FIFO held open by a writer, with bytes waiting in it.
        self.writer = os.open(os.path.join(self.folder, "fed.gif"), os.O_RDWR)
        os.write(self.writer, b"GIF89a from a pipe")

    def tearDown(self):
        super().tearDown()
        os.close(self.writer)

    def test_links_and_fifos_are_neither_listed_nor_served_and_hold_no_thread(self):
        self.assertEqual(self.listed(), [b"page.jpg"])
        # Far more at once than the server has network threads.
        names = [b"out.jpg", b"zero.jpg", b"same.jpg", b"pipe.jpg", b"fed.gif"] * 6
        results = [None] * len(names)

        def fetch(index):
            reply = exchange(self.port, b"PIC:" + names[index] + b"\r\n", timeout=10)
            results[index] = (reply.data, reply.reset)

        threads = [threading.Thread(target=fetch, args=(i,)) for i in range(len(names))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(30)
        self.assertEqual(results, [(b"", True)] * len(names))
        self.assertStillServes()


class ShrinkingFile(ServerTestCase):
    def prepare(self):
        self.page = b"whole"
        self.put("page.jpg", self.page)
        self.size = 64 << 20
        self.big = self.put("big.jpg", b"\x55" * self.size)

    def test_a_file_that_shrinks_while_served_ends_with_a_reset(self):
        with socket.socket() as client:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
            client.settimeout(20)
            client.connect(("127.0.0.1", self.port))
            client.sendall(b"PIC:big.jpg\r\n")
            received = len(client.recv(1024))  # the reply has begun
            os.truncate(self.big, 1000)
            reset = False
            try:
                while piece := client.recv(1 << 20):
                    received += len(piece)
            except ConnectionResetError:
                reset = True
        self.assertTrue(reset, "a cut file must not end like a whole one")
        self.assertLess(received, self.size)
        self.assertStillServes()


class LongLists(ServerTestCase):
    def prepare(self):
        self.names = [f"scansione_documento_archivio_{i:05d}.jpg".encode() for i in range(700)]
        for index, name in enumerate(self.names):
            self.put(name.decode(), b"x", modified=1_000_000 + index)

    def test_the_list_keeps_within_the_panel_line_limit_with_the_newest_first(self):
        reply = ask(self.port, b"LST:\r\n")
        self.assertTrue(reply.endswith(b"\r\n"))
        self.assertLessEqual(len(reply) - 1, 16384)  # before the LF, the CR counted
        listed = reply[:-2].split(b",")
        newest_first = self.names[::-1]
        self.assertEqual(listed, newest_first[:len(listed)])
        self.assertGreater(len(reply) - 1 + len(newest_first[len(listed)]) + 1, 16384,
                           "one more name would have fitted")
        # The panel's own client reads it whole.
        result = cli("--port", str(self.port), "list")
        self.assertEqual((result.returncode, result.stdout.split(b"\n")[:-1]), (0, listed))


class BlankEdgedNames(ServerTestCase):
    """The panel trims the list line at both ends; names with blanks there still come through."""

    def prepare(self):
        for name, modified in [(" lead.jpg", 3_000_000), ("trail .jpg", 2_000_000), ("plain.jpg", 1_000_000)]:
            self.put(name, name.encode(), modified)

    def entries(self):
        result = cli("--port", str(self.port), "list")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.split(b"\n")[:-1]

    def test_names_with_blanks_at_their_ends_are_listed_and_fetched_intact(self):
        self.assertEqual(sorted(self.entries()), [b" lead.jpg", b"plain.jpg", b"trail .jpg"])
        self.assertEqual(ask(self.port, b"PIC: lead.jpg\r\n"), b" lead.jpg")
        # Nothing but names with a leading blank: an empty first entry keeps them whole.
        os.remove(os.path.join(self.folder, "plain.jpg"))
        os.remove(os.path.join(self.folder, "trail .jpg"))
        self.assertEqual(self.entries(), [b"", b" lead.jpg"])

    def test_the_list_follows_every_change_of_the_folder_at_once(self):
        self.assertEqual(len(self.listed()), 3)
        for step in range(3):
            self.put(f"new{step}.jpg", b"x")
            self.assertIn(f"new{step}.jpg".encode(), self.listed())
            os.rename(os.path.join(self.folder, f"new{step}.jpg"), os.path.join(self.folder, f"old{step}.txt"))
            self.assertNotIn(f"new{step}.jpg".encode(), self.listed())


class ScanFolderReserve(ServerTestCase):
    """A scan that would leave less than 4 MiB free is refused and leaves nothing behind."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        super().setUp()

    def prepare(self):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", self.folder], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", self.folder])
        space = os.statvfs(self.folder)
        free = space.f_bavail * space.f_frsize
        # Room for a little less than one drawn page above the reserve.
        self.put("filler.bin", b"\0" * (free - 4 * 1024 * 1024 - 40 * 1024))

    def test_a_scan_that_would_eat_into_the_reserve_is_refused(self):
        reply = ask(self.port, b"SCN:idpostaz_\r\n")
        self.assertEqual(reply, b"Errore di scansione: spazio su disco insufficiente per salvare la scansione\r\n")
        self.assertEqual(os.listdir(self.folder), ["filler.bin"])
        space = os.statvfs(self.folder)
        self.assertGreaterEqual(space.f_bavail * space.f_frsize, 4 * 1024 * 1024)


class KeptGeneratedPages(ServerTestCase):
    MARK = b"Lumahost: pagina generata, non una scansione"

    def prepare(self):
        page = b"\xff\xd8\xff\xfe" + struct.pack(">H", len(self.MARK) + 2) + self.MARK + b"\xff\xd9"
        for index in range(100):
            self.put(f"scan_20200101_000000_{index}.jpg", page, modified=1_000_000 + index)
        # A real scan under the same kind of name, and a picture carrying the mark: never removed.
        self.put("scan_20190101_000000_1.jpg", b"\xff\xd8 a real scan", modified=900_000)
        self.put("photo.jpg", page, modified=800_000)

    def test_only_the_newest_hundred_drawn_pages_are_kept(self):
        reply = ask(self.port, b"SCN:idpostaz_\r\n")
        self.assertTrue(reply.startswith(b"Scansione completata: "), reply)
        made = reply[len(b"Scansione completata: "):-2].decode()
        files = set(os.listdir(self.folder))
        self.assertEqual(len(files), 102)
        self.assertNotIn("scan_20200101_000000_0.jpg", files)
        self.assertTrue({made, "scan_20200101_000000_1.jpg", "scan_20190101_000000_1.jpg",
                         "photo.jpg"} <= files)
        self.assertEqual(self.listed()[0], made.encode())


class IdleFloods(ServerTestCase):
    options = ("--idle-timeout", "60")

    def prepare(self):
        self.page = os.urandom(100_000)
        self.put("page.jpg", self.page)

    def test_idle_connections_of_one_client_do_not_keep_other_clients_out(self):
        stop = threading.Event()
        flood = []

        def keep_flooding():
            # 300 idle connections from another client; each one the server drops is opened again.
            while not stop.is_set():
                for index, connection in enumerate(flood):
                    readable, _, _ = select.select([connection], [], [], 0)
                    if readable:
                        connection.close()
                        flood[index] = connect_from("127.0.0.2", self.port)
                time.sleep(0.01)

        for _ in range(300):
            flood.append(connect_from("127.0.0.2", self.port))
        flooder = threading.Thread(target=keep_flooding)
        flooder.start()
        try:
            served = 0
            for _ in range(15):
                with connect_from("127.0.0.1", self.port, timeout=20) as client:
                    client.sendall(b"PIC:page.jpg\r\n")
                    try:
                        served += read_reply(client) == self.page
                    except socket.timeout:
                        pass
            self.assertEqual(served, 15)
        finally:
            stop.set()
            flooder.join()
            for connection in flood:
                connection.close()


class ScanLine(ServerTestCase):
    options = ("--scan-command", "sleep 60; printf GIF89a", "--scan-extension", "gif", "--scan-queue", "2")

    def test_a_full_line_answers_at_once_one_client_holds_half_of_it_and_leaving_cancels(self):
        waiting = []
        for source, station, ahead in [("127.0.0.1", b"a", 0), ("127.0.0.1", b"b", 1), ("127.0.0.2", b"c", 2)]:
            client = connect_from(source, self.port)
            client.sendall(b"SCN:" + station + b"\r\n")
            self.server.wait_for_log(rb"SCN:" + station + rb" queued, %d ahead" % ahead)
            waiting.append(client)
        refusals = [("127.0.0.1", b"Errore di scansione: troppe scansioni in attesa per questa postazione\r\n"),
                    ("127.0.0.3", b"Errore di scansione: coda delle scansioni piena, riprovare piu' tardi\r\n")]
        for source, expected in refusals:
            with self.subTest(source=source):
                # Long before the running scan could end.
                with connect_from(source, self.port, timeout=20) as client:
                    client.sendall(b"SCN:late\r\n")
                    self.assertEqual(read_reply(client), expected)
        # Everyone leaves: the waiting scans leave the line, the running command is ended, and
        # nothing is left behind; the next client is served at once.
        for client in waiting:
            client.close()
        for station in (b"a", b"b", b"c"):
            self.server.wait_for_log(rb"SCN:" + station + rb" withdrawn")
        deadline = time.monotonic() + 20
        while os.listdir(self.folder) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(os.listdir(self.folder), [])
        with connect_from("127.0.0.1", self.port) as client:
            client.sendall(b"SCN:d\r\n")
            self.server.wait_for_log(rb"SCN:d queued, 0 ahead")

    def test_a_stop_gives_every_waiting_client_its_line_before_the_server_exits(self):
        waiting = []
        for station, ahead in [(b"a", 0), (b"b", 1)]:
            client = connect_from("127.0.0.1", self.port)
            client.sendall(b"SCN:" + station + b"\r\n")
            self.server.wait_for_log(rb"SCN:" + station + rb" queued, %d ahead" % ahead)
            waiting.append(client)
        self.assertEqual(self.server.stop(), 0)
        replies = [read_reply(client) for client in waiting]
        for client in waiting:
            client.close()
        self.assertEqual(replies, [b"Errore di scansione: scansione annullata\r\n",
                                   b"Errore di scansione: il server si sta fermando\r\n"])
        self.assertEqual(os.listdir(self.folder), [])
        self.server = DemoServer(self.folder, *self.options)  # for tearDown


class LeftoversOfAnEarlierRun(ServerTestCase):
    def prepare(self):
        self.put("scan_20261216_101500_3.jpg.part", b"half a scan")
        self.put("scan_kept.jpg", b"a whole scan")
        self.put("notes.part", b"not the server's")

    def test_unfinished_scans_are_removed_at_start_and_nothing_else(self):
        self.assertEqual(sorted(os.listdir(self.folder)), ["notes.part", "scan_kept.jpg"])


class RequestFloods(ServerTestCase):
    """Clients that send a command and then neither read nor close, from one address or many."""
    options = ("--idle-timeout", "60")

    def prepare(self):
        self.page = os.urandom(100_000)
        self.put("page.jpg", self.page)

    def test_requests_that_are_never_read_do_not_keep_other_clients_out(self):
        for sources in (["127.0.0.2"] * 300, ["127.0.0.%d" % (10 + i % 30) for i in range(300)]):
            with self.subTest(addresses=len(set(sources))):
                flood = []
                try:
                    for source in sources:
                        connection = connect_from(source, self.port)
                        connection.sendall(b"LST:\r\n")
                        flood.append(connection)
                    served = 0
                    for _ in range(20):
                        with connect_from("127.0.0.1", self.port, timeout=20) as client:
                            client.sendall(b"PIC:page.jpg\r\n")
                            try:
                                served += read_reply(client) == self.page
                            except OSError:
                                pass
                    self.assertEqual(served, 20)
                finally:
                    for connection in flood:
                        connection.close()


class SaneTestDevice:
    """SANE's virtual test device, enabled through a private configuration folder: nothing of
    the machine's own SANE set-up is read or changed."""

    SMALL = ("--scanner-option", "test-picture=Color pattern", "--scanner-option", "br-x=20",
             "--scanner-option", "br-y=30")
    # About a second a page at 100 dpi: long enough to queue, leave and stop during a scan.
    SLOW = ("--resolution", "100", "--scanner-option", "read-delay=yes",
            "--scanner-option", "read-delay-duration=200000")

    def __init__(self, work):
        self.config = os.path.join(work, "sane.d")
        os.makedirs(self.config)
        with open(os.path.join(self.config, "dll.conf"), "w") as conf:
            conf.write("test\n")
        self.env = dict(os.environ, SANE_CONFIG_DIR=self.config, LANG="C", LC_ALL="C")

    def scanimage(self, arguments, output):
        subprocess.run(["scanimage", "-d", "test:0", "--format=pnm", "-o", output, *arguments],
                       env=self.env, check=True, capture_output=True, timeout=60)


def read_pnm(path):
    """(kind, width, height, samples) of a binary PNM from scanimage or djpeg."""
    with open(path, "rb") as pnm:
        data = pnm.read()
    fields, at = [], 0
    while len(fields) < (3 if data[:2] == b"P4" else 4):
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return fields[0], int(fields[1]), int(fields[2]), data[at + 1:]


def jpeg_components(data):
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            return data[at + 9]
        at += 2 + length
    return None


class SaneScans(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="lumahost-demo-sane-")
        self.folder = os.path.join(self.work, "served")
        os.makedirs(self.folder)
        self.device = SaneTestDevice(self.work)
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            if server.process.poll() is None:
                server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, *options):
        server = DemoServer(self.folder, *options, env=self.device.env)
        self.servers.append(server)
        return server

    def wait_for_scan_under_way(self, timeout=20):
        """Until the device has started and the page's file is being written."""
        deadline = time.monotonic() + timeout
        while not any(name.endswith(".part") for name in os.listdir(self.folder)):
            if time.monotonic() > deadline:
                raise AssertionError("no scan started writing its page")
            time.sleep(0.01)

    def scan(self, server, station=b"idpostaz_"):
        reply = ask(server.port, b"SCN:" + station + b"\r\n")
        match = re.fullmatch(rb"Scansione completata: (scan_\d{8}_\d{6}_\d+\.jpg)\r\n", reply)
        self.assertIsNotNone(match, reply)
        return match.group(1)

    def test_a_scan_stores_the_page_the_device_delivers_at_its_resolution_and_mode(self):
        # Tiny reads make SANE hand over lines in odd pieces, which must be put together again.
        pieces = ("--scanner-option", "read-limit=yes", "--scanner-option", "read-limit-size=777")
        for resolution, mode, components in [("50", "Color", 3), ("100", "Gray", 1), ("100", "Lineart", 1)]:
            with self.subTest(resolution=resolution, mode=mode):
                server = self.start("--scanner", "test:0", "--resolution", resolution, "--mode", mode,
                                    *SaneTestDevice.SMALL, "--scanner-option", "test-picture=Grid", *pieces)
                name = self.scan(server)
                server.stop()
                stored = os.path.join(self.folder, name.decode())
                with open(stored, "rb") as page:
                    data = page.read()
                # 20 x 30 mm at the resolution, as the device's own front end gets it.
                reference = os.path.join(self.work, "reference.pnm")
                arguments = ["--resolution", resolution, "--test-picture", "Grid", "-x", "20", "-y", "30"]
                arguments += {"Color": ["--mode", "Color"], "Gray": ["--mode", "Gray"],
                              "Lineart": ["--mode", "Gray", "--depth", "1"]}[mode]
                self.device.scanimage(arguments, reference)
                kind, width, height, samples = read_pnm(reference)
                self.assertEqual(jpeg_size(data), (width, height))
                self.assertAlmostEqual(width, 20 / 25.4 * int(resolution), delta=1)
                self.assertEqual(jpeg_components(data), components)
                if kind != b"P4":
                    decoded = os.path.join(self.work, "decoded.pnm")
                    subprocess.run(["djpeg", "-pnm", "-outfile", decoded, stored], check=True)
                    _, _, _, ours = read_pnm(decoded)
                    self.assertEqual(len(ours), len(samples))
                    difference = sum(abs(a - b) for a, b in zip(ours, samples)) / len(samples)
                    self.assertLess(difference, 6, "the stored page is not the scanned one")
                os.remove(stored)

    def test_device_errors_give_sane_s_own_text_and_the_server_goes_on(self):
        self.put_page()
        cases = [
            # A backend nobody has: SANE's dll layer answers one of these two.
            (("--scanner", "nosuch:0"),
             "impossibile aprire lo scanner nosuch:0: (Operation not supported|Invalid argument)"),
            (("--scanner", "test:7"), "impossibile aprire lo scanner test:7: Invalid argument"),
            (("--scanner", "test:0", "--scanner-option", "read-return-value=SANE_STATUS_JAMMED"),
             "scansione interrotta dallo scanner test:0: Document feeder jammed"),
            (("--scanner", "test:0", "--scanner-option", "read-return-value=SANE_STATUS_NO_DOCS"),
             "scansione interrotta dallo scanner test:0: Document feeder out of documents"),
            (("--scanner", "test:0", "--scanner-option", "read-return-value=SANE_STATUS_COVER_OPEN"),
             "scansione interrotta dallo scanner test:0: Scanner cover is open"),
            (("--scanner", "test:0", "--scanner-option", "read-return-value=SANE_STATUS_DEVICE_BUSY"),
             "scansione interrotta dallo scanner test:0: Device busy"),
            (("--scanner", "test:0", "--source", "Cassetto 3"),
             "lo scanner test:0 non accetta source=Cassetto 3: Invalid argument"),
        ]
        for options, text in cases:
            with self.subTest(options=options):
                server = self.start(*options, *SaneTestDevice.SMALL, "--resolution", "50")
                line = ask(server.port, b"SCN:idpostaz_\r\n")
                self.assertRegex(line.decode(), "^Errore di scansione: " + text + "\r\n$")
                # Lists and fetches go on, and the device was released: the next scan meets the
                # same fault, not a device still held.
                self.assertEqual(ask(server.port, b"LST:\r\n"), b"page.jpg\r\n")
                self.assertEqual(ask(server.port, b"PIC:page.jpg\r\n"), b"served meanwhile")
                self.assertRegex(ask(server.port, b"SCN:idpostaz_\r\n").decode(),
                                 "^Errore di scansione: " + text + "\r\n$")
                self.assertEqual(os.listdir(self.folder), ["page.jpg"])
                server.stop()

    def put_page(self):
        with open(os.path.join(self.folder, "page.jpg"), "wb") as page:
            page.write(b"served meanwhile")

    def comment_of(self, name):
        with open(os.path.join(self.folder, name.decode()), "rb") as page:
            data = page.read(4096)
        at = data.index(b"\xff\xfe")
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        return data[at + 4:at + 2 + length]

    def test_two_clients_scanning_at_once_get_two_pages_in_order(self):
        server = self.start("--scanner", "test:0", *SaneTestDevice.SLOW)
        first = queue_scan(server, b"prima", 0)
        second = queue_scan(server, b"seconda", 1)
        with first, second:
            replies = [read_reply(first), read_reply(second)]
        names = [re.fullmatch(rb"Scansione completata: (\S+)\r\n", reply).group(1) for reply in replies]
        self.assertNotEqual(names[0], names[1])
        self.assertEqual([self.comment_of(name) for name in names],
                         [b"Lumahost: postazione prima", b"Lumahost: postazione seconda"])
        self.assertEqual(self.listed(server), names[::-1])

    def listed(self, server):
        return ask(server.port, b"LST:\r\n")[:-2].split(b",")

    def test_a_client_that_leaves_before_its_scan_loses_its_place(self):
        server = self.start("--scanner", "test:0", *SaneTestDevice.SLOW)
        first = queue_scan(server, b"prima", 0)
        with queue_scan(server, b"partita", 1, timeout=None):
            pass
        server.wait_for_log(rb"SCN:partita withdrawn")
        third = queue_scan(server, b"terza", 1)
        with first, third:
            names = [read_reply(client)[len(b"Scansione completata: "):-2] for client in (first, third)]
        self.assertEqual([self.comment_of(name) for name in names],
                         [b"Lumahost: postazione prima", b"Lumahost: postazione terza"])
        self.assertEqual(len(os.listdir(self.folder)), 2)

    def test_a_running_scan_whose_client_leaves_is_cancelled_and_leaves_nothing(self):
        server = self.start("--scanner", "test:0", *SaneTestDevice.SLOW)
        with queue_scan(server, b"partita", 0, timeout=None):
            self.wait_for_scan_under_way()
        server.wait_for_log(rb"SCN:partita withdrawn")
        # The device is free again for the next client, and only its page is stored.
        name = self.scan(server, b"dopo")
        self.assertEqual(os.listdir(self.folder), [name.decode()])

    def test_stopping_the_server_mid_scan_cancels_it_and_leaves_no_file(self):
        server = self.start("--scanner", "test:0", *SaneTestDevice.SLOW)
        client = queue_scan(server, b"idpostaz_", 0)
        self.wait_for_scan_under_way()
        self.assertEqual(server.stop(), 0)
        with client:
            self.assertEqual(read_reply(client), b"Errore di scansione: scansione annullata\r\n")
        self.assertEqual(os.listdir(self.folder), [])

    def test_only_the_newest_device_scans_are_kept(self):
        # A file under a scan's name that the device did not make is never removed.
        with open(os.path.join(self.folder, "scan_20190101_000000_1.jpg"), "wb") as other:
            other.write(b"\xff\xd8\xff\xfe\x00\x0ba real one\xff\xd9")
        os.utime(os.path.join(self.folder, "scan_20190101_000000_1.jpg"), (1_000_000, 1_000_000))
        server = self.start("--scanner", "test:0", "--resolution", "50", "--keep-scans", "2",
                            *SaneTestDevice.SMALL)
        names = [self.scan(server, b"p%d" % index).decode() for index in range(4)]
        self.assertEqual(sorted(os.listdir(self.folder)), sorted(names[2:] + ["scan_20190101_000000_1.jpg"]))

    def test_lumadesk_cli_scans_lists_and_fetches_against_it(self):
        server = self.start("--scanner", "test:0", "--resolution", "75", *SaneTestDevice.SMALL)
        port = str(server.port)
        scanned = cli("--port", port, "--id", "postazione7", "scan")
        self.assertEqual(scanned.returncode, 0, scanned.stderr)
        name = re.fullmatch(rb"Scansione completata: (\S+)\n", scanned.stdout).group(1)
        listed = cli("--port", port, "list")
        self.assertEqual((listed.returncode, listed.stdout), (0, name + b"\n"))
        fetched_folder = os.path.join(self.work, "fetched")
        os.makedirs(fetched_folder)
        fetched = cli("--port", port, "--dir", fetched_folder, "fetch", name.decode())
        self.assertEqual(fetched.returncode, 0, fetched.stderr)
        with open(fetched.stdout.decode().strip(), "rb") as copy, \
                open(os.path.join(self.folder, name.decode()), "rb") as original:
            data = copy.read()
            self.assertEqual(data, original.read())
        width, height = jpeg_size(data)
        self.assertAlmostEqual(width, 20 / 25.4 * 75, delta=1)
        self.assertAlmostEqual(height, 30 / 25.4 * 75, delta=1)


class CommandLine(unittest.TestCase):
    def test_usage_and_start_up_failures(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [(["--help"], 0, b"usage: lumahost-demo"),
                     (["--port", "70000"], 2, b"usage: lumahost-demo"),
                     (["--port", "x"], 2, b"usage: lumahost-demo"),
                     (["--dir"], 2, b"usage: lumahost-demo"),
                     (["--scan-extension", "txt"], 2, b"usage: lumahost-demo"),
                     (["--idle-timeout", "0"], 2, b"usage: lumahost-demo"),
                     (["--mode", "Colour"], 2, b"usage: lumahost-demo"),
                     (["--scanner-option", "br-x"], 2, b"usage: lumahost-demo"),
                     (["--quality", "101"], 2, b"usage: lumahost-demo"),
                     (["--scanner", "test:0", "--scan-command", "true"], 2, b"usage: lumahost-demo"),
                     (["stray"], 2, b"usage: lumahost-demo"),
                     (["--port", "0", "--dir", os.path.join(folder, "missing")], 1, b"lumahost-demo: "),
                     (["--port", "0", "--listen", "not-an-address"], 1, b"lumahost-demo: ")]
            cases += [(["--version"], 0, b"lumahost-demo 1."),
                      (["--bogus"], 2, b"lumahost-demo: unknown option '--bogus'\n"),
                      (["-x"], 2, b"lumahost-demo: unknown option '-x'\n"),
                      (["--port", "0", "--dir", os.path.join(folder, "missing")], 1,
                       b'lumahost-demo: cannot serve the folder "%s": No such file or directory\n'
                       % os.path.join(folder, "missing").encode())]
            for arguments, code, text in cases:
                with self.subTest(arguments=arguments):
                    run = subprocess.run([DEMO, *arguments], capture_output=True, timeout=20)
                    self.assertEqual(run.returncode, code, run.stderr)
                    self.assertIn(text, run.stdout if code == 0 else run.stderr)
            run = subprocess.run([DEMO, "--version"], capture_output=True, timeout=20)
            self.assertRegex(run.stdout, rb"^lumahost-demo \d+(\.\d+)+\n$")

    def test_help_tells_the_time_limit_of_a_scan_command(self):
        run = subprocess.run([DEMO, "--help"], capture_output=True, timeout=20)
        self.assertRegex(run.stdout.decode(), r"--scan-command CMD[^-]*100 seconds")

    def test_a_start_without_a_runtime_folder_is_silent_and_leaves_nothing(self):
        with tempfile.TemporaryDirectory() as work:
            served = os.path.join(work, "served")
            scratch = os.path.join(work, "tmp")
            os.makedirs(served)
            os.makedirs(scratch)
            env = {key: value for key, value in os.environ.items() if key != "XDG_RUNTIME_DIR"}
            env["TMPDIR"] = scratch
            server = DemoServer(served, env=env)
            self.assertEqual(ask(server.port, b"SCN:x\r\n")[:22], b"Scansione completata: ")
            self.assertEqual(server.stop(), 0)
            with open(server.log_path, "rb") as log:
                text = log.read()
            self.assertNotIn(b"XDG_RUNTIME_DIR", text)
            self.assertNotIn(b"QStandardPaths", text)
            self.assertEqual(os.listdir(scratch), [])


if __name__ == "__main__":
    unittest.main()
