#!/usr/bin/env python3
"""Prints the first frame of gray DICOM images as pydicom decodes them.

Usage: pydicom_pixels.py <file>...

Output per file: rows, columns and Bits Stored on one line, then the samples (signed ones as
pydicom gives them), top row first, one row a line.
"""
import sys

import pydicom

for name in sys.argv[1:]:
    ds = pydicom.dcmread(name)
    pixels = ds.pixel_array
    if ds.get("NumberOfFrames", 1) > 1:
        pixels = pixels[0]
    print(ds.Rows, ds.Columns, ds.BitsStored)
    for row in pixels:
        print(" ".join(str(int(v)) for v in row))
