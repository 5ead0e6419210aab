#!/usr/bin/env python3
"""Packs PNG images into one Windows icon file, each image stored as PNG.

Usage: make_ico.py OUTPUT.ico IMAGE.png...
"""
import struct
import sys


def png_size(data):
    """Width and height from a PNG's IHDR chunk."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG image")
    return struct.unpack(">II", data[16:24])


def icon(images):
    """The ICO file: header, one directory entry per image, the images."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, bodies = b"", b""
    for data in images:
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise ValueError("an icon image is at most 256 pixels wide and high")
        # 256 is written as 0; planes 1, 32 bits per pixel.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    return header + entries + bodies


def main(arguments):
    if len(arguments) < 2:
        sys.exit(__doc__.strip())
    images = []
    for path in arguments[1:]:
        with open(path, "rb") as source:
            images.append(source.read())
    with open(arguments[0], "wb") as output:
        output.write(icon(images))


if __name__ == "__main__":
    main(sys.argv[1:])
