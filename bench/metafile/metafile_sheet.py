#!/usr/bin/env python3
"""Renders every metafile of a test-data folder with lumadesk-cli and, when LibreOffice is
installed, with LibreOffice, and puts both side by side in one contact sheet.

    bench/metafile/metafile_sheet.py --cli build/bin/lumadesk-cli \
        [--data ../shared/testdata/images] [--out out/metafile]

Writes OUT/sheet.png (pairs: ours left, LibreOffice right) and OUT/report.md (a table of
every file: its class in the data's README, our size or refusal, blank renders, a
difference score against LibreOffice and our render time). Also times a few synthetic
files that cost far more than their size (clip regions of 30,000 rectangles, thousands of
full-canvas fills, tiny files declaring huge frames) and reports time and peak memory.

The difference score is the RMS difference (0 = same, 1 = opposite) of both renders
flattened on white, cut to what they draw and scaled to the same size: only a hint, as
LibreOffice is no exact reference either. Needs ImageMagick (convert, montage, identify).
"""
import argparse
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

KINDS = (".wmf", ".emf")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def readme_classes(data):
    """File path (relative to its suite's folder) -> class, from the data's README tables."""
    classes = {}
    readme = data / "README.md"
    if readme.exists():
        for match in re.finditer(r"^\| `([^`]+)` \| \d+ \| (valid|questionable|invalid) \|",
                                 readme.read_text(encoding="utf-8"), re.M):
            classes[match.group(1)] = match.group(2)
    return classes


def class_of(path, classes):
    text = str(path)
    for name, kind in classes.items():
        if text.endswith("/" + name):
            return kind
    return "?"


def colours(png):
    """Number of distinct colours (alpha included); 1 means one flat colour."""
    result = run(["identify", "-format", "%k", str(png)])
    return int(result.stdout.strip() or 0)


def flattened_trim(png, out):
    run(["convert", str(png), "-background", "white", "-flatten", "-fuzz", "2%", "-trim",
         "+repage", str(out)])
    return out


def size_of(png):
    result = run(["identify", "-format", "%w %h", str(png)])
    values = [int(v) for v in result.stdout.split()]
    return (values[0], values[1]) if len(values) == 2 else None


def score(ours, reference, work):
    """RMS difference of both renders cut to their drawing and scaled to ours."""
    a = flattened_trim(ours, work / "a.png")
    b = flattened_trim(reference, work / "b.png")
    size = size_of(a)
    if size is None or size_of(b) is None:
        return None
    width, height = size
    run(["convert", str(b), "-resize", f"{width}x{height}!", str(work / "b2.png")])
    result = run(["compare", "-metric", "RMSE", str(a), str(work / "b2.png"), "null:"])
    match = re.search(r"\(([0-9.]+)\)", result.stderr)
    return float(match.group(1)) if match else None


def render_ours(cli, source, png):
    start = time.monotonic()
    result = run(["/usr/bin/time", "-f", "%M", cli, "render", str(source), str(png)],
                 timeout=300)
    seconds = time.monotonic() - start
    lines = [line for line in result.stderr.strip().splitlines()
             if not line.startswith("Command exited with")]
    peak_kb = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    message = "\n".join(lines[:-1]).strip()
    return result.returncode, result.stdout.strip() or message, seconds, peak_kb


def render_libreoffice(sources, out):
    """One LibreOffice run for all files; returns source -> trimmed png or None. The renders
    are kept in `out` and reused while the list of files is the same (LibreOffice takes
    seconds per file)."""
    soffice = shutil.which("soffice")
    if not soffice:
        return {}
    listing = "\n".join(str(s) for s in sources)
    out.mkdir(parents=True, exist_ok=True)
    stamp = out / "sources.txt"
    if not stamp.exists() or stamp.read_text() != listing:
        for old in out.iterdir():
            old.unlink()
        copies = []
        for index, source in enumerate(sources):
            # Copies under unique names: several suites reuse a file name.
            copy = out / f"{index:03d}{source.suffix.lower()}"
            shutil.copyfile(source, copy)
            copies.append(str(copy))
        profile = tempfile.mkdtemp(prefix="lo-profile-")
        run([soffice, f"-env:UserInstallation=file://{profile}", "--headless",
             "--convert-to", "png", "--outdir", str(out), *copies], timeout=3600)
        shutil.rmtree(profile, ignore_errors=True)
        for index in range(len(sources)):
            png = out / f"{index:03d}.png"
            if png.exists():
                run(["convert", str(png), "-fuzz", "1%", "-trim", "+repage",
                     str(out / f"{index:03d}-trim.png")])
        stamp.write_text(listing)
    rendered = {}
    for index, source in enumerate(sources):
        trimmed = out / f"{index:03d}-trim.png"
        rendered[source] = trimmed if trimmed.exists() else None
    return rendered


