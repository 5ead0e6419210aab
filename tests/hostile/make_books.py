#!/usr/bin/env python3
"""Writes the hostile and broken books into tests/hostile/books/ and the table
of what reading each one gives into tests/hostile/books.tsv.

Every reader of a book takes these: the extraction test (tests/zip), the open
through the window's code (tests/hardening), the fuzzer's seeds (make fuzz-ci)
and the check of qepub.exe against the Linux qepub (tools/qepub-cross-check).
Each book is read as an EPUB is: its "mimetype" entry must hold
"application/epub+zip" and is never written. A book that must get past that
check to show its fault has the entry first; a book refused before it
(a bad name, a lying size, a broken directory) need not.

The table, one line per book, fields separated by tabs, with "\\\\", "\\t",
"\\n" and "\\xNN" standing for a backslash, a tab, a line feed and any byte:

    BOOK  opens             FILES...
    BOOK  opens-where-kept  PART  FILES...
    BOOK  refused           REASON  FILES...
    BOOK  raised            PATH    FILES...
    BOOK  no-mimetype

opens: every file is written; FILES is everything below the folder, a
folder as "a/", a file as "a/b=content" ("=" in a path is written "\\x3D").
opens-where-kept: so where the file system keeps the name part PART; where it
does not, the book is refused for that name before anything is written.
refused: refused for REASON, the words the extraction gives (the open and
qepub put "Cannot retrieve files from "BOOK". " before them). raised: the
file PATH, below the folder, cannot be made. FILES after a reason or a path:
what the extraction leaves in the folder (the open and qepub remove it): the
files of the entries before the failing one, the one whose data was damaged
left empty; none for a book refused before anything is written.
no-mimetype: no proper "mimetype" entry.

Usage: python3 tests/hostile/make_books.py   (writes both; commit them)
"""

import hashlib
import os
import struct
import sys
import zlib

from table import BOOKS, TABLE, as_bytes, escaped, file_cell

LOCAL_HEADER = 30
CENTRAL_HEADER = 46
END_RECORD = 22
GIB = 1 << 30


