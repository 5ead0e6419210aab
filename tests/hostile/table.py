"""The table of the hostile books, tests/hostile/books.tsv: how its fields are
written (make_books.py) and read (tools/qepub-cross-check). make_books.py
tells its columns."""

import collections
import os

HERE = os.path.dirname(os.path.abspath(__file__))
BOOKS = os.path.join(HERE, "books")
TABLE = os.path.join(HERE, "books.tsv")

# A line of the table: the outcome "opens", "refused", "raised" or
# "no-mimetype"; the name part the book needs kept, or None; the reason or the
# path; the files, path (str) -> content (bytes, None for a folder).
Book = collections.namedtuple("Book", "name outcome kept_part said files")


def as_bytes(text):
    return text if isinstance(text, bytes) else text.encode()


def escaped(text):
    """The field that writes `text` (str or bytes): "\\\\", "\\t", "\\n" and
    "\\xNN" for a backslash, a tab, a line feed and any other byte outside
    printable ASCII."""
    out = []
    for byte in as_bytes(text):
        if byte == 0x5C:
            out.append("\\\\")
        elif byte == 0x09:
            out.append("\\t")
        elif byte == 0x0A:
            out.append("\\n")
        elif byte < 0x20 or byte >= 0x7F:
            out.append("\\x%02X" % byte)
        else:
            out.append(chr(byte))
    return "".join(out)


def unescaped(field):
    """The bytes that a field writes."""
    out = bytearray()
    i = 0
    while i < len(field):
        char = field[i]
        if char == "\\" and i + 1 < len(field):
            kind = field[i + 1]
            if kind == "x":
                out.append(int(field[i + 2:i + 4], 16))
                i += 4
                continue
            out += {"t": b"\t", "n": b"\n"}.get(kind, kind.encode())
            i += 2
        else:
            out += char.encode()
            i += 1
    return bytes(out)


def file_cell(entry):
    """The field of a folder "a/" (a str) or of a file (path, content):
    "a/b=content", a "=" of the path written "\\x3D"."""
    if isinstance(entry, str):
        return escaped(entry)
    path, content = entry
    return escaped(path).replace("=", "\\x3D") + "=" + escaped(content)


def files_of(cells):
    files = {}
    for cell in cells:
        path, equals, content = cell.partition("=")
        files[unescaped(path).decode("utf-8", "surrogateescape")] = unescaped(content) if equals else None
    return files


def read():
    """Every book of the table, in its order."""
    books = []
    with open(TABLE, encoding="ascii") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, outcome, *rest = line.split("\t")
            kept_part = said = None
            if outcome == "opens-where-kept":
                outcome, kept_part, rest = "opens", unescaped(rest[0]).decode(), rest[1:]
            elif outcome in ("refused", "raised"):
                said, rest = unescaped(rest[0]).decode("utf-8", "surrogateescape"), rest[1:]
            books.append(Book(name, outcome, kept_part, said, files_of(rest)))
    return books
