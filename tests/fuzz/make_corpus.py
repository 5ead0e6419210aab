#!/usr/bin/env python3
"""Writes the seeds of the archive-reader fuzz target that other tools made
into tests/fuzz/corpus/.

Seeds: the sample book; the same book as Info-ZIP's zip writes it (with its
extra fields, and streamed with data descriptors) and as Python's zipfile
writes it (comments, folders, a ZIP64 entry). The fuzzer takes the hostile
books of tests/hostile/books/ as seeds too, one per way a book can lie.
Regression seeds of fuzz findings ("finding-*") are kept as they were found
and are not written here.

Usage: python3 tests/fuzz/make_corpus.py   (needs zip on PATH)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(HERE, "corpus")
SAMPLE_BOOK = os.path.join(ROOT, "examples", "sample-book")
SAMPLE_EPUB = os.path.join(ROOT, "examples", "sample.epub")

FIXED_TIME = (2025, 1, 1, 0, 0, 0)
FIXED_STAMP = 1735689600  # 2025-01-01 00:00:00 UTC


def with_fixed_times(folder):
    for base, _, files in os.walk(folder):
        for name in files + [""]:
            os.utime(os.path.join(base, name), (FIXED_STAMP, FIXED_STAMP))


def info_zip_books(work):
    """The sample book as zip writes it: to a file with extra fields, and to a pipe."""
    source = os.path.join(work, "book")
    shutil.copytree(SAMPLE_BOOK, source)
    rest = ["META-INF", "OEBPS"]
    to_file = os.path.join(work, "zip-tool.epub")
    # zip stores access times too: fixed again before each run.
    with_fixed_times(source)
    subprocess.run(["zip", "-q", "-0", to_file, "mimetype"], cwd=source, check=True)
    with_fixed_times(source)
    subprocess.run(["zip", "-q", "-r", "-9", to_file] + rest, cwd=source, check=True)
    # Written to a pipe, zip cannot seek back: every entry gets a data descriptor.
    with_fixed_times(source)
    streamed = subprocess.run(["zip", "-q", "-r", "-9", "-fd", "-", "mimetype"] + rest, cwd=source,
                              check=True, stdout=subprocess.PIPE).stdout
    with open(to_file, "rb") as f:
        return {"zip-tool": f.read(), "zip-streamed": streamed}


def python_books(work):
    """Books as Python's zipfile writes them: comments, folders, UTF-8 names, ZIP64."""
    path = os.path.join(work, "python.epub")
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype", FIXED_TIME), b"application/epub+zip")
        z.writestr(zipfile.ZipInfo("OEBPS/", FIXED_TIME), b"")
        for name, text in [("OEBPS/Text/ch\u00e9.xhtml", "<p>\u00e9t\u00e9</p>\n" * 50),
                           ("OEBPS/content.opf", "<package/>")]:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.comment = b"a file comment"
            z.writestr(info, text)
        z.comment = b"written by zipfile"
    with open(path, "rb") as f:
        python = f.read()
    path64 = os.path.join(work, "python-zip64.epub")
    with zipfile.ZipFile(path64, "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype", FIXED_TIME), b"application/epub+zip")
        with z.open(zipfile.ZipInfo("big.txt", FIXED_TIME), "w", force_zip64=True) as f:
            f.write(b"sized for ZIP64\n")
    with open(path64, "rb") as f:
        return {"python-zipfile": python, "python-zip64": f.read()}


def main():
    os.makedirs(CORPUS, exist_ok=True)
    seeds = {"sample": open(SAMPLE_EPUB, "rb").read()}
    with tempfile.TemporaryDirectory() as work:
        seeds.update(info_zip_books(work))
        seeds.update(python_books(work))
    for name, data in sorted(seeds.items()):
        with open(os.path.join(CORPUS, name + ".epub"), "wb") as f:
            f.write(data)
    print("%d seeds, %d bytes" % (len(seeds), sum(len(d) for d in seeds.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