def synthetic_files(work):
    """Small files that ask for much work: name -> path."""
    files = {}

    def emf_record(kind, body):
        return struct.pack("<II", kind, 8 + len(body)) + body

    def emf_file(frame, records):
        width, height = frame
        header_body = struct.pack("<4i4iIIIIHHIII2i2i", 0, 0, width, height, 0, 0,
                                  width * 2540 // 96, height * 2540 // 96, 0x464D4520,
                                  0x10000, 0, 0, 4, 0, 0, 0, 0, 1024, 768, 270, 203)
        header = emf_record(1, header_body)
        eof = emf_record(14, struct.pack("<III", 0, 16, 20))
        body = header + b"".join(records) + eof
        total = len(body)
        count = 2 + len(records)
        body = body[:48] + struct.pack("<I", total) + struct.pack("<I", count) + body[56:]
        return body

    def region(rects):
        data = struct.pack("<IIII4i", 32, 1, len(rects), len(rects) * 16, 0, 0, 2000, 2000)
        data += b"".join(struct.pack("<4i", *r) for r in rects)
        return data

    def clip_record(rects, mode):
        data = region(rects)
        return emf_record(75, struct.pack("<II", len(data), mode) + data)

    # Two clip regions of 30,000 small rectangles each (bands of 100 x 300), intersected.
    first = [(x * 6, y * 6, x * 6 + 4, y * 6 + 4) for y in range(300) for x in range(100)]
    second = [(x * 6 + 2, y * 6 + 2, x * 6 + 5, y * 6 + 5) for y in range(300) for x in range(100)]
    solid = emf_record(39, struct.pack("<IIII", 1, 0, 0x0000FF, 0))
    select = emf_record(37, struct.pack("<I", 1))
    fill = emf_record(43, struct.pack("<4i", 0, 0, 1000, 2000))
    path = work / "clip-2x30000.emf"
    path.write_bytes(emf_file((1000, 2000), [clip_record(first, 5), clip_record(second, 1),
                                               solid, select, fill]))
    files["two clip regions of 30,000 rectangles"] = path

    # 2000 full-canvas rectangles on a 4000 x 4000 WMF.
    def wmf_record(function, words):
        return struct.pack("<IH", 3 + len(words), function) + struct.pack(f"<{len(words)}h", *words)

    records = [wmf_record(0x02FC, [0, 0x00FF, 0x0000, 0]), wmf_record(0x012D, [0])]
    records += [wmf_record(0x041B, [4000, 4000, 0, 0])] * 2000
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 4000, 4000, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable[:20]):
        checksum ^= word
    placeable += struct.pack("<H", checksum)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 1, 7, 0)
    path = work / "rects-2000-on-4000.wmf"
    path.write_bytes(placeable + header + body)
    files["2000 full-canvas rectangles, 4000 x 4000"] = path

    # Tiny files declaring huge frames.
    huge = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 32767, 32767, 135, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", huge[:20]):
        checksum ^= word
    huge += struct.pack("<H", checksum) + struct.pack("<HHHIHIH", 1, 9, 0x300, 12, 0, 3, 0)
    huge += struct.pack("<IH", 3, 0)
    path = work / "huge-frame.wmf"
    path.write_bytes(huge)
    files["tiny WMF, 23301 x 23301 pixels"] = path
    path = work / "huge-frame.emf"
    path.write_bytes(emf_file((23170, 23170), []))
    files["tiny EMF, 23170 x 23170 pixels"] = path
    return files


