#!/usr/bin/env python3
"""Two ways to hold up lumahost-demo's real clients, side by side for two builds.

starvation: one slow reader of an 8 MB PIC: per address (300 IPv4 loopback addresses, or 300
  addresses of one IPv6 /64 in a private network namespace), then 32 real LST: from another address;
  prints how many of the 32 got their line.
big folder: 100,000 files; two clients list it while a third fetches a 1 MB picture; prints
  the fetch's time and each listing's time, against the fetch alone.

Needs root (IPv6 runs in a private network namespace made with unshare). Not a test.
    bench/demo/crowd_bench.py [--starvation-only] BEFORE/lumahost-demo AFTER/lumahost-demo
"""

import os
import re
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time


def start_server(demo, folder, listen):
    server = subprocess.Popen([demo, "--port", "0", "--dir", folder, "--listen", listen, "--idle-timeout", "60"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([server.stdout], [], [], 60)
    line = server.stdout.readline() if ready else ""
    return server, int(re.search(r":(\d+), serving", line).group(1))


def connect(family, source, target, port, receive_buffer=None, timeout=10):
    connection = socket.socket(family)
    if receive_buffer:
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    connection.settimeout(timeout)
    connection.bind((source, 0))
    connection.connect((target, port))
    return connection


def ask(family, source, target, port, command, timeout=10):
    with connect(family, source, target, port, timeout=timeout) as client:
        client.sendall(command)
        data = bytearray()
        while piece := client.recv(65536):
            data += piece
        return bytes(data)


def starvation(demo, family, crowd, real_source, target, listen):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "big.jpg"), "wb") as out:
            out.write(os.urandom(8_000_000))
        server, port = start_server(demo, folder, listen)
        held = []
        try:
            for source in crowd:
                try:
                    connection = connect(family, source, target, port, receive_buffer=4096)
                    connection.sendall(b"PIC:big.jpg\r\n")
                    held.append(connection)
                except OSError:
                    pass
            time.sleep(1.5)
            served = 0
            for _ in range(32):
                try:
                    served += ask(family, real_source, target, port, b"LST:\r\n", timeout=5) == b"big.jpg\r\n"
                except OSError:
                    pass
            return served
        finally:
            for connection in held:
                connection.close()
            server.terminate()
            server.wait()


def big_folder(demo, folder):
    server, port = start_server(demo, folder, "127.0.0.1")
    try:
        def fetch():
            started = time.monotonic()
            data = ask(socket.AF_INET, "127.0.0.1", "127.0.0.1", port, b"PIC:page.jpg\r\n", timeout=120)
            assert len(data) == 1_000_000
            return time.monotonic() - started

        alone = min(fetch() for _ in range(3))
        listings = []

        def listing():
            started = time.monotonic()
            ask(socket.AF_INET, "127.0.0.1", "127.0.0.1", port, b"LST:\r\n", timeout=120)
            listings.append(time.monotonic() - started)

        rounds = []
        for _ in range(3):
            threads = [threading.Thread(target=listing) for _ in range(2)]
            for thread in threads:
                thread.start()
            time.sleep(0.02)
            rounds.append(fetch())
            for thread in threads:
                thread.join()
        return alone, max(rounds), max(listings), min(listings)
    finally:
        server.terminate()
        server.wait()


def ipv6_round(demo):
    """Runs inside a private network namespace: a /64 on its loopback interface."""
    commands = ["ip link set lo up", "ip -6 addr add fd00:1::1/64 dev lo nodad",
                "ip -6 addr add fd00:2::1/64 dev lo nodad"]
    batch = "\n".join(f"address add fd00:1::{i + 100:x}/64 dev lo nodad" for i in range(300))
    for command in commands:
        subprocess.run(command.split(), check=True)
    subprocess.run(["ip", "-6", "-batch", "-"], input=batch, text=True, check=True)
    crowd = [f"fd00:1::{i + 100:x}" for i in range(300)]
    print(starvation(demo, socket.AF_INET6, crowd, "fd00:2::1", "fd00:1::1", "::"))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--ipv6-round":
        ipv6_round(sys.argv[2])
        return
    starvation_only = "--starvation-only" in sys.argv
    demos = [argument for argument in sys.argv[1:] if argument != "--starvation-only"]
    print("starvation: real LST: answered of 32, with one slow 8 MB reader per address")
    for demo in demos:
        ipv4 = starvation(demo, socket.AF_INET, [f"127.0.{1 + i // 250}.{2 + i % 250}" for i in range(300)],
                          "127.0.0.1", "127.0.0.1", "127.0.0.1")
        ipv6 = subprocess.run(["unshare", "-n", sys.executable, __file__, "--ipv6-round", demo],
                              capture_output=True, text=True)
        print(f"  {demo}: 300 IPv4 addresses {ipv4}/32, 300 addresses of one IPv6 /64 "
              f"{ipv6.stdout.strip() or ipv6.stderr.strip()}/32", flush=True)
    if starvation_only:
        return
    print("big folder: 100,000 files; a 1 MB PIC: alone, and while two LST: run")
    with tempfile.TemporaryDirectory() as folder:
        for i in range(100_000):
            open(os.path.join(folder, f"scansione_{i:06d}.jpg"), "wb").close()
        with open(os.path.join(folder, "page.jpg"), "wb") as out:
            out.write(os.urandom(1_000_000))
        for demo in demos:
            alone, beside, slowest, fastest = big_folder(demo, folder)
            print(f"  {demo}: PIC: alone {alone * 1000:.0f} ms, beside two LST: {beside * 1000:.0f} ms;"
                  f" LST: {fastest:.2f} to {slowest:.2f} s", flush=True)


if __name__ == "__main__":
    main()
