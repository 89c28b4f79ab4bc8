#!/usr/bin/env python3
"""Renders every metafile of the test data with lumadesk-cli into a snapshot folder, and
compares two snapshots byte for byte: the check that a change to the metafile player's
reading or dispatch leaves every picture as it was.

    bench/metafile/render_snapshot.py render --cli build/bin/lumadesk-cli --out /tmp/before \
        [DATA ...]
    (change the player, rebuild)
    bench/metafile/render_snapshot.py render --cli build/bin/lumadesk-cli --out /tmp/after
    bench/metafile/render_snapshot.py compare /tmp/before /tmp/after

DATA defaults to tests/data/images, ../shared/testdata/images (when present) and the
fuzz corpus. Each file gives NAME.png (when it renders) and NAME.txt (exit code and
messages), so a refusal that changes counts as a difference too. compare exits 1 on any
difference and lists the files that differ.
"""
import argparse
import hashlib
import pathlib
import subprocess
import sys

KINDS = (".wmf", ".emf")
ROOT = pathlib.Path(__file__).resolve().parents[2]


def default_data():
    folders = [ROOT / "tests/data/images", ROOT.parent / "shared/testdata/images",
               ROOT / "fuzz/picture/corpus"]
    return [folder for folder in folders if folder.is_dir()]


def metafiles(folders):
    for folder in folders:
        for path in sorted(folder.rglob("*")):
            if path.suffix.lower() in KINDS and path.is_file():
                yield folder, path


def snapshot_name(folder, path):
    return f"{folder.name}__" + "__".join(path.relative_to(folder).parts)


def render(args):
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    folders = [pathlib.Path(d).resolve() for d in args.data] or default_data()
    count = 0
    for folder, path in metafiles(folders):
        name = snapshot_name(folder, path)
        png = out / f"{name}.png"
        png.unlink(missing_ok=True)
        result = subprocess.run([args.cli, "render", str(path), str(png)], capture_output=True,
                                text=True, timeout=args.timeout)
        (out / f"{name}.txt").write_text(f"exit {result.returncode}\n{result.stdout}"
                                         f"{result.stderr}")
        count += 1
    print(f"{count} metafiles rendered into {out}")


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest() if path.exists() else None


def compare(args):
    before, after = pathlib.Path(args.before), pathlib.Path(args.after)
    names = sorted({p.name for p in before.iterdir()} | {p.name for p in after.iterdir()})
    differing = [name for name in names if digest(before / name) != digest(after / name)]
    for name in differing:
        print(f"differs: {name}")
    pictures = sum(1 for name in names if name.endswith(".png"))
    print(f"{len(names)} files compared ({pictures} pictures), {len(differing)} differ")
    return 1 if differing else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    render_parser = commands.add_parser("render")
    render_parser.add_argument("--cli", required=True)
    render_parser.add_argument("--out", required=True)
    render_parser.add_argument("--timeout", type=float, default=120)
    render_parser.add_argument("data", nargs="*")
    compare_parser = commands.add_parser("compare")
    compare_parser.add_argument("before")
    compare_parser.add_argument("after")
    args = parser.parse_args()
    if args.command == "render":
        render(args)
        return 0
    return compare(args)


if __name__ == "__main__":
    sys.exit(main())
