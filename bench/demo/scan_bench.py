#!/usr/bin/env python3
"""lumahost-demo scanning from SANE's virtual test device (no hardware): the time from the scan
request to the stored JPEG's reply line, and the server's peak memory, for a colour page of
200 x 200 mm (the test device's largest) at 300 and 600 dpi. Beside it, for scale, SANE's own
scanimage writing the same page as a JPEG, and the size of the raw page, which the server never
holds whole. Loopback only; a private SANE configuration enables the test device."""

import argparse
import os
import re
import resource
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE = ["--scanner-option", "test-picture=Color pattern", "--scanner-option", "br-x=200",
        "--scanner-option", "br-y=200"]


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1


class ChildPeak:
    """The highest VmHWM seen among the server's child processes (each SANE scan runs in one),
    sampled every 10 ms while a scan runs; the last few milliseconds of a child may be missed."""

    def __init__(self, pid):
        self.pid, self.peak, self.running = pid, 0, True
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while self.running:
            # A child is listed under the thread that started it: the scan queue's.
            try:
                for task in os.listdir(f"/proc/{self.pid}/task"):
                    with open(f"/proc/{self.pid}/task/{task}/children") as children:
                        for child in children.read().split():
                            self.peak = max(self.peak, status_kib(child, "VmHWM"))
            except OSError:
                pass
            time.sleep(0.01)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.peak


def ask(port, command):
    with socket.create_connection(("127.0.0.1", port), timeout=300) as connection:
        connection.sendall(command)
        data = bytearray()
        while piece := connection.recv(65536):
            data += piece
        return bytes(data)


def server_scans(demo, folder, env, dpi, rounds):
    server = subprocess.Popen([demo, "--port", "0", "--dir", folder, "--scanner", "test:0", "--resolution",
                               str(dpi), "--mode", "Color", *PAGE],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    try:
        port = int(re.search(r":(\d+),", server.stdout.readline()).group(1))
        idle_peak = status_kib(server.pid, "VmHWM")
        children = ChildPeak(server.pid)
        times, sizes = [], []
        for _ in range(rounds):
            started = time.perf_counter()
            reply = ask(port, b"SCN:bench\r\n")
            times.append(time.perf_counter() - started)
            match = re.fullmatch(rb"Scansione completata: (\S+)\r\n", reply)
            if not match:
                raise RuntimeError(f"scan failed: {reply!r}")
            path = os.path.join(folder, match.group(1).decode())
            sizes.append(os.path.getsize(path))
            os.remove(path)
        peak = status_kib(server.pid, "VmHWM")
        return times, idle_peak, peak, children.stop(), statistics.median(sizes)
    finally:
        server.terminate()
        server.wait()


def scanimage_jpeg(env, dpi, output):
    started = time.perf_counter()
    child = subprocess.Popen(["scanimage", "-d", "test:0", "--resolution", str(dpi), "--mode", "Color",
                              "--test-picture", "Color pattern", "-x", "200", "-y", "200",
                              "--format=jpeg", "-o", output], env=env, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        return None, None
    return time.perf_counter() - started, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--dpi", type=int, nargs="*", default=[300, 600])
    args = parser.parse_args()
    demo = os.path.join(args.bin, "lumahost-demo")

    with tempfile.TemporaryDirectory() as work:
        config = os.path.join(work, "sane.d")
        os.makedirs(config)
        with open(os.path.join(config, "dll.conf"), "w") as conf:
            conf.write("test\n")
        env = dict(os.environ, SANE_CONFIG_DIR=config)
        folder = os.path.join(work, "served")
        os.makedirs(folder)
        for dpi in args.dpi:
            side = round(200 / 25.4 * dpi)
            raw_mib = side * side * 3 / 2**20
            times, idle_peak, peak, child_peak, size = server_scans(demo, folder, env, dpi,
                                                                    args.rounds)
            print(f"{dpi} dpi colour, {side} x {side} pixels, raw page {raw_mib:.1f} MiB:")
            print(f"  lumahost-demo  scan to stored: median {statistics.median(times):.2f} s "
                  f"(min {min(times):.2f}, max {max(times):.2f}, {args.rounds} scans), "
                  f"JPEG {size / 2**20:.2f} MiB; peak memory {peak / 1024:.1f} MiB "
                  f"({idle_peak / 1024:.1f} MiB before the first scan); scanning child's peak "
                  f"{child_peak / 1024:.1f} MiB")
            seconds, rss = scanimage_jpeg(env, dpi, os.path.join(work, "scanimage.jpg"))
            if seconds is not None:
                print(f"  scanimage --format=jpeg:       {seconds:.2f} s; peak memory {rss / 1024:.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
