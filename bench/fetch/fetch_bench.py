#!/usr/bin/env python3
"""Fetch throughput: `lumadesk-cli fetch` against socat copying the same reply from the same
lumahost-demo over loopback, alternated in one run. Prints the median throughput ratio, the
median time of one fetch against one copy (the fetch flushes its file and folder to the disk,
socat does not: that difference is the price of a fetch surviving a power cut), and the peak
resident memory of the fetch (which must not grow with the file size).

Run it with --work on a disk-backed folder: on tmpfs a flush costs nothing and the figure hides
what the flush costs on the panel's disk."""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def start_server(demo, folder):
    server = subprocess.Popen([demo, "--port", "0", "--dir", folder],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    port = int(line.rsplit(":", 1)[1].split(",")[0])
    return server, port


def timed(command, **kwargs):
    """Runs command; returns (seconds, peak resident kilobytes of that child)."""
    start = time.perf_counter()
    pid = subprocess.Popen(command, **kwargs).pid
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return elapsed, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin", help="folder with lumadesk-cli and lumahost-demo")
    parser.add_argument("--mib", type=int, nargs="+", default=[256])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--work", default=None, help="folder to work in (default: the system's temporary folder)")
    args = parser.parse_args()
    cli = os.path.join(args.bin, "lumadesk-cli")
    demo = os.path.join(args.bin, "lumahost-demo")
    if not shutil.which("socat"):
        sys.exit("socat is missing (scripts/install-deps installs it)")

    with tempfile.TemporaryDirectory(dir=args.work) as work:
        served = os.path.join(work, "served")
        received = os.path.join(work, "received")
        os.makedirs(served)
        os.makedirs(received)
        for mib in args.mib:
            name = f"bench{mib}.jpg"
            with open(os.path.join(served, name), "wb") as out:
                block = os.urandom(1 << 20)
                for _ in range(mib):
                    out.write(block)
            server, port = start_server(demo, served)
            try:
                command_file = os.path.join(work, "command")
                with open(command_file, "wb") as out:
                    out.write(f"PIC:{name}\r\n".encode())
                panel_rates, socat_rates, peaks = [], [], []
                panel_times, socat_times = [], []
                fetched = os.path.join(received, name)
                copied = os.path.join(work, "socat.out")

                def fresh_start():
                    # Each side starts without an earlier copy and with nothing left to write back,
                    # so freeing or flushing the last round's file never lands on one side only.
                    for earlier in (fetched, copied):
                        if os.path.exists(earlier):
                            os.remove(earlier)
                    os.sync()

                def run_panel():
                    fresh_start()
                    seconds, peak = timed([cli, "--port", str(port), "--dir", received, "fetch", name],
                                          stdout=subprocess.DEVNULL)
                    if os.path.getsize(fetched) != mib << 20:
                        sys.exit("the fetched file has the wrong size")
                    panel_rates.append(mib / seconds)
                    panel_times.append(seconds)
                    peaks.append(peak)

                def run_socat():
                    fresh_start()
                    with open(command_file, "rb") as stdin, open(copied, "wb") as out:
                        seconds, _ = timed(["socat", "-t", "600", "STDIO", f"TCP:127.0.0.1:{port}"],
                                           stdin=stdin, stdout=out)
                    socat_rates.append(mib / seconds)
                    socat_times.append(seconds)

                for round_number in range(args.rounds):
                    first, second = (run_panel, run_socat) if round_number % 2 == 0 else (run_socat, run_panel)
                    first()
                    second()
                panel = statistics.median(panel_rates)
                socat = statistics.median(socat_rates)
                print(f"{mib} MiB: lumadesk-cli fetch {panel:.0f} MiB/s, socat {socat:.0f} MiB/s, "
                      f"ratio {panel / socat:.2f} (target >= 0.90), "
                      f"peak resident memory of the fetch {max(peaks) / 1024:.1f} MiB (target < 32); "
                      f"one fetch {statistics.median(panel_times) * 1000:.1f} ms, "
                      f"one copy {statistics.median(socat_times) * 1000:.1f} ms")
            finally:
                server.terminate()
                server.wait()
                os.remove(os.path.join(served, name))


if __name__ == "__main__":
    main()
