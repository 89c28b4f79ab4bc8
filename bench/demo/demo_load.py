#!/usr/bin/env python3
"""lumahost-demo under load, on loopback only: 100 concurrent clients fetching and listing while
scans are made, with malformed, endless and vanishing clients mixed in. Bounded by time and by
count. Prints requests per second, latency percentiles, the server's peak memory, and whether
every fetched file matched the served copy and the server still answered at the end."""

import argparse
import os
import random
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def exchange(port, command, timeout=60):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        connection.sendall(command)
        data = bytearray()
        while piece := connection.recv(65536):
            data += piece
        return bytes(data)


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


class Load:
    def __init__(self, port, served, deadline, requests_per_client):
        self.port = port
        self.served = served
        self.deadline = deadline
        self.requests_per_client = requests_per_client
        self.lock = threading.Lock()
        self.latencies = []
        self.counts = {"list": 0, "fetch": 0, "scan": 0, "malformed": 0, "endless": 0, "vanished": 0}
        self.failures = []

    def record(self, kind, seconds):
        with self.lock:
            self.counts[kind] += 1
            self.latencies.append(seconds)

    def fail(self, text):
        with self.lock:
            self.failures.append(text)

    def listed(self):
        return [name for name in exchange(self.port, b"LST:\r\n").decode("latin-1").strip().split(",") if name]

    def well_behaved(self, client_number):
        rng = random.Random(client_number)
        for _ in range(self.requests_per_client):
            if time.monotonic() > self.deadline:
                return
            started = time.monotonic()
            try:
                dice = rng.random()
                if dice < 0.3:
                    self.listed()
                    self.record("list", time.monotonic() - started)
                elif dice < 0.95:
                    names = [n for n in self.listed() if n.startswith("sample")]
                    name = rng.choice(names)
                    data = exchange(self.port, f"PIC:{name}\r\n".encode())
                    with open(os.path.join(self.served, name), "rb") as copy:
                        if data != copy.read():
                            self.fail(f"{name}: fetched bytes differ from the served copy")
                    self.record("fetch", time.monotonic() - started)
                else:
                    reply = exchange(self.port, b"SCN:load\r\n")
                    if not reply.endswith(b"\n"):
                        self.fail(f"scan reply without a line end: {reply[:80]!r}")
                    self.record("scan", time.monotonic() - started)
            except OSError as error:
                self.fail(f"well-behaved client: {error}")

    def misbehaving(self, client_number):
        rng = random.Random(client_number)
        while time.monotonic() < self.deadline and sum(self.counts[k] for k in ("malformed", "endless", "vanished")) < 300:
            kind = rng.choice(["malformed", "endless", "vanished"])
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=10) as connection:
                    if kind == "malformed":
                        connection.sendall(bytes(rng.randrange(256) for _ in range(200)) + b"\r\n")
                    elif kind == "endless":
                        block = b"L" * 65536
                        for _ in range(64):
                            connection.sendall(block)
                    else:
                        connection.sendall(b"PIC:sample0.jpg\r\n")
                        connection.recv(100)
                        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                self.record(kind, 0.0)
            except OSError:
                # The server may cut an endless client short; that is what it should do.
                self.record(kind, 0.0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--clients", type=int, default=100)
    parser.add_argument("--requests", type=int, default=30, help="requests per well-behaved client")
    parser.add_argument("--seconds", type=float, default=120)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        served = os.path.join(work, "served")
        os.makedirs(served)
        for index, size in enumerate([1024, 65536, 500_000, 3_000_000]):
            with open(os.path.join(served, f"sample{index}.jpg"), "wb") as out:
                out.write(os.urandom(size))
        demo = subprocess.Popen([os.path.join(args.bin, "lumahost-demo"), "--port", "0", "--dir", served],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            port = int(demo.stdout.readline().rsplit(":", 1)[1].split(",")[0])
            load = Load(port, served, time.monotonic() + args.seconds, args.requests)
            threads = [threading.Thread(target=load.well_behaved, args=(i,)) for i in range(args.clients)]
            threads += [threading.Thread(target=load.misbehaving, args=(1000 + i,)) for i in range(3)]
            started = time.monotonic()
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            elapsed = time.monotonic() - started
            still_serving = bool(load.listed())
            peak = peak_rss_kib(demo.pid)
        finally:
            demo.terminate()
            demo.wait()

    served_requests = sum(load.counts[k] for k in ("list", "fetch", "scan"))
    latencies = sorted(load.latencies[i] for i in range(len(load.latencies)) if load.latencies[i] > 0)
    print(f"{args.clients} clients, {elapsed:.1f} s: {served_requests} requests "
          f"({served_requests / elapsed:.0f} per second): " +
          ", ".join(f"{k} {v}" for k, v in load.counts.items()))
    if latencies:
        print(f"latency median {statistics.median(latencies) * 1000:.1f} ms, "
              f"p99 {latencies[int(len(latencies) * 0.99) - 1] * 1000:.1f} ms")
    print(f"server peak resident memory {peak / 1024:.1f} MiB; still serving at the end: {still_serving}")
    print(f"failures: {len(load.failures)}")
    for failure in load.failures[:10]:
        print("  " + failure)
    return 0 if still_serving and not load.failures else 1


if __name__ == "__main__":
    sys.exit(main())
