"""The panel and the cli must start without libcurl: the update check loads it on first need.

A direct libcurl call anywhere in their code makes the linker record libcurl as NEEDED, and the
loader then maps it (and its own dependencies) at every start, before the first window shows.
This reads each program's dynamic section, then the loader's full list for what the shared
libraries they need bring along.

Usage: startup_libraries.py PROGRAM...
"""

import re
import subprocess
import sys

FORBIDDEN = re.compile(r"^libcurl(-gnutls|-nss)?\.so")


def needed_entries(program):
    """The NEEDED names of the program's dynamic section."""
    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", program], check=True,
                             capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def loaded_at_start(program):
    """Every library the loader maps before main, by soname."""
    listing = subprocess.run(["ldd", program], check=True, capture_output=True,
                             text=True).stdout
    return [line.split()[0] for line in listing.splitlines() if line.strip()]


def offending(program):
    faults = []
    needed = needed_entries(program)
    if not needed:
        faults.append("no NEEDED entries: not a dynamically linked program?")
    faults += [f"NEEDED {name}" for name in needed if FORBIDDEN.match(name)]
    faults += [f"loaded through a dependency: {name}" for name in loaded_at_start(program)
               if FORBIDDEN.match(name) and name not in needed]
    return faults


def main(programs):
    if not programs:
        print(__doc__)
        return 2
    failed = False
    for program in programs:
        faults = offending(program)
        for fault in faults:
            print(f"FAIL {program}: {fault}")
        if not faults:
            print(f"ok   {program}: libcurl is not needed at start")
        failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
