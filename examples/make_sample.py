#!/usr/bin/env python3
"""Builds examples/sample.epub from the files under examples/sample-book/.

The container follows the EPUB rules: the "mimetype" entry comes first, stored
(not compressed) and without an extra field, so that its text sits at a fixed
offset; every other file follows in sorted order, deflated. Time stamps, modes
and the host field are fixed, so the same sources give the same entries on
every machine (the deflated bytes depend on the zlib in use).

Usage: python3 examples/make_sample.py [OUTPUT]   (default: examples/sample.epub)

The cover picture, sample-book/OEBPS/Images/cover.png, is rendered from
sample-cover.svg; see the comment at the top of that file.
"""

import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "sample-book")
DEFAULT_OUTPUT = os.path.join(HERE, "sample.epub")

FIXED_TIME = (2025, 1, 1, 0, 0, 0)
UNIX_HOST = 3
FILE_MODE = 0o100644  # regular file, rw-r--r--


def entry_names(root):
    """Every file below root as a "/"-separated name, "mimetype" left out, sorted."""
    names = []
    for folder, subfolders, files in os.walk(root):
        subfolders.sort()
        for name in files:
            rel = os.path.relpath(os.path.join(folder, name), root)
            names.append(rel.replace(os.sep, "/"))
    names.remove("mimetype")
    return sorted(names)


def entry_info(name, compression):
    """A ZipInfo with the fixed time, host and mode for name."""
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = compression
    info.create_system = UNIX_HOST
    info.external_attr = FILE_MODE << 16
    return info


def read(root, name):
    with open(os.path.join(root, *name.split("/")), "rb") as f:
        return f.read()


def build(root, output):
    """Writes the book at output; returns the number of entries."""
    names = entry_names(root)
    with zipfile.ZipFile(output, "w") as book:
        book.writestr(entry_info("mimetype", zipfile.ZIP_STORED), read(root, "mimetype"))
        for name in names:
            book.writestr(entry_info(name, zipfile.ZIP_DEFLATED), read(root, name),
                          compresslevel=9)
    return len(names) + 1


def main(argv):
    if len(argv) > 2:
        print(__doc__, file=sys.stderr)
        return 2
    output = argv[1] if len(argv) == 2 else DEFAULT_OUTPUT
    count = build(SOURCE, output)
    print(f"{output}: {count} entries")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
