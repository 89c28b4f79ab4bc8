#!/usr/bin/env python3
"""Repeated fault trials of a fetch against the real lumahost-demo, printing what was under the
image's name afterwards: the server killed (SIGKILL) or stopped (SIGTERM) in the middle of a
reply, a refused name, and two fetches of one name at once. Each trial starts with a good old
copy under the name; "old" means it survived, "whole" the new picture arrived complete, "CUT"
and "EMPTY" are the faults.
    bench/fetch/fault_trials.py --bin build/bin --trials 10
"""

import argparse
import os
import re
import select
import signal
import subprocess
import tempfile
import time

OLD = b"the good old copy"


def start_demo(demo, folder):
    process = subprocess.Popen([demo, "--port", "0", "--dir", folder], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([process.stdout], [], [], 20)
    line = process.stdout.readline() if ready else ""
    return process, re.search(r":(\d+), serving", line).group(1)


def under_the_name(path, whole):
    if not os.path.exists(path):
        return "missing"
    with open(path, "rb") as stored:
        data = stored.read()
    if data == OLD:
        return "old"
    if data == whole:
        return "whole"
    return "EMPTY" if not data else f"CUT"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--trials", type=int, default=10)
    args = parser.parse_args()
    cli = os.path.join(args.bin, "lumadesk-cli")
    demo = os.path.join(args.bin, "lumahost-demo")
    with tempfile.TemporaryDirectory() as work:
        served = os.path.join(work, "served")
        fetched = os.path.join(work, "fetched")
        os.makedirs(served)
        os.makedirs(fetched)
        big = os.urandom(1 << 20) * 48
        with open(os.path.join(served, "big.jpg"), "wb") as out:
            out.write(big)
        target = os.path.join(fetched, "big.jpg")

        def fresh():
            for leftover in (target, target + ".part"):
                if os.path.exists(leftover):
                    os.remove(leftover)
            with open(target, "wb") as out:
                out.write(OLD)

        def fetch(port, name="big.jpg"):
            return subprocess.Popen([cli, "--port", port, "--dir", fetched, "fetch", name],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def held_fetch(port):
            process = fetch(port)
            deadline = time.monotonic() + 20
            while not (os.path.exists(target + ".part") and os.path.getsize(target + ".part") > 0):
                if time.monotonic() > deadline:
                    raise RuntimeError("the fetch never started writing")
                time.sleep(0.005)
            process.send_signal(signal.SIGSTOP)
            return process

        for ending in (signal.SIGKILL, signal.SIGTERM):
            outcomes = []
            for _ in range(args.trials):
                fresh()
                server, port = start_demo(demo, served)
                process = held_fetch(port)
                server.send_signal(ending)
                server.wait()
                process.send_signal(signal.SIGCONT)
                process.wait()
                outcomes.append(f"exit {process.returncode}, {under_the_name(target, big)}")
            print(f"demo {ending.name} mid-reply: " + summary(outcomes), flush=True)

        server, port = start_demo(demo, served)
        try:
            outcomes = []
            for _ in range(args.trials):
                fresh()
                process = fetch(port, "gone.jpg")
                process.wait()
                gone = os.path.join(fetched, "gone.jpg")
                outcomes.append(f"exit {process.returncode}, " +
                                ("EMPTY" if os.path.exists(gone) and os.path.getsize(gone) == 0 else "nothing stored"))
            print("refused PIC: of a name gone since the list: " + summary(outcomes), flush=True)

            outcomes = []
            for _ in range(args.trials):
                fresh()
                first = held_fetch(port)
                second = fetch(port)
                time.sleep(0.3)  # the second one writes meanwhile, if it may
                first.send_signal(signal.SIGCONT)
                first.wait()
                _, second_error = second.communicate()
                outcomes.append(f"first exit {first.returncode}, second exit {second.returncode} "
                                f"({second_error.decode().strip()[:60]}), {under_the_name(target, big)}")
            print("two fetches of one name: " + summary(outcomes), flush=True)
        finally:
            server.terminate()
            server.wait()


def summary(outcomes):
    counts = {}
    for outcome in outcomes:
        counts[outcome] = counts.get(outcome, 0) + 1
    return "; ".join(f"{count}x {outcome}" for outcome, count in counts.items())


if __name__ == "__main__":
    main()
