// The coding entries of the image codec library HvxImgLibV2 (JPEG, JPEG 2000, PNG), declared for
// the library's own sources and tests (the program reaches them through the binding).
//
// Conventions of every entry: statuses are 0 for success and negative codes otherwise, whose
// text JpegGetErrorStr gives (the detailed text of the last failure on the calling thread while
// no later failure replaced it). Pixels are rows top row first, `step` bytes apart; colour pixels
// are in blue-green-red(-alpha) order; samples above 8 bits are 16-bit values holding `precision`
// significant bits in the low bits. Encoders return a new movable global memory block that the
// caller owns and frees. Colour codes: 1 gray, 2 RGB, 3 BGR, 4 YCbCr, 5 CMYK, 6 YCCK, 7 BGRA,
// 8 RGBA (0 unknown). No entry raises; each one may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imglib/ImgLibGlobalMemory.h"
#include "platform/imglib/ImgLibLog.h"
#include "platform/imglib/IppTypes.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// Statuses of the coding entries (besides 0).
enum : int {
    kCodecError = -1,          // the codec failed (details in the error text)
    kCodecBadArgument = -2,    // null pointer, empty data or impossible size or step
    kCodecUnsupported = -3,    // a channel, precision or colour combination the codec cannot code
    kCodecCorruptData = -4,    // the data is not a readable file of the format
    kCodecTooLarge = -5,       // the image exceeds the pixel buffer limit or memory
    kCodecSizeMismatch = -6,   // the destination size differs from the image size
};

extern "C" {

// Lends the calling thread's caller (memory and log) for its next calls (nullptr: none); returns
// the one lent before.
const TImgLibCaller* ImgLibSetCaller(const TImgLibCaller* caller);

const char* JpegGetErrorStr(int status);

// 8-bit samples: baseline JPEG (4:4:4) at the quality 1..100. Above 8 bits: quality 100 codes
// losslessly (predictor 1), below 100 as 12-bit extended JPEG. The codec codes 12 or 16 bits:
// lossless samples of 9 to 11 bits are scaled up to 12 and those of 13 to 15 bits to 16 (exact up
// to that factor; the file states 12 or 16), lossy ones are scaled to 12 bits. 1 (gray) or 3
// (BGR) channels. resolutionKnown writes the densities as dots per inch.
int JpegCompress(const void* src, int srcStep, IppiSize size, int channels, int precision, int quality,
                 int resolutionKnown, int dpiX, int dpiY, HGLOBAL* block, int* byteCount);
// The file's size, channels, precision and colour code; codingProcess 1 baseline, 2 extended,
// 3 progressive, 4 lossless; arithmetic 1 for arithmetic coding; reserved 0. Density unit 0 (none,
// densities give the aspect), 1 dots per inch, 2 dots per centimetre; 0, 0 and 0 without JFIF.
int JpegDecompressProps(const void* data, int byteCount, IppiSize* size, int* channels, int* precision, int* colour,
                        int* codingProcess, int* arithmetic, int* reserved, int* densityUnit, int* densityX,
                        int* densityY);
// Decodes into dst of exactly the image's size: colour 1 gray (1 channel), 3 BGR (3), 7 BGRA (4,
// alpha 255) or 5 CMYK (4, 0 = no ink, from CMYK and YCCK files). precision above 8 needs a
// file of more than 8 bits and gives 16-bit samples; 8 or less needs an 8-bit file. Data that
// ends early or entropy-coded data that does not decode fails with kCodecCorruptData (the image
// would be partly gray); the decoder's other warnings go to the caller's log (ImgLibSetCaller).
int JpegDecompress(const void* data, int byteCount, void* dst, int dstStep, IppiSize size, int channels,
                   int precision, int colour);

// JP2 file. 1 channel of 8 or 16-bit samples, 3 (BGR) or 4 (BGRA) channels of 8 bits. Quality
// 100 codes losslessly (reversible 5/3 wavelet), below 100 irreversibly at a compression ratio of
// 100 - quality. Pixels per metre above 0 are written as the capture resolution.
int Jpeg2kCompress(const void* src, int srcStep, IppiSize size, int channels, int precision, int colour, int quality,
                   int ppmX, int ppmY, HGLOBAL* block, int* byteCount);
// A JP2 file or J2K codestream: size, channels and precision as Jpeg2kDecompress delivers them,
// colour 1, 3 or 7, pixel sizes in micrometres from the JP2 resolution (0 when it has none).
int Jpeg2kDecompressProps(const void* data, int byteCount, IppiSize* size, int* channels, int* precision,
                          int* colour, double* pixelSizeX, double* pixelSizeY);
int Jpeg2kDecompress(const void* data, int byteCount, void* dst, int dstStep, IppiSize size, int channels,
                     int precision, int colour);

// 1 channel of 8 or 16-bit samples (precision below 16 is kept as significant bits), 3 (BGR) or
// 4 (BGRA) channels of 8 bits. Lossless; quality is not used. Pixels per metre above 0 are
// written as the physical pixel size.
int PngCompress(const void* src, int srcStep, IppiSize size, int channels, int precision, int colour, int quality,
                int ppmX, int ppmY, HGLOBAL* block, int* byteCount);
// Gray (with or without alpha) gives 1 channel, RGB and palette images 3, RGBA 4; precision 8,
// or 16 (the significant bits when the file states fewer) for 16-bit files.
int PngDecompressProps(const void* data, int byteCount, IppiSize* size, int* channels, int* precision, int* colour,
                       int* ppmX, int* ppmY);
int PngDecompress(const void* data, int byteCount, void* dst, int dstStep, IppiSize size, int channels,
                  int precision, int colour);

}  // extern "C"

// The most threads one coding entry may use (JPEG 2000 codes on several): the processors the
// calling thread may run on, and no more than the limit a caller set. The program's binding sets
// it through ippSetNumThreads; threads below 1 lift the limit (the default). Process-wide.
void ImgLibSetCodecThreadLimit(int threads);
int ImgLibCodecThreadCount();

}  // namespace orbenta
