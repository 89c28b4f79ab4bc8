#!/usr/bin/env python3
"""The Debian package end to end, without a container: cpack's DEB generator builds it, its
control data and contents are read with dpkg-deb, its desktop entry, metainfo and service units
are checked with their own validators, lintian reads it, and it is installed into a scratch root
(dpkg --root), where the launcher gives a user a panel of their own, and removed again."""

import glob
import os
import re
import shutil
import signal
import socket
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
        starter = "/usr/lib/lumadesk/lumahost-demo-service"
        self.assertIn(f"ExecStart={starter} ", text)
        user_unit = os.path.join(user_units, "lumahost-demo.service")
        with open(user_unit, "w", encoding="utf-8") as unit:
            unit.write(text.replace(starter, os.path.join(root, starter.lstrip("/"))))
        result = subprocess.run(["systemd-analyze", "verify", "--user", user_unit], capture_output=True,
                                text=True, env=env)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

        for command in [["--root", root, "/lib/systemd/system/lumahost-demo.service"],
                        ["--user", user_unit]]:
            security = subprocess.run(["systemd-analyze", "security", "--offline=true", *command],
                                      capture_output=True, text=True, env=env)
            print(security.stdout.splitlines()[-1] if security.stdout else security.stderr, file=sys.stderr)

    def test_units_allow_what_the_suggested_scanners_need(self):
        # The settings suggest eSCL (airscan:) devices, which SANE finds through Avahi over
        # D-Bus (AF_UNIX) after reading the network interfaces (AF_NETLINK).
        with open(os.path.join(self.tree, "etc/default/lumahost-demo"), encoding="utf-8") as settings:
            self.assertIn("airscan:", settings.read())
        for unit in ["lib/systemd/system/lumahost-demo.service", "usr/lib/systemd/user/lumahost-demo.service"]:
            with open(os.path.join(self.tree, unit), encoding="utf-8") as text:
                families = [line.split("=", 1)[1].split() for line in text.read().splitlines()
                            if line.startswith("RestrictAddressFamilies=")]
            self.assertEqual(len(families), 1, unit)
            self.assertTrue({"AF_UNIX", "AF_NETLINK", "AF_INET", "AF_INET6"} <= set(families[0]), unit)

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
        # The dependencies are those of this machine, not of the empty root; the maintainer
        # scripts run with this machine's tools on the root that DPKG_ROOT names.
        return run("dpkg", f"--root={self.root}", "--force-depends", "--force-not-root",
                   "--force-script-chrootless", *arguments)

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
        # The folders of systemd's own that the unit's mask needed stay, as on any system.
        systemd_folders = {"etc", "etc/systemd", "etc/systemd/system"}
        self.assertEqual([path for path in left if not path.startswith("var") and path not in systemd_folders], [])
        self.assertTrue(os.path.isfile(copy), "the user's own folder stays")


    def systemd_links(self):
        """The service's links below the root's /etc/systemd, each with its target."""
        found = {}
        for folder, _, names in os.walk(os.path.join(self.root, "etc/systemd")):
            for name in names:
                path = os.path.join(folder, name)
                if name == "lumahost-demo.service" and os.path.islink(path):
                    found[os.path.relpath(path, self.root)] = os.readlink(path)
        return found

    def test_the_service_keeps_its_state_across_upgrades_and_purge_forgets_it(self):
        wanted = "etc/systemd/system/multi-user.target.wants/lumahost-demo.service"
        mask = "etc/systemd/system/lumahost-demo.service"
        self.dpkg("--install", self.deb)
        self.assertEqual(self.systemd_links(), {}, "installed disabled")
        run("systemctl", f"--root={self.root}", "enable", "lumahost-demo.service")
        self.assertIn(wanted, self.systemd_links())

        self.dpkg("--install", self.deb)  # an upgrade
        self.assertEqual(list(self.systemd_links()), [wanted], "still enabled, not masked")

        self.dpkg("--remove", PACKAGE)
        links = self.systemd_links()
        self.assertEqual(links.get(mask), "/dev/null", "a removed package's enabled unit is masked")

        self.dpkg("--purge", PACKAGE)
        self.assertEqual(self.systemd_links(), {})
        state = os.path.join(self.root, "var/lib/systemd")
        leftovers = [os.path.join(folder, name) for folder, _, names in os.walk(state) for name in names
                     if "lumahost-demo" in name]
        self.assertEqual(leftovers, [])

    def test_service_options_may_hold_spaces(self):
        self.dpkg("--install", self.deb)
        starter = os.path.join(self.root, "usr/lib/lumadesk/lumahost-demo-service")
        with open(os.path.join(self.root, "lib/systemd/system/lumahost-demo.service"), encoding="utf-8") as unit:
            self.assertIn("ExecStart=/usr/lib/lumadesk/lumahost-demo-service /etc/default/lumahost-demo\n",
                          unit.read())
        served = os.path.join(self.work.name, "served")
        os.makedirs(served)
        settings = os.path.join(self.root, "etc/default/lumahost-demo")
        with open(settings, encoding="utf-8") as original:
            text = original.read()

        def start(options):
            with open(settings, "w", encoding="utf-8") as changed:
                changed.write(text.replace("LUMAHOST_DIR=/var/lib/lumahost-demo", f"LUMAHOST_DIR={served}")
                              .replace("LUMAHOST_PORT=8090", "LUMAHOST_PORT=0") + options + "\n")
            return subprocess.Popen([starter, settings], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

        # A value with a space reaches the program as one argument...
        refused = start("""LUMAHOST_OPTIONS='--mode "Colour spaced"'""")
        _, errors = refused.communicate(timeout=30)
        self.assertEqual(refused.returncode, 2)
        self.assertIn("not 'Colour spaced'", errors)
        # ...and a command with arguments scans.
        server = start("""LUMAHOST_OPTIONS='--scan-command "printf GIF89a" --scan-extension gif'""")
        try:
            port = int(re.search(r":(\d+), serving", server.stdout.readline()).group(1))
            with socket.create_connection(("127.0.0.1", port), timeout=30) as client:
                client.sendall(b"SCN:x\r\n")
                reply = client.recv(1000)
            self.assertTrue(reply.startswith(b"Scansione completata: scan_"), reply)
        finally:
            server.terminate()
            server.wait()


class TwoUsers(unittest.TestCase):
    """The launcher of a scratch install, run by one user against folders another user made."""

    USER, OTHER = 60101, 60102

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("two users need root")
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        os.chmod(self.work.name, 0o755)
        self.root = os.path.join(self.work.name, "root")
        for folder in ["var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers"]:
            os.makedirs(os.path.join(self.root, folder))
        open(os.path.join(self.root, "var/lib/dpkg/status"), "w").close()
        run("cpack", "-G", "DEB", "-B", self.work.name, "--config", os.path.join(BUILD, "CPackConfig.cmake"))
        deb = glob.glob(os.path.join(self.work.name, "*.deb"))[0]
        run("dpkg", f"--root={self.root}", "--force-depends", "--force-not-root", "--force-script-chrootless",
            "--install", deb)
        self.packaged = os.path.join(self.root, "usr/lib/lumadesk/lumadesk")
        # A stand-in for notify-send that writes down what a user started from the menu sees.
        self.tools = os.path.join(self.work.name, "tools")
        os.makedirs(self.tools)
        self.notices = os.path.join(self.work.name, "notices")
        os.makedirs(self.notices)
        os.chmod(self.notices, 0o1777)
        with open(os.path.join(self.tools, "notify-send"), "w", encoding="utf-8") as stub:
            stub.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> {self.notices}/$(id -u)\n')
        os.chmod(os.path.join(self.tools, "notify-send"), 0o755)
        self.homes = {}
        for uid in (self.USER, self.OTHER):
            home = os.path.join(self.work.name, f"home{uid}")
            os.makedirs(home)
            os.chown(home, uid, uid)
            os.chmod(home, 0o755)
            self.homes[uid] = home
        self.panels = []
        self.addCleanup(self.stop_panels)

    def stop_panels(self):
        for process in self.panels:
            if process.poll() is None:
                process.kill()
            process.wait()
            process.stderr.close()

    def as_user(self, uid, command, **changes):
        env = {"PATH": self.tools + ":/usr/bin:/bin", "HOME": self.homes[uid], "QT_QPA_PLATFORM": "offscreen"}
        env.update(changes)
        return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--", "env", "-i",
                *[f"{key}={value}" for key, value in env.items()], *command]

    def launch(self, uid, **changes):
        process = subprocess.Popen(self.as_user(uid, [os.path.join(self.root, "usr/bin/lumadesk")], **changes),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                   cwd=self.homes[uid])
        self.panels.append(process)
        return process

    def refused(self, uid, **changes):
        """Starts the launcher as from a menu (standard error is no terminal); its refusal."""
        process = self.launch(uid, **changes)
        _, errors = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 1, errors)
        notices = os.path.join(self.notices, str(uid))
        with open(notices, encoding="utf-8") as seen:
            shown = seen.read()
        os.remove(notices)
        self.assertIn(errors.strip().removeprefix("lumadesk: "), shown)
        return errors

    def as_other(self, *command):
        subprocess.run(self.as_user(self.OTHER, list(command)), check=True)

    def wait_for_panel(self, executable, count=1):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if len(processes_running(executable)) >= count:
                return
            time.sleep(0.05)
        self.fail(f"no panel runs from {executable}")

    def test_folders_that_another_user_prepared_are_refused(self):
        # A folder of the other user's, open to all, holding a copy of the panel.
        public = os.path.join(self.work.name, "public")
        os.makedirs(public)
        os.chmod(public, 0o1777)
        shared = os.path.join(public, "shared")
        self.as_other("mkdir", "-m", "777", shared)
        self.as_other("cp", self.packaged, os.path.join(shared, "lumadesk"))
        self.as_other("touch", os.path.join(shared, ".lumadesk-packaged"), os.path.join(shared, "qt6.conf"))
        self.as_other("chmod", "777", shared)
        self.assertIn("not a folder of your own", self.refused(self.USER, LUMADESK_FOLDER=shared))
        # ~/Lumadesk as a link into the other user's folder.
        theirs = os.path.join(self.homes[self.OTHER], "Lumadesk")
        self.as_other("mkdir", "-m", "755", theirs)
        os.symlink(theirs, os.path.join(self.homes[self.USER], "Lumadesk"))
        self.assertIn("is a link", self.refused(self.USER))
        os.remove(os.path.join(self.homes[self.USER], "Lumadesk"))
        # The user's own folder, but open to others.
        subprocess.run(self.as_user(self.USER, ["mkdir", "-m", "775", os.path.join(self.homes[self.USER], "Lumadesk")]),
                       check=True)
        self.assertIn("may be written by other users", self.refused(self.USER))
        # Relative folders, or ones that would read as an option.
        for folder in ["-dash", "relative/folder"]:
            with self.subTest(folder=folder):
                self.assertIn("must be an absolute path", self.refused(self.USER, LUMADESK_FOLDER=folder))
        self.assertEqual(sorted(os.listdir(self.homes[self.USER])), ["Lumadesk"])
        self.assertFalse(processes_running(os.path.join(shared, "lumadesk")))

    def test_links_planted_in_the_folder_are_never_written_through(self):
        home = self.homes[self.USER]
        profile = os.path.join(home, ".profile")
        with open(profile, "w", encoding="utf-8") as text:
            text.write("export LANG=it_IT.UTF-8\n")
        os.chown(profile, self.USER, self.USER)
        os.chmod(profile, 0o644)
        folder = os.path.join(home, "Lumadesk")
        subprocess.run(self.as_user(self.USER, ["mkdir", "-m", "700", folder]), check=True)
        for name in ["lumadesk.new", ".lumadesk-packaged"]:
            subprocess.run(self.as_user(self.USER, ["ln", "-s", profile, os.path.join(folder, name)]), check=True)
        self.launch(self.USER)
        self.wait_for_panel(os.path.join(folder, "lumadesk"))
        with open(profile, encoding="utf-8") as text:
            self.assertEqual(text.read(), "export LANG=it_IT.UTF-8\n")
        self.assertEqual(os.stat(profile).st_mode & 0o7777, 0o644)
        with open(self.packaged, "rb") as a, open(os.path.join(folder, "lumadesk"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_first_starts_at_once_both_get_their_panel(self):
        home = self.homes[self.USER]
        for attempt in range(10):
            with self.subTest(attempt=attempt):
                folder = os.path.join(home, f"Lumadesk{attempt}")
                pair = [self.launch(self.USER, LUMADESK_FOLDER=folder) for _ in range(2)]
                self.wait_for_panel(os.path.join(folder, "lumadesk"), count=2)
                for process in pair:
                    self.assertIsNone(process.poll(), "a launcher ended instead of starting its panel")
                self.stop_panels()
                self.panels.clear()
                self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
                self.assertEqual(sorted(os.listdir(folder)), [".lumadesk-packaged", "lumadesk"])


if __name__ == "__main__":
    unittest.main()
