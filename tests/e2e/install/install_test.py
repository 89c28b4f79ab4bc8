#!/usr/bin/env python3
"""The portable install end to end: after the build that scripts/demo makes, `cmake --install
--strip` and the CPack archive make one folder with the three programs, the README, the licence
and the registration script; the script puts a valid desktop entry and the icons into the user's
own data folder, whatever the folder is called, and takes them away again."""

import glob
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from running_processes import processes_running  # noqa: E402

BUILD = sys.argv.pop(1)
VERSION = sys.argv.pop(1)
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PROGRAMS = ["lumadesk", "lumadesk-cli", "lumahost-demo"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


class PortableInstall(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.work.name, "Lumadesk")
        run("cmake", "--install", BUILD, "--prefix", self.folder, "--strip")

    def tearDown(self):
        self.work.cleanup()

    def test_folder_holds_programs_docs_and_carries_the_version(self):
        for name in PROGRAMS + ["register-desktop-entry.sh"]:
            self.assertTrue(os.access(os.path.join(self.folder, name), os.X_OK), name)
        for name in ["README.md", "LICENSE.md", "share/lumadesk.desktop"]:
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)), name)
        cli = os.path.join(self.folder, "lumadesk-cli")
        self.assertEqual(run(cli, "version", os.path.join(self.folder, "lumadesk")).stdout, VERSION + "\n")

    def test_programs_are_stripped(self):
        for name in PROGRAMS:
            sections = run("readelf", "-S", "-W", os.path.join(self.folder, name)).stdout
            self.assertIn(".text", sections, name)
            self.assertNotIn(".symtab", sections, name)
            self.assertNotIn(".debug_info", sections, name)

    def test_registration_writes_entry_and_icons_and_removal_takes_them_away(self):
        data = os.path.join(self.work.name, "data")
        env = dict(os.environ, XDG_DATA_HOME=data)
        script = os.path.join(self.folder, "register-desktop-entry.sh")
        run(script, env=env)
        entry_path = os.path.join(data, "applications", "lumadesk.desktop")
        with open(entry_path, encoding="utf-8") as entry:
            lines = entry.read().splitlines()
        self.assertIn("Name=Pannello di ORVEX Lumadesk", lines)
        self.assertIn(f'Exec="{self.folder}/lumadesk"', lines)
        self.assertIn(f"Path={self.folder}", lines)
        self.assertIn("StartupWMClass=lumadesk", lines)
        for size in ICON_SIZES:
            icon = os.path.join(data, "icons", "hicolor", f"{size}x{size}", "apps", "lumadesk.png")
            with open(icon, "rb") as png:
                header = png.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n", icon)
            self.assertEqual((int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")),
                             (size, size), icon)
        self.assertTrue(os.path.isfile(os.path.join(data, "icons", "hicolor", "scalable", "apps", "lumadesk.svg")))

        run(script, "--remove", env=env)
        self.assertFalse(os.path.exists(entry_path))
        self.assertEqual(glob.glob(os.path.join(data, "icons", "hicolor", "*", "apps", "lumadesk.*")), [])

    def test_no_fetched_image_can_replace_what_the_installation_holds(self):
        # The protected names come from the install rules when the panel is built: whatever the
        # installation put here, and qt.conf, is refused before any connection is made (the
        # port is closed, so an accepted name would end in "Connection refused." instead).
        cli = os.path.join(self.folder, "lumadesk-cli")
        with socket.create_server(("127.0.0.1", 0)) as probe:
            closed_port = str(probe.getsockname()[1])
        for name in os.listdir(self.folder) + ["qt.conf"]:
            for entry in (name, name.upper(), "server/folder/" + name):
                result = subprocess.run([cli, "--port", closed_port, "--dir", self.folder, "fetch", entry],
                                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 1, entry)
                self.assertIn("non è un nome di file valido".encode(), result.stderr, entry)


def desktop_string(value):
    """A string value with its escapes (\\s, \\n, \\t, \\r, \\\\) read."""
    return re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m[1], m[1]), value)


