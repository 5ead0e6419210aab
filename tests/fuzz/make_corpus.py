#!/usr/bin/env python3
"""Writes the seed corpus of the archive-reader fuzz target into tests/fuzz/corpus/.

Seeds: the sample book; the same book as Info-ZIP's zip writes it (with its
extra fields, and streamed with data descriptors) and as Python's zipfile
writes it (comments, folders, a ZIP64 entry); and small books laid out byte by
byte, one per way a book can lie (the same cases as the tests' bad-archive
tables). Regression seeds of fuzz findings ("finding-*") are kept as they were
found and are not written here.

Usage: python3 tests/fuzz/make_corpus.py   (needs zip on PATH)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(HERE, "corpus")
SAMPLE_BOOK = os.path.join(ROOT, "examples", "sample-book")
SAMPLE_EPUB = os.path.join(ROOT, "examples", "sample.epub")

FIXED_TIME = (2025, 1, 1, 0, 0, 0)
FIXED_STAMP = 1735689600  # 2025-01-01 00:00:00 UTC


def raw_deflate(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


class Entry:
    """One entry; every field that is not None overrides the honest value."""

    def __init__(self, name, data=b"", method=0, **overrides):
        self.name = name if isinstance(name, bytes) else name.encode()
        self.data = data if isinstance(data, bytes) else data.encode()
        self.method = method
        self.flags = 0
        self.local_name = None
        self.raw = None
        self.compressed_size = None
        self.uncompressed_size = None
        self.local_offset = None
        self.__dict__.update(overrides)

    def payload(self):
        if self.raw is not None:
            return self.raw
        return raw_deflate(self.data) if self.method == 8 else self.data


def build(entries, comment=b"", total=None, central_offset=None, zip64_locator=False):
    """Local headers and data, the central directory and the end record."""
    out = bytearray()
    central = bytearray()
    for e in entries:
        offset = len(out)
        payload = e.payload()
        crc = zlib.crc32(e.data)
        local_name = e.name if e.local_name is None else e.local_name
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e.flags, e.method, 0, 0x5A21, crc,
                           len(payload), len(e.data), len(local_name), 0)
        out += local_name + payload
        csize = len(payload) if e.compressed_size is None else e.compressed_size
        usize = len(e.data) if e.uncompressed_size is None else e.uncompressed_size
        loffset = offset if e.local_offset is None else e.local_offset
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, e.flags, e.method, 0, 0x5A21,
                               crc, csize, usize, len(e.name), 0, 0, 0, 0, 0, loffset)
        central += e.name
    start = len(out)
    out += central
    if zip64_locator:
        out += struct.pack("<IIQI", 0x07064B50, 0, len(out), 1)
    count = len(entries) if total is None else total
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central),
                       start if central_offset is None else central_offset, len(comment))
    return bytes(out + comment)


def book(*more, **layout):
    """A small book: the stored "mimetype" entry, a chapter, then `more`."""
    return build([Entry("mimetype", "application/epub+zip"),
                  Entry("OEBPS/Text/ch1.xhtml", "<html><body><p>One.</p></body></html>\n", 8)] + list(more),
                 **layout)


def hostile_books():
    chapter = b"<p>A paragraph of the chapter.</p>\n" * 200
    deflated = raw_deflate(chapter)
    return {
        "empty": b"",
        "not-a-zip": b"This is a plain text file, not an archive.\n",
        "end-record-only": build([]),
        "no-entries-counted": book(total=0),
        "traversal-slash": book(Entry("../x.txt", "x")),
        "traversal-backslash": book(Entry("..\\x.txt", "x")),
        "absolute-names": book(Entry("/etc/x", "x"), Entry("C:\\x", "x"), Entry("/", "")),
        "nul-in-name": book(Entry(b"ok.txt\0/../../x", "x")),
        "long-name": book(Entry("n" * 300 + ".xhtml", "x")),
        "encrypted": book(Entry("secret.txt", "x", flags=1)),
        "method-12": book(Entry("bzip2.txt", "x", method=12)),
        "damaged-deflate": book(Entry("bad.xhtml", chapter, 8, raw=b"\xff" * 16)),
        "deflate-cut-short": book(Entry("cut.xhtml", chapter, 8, raw=deflated[:len(deflated) // 2])),
        "declared-4gib": book(Entry("big.bin", "tiny", 8, uncompressed_size=0xFFFFFFFF)),
        "declared-larger": book(Entry("more.txt", "hello", 8, uncompressed_size=9)),
        "stored-sizes-differ": book(Entry("s.txt", "abc", uncompressed_size=2)),
        "data-past-end": book(Entry("far.txt", "x", compressed_size=100000, uncompressed_size=100000)),
        "local-header-past-end": book(Entry("lost.txt", "x", local_offset=0xFFFFFFF0)),
        "local-name-differs": book(Entry("central.txt", "local", local_name=b"local.txt")),
        "same-local-header": book(*[Entry("again%d" % i, "x", local_offset=0) for i in range(3)]),
        "more-counted-than-recorded": book(total=5),
        "central-past-end": book(central_offset=0xFFFFFF00),
        "zip64-locator": book(zip64_locator=True),
        "comment": book(comment=b"an archive comment"),
        "false-end-record-in-comment": book(comment=b"PK\x05\x06" + b"\xff" * 18 + b"tail"),
        "many-entries": build([Entry("f%d/file%d.xhtml" % (i % 7, i), "<p>%d</p>" % i, 8 if i % 2 else 0)
                               for i in range(120)]),
        "folders-and-empty-files": book(Entry("OEBPS/Images/", ""), Entry("empty-stored.txt", ""),
                                        Entry("empty-deflated.txt", "", 8), Entry("caf\xe9.txt", "utf-8 name")),
    }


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
    seeds.update(hostile_books())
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
