#!/usr/bin/env python3
"""A server must not be able to plant a file that the programs read from their own folder when
they start (a fetched `qt6.conf` stopped every later start of the panel). The installed programs
are started under strace (the panel offscreen and on an X display through xcb); every name they
look up directly in their folder must be one that a fetch refuses. A Qt upgrade that reads a new name from there fails this test until the name is
added to server_link/names_read_at_start.txt."""

import contextlib
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = sys.argv.pop(1)

TRACED_PATH = re.compile(r'"((?:[^"\\]|\\.)*)"')


def traced_names(folder, command, env, settle=None):
    """Runs command under strace; returns the names directly in folder that it touched."""
    with tempfile.NamedTemporaryFile(suffix=".trace") as trace:
        process = subprocess.Popen(["strace", "-f", "-qq", "-s", "4096", "-e", "trace=%file", "-o", trace.name, "--", *command],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, cwd=folder)
        if settle:
            settle(process, trace.name)
        process.communicate(timeout=60)
        with open(trace.name, encoding="utf-8", errors="replace") as lines:
            text = lines.read()
    prefix = folder + "/"
    names = set()
    for path in TRACED_PATH.findall(text):
        if path.startswith(prefix):
            names.add(path[len(prefix):].split("/")[0])
    return names


def traced_pid(trace_path):
    with open(trace_path, encoding="utf-8", errors="replace") as trace:
        first = trace.readline()
    return int(first.split()[0]) if first.split() and first.split()[0].isdigit() else None


def stop_after(seconds):
    """Lets a program that runs until stopped start up, then ends it by its own PID."""
    def settle(process, trace_path):
        time.sleep(seconds)
        pid = traced_pid(trace_path)
        if pid is not None:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            if pid is not None:
                os.kill(pid, signal.SIGKILL)
    return settle


@contextlib.contextmanager
def x_display():
    """An Xvfb server of its own; yields its DISPLAY and ends it by its PID."""
    assert shutil.which("Xvfb"), "xvfb is missing (scripts/install-deps installs it)"
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        ready, _, _ = select.select([read_end], [], [], 30)
        number = os.read(read_end, 32).decode().strip() if ready else ""
        assert number.isdigit(), "Xvfb gave no display number"
        yield ":" + number
    finally:
        os.close(read_end)
        server.terminate()
        server.wait(timeout=20)


class NamesReadAtStart(unittest.TestCase):
    def test_every_name_a_program_reads_from_its_folder_at_start_is_refused_by_a_fetch(self):
        self.assertIsNotNone(shutil.which("strace"), "strace is missing (scripts/install-deps installs it)")
        with tempfile.TemporaryDirectory() as work:
            folder = os.path.join(work, "Lumadesk")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", folder], check=True, capture_output=True)
            runtime = os.path.join(work, "runtime")
            os.makedirs(runtime, mode=0o700)
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
                       HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
            served = os.path.join(work, "served")
            os.makedirs(served)

            touched = set()
            touched |= traced_names(folder, [os.path.join(folder, "lumadesk")], env, stop_after(6))
            # On a real X display Qt's xcb platform looks for further plugin folders.
            with x_display() as display:
                # No session bus: D-Bus would start one of its own, which outlives the panel.
                xcb = dict(env, QT_QPA_PLATFORM="xcb", DISPLAY=display,
                           DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(work, "no-bus"))
                xcb_touched = traced_names(folder, [os.path.join(folder, "lumadesk")], xcb, stop_after(8))
            self.assertIn("platforminputcontexts", xcb_touched, "the trace saw no start on xcb")
            touched |= xcb_touched
            touched |= traced_names(folder, [os.path.join(folder, "lumadesk-cli"), "version",
                                             os.path.join(folder, "lumadesk")], env)
            touched |= traced_names(folder, [os.path.join(folder, "lumahost-demo"), "--port", "0",
                                             "--dir", served], env, stop_after(3))
            # What is installed there is protected by its own rule; the rest is what Qt and the
            # system look for beside the programs.
            looked_up = sorted(touched - set(os.listdir(folder)))
            self.assertIn("qt.conf", [name.lower() for name in looked_up], "the trace saw no start of Qt")

            with socket.create_server(("127.0.0.1", 0)) as probe:
                closed_port = str(probe.getsockname()[1])
            for name in looked_up:
                with self.subTest(name=name):
                    result = subprocess.run([os.path.join(folder, "lumadesk-cli"), "--port", closed_port,
                                             "--dir", work, "fetch", "server/" + name],
                                            capture_output=True, timeout=60)
                    self.assertIn("non è un nome di file valido".encode(), result.stderr,
                                  f"{name} is read at start but a fetch may store it: "
                                  "add it to server_link/names_read_at_start.txt")


if __name__ == "__main__":
    unittest.main()
