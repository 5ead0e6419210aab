#!/usr/bin/env python3
"""Makes the three benchmark books into a work folder, the same bytes on every run.

  make_books.py WORK_FOLDER [--cache FOLDER]

writes WORK_FOLDER/big.epub (about 50 MB: a few hundred chapters of text that
compresses well and a few hundred pictures of random bytes that do not),
WORK_FOLDER/many.epub (5,000 small chapters in a few hundred nested folders)
and WORK_FOLDER/pictures.epub (about 50 MB: 150 photograph-like JPEGs that
ImageMagick draws from fixed seeds, each on a small page of its own).
All are EPUB 3 containers: a stored "mimetype" first, then
META-INF/container.xml, the package document and the content, deflated at
level 9. Drawing the pictures takes about a minute on two processors: with
--cache, the picture book is kept in FOLDER under a name that changes with
this script and ImageMagick's version, and taken from there when it is found.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

SEED = 20240611
STAMP = (2024, 6, 11, 12, 0, 0)
MIMETYPE = b"application/epub+zip"

CONTAINER = b"""<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
"""


def make_vocabulary(rng, count):
    """Pseudo-words of one to four syllables, used with Zipf's frequencies (the
    k-th word 1/k as often as the first), so the text compresses about as well
    as prose does."""
    syllables = [c + v for c in "bcdfghjklmnprstvwz" for v in ("a", "e", "i", "o", "u", "ai", "ou")]
    words = ["".join(rng.choice(syllables) for _ in range(rng.randint(1, 4))) for _ in range(count)]
    weights, total = [], 0.0
    for rank in range(1, count + 1):
        total += 1.0 / rank
        weights.append(total)
    return words, weights


def paragraph(rng, vocabulary, count):
    words, weights = vocabulary
    text = " ".join(rng.choices(words, cum_weights=weights, k=count))
    return text[0].upper() + text[1:] + "."


def page_head(title):
    """An XHTML page up to its heading, inside a chapter's section; PAGE_TAIL closes it."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n'
            '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">\n'
            f"<head><title>{title}</title>"
            '<link rel="stylesheet" type="text/css" href="../Styles/book.css"/></head>\n'
            f'<body>\n<section epub:type="chapter">\n<h1>{title}</h1>\n')


PAGE_TAIL = "</section>\n</body>\n</html>\n"


def chapter(rng, vocabulary, title, size):
    """An XHTML chapter of about `size` bytes."""
    head = page_head(title)
    tail = PAGE_TAIL
    parts = [head]
    length = len(head) + len(tail)
    while length < size:
        p = f"<p>{paragraph(rng, vocabulary, rng.randint(20, 90))}</p>\n"
        parts.append(p)
        length += len(p)
    parts.append(tail)
    return "".join(parts).encode()


def picture(rng, size):
    """Random bytes between a JPEG start and end mark: nothing to compress."""
    body = rng.randbytes(max(size - 24, 0))
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00" + body + b"\xff\xd9"