def deflate(data):
    """Raw DEFLATE data (no zlib header or trailer), as ZIP entries hold it."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return compressor.compress(data) + compressor.flush()


class Entry:
    """One entry; every field given overrides the honest value of both headers
    or of the one it names."""

    def __init__(self, name, data=b"", method=0, **overrides):
        self.name = as_bytes(name)
        self.data = as_bytes(data)
        self.method = method
        self.flags = 0
        self.local_name = None
        self.raw = None
        self.crc = None
        self.compressed_size = None
        self.uncompressed_size = None
        self.local_offset = None
        self.local_sizes = None
        self.attributes = 0o100644 << 16
        for key, value in overrides.items():
            if not hasattr(self, key):
                raise TypeError("no field " + key)
            setattr(self, key, as_bytes(value) if key == "local_name" else value)

    def payload(self):
        if self.raw is not None:
            return self.raw
        return deflate(self.data) if self.method == 8 else self.data


def stored(name, data):
    return Entry(name, data)


def deflated(name, data, **overrides):
    return Entry(name, data, 8, **overrides)


def build(entries, comment=b"", total=None, central_offset=None, central_size=None, comment_length=None,
          zip64_locator=False):
    """Local headers with their data one after another, the central directory
    and the end record: DOS stamp 1980-01-01 00:00:00, made on Unix."""
    out = bytearray()
    central = bytearray()
    for e in entries:
        offset = len(out)
        payload = e.payload()
        crc = zlib.crc32(e.data) if e.crc is None else e.crc
        local_name = e.name if e.local_name is None else e.local_name
        local_sizes = (len(payload), len(e.data)) if e.local_sizes is None else (e.local_sizes,) * 2
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, e.flags, e.method, 0, 0x21, crc,
                           *local_sizes, len(local_name), 0)
        out += local_name + payload
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 3 << 8 | 20, 20, e.flags, e.method, 0, 0x21, crc,
                               len(payload) if e.compressed_size is None else e.compressed_size,
                               len(e.data) if e.uncompressed_size is None else e.uncompressed_size,
                               len(e.name), 0, 0, 0, 0, e.attributes,
                               offset if e.local_offset is None else e.local_offset)
        central += e.name
    start = len(out)
    out += central
    if zip64_locator:
        out += struct.pack("<IIIII", 0x07064B50, 0, 0, 0, 1)
    count = len(entries) if total is None else total
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count,
                       len(central) if central_size is None else central_size,
                       start if central_offset is None else central_offset,
                       len(comment) if comment_length is None else comment_length)
    return bytes(out + comment)


# Offsets in a built book, read back from its end record and directory.
def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def directory_at(data):
    return u32(data, len(data) - END_RECORD + 16)


def record_at(data, index):
    at = directory_at(data)
    for _ in range(index):
        at += CENTRAL_HEADER + u16(data, at + 28) + u16(data, at + 30) + u16(data, at + 32)
    return at


def data_at(data, index):
    header = u32(data, record_at(data, index) + 42)
    return header + LOCAL_HEADER + u16(data, header + 26) + u16(data, header + 28)


def patched(data, at, value, width):
    return data[:at] + struct.pack("<H" if width == 2 else "<I", value) + data[at + width:]


def grouped(number):
    return "{:,}".format(number)


# The reasons the reader gives.
def outside(name):
    return "The entry \"%s\" would be written outside the book's folder." % name


def damaged_at(name, at):
    return "The entry \"%s\" is damaged at byte %s." % (name, grouped(at))


def data_damaged(name, at):
    return "The data of the entry \"%s\", which begins at byte %s, is damaged." % (name, grouped(at))


def directory_damaged(at):
    return "Its directory is damaged at byte %s." % grouped(at)


NO_DIRECTORY = "Its directory cannot be found: the file may be cut short or damaged."
NOT_A_ZIP = "It is not a ZIP archive."
BAD_SIZES = "The entry \"bad.txt\" claims a size that its data cannot give."
TOO_LARGE = "The entry \"%s\" is larger than Quorl EPUB can read (2 GiB)."

MIMETYPE = b"application/epub+zip"
CHAPTER_ONE = b"<html><body><p>One.</p></body></html>\n"
# The files of small_book() once opened.
SMALL_BOOK_FILES = ["OEBPS/", "OEBPS/Text/", ("OEBPS/Text/ch1.xhtml", CHAPTER_ONE)]


def epub(*entries, **layout):
    """A book whose first entry is a right "mimetype", then `entries`."""
    return build([stored("mimetype", MIMETYPE)] + list(entries), **layout)


def small_book(*more, **layout):
    """A small book: "mimetype", one deflated chapter, then `more`."""
    return epub(deflated("OEBPS/Text/ch1.xhtml", CHAPTER_ONE), *more, **layout)


def named(name, mimetype=False):
    """A book of one stored entry of this name, after "mimetype" if asked."""
    entries = [stored(name, "data")]
    return epub(*entries) if mimetype else build(entries)


def with_first(*bad, mimetype=False, **layout):
    """A book with the entry "first.txt" before the bad ones, after "mimetype"
    if asked."""
    entries = [stored("first.txt", "1")] + list(bad)
    return epub(*entries, **layout) if mimetype else build(entries, **layout)


def chapter():
    """Text that deflates well, larger than one input piece of the reader."""
    lines = "".join("<p>Paragraph %d of the first chapter.</p>\n" % i for i in range(4000))
    return ('<?xml version="1.0" encoding="utf-8"?>\n<html><body>\n' + lines + "</body></html>\n").encode()


def noise(size):
    """`size` bytes that no compressor can shrink, the same on every run."""
    blocks = (hashlib.sha256(b"noise %d" % i).digest() for i in range((size + 31) // 32))
    return b"".join(blocks)[:size]


def overlapping_book(count):
    """Entries that share their bytes: each entry's DEFLATE stream quotes the
    local headers after it in stored blocks and ends in one shared kernel
    that inflates to a mebibyte. Each entry alone is plausible; together
    `count` of them would put `count` MiB on the disk from a few kilobytes."""
    kernel = deflate(bytes(1 << 20))
    names = [b"f%d" % (10000 + i) for i in range(count)]
    header = [LOCAL_HEADER + len(name) for name in names]
    block = 5  # a stored block's header
    entries = []
    for i, name in enumerate(names):
        last = i + 1 == count
        raw = kernel if last else struct.pack("<BHH", 0, header[i + 1], ~header[i + 1] & 0xFFFF)
        quoted = sum(header[i + 1:])
        entries.append(Entry(name, b"", 8, raw=raw, crc=0, local_sizes=0,
                             compressed_size=len(kernel) + quoted + block * (count - 1 - i),
                             uncompressed_size=quoted + (1 << 20)))
    return epub(*entries)


def directory_with(extra, shorter=0):
    """Two entries whose directory, by the size the end record gives, holds
    `extra` bytes after its records, or ends `shorter` bytes before them."""
    entries = [stored("first.txt", "1"), stored("second.txt", "2")]
    honest = build(entries)
    size = u32(honest, len(honest) - END_RECORD + 12)
    data = build(entries, central_size=size + len(extra) - shorter)
    end = len(data) - END_RECORD
    return data[:end] + extra + data[end:]


class Table:
    """The books and the lines of the table, in the order they are added."""

    def __init__(self):
        self.books = {}
        self.lines = []

    def add(self, name, data, outcome, *cells):
        """A line of cells already written as the table writes them."""
        assert name not in self.books, name
        self.books[name] = data
        self.lines.append("\t".join([name, outcome] + list(cells)))

    def opens(self, name, data, files, where_kept=None):
        cells = [file_cell(f) for f in files]
        if where_kept is None:
            self.add(name, data, "opens", *cells)
        else:
            self.add(name, data, "opens-where-kept", escaped(where_kept), *cells)

    def refused(self, name, data, reason, left=()):
        self.add(name, data, "refused", escaped(reason), *[file_cell(f) for f in left])

    def refused_for(self, name, data, reason_of, left=()):
        """Refused for the reason that `reason_of` finds in the book's bytes."""
        self.refused(name, data, reason_of(data), left)

    def raised(self, name, data, path, left=()):
        self.add(name, data, "raised", escaped(path), *[file_cell(f) for f in left])


