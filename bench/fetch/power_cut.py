#!/usr/bin/env python3
"""What a power cut leaves of fetches and scans that were reported done.

An ext4 file system on a loop device stands for the panel's disk. lumahost-demo serves from it
and lumadesk-cli fetches into it; the moment a fetch (or a scan) reports success, the loop
device's backing file is copied: that copy is the disk as a power cut would leave it, since
whatever the kernel still held in memory never reached it. The copy is then mounted (ext4
replays its journal as after a real cut) and the script prints what is under each name.

Needs root (losetup, mount) and mkfs.ext4. Not a test: it measures what survives.
    sudo bench/fetch/power_cut.py --bin build/bin --trials 5
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def run(*command):
    subprocess.run(command, check=True, capture_output=True)


def start_server(demo, folder):
    server = subprocess.Popen([demo, "--port", "0", "--dir", folder],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()
    return server, line.rsplit(":", 1)[1].split(",")[0].strip()


def what_survived(image, check):
    """Mounts a copy of the disk image and returns check(mount point)."""
    with tempfile.TemporaryDirectory() as mount_point:
        run("mount", "-o", "loop", image, mount_point)
        try:
            return check(mount_point)
        finally:
            run("umount", mount_point)


def describe(path, expected=None):
    if not os.path.exists(path):
        return "missing"
    size = os.path.getsize(path)
    if size == 0:
        return "EMPTY"
    if expected is not None:
        with open(path, "rb") as stored:
            return "whole" if stored.read() == expected else f"WRONG ({size} bytes)"
    with open(path, "rb") as stored:
        data = stored.read()
    return "whole" if data.startswith(b"\xff\xd8") and data.endswith(b"\xff\xd9") else f"CUT ({size} bytes)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin", help="folder with lumadesk-cli and lumahost-demo")
    parser.add_argument("--trials", type=int, default=5)
    parser.add_argument("--work", default=None, help="disk-backed folder for the disk image")
    args = parser.parse_args()
    cli = os.path.abspath(os.path.join(args.bin, "lumadesk-cli"))
    demo = os.path.abspath(os.path.join(args.bin, "lumahost-demo"))
    if os.geteuid() != 0 or not shutil.which("mkfs.ext4"):
        sys.exit("needs root and mkfs.ext4")

    with tempfile.TemporaryDirectory(dir=args.work) as work:
        disk = os.path.join(work, "disk.img")
        snapshot = os.path.join(work, "cut.img")
        disk_mount = os.path.join(work, "disk")
        served_source = os.path.join(work, "source")
        os.makedirs(disk_mount)
        os.makedirs(served_source)
        with open(disk, "wb") as out:
            out.truncate(128 << 20)
        run("mkfs.ext4", "-q", "-F", disk)
        run("mount", "-o", "loop", disk, disk_mount)
        fetched = os.path.join(disk_mount, "fetched")
        scans = os.path.join(disk_mount, "scans")
        os.makedirs(fetched)
        os.makedirs(scans)
        # Fetches come from a server on another disk; scans are stored on the cut one.
        server, port = start_server(demo, served_source)
        scanner, scan_port = start_server(demo, scans)
        run("sync")
        fetch_results, scan_results = [], []
        try:
            for trial in range(args.trials):
                name = f"image{trial}.jpg"
                picture = os.urandom(3 << 20)
                with open(os.path.join(served_source, name), "wb") as out:
                    out.write(picture)
                run(cli, "--port", port, "--dir", fetched, "fetch", name)
                shutil.copyfile(disk, snapshot)  # the cut, right after the fetch reported success
                fetch_results.append(what_survived(
                    snapshot, lambda mounted: describe(os.path.join(mounted, "fetched", name), picture)))

                reply = subprocess.run([cli, "--port", scan_port, "scan"], check=True,
                                       capture_output=True).stdout.decode().strip()
                shutil.copyfile(disk, snapshot)
                scanned = [word for word in reply.split() if word.startswith("scan_")]
                scan_results.append(what_survived(
                    snapshot, lambda mounted: describe(os.path.join(mounted, "scans", scanned[0]))
                    if scanned else f"no name in {reply!r}"))
                print(f"trial {trial}: fetched {name}: {fetch_results[-1]}; "
                      f"scan answered as done: {scan_results[-1]}", flush=True)
        finally:
            for process in (server, scanner):
                process.terminate()
                process.wait()
            run("umount", disk_mount)
        print(f"fetches whole after the cut: {fetch_results.count('whole')} of {args.trials}; "
              f"scans whole: {scan_results.count('whole')} of {args.trials}")


if __name__ == "__main__":
    main()
