#!/usr/bin/env python3
"""Soak and fault run: 10,000 mixed operations of the panel's server-link code (lumadesk-soak)
against lumahost-demo and a faulty server (refused, reset mid-file, over-long line, silent past
the time-out, partial line then close). Prints operations per second, open descriptors and
resident memory at the start and the end, and the byte-for-byte checks of every stored and
every .part file. Exits non-zero when anything was lost or unexpected."""

import argparse
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading


def pattern(n):
    return bytes(i % 251 for i in range(n))


def read_command(conn):
    data = b""
    while not data.endswith(b"\n"):
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    return data.rstrip(b"\r\n").decode("latin-1")


def wait_for_close(conn, seconds):
    conn.settimeout(seconds)
    try:
        while conn.recv(4096):
            pass
    except OSError:
        pass


def serve_faulty(conn):
    with conn:
        command = read_command(conn)
        if command is None:
            return
        if command.startswith("PIC:reset-"):
            size = int(command[len("PIC:reset-"):].split(".")[0])
            conn.sendall(pattern(size))
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        elif command == "LST:":
            conn.sendall(b"x" * 16385)
            wait_for_close(conn, 10)
        elif command == "SCN:partial":
            conn.sendall(b"a line that never ends")
            conn.shutdown(socket.SHUT_WR)
            wait_for_close(conn, 10)
        elif command == "SCN:silent":
            wait_for_close(conn, 10)


def start_faulty_server():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)

    def accept_loop():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=serve_faulty, args=(conn,), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    return listener.getsockname()[1]


def refused_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin", help="folder with lumadesk-soak and lumahost-demo")
    parser.add_argument("--operations", type=int, default=10000)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        served = os.path.join(work, "served")
        stored = os.path.join(work, "stored")
        os.makedirs(served)
        sizes = [0, 1, 1023, 1024, 1025, 65536, 300_000, 2_000_000]
        for index, size in enumerate(sizes):
            with open(os.path.join(served, f"page{index}.jpg"), "wb") as out:
                out.write(os.urandom(size))
        demo = subprocess.Popen([os.path.join(args.bin, "lumahost-demo"), "--port", "0", "--dir", served],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            line = demo.stdout.readline()
            demo_port = line.rsplit(":", 1)[1].split(",")[0]
            faulty_port = start_faulty_server()
            result = subprocess.run([os.path.join(args.bin, "lumadesk-soak"), demo_port, str(faulty_port),
                                     str(refused_port()), served, stored, str(args.operations)])
        finally:
            demo.terminate()
            demo.wait()
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
