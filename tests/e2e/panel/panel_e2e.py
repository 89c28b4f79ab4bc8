#!/usr/bin/env python3
"""The real panel on a real X desktop (Xvfb, openbox, trayer) against lumahost-demo: caption,
heights, the options area, a fetch into the program folder, the box of a refused connection,
snapping, the tray, the exit question and a close from the window system.

    panel_e2e.py BIN_DIR [SAMPLES_DIR]

Starts its own display, session bus and (where allowed) a private network, so the update check
finds nothing on port 80 and the test owns its ports."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

CAPTION = "ORVEX Lumadesk - 1.0.0.32"
TITLE = "Pannello di ORVEX Lumadesk"
SCREENSHOT = "/tmp/lumadesk_e2e_panel.png"


def relaunch_inside_desktop():
    inner = [sys.executable, os.path.abspath(__file__), *sys.argv[1:]]
    display = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -nolisten tcp",
               "dbus-run-session", "--", *inner]
    env = dict(os.environ, LUMADESK_E2E_INSIDE="1")
    private = subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode == 0
    if private:
        script = "ip link set lo up && exec \"$@\""
        display = ["unshare", "-n", "sh", "-c", script, "sh", *display]
    else:
        print("note: no private network; the update check may reach port 80 here")
    sys.exit(subprocess.run(display, env=env).returncode)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Panel:
    """One running panel, found by its caption; positions are the window's client pixels."""

    def __init__(self, desktop, program):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("QT_QPA_PLATFORM", None)
        self.process = desktop.start(program, env=env)
        self.desktop = desktop
        self.window = desktop.window_named(CAPTION)
        self.wait_framed()

    def wait_framed(self):
        from desktop_session import poll
        poll("the frame", lambda: self.desktop.frame_extents(self.window))

    def client(self):
        return self.desktop.geometry(self.window)

    def frame(self):
        x, y, width, height = self.client()
        left, right, top, bottom = self.desktop.frame_extents(self.window)
        return x - left, y - top, width + left + right, height + top + bottom

    def click(self, x, y, button=1):
        cx, cy, _, _ = self.client()
        self.desktop.click(cx + x, cy + y, button)

    def click_control(self, left, top, width, height):
        self.click(left + width // 2, top + height // 2)

    def stable_frame(self):
        """The frame once it has stopped moving (snapping settles after a short pause)."""
        from desktop_session import poll
        last = [None, 0]

        def settled():
            now = self.frame()
            last[1] = last[1] + 1 if now == last[0] else 0
            last[0] = now
            return now if last[1] >= 6 else None

        return poll("the window to settle", settled, step=0.1)


BITBTN6 = (8, 235, 58, 42)
BITBTN2 = (72, 235, 50, 41)
BITBTN1 = (144, 235, 90, 42)
BITBTN3 = (264, 235, 49, 41)
BITBTN4 = (451, 235, 58, 42)
BITBTN7 = (529, 235, 58, 42)
PORT_FIELD = (8 + 84, 301 + 47, 37, 21)
FIRST_ENTRY = (8 + 40, 24 + 8)


def check_title_only_frame(desktop, window):
    """A frame of border and title bar only, as the Motif hints state it to window managers
    that draw their buttons by them (xfwm4, KWin, Mutter): no window menu, no minimise,
    maximise or close button, and no resizing by the user. openbox draws its buttons whatever
    the hints say, but takes away what a fixed-size window cannot do."""
    text = desktop.property_text(window, "_MOTIF_WM_HINTS")
    check("=" in text, f"no Motif hints: {text}")
    flags, functions, decorations = (int(v, 0) for v in text.split("=", 1)[1].split(",")[:3])
    functions_stated, decorations_stated = 1 << 0, 1 << 1
    check(flags & functions_stated and flags & decorations_stated,
          f"the hints leave functions or decorations to the window manager: {text}")
    # Decorations: all 1, border 2, resize handles 4, title 8, menu 16, minimise 32, maximise 64.
    check(decorations == 2 | 8, f"decorations other than border and title: {text}")
    # Functions: all 1, resize 2, move 4, minimise 8, maximise 16, close 32.
    check(functions == 4, f"functions other than moving: {text}")
    allowed = desktop.property_text(window, "_NET_WM_ALLOWED_ACTIONS")
    check("_NET_WM_ACTION_MOVE" in allowed, f"the window can be moved: {allowed}")
    for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                   "_NET_WM_ACTION_MAXIMIZE_VERT"):
        check(action not in allowed, f"{action} allowed: {allowed}")


