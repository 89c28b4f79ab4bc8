#!/usr/bin/env python3
"""Plays every file of a corpus with one field at a time set to an edge value.

The record-aware mutator sets fields to edge values at random; this walks the same space in
order, once per (record type, field offset, value), or with --per-file once per file, so an
overflow on some rarely chosen field turns up here instead of in a later 45-second run. For
the formats without records every even offset of a file's head is taken as a field. It drives
a sanitizer-built fuzz target (scripts/fuzz builds them) over the mutants in batches, and
keeps each input that fails in the findings folder.

    fuzz/picture/edge_sweep.py build-fuzz/bin/picture_emf_fuzz fuzz/picture/corpus/emf emf
    fuzz/picture/edge_sweep.py build-fuzz/bin/picture_wmf_fuzz fuzz/picture/corpus/wmf wmf
    fuzz/picture/edge_sweep.py build-fuzz/bin/picture_gif_fuzz fuzz/picture/corpus/gif gif
"""
import argparse
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

INT32_EDGES = [0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
               0x40000000, 0xC0000000,
               0x7F800000, 0xFF800000, 0x7F7FFFFF]  # float +inf, -inf, largest
INT16_EDGES = [0x8000, 0x7FFF, 0xFFFF, 0, 1, 0x4000]
FIELDS_PER_RECORD = 24  # the fixed part of every record kind fits; arrays repeat it
HEAD_BYTES = 512  # headers, colour tables and the first frames' descriptors


def emf_records(data):
    """(offset, type, size) of each record; the header is the first."""
    at = 0
    while at + 8 <= len(data):
        kind, size = struct.unpack_from("<II", data, at)
        if size < 8 or size % 4 or at + size > len(data):
            return
        yield at, kind, size
        at += size


def wmf_records(data):
    """(offset, type, size) of the headers and each record, size in bytes."""
    at = 0
    if data[:4] == b"\xd7\xcd\xc6\x9a":
        yield 0, -2, 22
        at = 22
    if at + 18 > len(data):
        return
    yield at, -1, 18
    at += 18
    while at + 6 <= len(data):
        words, function = struct.unpack_from("<IH", data, at)
        if words < 3 or at + 2 * words > len(data):
            return
        yield at, function, 2 * words
        if function == 0:
            return
        at += 2 * words


def metafile_mutants(corpus, kind, per_file):
    records = emf_records if kind == "emf" else wmf_records
    width, edges, fmt = (4, INT32_EDGES, "<I") if kind == "emf" else (2, INT16_EDGES, "<H")
    first_field = 8 if kind == "emf" else 6
    seen = set()
    for path in sorted(pathlib.Path(corpus).iterdir()):
        data = path.read_bytes()
        for at, rtype, size in records(data):
            start = 0 if rtype < 0 else first_field
            for field in range(start, min(size, start + FIELDS_PER_RECORD * width), width):
                for value in edges:
                    key = (path.stem if per_file else "", rtype, field, value)
                    if key in seen:
                        continue
                    seen.add(key)
                    mutated = bytearray(data)
                    struct.pack_into(fmt, mutated, at + field, value)
                    yield f"{path.stem}-r{rtype}-f{field}-v{value:x}", bytes(mutated)


def head_mutants(corpus, big_endian):
    """Formats without records (bitmaps, icons, GIF): the head of each file, every even
    offset, as a 16-bit and as a 32-bit field."""
    order = ">" if big_endian else "<"
    for path in sorted(pathlib.Path(corpus).iterdir()):
        data = path.read_bytes()
        for at in range(0, min(len(data), HEAD_BYTES), 2):
            for fmt, edges in ((order + "H", INT16_EDGES), (order + "I", INT32_EDGES)):
                if at + struct.calcsize(fmt) > len(data):
                    continue
                for value in edges:
                    mutated = bytearray(data)
                    struct.pack_into(fmt, mutated, at, value)
                    yield f"{path.stem}-o{at}-{fmt[1]}{value:x}", bytes(mutated)


def mutants(corpus, kind, per_file=False):
    if kind in ("emf", "wmf"):
        return metafile_mutants(corpus, kind, per_file)
    return head_mutants(corpus, big_endian=kind == "jpeg")


def run_batch(program, files, findings, timeout):
    """Runs the files; returns the failing ones (each run stops at the first failure)."""
    failed = []
    remaining = list(files)
    while remaining:
        done = subprocess.run(
            [program, f"-timeout={timeout}", "-rss_limit_mb=4096", *map(str, remaining)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        if done.returncode == 0:
            return failed
        running = [line.split(": ", 1)[1] for line in done.stdout.splitlines()
                   if line.startswith("Running: ")]
        culprit = pathlib.Path(running[-1]) if running else remaining[0]
        shutil.copy(culprit, findings / culprit.name)
        (findings / (culprit.name + ".log")).write_text(done.stdout[-6000:])
        failed.append(culprit)
        print(f"FAILED {culprit.name}", flush=True)
        remaining = remaining[remaining.index(culprit) + 1:]
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("corpus")
    parser.add_argument("kind", choices=["emf", "wmf", "bitmap", "icon", "ani", "gif", "jpeg"])
    parser.add_argument("--findings", default="build-fuzz/findings/edge_sweep")
    parser.add_argument("--per-file", action="store_true",
                        help="each file's records on their own (slower, more context)")
    parser.add_argument("--batch", type=int, default=400)
    parser.add_argument("--timeout", type=int, default=60)
    args = parser.parse_args()
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    os.environ.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    # As scripts/fuzz runs the targets, leaks included.
    os.environ.setdefault("ASAN_OPTIONS", "detect_leaks=1:allocator_may_return_null=1")
    suppressions = pathlib.Path(__file__).resolve().parent.parent / "lsan_suppressions.txt"
    os.environ.setdefault("LSAN_OPTIONS", f"suppressions={suppressions}:print_suppressions=0")
    findings = pathlib.Path(args.findings)
    findings.mkdir(parents=True, exist_ok=True)
    failed, total = [], 0
    with tempfile.TemporaryDirectory() as scratch:
        batch = []
        for name, data in mutants(args.corpus, args.kind, args.per_file):
            path = pathlib.Path(scratch) / name
            path.write_bytes(data)
            batch.append(path)
            total += 1
            if len(batch) == args.batch:
                failed += run_batch(args.program, batch, findings, args.timeout)
                for done in batch:
                    done.unlink()
                batch = []
                print(f"{total} played, {len(failed)} failed", flush=True)
        failed += run_batch(args.program, batch, findings, args.timeout)
    print(f"{total} played, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
