#!/usr/bin/env python3
"""The portable install end to end: `cmake --install` and the CPack archive make one folder with
the three programs, the README, the licence and the registration script; the script puts the
desktop entry and the icons into the user's own data folder and takes them away again."""

import glob
import os
import socket
import subprocess
import sys
import tarfile
import tempfile
import unittest

BUILD = sys.argv.pop(1)
VERSION = sys.argv.pop(1)
PROGRAMS = ["lumadesk", "lumadesk-cli", "lumahost-demo"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


class PortableInstall(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.folder = os.path.join(self.work.name, "Lumadesk")
        run("cmake", "--install", BUILD, "--prefix", self.folder)

    def tearDown(self):
        self.work.cleanup()

    def test_folder_holds_programs_docs_and_carries_the_version(self):
        for name in PROGRAMS + ["register-desktop-entry.sh"]:
            self.assertTrue(os.access(os.path.join(self.folder, name), os.X_OK), name)
        for name in ["README.md", "LICENSE.md", "share/lumadesk.desktop"]:
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)), name)
        cli = os.path.join(self.folder, "lumadesk-cli")
        self.assertEqual(run(cli, "version", os.path.join(self.folder, "lumadesk")).stdout, VERSION + "\n")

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
