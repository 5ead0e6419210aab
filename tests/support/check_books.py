#!/usr/bin/env python3
"""Checks the books that the Windows tests made under Wine with the readers
that Wine cannot reach: `unzip -t` and Python's zipfile for every archive,
epubcheck too for a ".epub" (support/zipcheck.h names them so). Each book is
named after the test that made it. Exits 1 when a reader refuses one.

Usage: check_books.py FOLDER
"""
import os
import subprocess
import sys
import zipfile

EPUBCHECK = ["/usr/bin/java", "-jar", "/usr/share/java/epubcheck.jar"]


def refusals(path):
    """What each reader that refuses the book says; empty when all accept it."""
    found = []
    unzip = subprocess.run(["unzip", "-tq", path], capture_output=True, text=True)
    if unzip.returncode != 0:
        found.append("unzip -t: " + unzip.stdout + unzip.stderr)
    try:
        with zipfile.ZipFile(path) as archive:
            bad = archive.testzip()
        if bad:
            found.append("python zipfile: bad entry " + bad)
    except (zipfile.BadZipFile, OSError) as error:
        found.append("python zipfile: " + str(error))
    if path.endswith(".epub"):
        check = subprocess.run(EPUBCHECK + [path], capture_output=True, text=True)
        if check.returncode != 0 or "ERROR" in check.stderr:
            found.append("epubcheck: " + check.stdout + check.stderr)
    return found


def main():
    folder = sys.argv[1]
    books = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    failed = 0
    for name in books:
        found = refusals(os.path.join(folder, name))
        print(("refused: " if found else "accepted: ") + name)
        for text in found:
            print("    " + text.strip().replace("\n", "\n    "))
        failed += bool(found)
    print(f"{len(books) - failed} books accepted, {failed} refused")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