def name_books(t):
    """Names: each lands inside the folder, or the book is refused."""
    t.opens("absolute-name.epub", named("/etc/x", mimetype=True), ["etc/", ("etc/x", "data")])
    t.opens("absolute-names.epub", epub(stored("/inside.txt", "in"), deflated("OEBPS/a.xhtml", "<a/>")),
            [("inside.txt", "in"), "OEBPS/", ("OEBPS/a.xhtml", "<a/>")])
    t.opens("drive-name.epub", named("C:\\x", mimetype=True), ["C:/", ("C:/x", "data")], where_kept="C:")
    t.opens("drive-relative-name.epub", named("C:x", mimetype=True), [("C:x", "data")], where_kept="C:x")
    t.opens("only-a-separator.epub", named("/", mimetype=True), [])
    t.opens("empty-name.epub", named("", mimetype=True), [])
    t.opens("doubled-separators.epub", named("//a//b", mimetype=True), ["a/", ("a/b", "data")])
    t.opens("network-name.epub", named("\\\\server\\share\\f", mimetype=True),
            ["server/", "server/share/", ("server/share/f", "data")])
    t.opens("dot-parts.epub", named("./a/./b", mimetype=True), ["a/", ("a/b", "data")])
    t.opens("ending-in-a-dot-part.epub", named("a/.", mimetype=True), ["a/"])
    t.opens("dots-that-are-names.epub", named("..a/b../...", mimetype=True), ["..a/", "..a/b../", ("..a/b../...", "data")],
            where_kept="b..")
    for book, name in [("parent-part", "../x.txt"), ("parent-part-after-a-backslash", "..\\x.txt"),
                       ("parent-part-deeper-down", "a/../../x.txt"),
                       ("parent-part-between-backslashes", "a\\..\\x.txt"), ("only-a-parent-part", ".."),
                       ("parent-part-two-levels-up", "OEBPS/../../escaped.txt"),
                       ("parent-part-two-levels-up-between-backslashes", "OEBPS\\..\\..\\escaped.txt")]:
        t.refused(book + ".epub", named(name), outside(name))
    t.refused("hostile-local-name.epub", small_book(Entry("ok.txt", "x", local_name="../evil.txt")),
              outside("../evil.txt"))
    t.refused("nul-byte.epub", named(b"a\0b"), 'The entry "a\\x00b" has a NUL byte in its name.')
    t.refused("nul-byte-hiding-a-parent-part.epub", named(b"ok.txt\0/../../x"),
              'The entry "ok.txt\\x00/../../x" has a NUL byte in its name.')
    long_name = "n" * 300 + ".xhtml"
    t.raised("very-long-name.epub", named(long_name, mimetype=True), long_name)
    t.raised("file-where-a-folder-must-go.epub", with_first(stored("first.txt/x", "x"), mimetype=True), "first.txt/x",
             [("first.txt", "1")])
    # Made on a Unix host as a symbolic link (S_IFLNK 0777): modes are never
    # restored, so it is a file holding the text.
    t.opens("symbolic-link.epub", small_book(Entry("passwd-link", "/etc/passwd", attributes=0o120777 << 16)),
            SMALL_BOOK_FILES + [("passwd-link", "/etc/passwd")])


