"""Checks DICOM frames against the sample formula of the TIFF stack tests (TiffStackFiles.h).

check_ct_frames.py BITS FIRST_PAGE FILE...: every file is read by pydicom; its frames, in order
and starting with page FIRST_PAGE, must hold Sample(page, row, column) with row 0 the first row.
Prints one line per file: "<file> <frames> <rows> <columns>".
"""
import sys

import numpy
import pydicom


def main():
    bits = int(sys.argv[1])
    page = int(sys.argv[2])
    for name in sys.argv[3:]:
        data = pydicom.dcmread(name)
        pixels = data.pixel_array
        if pixels.ndim == 2:
            pixels = pixels[numpy.newaxis]
        frames, rows, columns = pixels.shape
        row = numpy.arange(rows).reshape(rows, 1)
        column = numpy.arange(columns).reshape(1, columns)
        for frame in range(frames):
            expected = (page * 131 + row * 17 + column * 3) % (256 if bits == 8 else 4096)
            if not numpy.array_equal(pixels[frame], expected):
                print(f"{name}: frame {frame} differs from page {page}")
                return 1
            page += 1
        print(f"{name} {frames} {rows} {columns}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
