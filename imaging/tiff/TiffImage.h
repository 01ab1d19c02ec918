// TIFF files into and out of the image data object (imaging/core/ImageData.h) on libtiff.
//
// The reader takes one page of gray images of 1 to 16 bits, 8-bit palette, RGB, RGBA and YCbCr
// images in strips or tiles, in any TIFF orientation, and gives an uncompressed core of pixel format
// 1 (8-bit gray), 2 (24-bit colour) or 4 (16-bit gray) with rows bottom-up, plus pixel size, page
// count, image time and subfile types. The writer makes one-strip files of those three formats,
// optionally LZW-compressed. Both raise Exception with the messages below; a failed load leaves the
// image as it was, a failed save leaves no file (and an old file untouched).
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class TImageData;

// Page counts from 1; 0 or beyond the page count reads the first. ExpandPrecision moves samples of
// more than 8 bits up to fill 16 bits. Messages: "TIFF: file not found:\r\n\r\n<file>", "TIFF:
// unable to open tiff file.\r\n\r\n<file>", "TIFF: invalid image dimension.\r\n\r\n<file>", "TIFF:
// invalid grayscale channels or bits.\r\n\r\n<file>", "TIFF: invalid color channels or
// bits.\r\n\r\n<file>", "TIFF: invalid palette in palette image.\r\n\r\n<file>", "TIFF: invalid
// channels or bits for palette image.\r\n\r\n<file>", "TIFF: invalid bits per channel.\r\n\r\n<file>",
// "TIFF: error reading tile.\r\n\r\n<file>", "TIFF: error reading encoded strip.\r\n\r\n<file>".
// An unknown photometric value and an orientation above 8 show a warning and are read as they are.
void LoadTiffFile(TImageData& Image, const std::string& FileName, int32_t Page, bool ExpandPrecision);

// Writes the uncompressed core: PlanarConfiguration 1, Compression 5 (LZW, with Predictor 2 for
// 8-bit samples) or 1, one strip, ResolutionUnit 2 with the resolution in dpi (0 for an unknown
// pixel size), Orientation 1, the samples of the pixel format, and the image time as DateTime in
// TIFF's form "YYYY:MM:DD HH:MM:SS"; a non-zero image time also becomes the file's modification
// time. Raises "TIFF: image has invalid datatype: %d", "TIFF: unable to create tiff
// file.\r\n\r\n<file>", "TIFF: exception writing scanlines" or "Tiff: error setting file date".
void SaveTiffFile(TImageData& Image, const std::string& FileName, bool Compress);

// Installs LoadTiffFile and SaveTiffFile into the image data's loaders (ImageDataLoaders()). Call at
// start-up, before other threads load images.
void InstallTiffImageDataLoaders();

}  // namespace orbenta