def package(items, spine):
    """The package document: every item in the manifest, the chapters in the spine."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid">',
             '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">',
             '<dc:identifier id="uid">urn:uuid:00000000-0000-4000-8000-000000000000</dc:identifier>',
             "<dc:title>Benchmark book</dc:title><dc:language>en</dc:language>",
             '<meta property="dcterms:modified">2024-06-11T12:00:00Z</meta>',
             "</metadata>", "<manifest>",
             '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>']
    for number, (href, media) in enumerate(items):
        lines.append(f'<item id="i{number}" href="{href}" media-type="{media}"/>')
    lines.append("</manifest>")
    lines.append("<spine>")
    lines.extend(f'<itemref idref="i{number}"/>' for number in spine)
    lines.append("</spine>")
    lines.append("</package>")
    return ("\n".join(lines) + "\n").encode()


def navigation(chapters):
    links = "\n".join(f'<li><a href="{href}">{href}</a></li>' for href in chapters[:200])
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n'
            '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">\n'
            '<head><title>Contents</title></head>\n<body><nav epub:type="toc"><ol>\n'
            f"{links}\n</ol></nav></body></html>\n").encode()


class Book:
    """A ZIP container written entry by entry with fixed stamps."""

    def __init__(self, path):
        self.zip = zipfile.ZipFile(path, "w")
        self.add("mimetype", MIMETYPE, zipfile.ZIP_STORED)
        self.add("META-INF/container.xml", CONTAINER)

    def add(self, name, data, method=zipfile.ZIP_DEFLATED):
        info = zipfile.ZipInfo(name, STAMP)
        info.compress_type = method
        info.external_attr = 0o100644 << 16
        info.create_system = 3
        self.zip.writestr(info, data, compresslevel=9 if method == zipfile.ZIP_DEFLATED else None)

    def close(self):
        self.zip.close()


STYLE = b"body { margin: 0 5%; font-family: serif; }\nh1 { text-align: center; }\np { text-indent: 1.2em; }\n"


def finish_book(book, items, spine, chapters, contents):
    """Adds the stylesheet, the package document, the navigation and every content file, then closes."""
    items.append(("Styles/book.css", "text/css"))
    book.add("OEBPS/content.opf", package(items, spine))
    book.add("OEBPS/nav.xhtml", navigation(chapters))
    book.add("OEBPS/Styles/book.css", STYLE)
    for name, data in contents:
        book.add(name, data)
    book.close()


def make_big(path, rng, vocabulary):
    """About 50 MB: 300 chapters of text, 300 pictures and one large cover."""
    book = Book(path)
    items, spine, chapters = [], [], []
    contents = []
    for number in range(1, 301):
        href = f"Text/chapter{number:03}.xhtml"
        contents.append(("OEBPS/" + href, chapter(rng, vocabulary, f"Chapter {number}", rng.randint(12000, 36000))))
        spine.append(len(items))
        items.append((href, "application/xhtml+xml"))
        chapters.append(href)
    contents.append(("OEBPS/Images/cover.jpg", picture(rng, 2 * 1024 * 1024)))
    items.append(("Images/cover.jpg", "image/jpeg"))
    for number in range(1, 301):
        href = f"Images/picture{number:03}.jpg"
        contents.append(("OEBPS/" + href, picture(rng, rng.randint(60000, 240000))))
        items.append((href, "image/jpeg"))
    finish_book(book, items, spine, chapters, contents)


def make_many(path, rng, vocabulary):
    """5,000 small chapters in 5 parts x 7 sections x 7 subsections (285 folders)."""
    book = Book(path)
    leaves = [f"Text/part{p}/section{s}/sub{u}" for p in range(1, 6) for s in range(1, 8) for u in range(1, 8)]
    items, spine, chapters, contents = [], [], [], []
    for number in range(5000):
        href = f"{leaves[number % len(leaves)]}/page{number:04}.xhtml"
        contents.append(("OEBPS/" + href, chapter(rng, vocabulary, f"Page {number}", rng.randint(600, 3000))))
        spine.append(len(items))
        items.append((href, "application/xhtml+xml"))
        chapters.append(href)
    finish_book(book, items, spine, chapters, contents)


# The picture book: photograph-like pictures of ImageMagick's plasma fractal,
# each drawn from a seed of its own.
PICTURES = 150
PICTURE_GEOMETRY = "1200x1800"
PICTURE_QUALITY = "85"
PICTURE_SEED = 1000


def imagemagick():
    """ImageMagick's command that draws and converts pictures: magick (version
    7) or convert (version 6), the first whose -version names ImageMagick;
    None when there is neither."""
    for name in ("magick", "convert"):
        path = shutil.which(name)
        if not path:
            continue
        try:
            version = subprocess.run([path, "-version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        except OSError:
            continue
        if b"ImageMagick" in version:
            return path
    return None


def imagemagick_version(command):
    """The first line of `command -version`, which names ImageMagick's version."""
    output = subprocess.run([command, "-version"], stdout=subprocess.PIPE, check=True).stdout
    return output.decode(errors="replace").splitlines()[0]


