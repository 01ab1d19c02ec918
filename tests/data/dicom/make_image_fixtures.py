#!/usr/bin/env python3
"""Writes native DICOM images for the image loader tests with pydicom, an independent writer.

Usage: make_image_fixtures.py <output folder>

Every image is explicit VR little endian, 67 x 45 pixels (an odd width: rows are not padded),
with a smooth pattern plus a fixed pseudo-random texture, so that compression has real work:
  mono8.dcm        MONOCHROME2, 8 bits
  mono1_8.dcm      MONOCHROME1, 8 bits
  mono12.dcm       MONOCHROME2, 12 bits stored in 16, Pixel Spacing 0.1\\0.2 (rows, columns)
  mono1_12.dcm     MONOCHROME1, 12 bits stored in 16
  signed16.dcm     MONOCHROME2, signed 16-bit samples from -2000 to 3000
  rgb.dcm          RGB, 8 bits, interleaved
  rgb_planar.dcm   RGB, 8 bits, Planar Configuration 1
  multiframe.dcm   MONOCHROME2, 16 bits, 3 frames (each frame differs)
"""
import os
import struct
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian, generate_uid

WIDTH = 67
HEIGHT = 45


def texture(x, y, frame=0):
    """A fixed pseudo-random value 0..255 per pixel."""
    h = (x * 73856093) ^ (y * 19349663) ^ (frame * 83492791)
    return (h >> 7) & 0xFF


def sample(x, y, top, frame=0):
    """A smooth ramp with texture, in 0..top."""
    ramp = (x * 3 + y * 5 + frame * 40) * top // (WIDTH * 3 + HEIGHT * 5 + 80)
    return min(top, max(0, ramp + (texture(x, y, frame) * top) // 2048))


def base(photometric, samples, allocated, stored, signed=False):
    ds = Dataset()
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.SOPInstanceUID = generate_uid()
    ds.StudyInstanceUID = generate_uid()
    ds.SeriesInstanceUID = generate_uid()
    ds.Modality = "IO"
    ds.ContentDate = "20240229"
    ds.ContentTime = "103000"
    ds.SamplesPerPixel = samples
    ds.PhotometricInterpretation = photometric
    ds.Rows = HEIGHT
    ds.Columns = WIDTH
    ds.BitsAllocated = allocated
    ds.BitsStored = stored
    ds.HighBit = stored - 1
    ds.PixelRepresentation = 1 if signed else 0
    if samples == 3:
        ds.PlanarConfiguration = 0
    return ds


def save(ds, path):
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = ds.SOPClassUID
    meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.preamble = b"\0" * 128
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    ds.save_as(path, write_like_original=False)


def gray(path, photometric, allocated, stored, frames=1, signed=False, spacing=None):
    ds = base(photometric, 1, allocated, stored, signed)
    if spacing:
        ds.PixelSpacing = spacing
    values = []
    for f in range(frames):
        for y in range(HEIGHT):
            for x in range(WIDTH):
                if signed:
                    values.append(-2000 + sample(x, y, 5000, f))
                else:
                    values.append(sample(x, y, (1 << stored) - 1, f))
    if frames > 1:
        ds.NumberOfFrames = str(frames)
    if allocated == 8:
        ds.PixelData = bytes(values)
    else:
        ds.PixelData = struct.pack("<%d%s" % (len(values), "h" if signed else "H"), *values)
    ds["PixelData"].VR = "OB" if allocated == 8 else "OW"
    save(ds, path)


def rgb(path, planar):
    ds = base("RGB", 3, 8, 8)
    ds.PlanarConfiguration = 1 if planar else 0
    pixels = [(sample(x, y, 255), sample(x, HEIGHT - 1 - y, 255), sample(WIDTH - 1 - x, y, 255))
              for y in range(HEIGHT) for x in range(WIDTH)]
    if planar:
        data = bytes(p[0] for p in pixels) + bytes(p[1] for p in pixels) + bytes(p[2] for p in pixels)
    else:
        data = bytes(c for p in pixels for c in p)
    ds.PixelData = data
    ds["PixelData"].VR = "OB"
    save(ds, path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    gray(os.path.join(out, "mono8.dcm"), "MONOCHROME2", 8, 8)
    gray(os.path.join(out, "mono1_8.dcm"), "MONOCHROME1", 8, 8)
    gray(os.path.join(out, "mono12.dcm"), "MONOCHROME2", 16, 12, spacing=["0.1", "0.2"])
    gray(os.path.join(out, "mono1_12.dcm"), "MONOCHROME1", 16, 12)
    gray(os.path.join(out, "signed16.dcm"), "MONOCHROME2", 16, 16, signed=True)
    rgb(os.path.join(out, "rgb.dcm"), False)
    rgb(os.path.join(out, "rgb_planar.dcm"), True)
    gray(os.path.join(out, "multiframe.dcm"), "MONOCHROME2", 16, 16, frames=3)


if __name__ == "__main__":
    main()
