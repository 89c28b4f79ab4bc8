#!/usr/bin/env python3
"""lumadesk-cli fetching from the real lumahost-demo while things go wrong: the server killed or
stopped in the middle of a reply, a refused name, two fetches of one name, a full disk. Each
time the fetch either stores the whole picture or fails and keeps the old copy."""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/bin")
CLI = os.path.join(BIN, "lumadesk-cli")
DEMO = os.path.join(BIN, "lumahost-demo")

OLD = b"the good old copy"
# Far more than the socket buffers hold, so a stopped reader holds the server mid-reply.
BIG = 48 << 20


def start_demo(folder):
    process = subprocess.Popen([DEMO, "--port", "0", "--dir", folder], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([process.stdout], [], [], 20)
    line = process.stdout.readline() if ready else ""
    match = re.search(r":(\d+), serving", line)
    if not match:
        process.kill()
        raise RuntimeError(f"lumahost-demo did not start: {line!r}")
    return process, match.group(1)


def wait_until(condition, timeout=20):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out")
        time.sleep(0.01)


def read(path):
    with open(path, "rb") as stored:
        return stored.read()


class FetchFaults(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="lumadesk-fetch-faults-")
        self.served = os.path.join(self.work, "served")
        self.fetched = os.path.join(self.work, "fetched")
        os.makedirs(self.served)
        os.makedirs(self.fetched)
        self.big = os.urandom(1 << 20) * (BIG >> 20)
        with open(os.path.join(self.served, "big.jpg"), "wb") as out:
            out.write(self.big)
        self.target = os.path.join(self.fetched, "big.jpg")
        with open(self.target, "wb") as out:
            out.write(OLD)
        self.demo, self.port = start_demo(self.served)

    def tearDown(self):
        if self.demo.poll() is None:
            self.demo.kill()
        self.demo.wait()
        self.demo.stdout.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def fetch(self, name, folder=None):
        return subprocess.run([CLI, "--port", self.port, "--dir", folder or self.fetched, "fetch", name],
                              capture_output=True, timeout=60)

    def stopped_fetch(self):
        """A fetch of big.jpg held by SIGSTOP once its first bytes are on disk."""
        part = self.target + ".part"
        if os.path.exists(part):
            os.remove(part)  # what an earlier cut fetch kept
        fetch = subprocess.Popen([CLI, "--port", self.port, "--dir", self.fetched, "fetch", "big.jpg"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        wait_until(lambda: os.path.exists(part) and os.path.getsize(part) > 0)
        fetch.send_signal(signal.SIGSTOP)
        return fetch

    def finish(self, fetch):
        fetch.send_signal(signal.SIGCONT)
        out, err = fetch.communicate(timeout=60)
        return fetch.returncode, out, err

    def test_a_server_killed_or_stopped_mid_reply_fails_the_fetch_and_keeps_the_old_copy(self):
        for ending in (signal.SIGKILL, signal.SIGTERM):
            with self.subTest(ending=ending.name):
                fetch = self.stopped_fetch()
                self.demo.send_signal(ending)
                self.demo.wait(timeout=20)
                code, _, err = self.finish(fetch)
                self.assertEqual((code, err), (1, b"lumadesk-cli: Socket Error # 10054 Connection reset by peer.\n"))
                self.assertEqual(read(self.target), OLD)
                self.demo.stdout.close()
                self.demo, self.port = start_demo(self.served)

    def test_a_refused_name_fails_the_fetch_and_keeps_the_old_copy(self):
        with open(os.path.join(self.fetched, "gone.jpg"), "wb") as out:
            out.write(OLD)
        for name in ("gone.jpg", "big.jpg.part", "notes.txt"):
            with self.subTest(name=name):
                result = self.fetch(name)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, b"lumadesk-cli: Socket Error # 10054 Connection reset by peer.\n"))
        self.assertEqual(read(os.path.join(self.fetched, "gone.jpg")), OLD)

    def test_a_second_fetch_of_a_name_being_fetched_fails_at_once_and_the_first_completes(self):
        first = self.stopped_fetch()
        second = self.fetch("big.jpg")
        self.assertEqual(second.returncode, 1)
        self.assertEqual(second.stderr, b'lumadesk-cli: Cannot create file "' + self.target.encode() +
                         b'". Resource temporarily unavailable\n')
        code, out, err = self.finish(first)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, self.target.encode() + b"\n")
        self.assertTrue(read(self.target) == self.big)
        self.assertFalse(os.path.exists(self.target + ".part"))

    def test_a_full_disk_fails_the_fetch_removes_the_part_and_leaves_room_for_the_next(self):
        small = os.path.join(self.work, "small")
        os.makedirs(small)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", small],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a small tmpfs here: " + mounted.stderr.decode().strip())
        try:
            old = os.path.join(small, "big.jpg")
            with open(old, "wb") as out:
                out.write(OLD)
            result = self.fetch("big.jpg", small)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr, b'lumadesk-cli: Cannot write file "' + old.encode() +
                             b'.part". No space left on device\n')
            self.assertEqual(os.listdir(small), ["big.jpg"])
            self.assertEqual(read(old), OLD)

            with open(os.path.join(self.served, "next.jpg"), "wb") as out:
                out.write(b"\xff" * (4 << 20))
            self.assertEqual(self.fetch("next.jpg", small).returncode, 0)
        finally:
            subprocess.run(["umount", small], check=True)


if __name__ == "__main__":
    unittest.main()