def draw_picture(command, seed, path):
    """One picture: the plasma fractal of `seed`, a JPEG without metadata,
    drawn on one thread (the pictures are drawn side by side)."""
    subprocess.run([command, "-limit", "thread", "1", "-seed", str(seed), "-size", PICTURE_GEOMETRY,
                    "plasma:fractal", "-strip", "-quality", PICTURE_QUALITY, path],
                   check=True, stdout=subprocess.DEVNULL)


def picture_page(number, href):
    """A small XHTML page that shows one picture."""
    return (page_head(f"Picture {number}") +
            f'<p><img src="../{href}" alt="Picture {number}"/></p>\n' + PAGE_TAIL).encode()


def make_pictures(path, command):
    """PICTURES pictures, drawn by as many processes at once as there are
    processors to run them, each with a page of its own."""
    with tempfile.TemporaryDirectory() as folder:
        drawn = [os.path.join(folder, f"{number}.jpg") for number in range(1, PICTURES + 1)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
            # list() waits for every picture and raises the first failure.
            list(pool.map(lambda number: draw_picture(command, PICTURE_SEED + number, drawn[number - 1]),
                          range(1, PICTURES + 1)))
        book = Book(path)
        items, spine, pages, contents = [], [], [], []
        for number in range(1, PICTURES + 1):
            picture_href = f"Images/picture{number:03}.jpg"
            page_href = f"Text/page{number:03}.xhtml"
            with open(drawn[number - 1], "rb") as file:
                contents.append(("OEBPS/" + picture_href, file.read()))
            contents.append(("OEBPS/" + page_href, picture_page(number, picture_href)))
            items.append((picture_href, "image/jpeg"))
            spine.append(len(items))
            items.append((page_href, "application/xhtml+xml"))
            pages.append(page_href)
        finish_book(book, items, spine, pages, contents)


def cached_pictures(folder, cache):
    """Makes WORK's picture book, through `cache` when given: the book made
    by this script with this ImageMagick is copied from there when it is
    found, else made and kept there."""
    command = imagemagick()
    if command is None:
        sys.exit("make_books.py: ImageMagick (magick or convert) is missing: run tools/install-deps")
    path = os.path.join(folder, "pictures.epub")
    if cache is None:
        make_atomically(path, lambda temporary: make_pictures(temporary, command))
        return path
    key = hashlib.sha256()
    with open(os.path.abspath(__file__), "rb") as script:
        key.update(script.read())
    key.update(imagemagick_version(command).encode())
    os.makedirs(cache, exist_ok=True)
    kept = os.path.join(cache, f"pictures-{key.hexdigest()[:16]}.epub")
    if not os.path.exists(kept):
        make_atomically(kept, lambda temporary: make_pictures(temporary, command))
    shutil.copyfile(kept, path)
    return path


def make_atomically(path, make):
    """Runs make(temporary path) and puts what it wrote at `path`."""
    temporary = path + ".part"
    make(temporary)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("work", help="the folder the books go to")
    parser.add_argument("--cache", help="where the picture book is kept between runs")
    arguments = parser.parse_args()
    folder = arguments.work
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(SEED)
    vocabulary = make_vocabulary(rng, 3000)
    for name, make in (("big.epub", make_big), ("many.epub", make_many)):
        path = os.path.join(folder, name)
        make_atomically(path, lambda temporary: make(temporary, random.Random(f"{SEED}-{name}"), vocabulary))
        print(f"{path}: {os.path.getsize(path)} bytes")
    path = cached_pictures(folder, arguments.cache)
    print(f"{path}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