def set_port(panel, port):
    panel.click_control(*PORT_FIELD)
    panel.desktop.key("ctrl+a")
    panel.desktop.type_text(str(port))


def main():
    from desktop_session import (Desktop, accessible_nodes, free_port, install_panel, poll,
                                 start_demo_server)

    bin_dir = os.path.abspath(sys.argv[1])
    samples = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        HERE, "..", "..", "..", "tools", "lumahost-demo", "samples")
    work = tempfile.mkdtemp(prefix="lumadesk-e2e-panel-")
    desktop = Desktop()
    server = None
    try:
        served = os.path.join(work, "server")
        os.makedirs(served)
        for name in os.listdir(samples):
            if name.lower().endswith((".jpg", ".bmp", ".gif", ".ico")):
                shutil.copy(os.path.join(samples, name), served)
        program = install_panel(bin_dir, work)
        program_folder = os.path.dirname(program)

        server, port = start_demo_server(bin_dir, served)

        panel = Panel(desktop, program)
        # The taskbar takes the entry's name from the desktop file whose StartupWMClass matches.
        wm_class = desktop.property_text(panel.window, "WM_CLASS")
        entry = open(os.path.join(HERE, "..", "..", "..", "packaging", "lumadesk.desktop")).read()
        check(f"Name={TITLE}\n" in entry, "the desktop entry's name")
        startup_class = entry.split("StartupWMClass=", 1)[1].split("\n", 1)[0]
        check(f'"lumadesk", "{startup_class}"' in wm_class, f"WM_CLASS {wm_class} vs {startup_class}")
        # Taskbars that write a window's icon name on its button read the title there.
        icon_name = desktop.property_text(panel.window, "_NET_WM_ICON_NAME")
        check(f'= "{TITLE}"' in icon_name, icon_name)
        check(f'= "{CAPTION}"' in desktop.property_text(panel.window, "_NET_WM_NAME"),
              "the title bar keeps the caption")
        check_title_only_frame(desktop, panel.window)

        # First display: closed options area, centred on the desktop.
        x, y, width, height = panel.stable_frame()
        check(height == 309, f"closed outer height {height}")
        check(abs(x - (1280 - width) // 2) <= 1 and abs(y - (1024 - height) // 2) <= 1,
              f"centred: frame at {x},{y} size {width}x{height}")
        panel.click_control(*BITBTN6)
        poll("the open options area", lambda: panel.frame()[3] == 438)
        check(panel.client()[3] >= 411, "the whole client area in view")
        panel.click_control(*BITBTN6)
        poll("the closed options area", lambda: panel.frame()[3] == 309)
        check(panel.frame()[:2] == (x, y), "the top edge stays")
        panel.click_control(*BITBTN6)
        poll("the open options area", lambda: panel.frame()[3] == 438)

        # Refresh and fetch the first entry into the program folder.
        set_port(panel, port)
        panel.click_control(*BITBTN2)
        listed = set(os.listdir(served))
        panel.click(*FIRST_ENTRY)
        panel.click_control(*BITBTN3)
        fetched = poll("a fetched image in the program folder",
                       lambda: [n for n in os.listdir(program_folder) if n in listed])
        check(not desktop.windows_named(TITLE), "no failure box after the fetch")
        print("fetched", fetched)

        # Clicks made while a scan runs are dropped, not replayed once it ends: three more on
        # the scan button and one on the options button give one scan, the area as it was.
        slow_dir = os.path.join(work, "slow")
        os.makedirs(slow_dir)
        started = os.path.join(work, "scans_started")
        page = os.path.join(served, sorted(n for n in os.listdir(served) if n.endswith(".jpg"))[0])
        slow, slow_port = start_demo_server(
            bin_dir, slow_dir, "--scan-extension", "jpg", "--scan-command",
            f"echo scan >> '{started}'; sleep 3; cat '{page}'")
        try:
            set_port(panel, slow_port)
            height = panel.frame()[3]
            panel.click_control(*BITBTN1)
            poll("the scan to start", lambda: os.path.exists(started))
            for _ in range(3):
                panel.click_control(*BITBTN1)
                time.sleep(0.2)
            panel.click_control(*BITBTN6)
            poll("the scanned page", lambda: [n for n in os.listdir(slow_dir)
                                              if n.endswith(".jpg")], timeout=30)
            time.sleep(2)  # a click kept for later would start its scan at once
            scans = open(started).read().count("scan")
            check(scans == 1, f"{scans} scans for clicks made during one")
            check(panel.frame()[3] == height, "the options click made during the scan was kept")
        finally:
            slow.terminate()
            slow.wait()
        set_port(panel, port)

        # A refused connection: the plain box titled with the application title.
        set_port(panel, free_port())
        panel.click_control(*BITBTN1)
        desktop.window_named(TITLE)
        refused = ("label", "Socket Error # 10061\nConnection refused.")
        poll("the box's text on the accessibility bus",
             lambda: refused in accessible_nodes("lumadesk"), timeout=60, step=0.5)
        desktop.screenshot(SCREENSHOT)
        desktop.key("Return")
        poll("the box to close", lambda: not desktop.windows_named(TITLE))
        set_port(panel, port)

        # Snapping: dropped 5 pixels from the left edge it lands on it; 40 pixels stays.
        desktop.move_window(panel.window, 5 + 1, 300)
        frame = panel.stable_frame()
        check(frame[0] == 0, f"snapped to the left edge: {frame}")
        desktop.move_window(panel.window, 41, 300)
        frame = panel.stable_frame()
        check(frame[0] >= 30, f"left where dropped: {frame}")
        place = frame[:2]

        # Hide to the tray; a right click on the icon brings the window back where it was, at
        # the button's release.
        panel.click_control(*BITBTN4)
        poll("the hidden window", lambda: not desktop.is_viewable(panel.window))
        icon = poll("the tray icon", desktop.tray_icons)[0]
        subprocess.run(["xdotool", "mousemove", str(icon[0]), str(icon[1]), "mousedown", "3"],
                       check=True)
        time.sleep(0.5)
        check(not desktop.is_viewable(panel.window), "still hidden while the button is down")
        subprocess.run(["xdotool", "mouseup", "3"], check=True)
        poll("the restored window", lambda: desktop.is_viewable(panel.window))
        poll("the icon to go", lambda: not desktop.tray_icons())
        frame = panel.stable_frame()
        check(frame[:2] == place and frame[3] == 438, f"restored in place and height: {frame}")

        # Exit: escape keeps the program, enter ends it.
        panel.click_control(*BITBTN7)
        desktop.window_named("Information")
        desktop.key("Escape")
        poll("the exit box to close", lambda: not desktop.windows_named("Information"))
        check(panel.process.poll() is None, "escape keeps the panel running")
        panel.click_control(*BITBTN7)
        desktop.window_named("Information")
        desktop.key("Return")
        check(panel.process.wait(30) == 0, "the panel ends after OK")

        # A close from the window system ends it without asking.
        panel = Panel(desktop, program)
        subprocess.run(["wmctrl", "-c", CAPTION], check=True)
        check(panel.process.wait(30) == 0, "the panel ends on a close request")
        check(not desktop.windows_named("Information"), "no exit question")
        print("panel e2e: all checks passed; screenshot in", SCREENSHOT)
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if os.environ.get("LUMADESK_E2E_INSIDE") != "1":
        relaunch_inside_desktop()
    main()
