// TIFF files to and from packed DIBs in movable global memory blocks (40-byte header, colour table,
// rows bottom-up and 4-byte aligned), the form in which import, acquisition, the kept images and
// export exchange single images; and the reduction of 16-bit sample rows to 8 bits that the
// readers of 16-bit device images share.
//
// Loads read gray (1 to 16 bits), RGB/RGBA and 8-bit palette files in strips or tiles into 8-bit
// gray (1- and 4-bit files keep their depth), 24-bit or 8-bit palette DIBs, turned upright by the
// Orientation tag. A failed load returns none and tells why by the message mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// How a load tells its failures: 0 not at all (libtiff's warnings not logged either), 1 not at all
// (libtiff's warnings logged), 2 in an error message, 3 by raising Exception with the message.
// Every failure also goes to the image log.
inline constexpr uint8_t TiffMessageSilent = 0;
inline constexpr uint8_t TiffMessageSilentWithWarnings = 1;
inline constexpr uint8_t TiffMessageBox = 2;
inline constexpr uint8_t TiffMessageRaise = 3;

// "Error loading TIFF image <file>\r\n\r\n<detail>" (without a file name "Error loading TIFF
// image\r\n\r\n<detail>"), told by the message mode.
void ReportTiffLoadError(const std::string& FileName, const std::string& Detail, uint8_t MessageMode);

// Loads the first page. Reduce16Bit maps 16-bit samples through the adaptive window
// (ReduceAdaptive16, with FullRange, UseGamma and Gamma); other samples of more than 8 bits keep
// their upper 8 significant bits (those the image's largest sample uses). DefaultOrientation
// stands in for a missing Orientation tag. Description receives the ImageDescription tag. The
// pixel sizes are in micrometres (100 when the file gives no resolution; ResolutionKnown false
// then). Size is the DIB's total size. Details: "unable to load tiff library" (libtiff does not
// load), "unable to open tiff file", "unsupported image Format:\r\nw,x=%d,%d, bpp=%d", "the file
// is compressed with JPEG; this is not supported.", "unknown TIFFTAG_PHOTOMETRIC (%d).", "error
// reading image.", "unsupported image orientation:\r\n\r\nOrientation=%d" (the DIB is then
// returned as read, except with mode 3).
HGLOBAL LoadTiffToDibEx(const std::string& FileName, size_t& Size, bool Reduce16Bit, bool FullRange,
                        uint16_t DefaultOrientation, double& PixelSizeX, double& PixelSizeY, bool& ResolutionKnown,
                        std::string& Description, bool UseGamma, double Gamma, uint8_t MessageMode);
HGLOBAL LoadTiffToDib(const std::string& FileName, size_t& Size, bool Reduce16Bit, bool FullRange, double& PixelSizeX,
                      double& PixelSizeY, bool& ResolutionKnown, bool UseGamma, double Gamma, uint8_t MessageMode);
HGLOBAL LoadTiffToDibSimple(const std::string& FileName, size_t& Size, bool Reduce16Bit, bool FullRange, bool UseGamma,
                            double Gamma, uint8_t MessageMode);
// LoadTiffToDibSimple of a file already open for reading, read from its start through Descriptor
// only (left open); Name names the file in the reports.
HGLOBAL LoadTiffToDibFromDescriptor(int Descriptor, const std::string& Name, size_t& Size, bool Reduce16Bit,
                                    bool FullRange, bool UseGamma, double Gamma, uint8_t MessageMode);

// Writes a DIB: 24-bit as RGB, 1-, 4- and 8-bit as palette images with the DIB's colour table,
// 16- and 32-bit as RGB of their colours; LZW (with Predictor 2 for 8- and 24-bit data) when
// Compress; ResolutionUnit 3 with the DIB's pixels per metre / 100; the top row first. A non-zero
// FileDate becomes the file's modification time. False when anything fails (nothing reported),
// and then no file is left (an old one stays as it was).
bool SaveDibToTiffFile(const std::string& FileName, HGLOBAL Dib, bool Compress, TDateTime FileDate, bool Quiet);

// Writes gray rows of BitsPerSample (8 or 16) bits, RowStride bytes apart, without compression:
// with RowsTopDown the first row in memory is the top row of the file, else the last. Unless Quiet,
// failures show "Error creating tiff file:\r\n\r\n<file>" or "Error writing tiff
// file:\r\n\r\n<file>". False when anything failed.
bool SaveRawToTiffFile(const std::string& FileName, int32_t Width, int32_t RowStride, TDateTime FileDate,
                       int32_t Height, int32_t BitsPerSample, int32_t XPelsPerMeter, int32_t YPelsPerMeter,
                       const void* Pixels, bool Quiet, bool RowsTopDown);

// The adaptive window of 16-bit images: a histogram without the extreme levels, its lower end
// dropped when it holds little, smoothed over 30 levels, the window between the levels whose
// smoothed counts pass 2 % and 0.1 % of the peak (FullRange: the lowest and highest levels
// present), each sample mapped linearly (or by the power 1 - Gamma with UseGamma) into 0..255. An
// image holding only the levels 0 and 65535 maps them to 0 and 255.
void ReduceAdaptive16(const uint16_t* Source, int32_t Width, int32_t Height, int32_t SourceStep, uint8_t* Dest,
                      int32_t DestStep, bool FullRange, bool UseGamma, double Gamma);

// Rows of 16-bit words with SignificantBits (n) bits to rows of 8-bit samples: each word (bytes
// swapped first with SwapBytes; shifted down by 16 - n when LeftAligned) is masked by Mask and by
// 2^n - 1; without AutoWindow it keeps its upper 8 bits, with it the window found in its histogram
// (FullRange: the lowest and highest levels present) is stretched over 0..255, with UseGamma
// through the power 1 - Gamma; Invert gives 255 - value. Steps in bytes.
void TiffWriteRows16(const uint16_t* Source, int32_t Width, int32_t Height, uint8_t* Dest, int32_t SourceStep,
                     int32_t DestStep, bool AutoWindow, bool FullRange, bool Invert, bool LeftAligned, bool SwapBytes,
                     int32_t SignificantBits, uint16_t Mask, bool UseGamma, double Gamma);

}  // namespace orbenta
