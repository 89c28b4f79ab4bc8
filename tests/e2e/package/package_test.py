#!/usr/bin/env python3
"""The Debian package end to end, without a container: cpack's DEB generator builds it, its
control data and contents are read with dpkg-deb, its desktop entry, metainfo and service units
are checked with their own validators, lintian reads it, and it is installed into a scratch root
(dpkg --root), where the launcher gives a user a panel of their own, and removed again."""

import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "install"))
from running_processes import processes_running  # noqa: E402

BUILD = sys.argv.pop(1)
VERSION = sys.argv.pop(1)
PACKAGE = "lumadesk"


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        run("cpack", "-G", "DEB", "-B", cls.work.name, "--config", os.path.join(BUILD, "CPackConfig.cmake"))
        packages = glob.glob(os.path.join(cls.work.name, "*.deb"))
        assert len(packages) == 1, packages
        cls.deb = packages[0]
        cls.tree = os.path.join(cls.work.name, "tree")
        run("dpkg-deb", "-x", cls.deb, cls.tree)
        print(f"\n{os.path.basename(cls.deb)}: {os.path.getsize(cls.deb)} bytes;"
              f" Depends: {cls.field('Depends')}", file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @classmethod
    def field(cls, name):
        return run("dpkg-deb", "--field", cls.deb, name).stdout.strip()

    def test_control_data_names_the_package_and_its_dependencies(self):
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(os.path.basename(self.deb), f"{PACKAGE}_{VERSION}_{arch}.deb")
        self.assertEqual((self.field("Package"), self.field("Version"), self.field("Architecture")),
                         (PACKAGE, VERSION, arch))
        depends = {alternative.split()[0] for alternative in self.field("Depends").split(", ")}
        # Found in the programs by dpkg-shlibdeps, and the ones loaded at run time.
        for needed in ["libc6", "libqt6widgets6", "libjpeg62-turbo", "libgif7", "libsane1",
                       "libcurl4", "qt6-qpa-plugins", "fonts-liberation2"]:
            self.assertIn(needed, depends)
        self.assertEqual(run("dpkg-deb", "--info", self.deb, "conffiles").stdout.split(),
                         ["/etc/default/lumahost-demo"])

    def test_contents_are_laid_out_for_the_system_and_owned_by_root(self):
        listing = run("dpkg-deb", "--contents", self.deb).stdout.splitlines()
        entries = {}
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            entries[path.split(" -> ")[0].lstrip(".")] = (mode, owner)
        self.assertEqual({owner for _, owner in entries.values()}, {"root/root"})
        for path in ["/usr/bin/lumadesk", "/usr/bin/lumadesk-cli", "/usr/bin/lumahost-demo",
                     "/usr/lib/lumadesk/lumadesk"]:
            self.assertEqual(entries[path][0], "-rwxr-xr-x", path)
        for path in ["/usr/share/applications/lumadesk.desktop",
                     "/usr/share/metainfo/it.orvex.lumadesk.metainfo.xml",
                     "/usr/share/icons/hicolor/48x48/apps/lumadesk.png",
                     "/usr/share/icons/hicolor/scalable/apps/lumadesk.svg",
                     "/usr/share/doc/lumadesk/copyright", "/usr/share/doc/lumadesk/changelog.gz",
                     "/lib/systemd/system/lumahost-demo.service",
                     "/usr/lib/systemd/user/lumahost-demo.service", "/etc/default/lumahost-demo"]:
            self.assertEqual(entries[path][0], "-rw-r--r--", path)
        self.assertEqual({mode for path, (mode, _) in entries.items() if mode.startswith("d")},
                         {"drwxr-xr-x"})
        # Nothing of the portable folder's own: no registration script, no copy of the panel
        # where the fetched images of a system-wide install would have to go.
        self.assertFalse([path for path in entries if "register-desktop-entry" in path])

    def test_programs_are_stripped(self):
        for path in ["usr/bin/lumadesk-cli", "usr/bin/lumahost-demo", "usr/lib/lumadesk/lumadesk"]:
            sections = run("readelf", "-S", "-W", os.path.join(self.tree, path)).stdout
            self.assertIn(".text", sections, path)
            self.assertNotIn(".symtab", sections, path)

    def test_desktop_entry_and_metainfo_are_valid(self):
        entry = os.path.join(self.tree, "usr/share/applications/lumadesk.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        result = subprocess.run(["appstreamcli", "validate-tree", "--pedantic", "--no-net", self.tree],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_service_units_pass_systemd_analyze(self):
        # The units are checked inside the package's tree, with the targets and slices they
        # refer to taken from this machine's systemd.
        root = os.path.join(self.work.name, "units")
        shutil.copytree(self.tree, root, symlinks=True)
        for pattern in ["*.target", "*.slice"]:
            for unit in glob.glob(os.path.join("/lib/systemd/system", pattern)):
                shutil.copy(unit, os.path.join(root, "lib/systemd/system"))
        result = subprocess.run(["systemd-analyze", "verify", f"--root={root}",
                                 "/lib/systemd/system/lumahost-demo.service"], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

        # A user manager cannot take --root: the user unit is checked where it is, with its
        # program path pointed into the tree.
        runtime = os.path.join(self.work.name, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        user_units = os.path.join(self.work.name, "user-units")
        os.makedirs(user_units, exist_ok=True)
        with open(os.path.join(root, "usr/lib/systemd/user/lumahost-demo.service"), encoding="utf-8") as unit:
            text = unit.read()
        self.assertIn("ExecStart=/usr/bin/lumahost-demo ", text)
        user_unit = os.path.join(user_units, "lumahost-demo.service")
        with open(user_unit, "w", encoding="utf-8") as unit:
            unit.write(text.replace("/usr/bin/lumahost-demo", os.path.join(root, "usr/bin/lumahost-demo")))
        result = subprocess.run(["systemd-analyze", "verify", "--user", user_unit], capture_output=True,
                                text=True, env=env)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

        for command in [["--root", root, "/lib/systemd/system/lumahost-demo.service"],
                        ["--user", user_unit]]:
            security = subprocess.run(["systemd-analyze", "security", "--offline=true", *command],
                                      capture_output=True, text=True, env=env)
            print(security.stdout.splitlines()[-1] if security.stdout else security.stderr, file=sys.stderr)

    def test_lintian_finds_no_error(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        result = subprocess.run(["lintian", "--tag-display-limit", "0", "--info", self.deb],
                                capture_output=True, text=True)
        print(result.stdout + result.stderr, file=sys.stderr)
        self.assertEqual([line for line in result.stdout.splitlines() if line.startswith("E:")], [])


class ScratchInstall(unittest.TestCase):
    """dpkg installs the package into a scratch root and removes it again; the real system is
    never touched. In between, the launcher of that root gives each user a panel of their own."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg --root needs root to give the files their owner")
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.root = os.path.join(self.work.name, "root")
        for folder in ["var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"]:
            os.makedirs(os.path.join(self.root, folder))
        open(os.path.join(self.root, "var/lib/dpkg/status"), "w").close()
        run("cpack", "-G", "DEB", "-B", self.work.name, "--config", os.path.join(BUILD, "CPackConfig.cmake"))
        self.deb = glob.glob(os.path.join(self.work.name, "*.deb"))[0]

    def dpkg(self, *arguments):
        # The dependencies are those of this machine, not of the empty root.
        return run("dpkg", f"--root={self.root}", "--force-depends", "--force-not-root", *arguments)

    def start_panel(self, home, errors=subprocess.DEVNULL):
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen")
        env.pop("LUMADESK_FOLDER", None)
        return subprocess.Popen([os.path.join(self.root, "usr/bin/lumadesk")], env=env,
                                stdout=subprocess.DEVNULL, stderr=errors, text=True)

    def wait_for_panel(self, executable):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if processes_running(executable):
                return processes_running(executable)[0]
            time.sleep(0.1)
        self.fail(f"no panel runs from {executable}")

    def stop(self, process):
        process.send_signal(signal.SIGKILL)
        process.wait()

    def test_install_launch_upgrade_and_remove(self):
        self.dpkg("--install", self.deb)
        self.assertIn("ii", self.dpkg("--list", PACKAGE).stdout)
        packaged = os.path.join(self.root, "usr/lib/lumadesk/lumadesk")

        # First start: the user's folder gets a copy of the panel, which runs from there.
        home = os.path.join(self.work.name, "home")
        os.makedirs(home)
        panel = self.start_panel(home)
        copy = os.path.join(home, "Lumadesk", "lumadesk")
        self.assertEqual(self.wait_for_panel(copy), panel.pid)
        with open(packaged, "rb") as a, open(copy, "rb") as b:
            self.assertEqual(a.read(), b.read())
        self.stop(panel)

        # An upgraded package: the next start renews the copy.
        with open(packaged, "ab") as upgraded:
            upgraded.write(b"\0")
        panel = self.start_panel(home)
        self.wait_for_panel(copy)
        self.stop(panel)
        with open(packaged, "rb") as a, open(copy, "rb") as b:
            self.assertEqual(a.read(), b.read())

        # A folder that holds a panel installed by hand is left alone.
        other_home = os.path.join(self.work.name, "other")
        os.makedirs(os.path.join(other_home, "Lumadesk"))
        own = os.path.join(other_home, "Lumadesk", "lumadesk")
        shutil.copy("/bin/true", own)
        panel = self.start_panel(other_home, errors=subprocess.PIPE)
        _, errors = panel.communicate(timeout=30)
        self.assertEqual(panel.returncode, 1)
        self.assertIn("not a copy of the packaged panel", errors)
        with open("/bin/true", "rb") as a, open(own, "rb") as b:
            self.assertEqual(a.read(), b.read())

        self.dpkg("--purge", PACKAGE)
        left = [os.path.relpath(os.path.join(folder, name), self.root)
                for folder, folders, names in os.walk(self.root) for name in folders + names]
        self.assertEqual([path for path in left if not path.startswith("var")], [])
        self.assertTrue(os.path.isfile(copy), "the user's own folder stays")


if __name__ == "__main__":
    unittest.main()
