#!/usr/bin/env python3
"""The real panel at twice the pixel density (QT_SCALE_FACTOR=2 on a 2560x2048 Xvfb screen,
openbox, trayer): the window keeps its designed proportions, twice as large, closed and open.
Leaves a screenshot of the open window for a look at the pictures' sharpness.

    hidpi_e2e.py BIN_DIR [SCREENSHOT]"""

import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "panel"))

from desktop_session import Desktop, poll, run_inside_desktop  # noqa: E402

CAPTION = "ORVEX Lumadesk - 1.0.0.32"
SCALE = 2
OPTIONS_BUTTON = (8, 235, 58, 42)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    screenshot = sys.argv[2] if len(sys.argv) > 2 else "/tmp/lumadesk_hidpi.png"
    work = tempfile.mkdtemp(prefix="lumadesk-e2e-hidpi-")
    desktop = Desktop()
    try:
        program = shutil.copy(os.path.join(bin_dir, "lumadesk"), work)
        env = dict(os.environ, QT_SCALE_FACTOR=str(SCALE))
        env.pop("QT_QPA_PLATFORM", None)
        process = desktop.start(program, env=env)
        window = desktop.window_named(CAPTION)
        poll("the frame", lambda: desktop.frame_extents(window))

        def settled_client():
            last = [None, 0]

            def same_six_times():
                now = desktop.geometry(window)
                last[1] = last[1] + 1 if now == last[0] else 0
                last[0] = now
                return now if last[1] >= 6 else None
            return poll("the window to settle", same_six_times, step=0.1)

        x, y, width, height = settled_client()
        check(width == 594 * SCALE, f"client width {width}")
        check(277 * SCALE < height < 298 * SCALE, f"closed client height {height}")

        left, top, w, h = OPTIONS_BUTTON
        desktop.click(x + (left + w // 2) * SCALE, y + (top + h // 2) * SCALE)
        poll("the open options area", lambda: desktop.geometry(window)[3] >= 411 * SCALE)
        x, y, width, height = settled_client()
        check(width == 594 * SCALE, f"open client width {width}")
        desktop.screenshot(screenshot)
        process.terminate()
        process.wait(30)
        print(f"hidpi e2e: client {width}x{height} at scale {SCALE}; screenshot in {screenshot}")
        return 0
    finally:
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if os.environ.get("LUMADESK_E2E_INSIDE") != "1":
        sys.exit(run_inside_desktop([sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                                    screen="2560x2048x24"))
    sys.exit(main())
