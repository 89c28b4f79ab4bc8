#!/usr/bin/env python3
"""Can a crowd of bad clients keep real ones out of lumahost-demo?

Three crowds, each against a fresh server: 300 connections from one address that send "LST:"
and then neither read nor close; the same from 30 addresses (10 each); and 300 slow readers of
a 30 MB file (30 addresses). Meanwhile a real client from 127.0.0.1 fetches a small picture 20
times; the script prints how many of the 20 got the whole picture, and how long the slowest
took. Not a test: it shows how the server shares itself out.
    bench/fetch/demo_starvation.py --bin build/bin
"""

import argparse
import os
import re
import select
import socket
import subprocess
import tempfile
import time


def start_server(demo, folder):
    server = subprocess.Popen([demo, "--port", "0", "--dir", folder, "--idle-timeout", "60"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([server.stdout], [], [], 20)
    line = server.stdout.readline() if ready else ""
    return server, int(re.search(r":(\d+), serving", line).group(1))


def connect_from(source, port, receive_buffer=None):
    connection = socket.socket()
    if receive_buffer:
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    connection.settimeout(10)
    connection.bind((source, 0))
    connection.connect(("127.0.0.1", port))
    return connection


def real_fetches(port, expected, count=20):
    whole, slowest = 0, 0.0
    for _ in range(count):
        started = time.monotonic()
        try:
            with connect_from("127.0.0.1", port) as client:
                client.sendall(b"PIC:page.jpg\r\n")
                data = bytearray()
                while piece := client.recv(65536):
                    data += piece
                whole += bytes(data) == expected
        except OSError:
            pass
        slowest = max(slowest, time.monotonic() - started)
    return whole, slowest


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    args = parser.parse_args()
    demo = os.path.join(args.bin, "lumahost-demo")
    crowds = [
        ("300 unread LST: from 1 address", ["127.0.0.2"] * 300, b"LST:\r\n", None),
        ("300 unread LST: from 30 addresses", ["127.0.0.%d" % (10 + i % 30) for i in range(300)], b"LST:\r\n", None),
        ("300 slow readers of 30 MB from 30 addresses", ["127.0.0.%d" % (10 + i % 30) for i in range(300)],
         b"PIC:big.jpg\r\n", 4096),
    ]
    with tempfile.TemporaryDirectory() as folder:
        page = os.urandom(100_000)
        with open(os.path.join(folder, "page.jpg"), "wb") as out:
            out.write(page)
        with open(os.path.join(folder, "big.jpg"), "wb") as out:
            out.write(os.urandom(30_000_000))
        for title, sources, command, receive_buffer in crowds:
            server, port = start_server(demo, folder)
            crowd = []
            try:
                for source in sources:
                    try:
                        connection = connect_from(source, port, receive_buffer)
                        connection.sendall(command)
                        crowd.append(connection)
                    except OSError:
                        pass
                time.sleep(0.5)
                whole, slowest = real_fetches(port, page)
                print(f"{title}: {whole} of 20 real fetches whole, slowest {slowest:.2f} s", flush=True)
            finally:
                for connection in crowd:
                    connection.close()
                server.terminate()
                server.wait()


if __name__ == "__main__":
    main()
