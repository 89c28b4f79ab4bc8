#!/usr/bin/env python3
"""`lumadesk-cli render FILE` (the preview's work: load, decode, draw the preview's area)
against `djpeg -outfile /dev/null FILE` on a 600 dpi A4 colour page, whole processes in
alternating turns, with the peak resident memory of each, once with the other cores idle and
once with one of them kept busy by another process. The preview decodes only the part it
shows: target time within 0.6x djpeg. With --before, the same for another build's
lumadesk-cli (the one before the change) in the same turns."""
import contextlib
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 4960, 7016


def make_page(path):
    """A scanned-looking page: paper tone with noise, a photo-like block, text bars, a stamp."""
    subprocess.run(
        ["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:#f3efe6", "-attenuate", "0.4",
         "+noise", "Gaussian", "(", "-size", "3200x1800", "plasma:#4a7bb0-#e0b070",
         "-blur", "0x2", ")", "-geometry", "+880+800", "-composite", "-fill", "#202020",
         "-draw", "rectangle 600,3000 4360,3060", "-draw", "rectangle 600,3200 4000,3260",
         "-fill", "none", "-stroke", "#c03030", "-strokewidth", "24",
         "-draw", "circle 3800,6000 3800,5500", "-quality", "90", "-sampling-factor", "2x2",
         path], check=True)


def run(command):
    """Wall time in seconds and peak resident memory in MiB of one whole process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}: {process.stderr.read().decode()}")
    return elapsed, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--bin", default="build/bin", help="folder holding lumadesk-cli")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--page", help="use this JPEG instead of generating one")
    parser.add_argument("--before", help="folder holding the lumadesk-cli to compare with")
    args = parser.parse_args()
    cli = os.path.join(args.bin, "lumadesk-cli")
    djpeg = shutil.which("djpeg")
    if not djpeg or not shutil.which("convert"):
        sys.exit("needs djpeg (libjpeg-turbo-progs) and convert (imagemagick)")
    with tempfile.TemporaryDirectory() as folder:
        page = args.page or os.path.join(folder, "page600.jpg")
        if not args.page:
            make_page(page)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        os.environ.update(env)
        contenders = {"render": [cli, "render", page], "djpeg": [djpeg, "-outfile", os.devnull, page]}
        if args.before:
            contenders["before"] = [os.path.join(args.before, "lumadesk-cli"), "render", page]
        for name, command in contenders.items():
            run(command)  # warm the page cache and the libraries
        print(f"render_bench: {WIDTH}x{HEIGHT} colour JPEG ({os.path.getsize(page) / 1e6:.1f} MB), "
              f"median of {args.rounds} alternated rounds")
        for label, busy in (("cores idle", 0), ("one core busy", 1)):
            with busy_processes(busy):
                times, peaks = timed_rounds(contenders, args.rounds)
            render = statistics.median(times["render"])
            reference = statistics.median(times["djpeg"])
            line = (f"{label:14}: render {render * 1000:.0f} ms | djpeg {reference * 1000:.0f} ms | "
                    f"ratio {render / reference:.2f} (target <= 0.60)")
            if args.before:
                before = statistics.median(times["before"])
                line += f" | before {before * 1000:.0f} ms, ratio {before / reference:.2f}"
            print(line)
        print("peak memory: " + " | ".join(f"{name} {peak:.0f} MiB" for name, peak in peaks.items()))


def timed_rounds(contenders, rounds):
    times = {name: [] for name in contenders}
    peaks = {name: 0.0 for name in contenders}
    for _ in range(rounds):
        for name, command in contenders.items():
            elapsed, peak = run(command)
            times[name].append(elapsed)
            peaks[name] = max(peaks[name], peak)
    return times, peaks


@contextlib.contextmanager
def busy_processes(count):
    """`count` other processes spinning at 100% of a core while the block runs."""
    spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]
    try:
        time.sleep(0.5 if spinners else 0)  # let the scheduler count them as runnable
        yield
    finally:
        for spinner in spinners:
            spinner.kill()
            spinner.wait()


if __name__ == "__main__":
    main()
