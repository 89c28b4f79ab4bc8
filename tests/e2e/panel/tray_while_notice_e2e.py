#!/usr/bin/env python3
"""Hiding to the tray while the update notice is shown, on a real X desktop (Xvfb, openbox,
trayer) with an update server on port 80 of a private network: the notice keeps out of the
taskbar, so the main window stays in the window manager's client list (the taskbar's entries),
minimised, until the notice has gone; then it leaves the list, and the tray icon brings it back.

    tray_while_notice_e2e.py BIN_DIR

Exits 77 (skipped) where no private network can be made for port 80."""

import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from desktop_session import Desktop, install_panel, poll, run, run_inside_desktop  # noqa: E402

SKIPPED = 77
CAPTION = "ORVEX Lumadesk - 1.0.0.32"
BITBTN4 = (451, 235, 58, 42)
PAGE = ('<html><head>\n<META NAME="mxProduct" CONTENT="Lumadesk">\n'
        '<META NAME="mxVersion" CONTENT="99.0.0.0">\n</head><body></body></html>\n')


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def in_taskbar(window):
    return f"0x{window:x}" in run("xprop", "-root", "_NET_CLIENT_LIST")


def window_state(window):
    text = run("xprop", "-id", str(window), "WM_STATE")
    return text.split("window state:", 1)[1].split()[0] if "window state:" in text else None


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="lumadesk-e2e-tray-notice-")
    pages = os.path.join(work, "www", "downloads", "orvex", "updates")
    os.makedirs(pages)
    with open(os.path.join(pages, "vudovozirarar.html"), "w") as page:
        page.write(PAGE)
    desktop = Desktop()
    try:
        desktop.start(sys.executable, "-m", "http.server", "80", "--bind", "127.0.0.1",
                      "--directory", os.path.join(work, "www"))
        poll("the update server", lambda: ":80 " in run("ss", "-Hltn", "sport = :80"))
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        desktop.start(install_panel(bin_dir, work), env=env)
        window = desktop.window_named(CAPTION)
        poll("the frame", lambda: desktop.frame_extents(window))
        # The notice of the newer version: the program's window that keeps out of the taskbar.
        poll("the notice", lambda: [w for w in run("xdotool", "search", "--onlyvisible",
                                                   "--class", "lumadesk").split()
                                    if "_NET_WM_STATE_SKIP_TASKBAR" in
                                    desktop.property_text(w, "_NET_WM_STATE")], timeout=30)

        x, y, _, _ = desktop.geometry(window)
        desktop.click(x + BITBTN4[0] + BITBTN4[2] // 2, y + BITBTN4[1] + BITBTN4[3] // 2)
        poll("the window minimised", lambda: window_state(window) == "Iconic")
        check(in_taskbar(window), "the program's taskbar entry while the notice is shown")
        icon = poll("the tray icon", desktop.tray_icons)[0]
        # The notice slides away after some seconds; the entry goes with it.
        poll("the entry to go with the notice", lambda: not in_taskbar(window), timeout=60)
        check(not desktop.is_viewable(window), "withdrawn")

        desktop.click(*icon)
        poll("the window back from the tray", lambda: desktop.is_viewable(window))
        check(window_state(window) == "Normal", f"state {window_state(window)}")
        poll("the icon to go", lambda: not desktop.tray_icons())
        print("tray while notice e2e: all checks passed")
        return 0
    finally:
        desktop.close()


if __name__ == "__main__":
    if os.environ.get("LUMADESK_E2E_INSIDE") != "1":
        # Port 80 is only ever taken inside a private network.
        import subprocess
        if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
            print("skipped: no private network for the update server on port 80")
            sys.exit(SKIPPED)
        sys.exit(run_inside_desktop([sys.executable, os.path.abspath(__file__), *sys.argv[1:]]))
    sys.exit(main())