def main():
    repo = pathlib.Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=str(repo / "build/bin/lumadesk-cli"))
    parser.add_argument("--data", default=str(repo.parent / "shared/testdata/images"))
    parser.add_argument("--out", default=str(repo / "out/metafile"))
    parser.add_argument("--no-libreoffice", action="store_true")
    parser.add_argument("--reference", help="folder that keeps LibreOffice's renders between "
                        "runs (default: OUT-libreoffice)")
    args = parser.parse_args()
    data = pathlib.Path(args.data)
    out = pathlib.Path(args.out)
    if out.exists():
        shutil.rmtree(out)
    (out / "ours").mkdir(parents=True)
    work = out / "work"
    work.mkdir()
    # A copy of the program, so a rebuild during the run does not disturb it.
    cli = out / "lumadesk-cli"
    shutil.copy2(args.cli, cli)
    args.cli = str(cli)
    classes = readme_classes(data)
    sources = sorted(p for p in data.rglob("*") if p.suffix.lower() in KINDS)
    cache = pathlib.Path(args.reference) if args.reference else out.with_name(out.name + "-libreoffice")
    reference = {} if args.no_libreoffice else render_libreoffice(sources, cache)

    rows = []
    tiles = []
    for index, source in enumerate(sources):
        name = str(source.relative_to(data))
        kind = class_of(source, classes)
        png = out / "ours" / f"{index:03d}.png"
        code, said, seconds, peak_kb = render_ours(args.cli, source, png)
        ours_state = said if code == 0 else f"refused: {said}"
        blank = code == 0 and png.exists() and colours(png) <= 1
        ref = reference.get(source)
        ref_state = "-" if not reference else ("failed" if ref is None else
                                               ("blank" if colours(ref) <= 1 else "ok"))
        difference = None
        if code == 0 and png.exists() and ref is not None and not blank:
            difference = score(png, ref, work)
        rows.append((name, kind, ours_state, "yes" if blank else "", ref_state, difference,
                     seconds, peak_kb))
        label = f"{source.name} [{kind}]"
        ours_tile = png if code == 0 and png.exists() else None
        tiles.append((ours_tile, f"ours: {label}" + (" BLANK" if blank else
                                                     "" if code == 0 else " REFUSED")))
        if reference:
            tiles.append((ref, "LibreOffice" + (f" d={difference:.2f}" if difference is not None
                                                else "")))

    # The contact sheet: every render flattened on a light check pattern so that
    # transparent, white and blank renders can be told apart.
    tile_files = []
    for number, (tile, label) in enumerate(tiles):
        target = work / f"tile-{number:04d}.png"
        if tile is None:
            run(["convert", "-size", "220x160", "xc:#f0d0d0", str(target)])
        else:
            run(["convert", "-size", "220x160", "pattern:checkerboard", "-fill", "#e8e8e8",
                 "-opaque", "white", "(", str(tile), "-resize", "220x160>", ")",
                 "-gravity", "center", "-composite", str(target)])
        tile_files += ["-label", label, str(target)]
    columns = 6 if reference else 4
    run(["montage", *tile_files, "-tile", f"{columns}x", "-geometry", "220x160+6+6",
         "-pointsize", "10", str(out / "sheet.png")])

    lines = ["| file | class | ours | blank | LibreOffice | difference | ours s | peak MB |",
             "|---|---|---|---|---|---:|---:|---:|"]
    for name, kind, ours_state, blank, ref_state, difference, seconds, peak_kb in rows:
        lines.append(f"| {name} | {kind} | {ours_state} | {blank} | {ref_state} | "
                     f"{'' if difference is None else f'{difference:.3f}'} | {seconds:.2f} | "
                     f"{peak_kb / 1024:.0f} |")
    lines += ["", "Synthetic files:", "", "| file | result | s | peak MB |", "|---|---|---:|---:|"]
    for title, path in synthetic_files(work).items():
        code, said, seconds, peak_kb = render_ours(args.cli, path, work / "synthetic.png")
        lines.append(f"| {title} | {said if code == 0 else 'refused: ' + said} | "
                     f"{seconds:.2f} | {peak_kb / 1024:.0f} |")
    report = "\n".join(lines) + "\n"
    (out / "report.md").write_text(report)
    sys.stdout.write(report)
    print(f"\nsheet: {out / 'sheet.png'}")


if __name__ == "__main__":
    main()
