"""The processes of this machine that run a given executable, read from /proc."""
import os


def processes_running(executable):
    found = []
    for pid in os.listdir("/proc"):
        try:
            if pid.isdigit() and os.readlink(f"/proc/{pid}/exe") == executable:
                found.append(int(pid))
        except OSError:
            pass  # ended meanwhile, or not ours to read
    return found