def desktop_exec_argv(value):
    """The Exec key's value as the program and arguments it names, read by the Desktop Entry
    rules: string escapes first, then the double-quoted arguments, then %% as a literal %."""
    unescaped = desktop_string(value)
    argv, word, quoted, i = [], None, False, 0
    while i < len(unescaped):
        c = unescaped[i]
        if quoted and c == "\\" and i + 1 < len(unescaped) and unescaped[i + 1] in '"`$\\':
            word, i = (word or "") + unescaped[i + 1], i + 2
            continue
        if c == '"':
            quoted, word = not quoted, word or ""
        elif c == " " and not quoted:
            if word is not None:
                argv.append(word)
            word = None
        else:
            word = (word or "") + c
        i += 1
    if word is not None:
        argv.append(word)
    assert not quoted, value
    for arg in argv:
        assert re.fullmatch(r"([^%]|%%)*", arg), f"field code in {arg!r}"
    return [arg.replace("%%", "%") for arg in argv]


class FolderNames(unittest.TestCase):
    """The registration names the panel's folder in the entry's Exec and Path keys, quoted by the
    Desktop Entry rules, so that any folder name gives a valid entry that starts that panel."""

    NAMES = ["R&D scans", "costs $HOME", "100% scans", 'the "best" scans', "a|b", "Scansioni già fatte",
             "it's `x` \\ y;<ok>"]

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.folder = os.path.join(cls.work.name, "installed")
        run("cmake", "--install", BUILD, "--prefix", cls.folder, "--strip")

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def wait_for_panel(self, executable):
        """The PID of the process whose program is `executable`, once it runs."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            pids = processes_running(executable)
            if pids:
                return pids[0]
            time.sleep(0.1)
        self.fail(f"no panel started from {executable}")

    def stop_orphan(self, pid, executable):
        os.kill(pid, signal.SIGKILL)
        deadline = time.monotonic() + 10
        while pid in processes_running(executable) and time.monotonic() < deadline:
            time.sleep(0.05)

    def test_every_folder_name_gives_a_valid_entry_that_starts_its_panel(self):
        data = os.path.join(self.work.name, "data")
        env = dict(os.environ, XDG_DATA_HOME=data, QT_QPA_PLATFORM="offscreen")
        env.pop("DISPLAY", None)
        entry_path = os.path.join(data, "applications", "lumadesk.desktop")
        current = self.folder
        for name in self.NAMES:
            with self.subTest(folder=name):
                folder = os.path.join(self.work.name, name)
                os.rename(current, folder)
                current = folder
                run(os.path.join(folder, "register-desktop-entry.sh"), env=env)
                validation = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
                self.assertEqual((validation.returncode, validation.stdout), (0, ""), name)
                with open(entry_path, encoding="utf-8") as entry:
                    keys = dict(line.split("=", 1) for line in entry.read().splitlines() if "=" in line)
                program = os.path.join(folder, "lumadesk")
                self.assertEqual(desktop_exec_argv(keys["Exec"]), [program])
                self.assertEqual(desktop_string(keys["Path"]), folder)

                # Started as a desktop would: the program named by Exec, in the Path folder.
                panel = subprocess.Popen(desktop_exec_argv(keys["Exec"]), cwd=desktop_string(keys["Path"]),
                                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    self.assertEqual(self.wait_for_panel(program), panel.pid)
                    self.assertEqual(os.readlink(f"/proc/{panel.pid}/cwd"), folder)
                finally:
                    panel.kill()
                    panel.wait()
                # And by GLib's launcher, which looks for the program under its path with %%
                # unread, so it cannot start an entry whose folder holds a %.
                if "%" not in name and shutil.which("gio"):
                    subprocess.run(["gio", "launch", entry_path], env=env, check=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    pid = self.wait_for_panel(program)
                    try:
                        self.assertEqual(os.readlink(f"/proc/{pid}/cwd"), folder)
                    finally:
                        self.stop_orphan(pid, program)

                run(os.path.join(folder, "register-desktop-entry.sh"), "--remove", env=env)
                self.assertEqual([f for f in os.listdir(os.path.join(data, "applications")) if "lumadesk" in f], [])
        os.rename(current, self.folder)

    def test_a_failed_registration_leaves_nothing_behind(self):
        data = os.path.join(self.work.name, "failing")
        env = dict(os.environ, XDG_DATA_HOME=data)
        applications = os.path.join(data, "applications")
        script = os.path.join(self.folder, "register-desktop-entry.sh")
        # An icon folder that is a file: the icons cannot be copied after the entry was drafted.
        os.makedirs(os.path.join(data, "icons", "hicolor"))
        open(os.path.join(data, "icons", "hicolor", "16x16"), "w").close()
        result = subprocess.run([script], env=env, capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(os.listdir(applications), [])
        # A folder name that an entry cannot carry is refused before anything is written.
        shutil.rmtree(data)
        folder = os.path.join(self.work.name, "line\nbreak")
        os.rename(self.folder, folder)
        try:
            result = subprocess.run([os.path.join(folder, "register-desktop-entry.sh")], env=env,
                                    capture_output=True, text=True)
        finally:
            os.rename(folder, self.folder)
        self.assertEqual(result.returncode, 1)
        self.assertIn("line break", result.stderr)
        self.assertFalse(os.path.exists(data))


class DemoBuild(unittest.TestCase):
    def test_the_demo_builds_everything_the_install_copies_from_the_build(self):
        # The target scripts/demo builds must bring every file that `cmake --install` and
        # `cpack` (both the archive and the Debian package) take from the build tree.
        if not os.path.exists(os.path.join(BUILD, "build.ninja")):
            self.skipTest("the build graph is read through Ninja, which this build does not use")
        with open(os.path.join(SOURCE, "scripts", "demo"), encoding="utf-8") as script:
            target = re.search(r"--target (\S+)", script.read())[1]
        # Every file the target's build graph holds, made or read.
        graph = run("ninja", "-C", BUILD, "-t", "graph", target).stdout
        built = {os.path.realpath(os.path.join(BUILD, path)) for path in re.findall(r'label="([^"]+)"', graph)}
        lister = os.path.join(os.path.dirname(os.path.abspath(__file__)), "list_install_sources.cmake")
        build_root = os.path.realpath(BUILD)

        def made_by_the_build(path):
            # Files that configuring writes (configure_file) are no ninja target.
            return subprocess.run(["ninja", "-C", BUILD, "-t", "query", os.path.relpath(path, build_root)],
                                  capture_output=True).returncode == 0

        for component in [[], ["-DCOMPONENT=deb"]]:
            listing = run("cmake", f"-DINSTALL_SCRIPT={BUILD}/cmake_install.cmake", *component, "-P", lister)
            sources = [os.path.realpath(line) for line in listing.stderr.splitlines() if line.strip()]
            self.assertTrue(sources, component)
            for source in sources:
                if not source.startswith(build_root + os.sep):
                    continue
                files = [os.path.join(d, f) for d, _, fs in os.walk(source) for f in fs] or [source]
                for path in files:
                    if made_by_the_build(path):
                        self.assertTrue(path in built, f"{path} is installed but not built by {target}")


class Archive(unittest.TestCase):
    def test_archive_is_named_after_the_version_and_unpacks_to_one_folder(self):
        with tempfile.TemporaryDirectory() as work:
            run("cpack", "-G", "TGZ", "-B", work, "--config", os.path.join(BUILD, "CPackConfig.cmake"))
            archives = glob.glob(os.path.join(work, "*.tar.gz"))
            self.assertEqual(len(archives), 1)
            self.assertRegex(os.path.basename(archives[0]), rf"^lumadesk-{VERSION}-Linux-.+\.tar\.gz$")
            with tarfile.open(archives[0]) as archive:
                tops = {name.split("/")[0] for name in archive.getnames()}
                top = tops.pop()
                self.assertEqual(tops, set())
                names = set(archive.getnames())
            for name in PROGRAMS + ["README.md", "LICENSE.md", "register-desktop-entry.sh"]:
                self.assertIn(f"{top}/{name}", names)


if __name__ == "__main__":
    unittest.main()