def archive_books(t):
    """Not an archive, or cut short anywhere."""
    t.refused("zero-length.epub", b"", "It is an empty file.")
    t.refused("not-a-zip.epub", b"This is a plain text file, not an archive.", NOT_A_ZIP)
    t.refused("end-record-only.epub", build([]), "It is an empty ZIP archive.")
    whole = build([deflated("chapter.xhtml", chapter())])
    central = directory_at(whole)
    for where, size in [("in-the-first-signature", 2), ("in-the-local-header", 20),
                        ("in-the-name", LOCAL_HEADER + 5), ("in-the-data", central // 2),
                        ("at-the-central-directory", central), ("in-the-central-directory", central + 30),
                        ("in-the-end-record", len(whole) - END_RECORD + 10), ("before-the-last-byte", len(whole) - 1)]:
        t.refused("cut-" + where + ".epub", whole[:size], NOT_A_ZIP if size < 4 else NO_DIRECTORY)
    t.add("no-mimetype.epub", build([deflated("META-INF/container.xml", "<container/>")]), "no-mimetype")
    t.add("wrong-mimetype.epub", build([stored("mimetype", "application/zip"),
                                        deflated("META-INF/container.xml", "<container/>")]), "no-mimetype")


def entry_books(t):
    """Entries the reader does not take, data that is damaged, sizes that lie.
    A damaged entry's data is found so while it is written: the entry before
    it is written, and the damaged one is left empty."""
    first = [("first.txt", "1")]
    first_and_empty = first + [("bad.txt", "")]
    t.refused("encrypted.epub", with_first(Entry("bad.txt", "x", flags=1)),
              'The entry "bad.txt" is encrypted, which Quorl EPUB cannot read.')
    t.refused("method-12.epub", with_first(Entry("bad.txt", "x", 12)),
              'The entry "bad.txt" is compressed by method 12, which Quorl EPUB cannot read.')
    damaged = lambda data: data_damaged("bad.txt", data_at(data, 2))
    # Written after the "mimetype" entry, which gets them past its check.
    t.refused_for("damaged-deflate-data.epub", with_first(deflated("bad.txt", "text", raw=b"\xFF" * 6), mimetype=True), damaged,
                  first_and_empty)
    text = chapter()
    t.refused_for("deflate-data-cut-short.epub",
                  with_first(deflated("bad.txt", text, raw=deflate(text)[:len(deflate(text)) // 2]), mimetype=True), damaged,
                  first_and_empty)
    large = noise(600000)
    t.refused_for("deflate-data-cut-short-after-a-piece-was-written.epub",
                  with_first(deflated("bad.txt", large, raw=deflate(large)[:len(deflate(large)) * 2 // 3]), mimetype=True),
                  damaged, first_and_empty)
    t.refused_for("declared-larger-than-the-data-yields.epub",
                  with_first(deflated("bad.txt", "hello", uncompressed_size=9), mimetype=True), damaged, first_and_empty)
    t.refused_for("declared-smaller-than-the-data-yields.epub",
                  with_first(deflated("bad.txt", "hello world", uncompressed_size=5), mimetype=True), damaged, first_and_empty)
    # Refused before any file is made, so before any memory is reserved.
    t.refused("declared-1-gib-on-a-tiny-entry.epub", with_first(deflated("bad.txt", "hello", uncompressed_size=GIB)),
              BAD_SIZES)
    t.refused("declared-4-gib-on-a-tiny-entry.epub",
              with_first(deflated("bad.txt", "hello", uncompressed_size=0xFFFFFFFF)), TOO_LARGE % "bad.txt")
    t.refused("stored-sizes-that-differ.epub", with_first(Entry("bad.txt", "abc", uncompressed_size=2)), BAD_SIZES)
    t.refused("an-entry-of-2-gib.epub",
              with_first(Entry("bad.txt", "x", compressed_size=0x80000000, uncompressed_size=0x80000000)),
              TOO_LARGE % "bad.txt")
    t.refused("declared-4-gib-on-a-tiny-deflated-entry.epub",
              small_book(deflated("big.bin", "tiny", uncompressed_size=0xFFFFFFFF)), TOO_LARGE % "big.bin")
    t.refused("declared-2-gib-less-a-byte-on-a-tiny-deflated-entry.epub",
              small_book(deflated("big.bin", "tiny", uncompressed_size=0x7FFFFFFF)),
              'The entry "big.bin" claims a size that its data cannot give.')
    # Its data said to lie past the end of the file: its central record is
    # the damaged one.
    t.refused_for("a-stored-entry-of-2-gib-less-a-byte.epub",
                  small_book(Entry("big.bin", "tiny", compressed_size=0x7FFFFFFE, uncompressed_size=0x7FFFFFFE)),
                  lambda data: damaged_at("big.bin", record_at(data, 2)))
    # The most a kilobyte of DEFLATE data could give is reserved, and the
    # entry is refused when it gives less.
    raw = deflate(bytes(1 << 20))
    t.refused_for("declared-as-much-as-its-data-could-give.epub",
                  small_book(deflated("zeros.bin", "", raw=raw, uncompressed_size=len(raw) * 1032 + 1032)),
                  lambda data: data_damaged("zeros.bin", data_at(data, 2)), SMALL_BOOK_FILES + [("zeros.bin", "")])
    t.refused("entries-that-share-their-bytes.epub", overlapping_book(300),
              'The entry "f10001" shares its bytes with an earlier entry.')
    t.refused("entries-that-share-a-local-header.epub",
              small_book(*[Entry("again%d" % i, "x", local_offset=0) for i in range(3)]),
              'The entry "again0" shares its bytes with an earlier entry.')


def directory_books(t):
    """Numbers that point outside the file: the record that holds them is the
    damaged one. The directory is walked over its whole size: every byte of
    it must belong to a record, and the records must be as many as counted."""
    record = lambda index, name: lambda data: damaged_at(name, record_at(data, index))
    t.refused_for("data-past-the-end.epub",
                  with_first(Entry("bad.txt", "x", compressed_size=100000, uncompressed_size=100000)),
                  record(1, "bad.txt"))
    t.refused_for("local-header-past-the-end.epub", with_first(Entry("bad.txt", "x", local_offset=0xFFFFFFF0)),
                  record(1, "bad.txt"))
    only = named("only.txt")
    t.refused_for("local-header-reaching-past-the-end.epub",
                  patched(only, record_at(only, 0) + 42, len(only) - 10, 4), record(0, "only.txt"))
    t.refused("more-entries-counted-than-recorded.epub", with_first(total=2),
              "Its directory holds 1 entry, but its end record counts 2.")
    t.refused("fewer-entries-counted-than-recorded.epub", with_first(stored("second.txt", "2"), total=1),
              "Its directory holds 2 entries, but its end record counts 1.")
    directory_at_record = lambda index: lambda data: directory_damaged(record_at(data, index))
    t.refused_for("a-stray-byte-inside-the-directory.epub", directory_with(b"x"), directory_at_record(2))
    t.refused_for("zero-bytes-inside-the-directory.epub", directory_with(bytes(46)), directory_at_record(2))
    t.refused_for("a-directory-size-that-cuts-its-last-record.epub", directory_with(b"", 1), directory_at_record(1))
    t.refused("a-directory-size-that-leaves-out-its-last-record.epub",
              directory_with(b"", CENTRAL_HEADER + len("second.txt")),
              "Its directory holds 1 entry, but its end record counts 2.")
    t.refused("no-entries-counted.epub", small_book(total=0),
              "Its directory holds 2 entries, but its end record counts 0.")
    t.refused("zip64-locator.epub", with_first(zip64_locator=True),
              "It is a ZIP64 archive, which Quorl EPUB cannot read.")
    t.refused("central-directory-past-the-end.epub", with_first(central_offset=0xFFFFFF00), NO_DIRECTORY)
    t.refused("central-directory-larger-than-the-file.epub", with_first(central_size=0xFFFF), NO_DIRECTORY)
    t.refused("end-record-hidden-behind-more-than-a-comment.epub",
              with_first(comment=b"c" * 70000, comment_length=0), NO_DIRECTORY)
    t.refused("local-name-length-past-the-end.epub", patched(only, 26, 0xFFFF, 2), damaged_at("only.txt", 0))
    t.refused("local-extra-length-past-the-end.epub", patched(only, 28, 0xFFFF, 2), damaged_at("only.txt", 0))
    for book, field, value, width in [("central-name-length-past-the-end", 28, 0xFFFF, 2),
                                      ("central-comment-length-past-the-end", 32, 0x8000, 2),
                                      ("central-record-without-its-signature", 0, 0, 4)]:
        data = patched(only, record_at(only, 0) + field, value, width)
        t.refused(book + ".epub", data, directory_damaged(record_at(data, 0)))


def good_books(t):
    """Books that open though an unusual layout: comments, local names, folders."""
    t.opens("small-book.epub", small_book(), SMALL_BOOK_FILES)
    t.opens("archive-comment.epub", small_book(comment=b"an archive comment"), SMALL_BOOK_FILES)
    t.opens("false-end-record-in-the-comment.epub", small_book(comment=b"PK\x05\x06" + b"\xFF" * 18 + b"tail"),
            SMALL_BOOK_FILES)
    t.opens("local-name-differs.epub", small_book(Entry("central.txt", "local", local_name="local.txt")),
            SMALL_BOOK_FILES + [("local.txt", "local")])
    t.opens("folders-and-empty-files.epub",
            small_book(stored("OEBPS/Images/", ""), stored("empty-stored.txt", ""),
                       deflated("empty-deflated.txt", ""), stored("caf\u00e9.txt", "utf-8 name")),
            SMALL_BOOK_FILES + ["OEBPS/Images/", ("empty-stored.txt", ""), ("empty-deflated.txt", ""),
                                ("caf\u00e9.txt", "utf-8 name")])


def many_entries(t):
    """Many small entries, stored and deflated by turns, in a few folders."""
    entries, files = [], []
    for i in range(120):
        name, text = "f%d/file%d.xhtml" % (i % 7, i), "<p>%d</p>" % i
        entries.append(Entry(name, text, 8 if i % 2 else 0))
        files.append((name, text))
    t.opens("many-entries.epub", epub(*entries), ["f%d/" % i for i in range(7)] + files)


def main():
    t = Table()
    for group in (name_books, archive_books, entry_books, directory_books, good_books, many_entries):
        group(t)
    os.makedirs(BOOKS, exist_ok=True)
    for old in os.listdir(BOOKS):
        os.remove(os.path.join(BOOKS, old))
    for name, data in t.books.items():
        with open(os.path.join(BOOKS, name), "wb") as f:
            f.write(data)
    with open(TABLE, "w", encoding="ascii") as f:
        f.write("# Written by make_books.py, which tells the columns; change the books there.\n")
        f.write("".join(line + "\n" for line in t.lines))
    print("%d books, %d bytes" % (len(t.books), sum(len(d) for d in t.books.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
