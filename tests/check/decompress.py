#!/usr/bin/env python3
"""Writes the decompressed content of a bzip2 file.

Usage: decompress.py SOURCE.bz2 OUTPUT
"""
import bz2
import shutil
import sys

if len(sys.argv) != 3:
    sys.exit(__doc__)
with bz2.open(sys.argv[1]) as source, open(sys.argv[2], "wb") as output:
    shutil.copyfileobj(source, output)
