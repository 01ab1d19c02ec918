// Binding of the image codec library HvxImgLibV2 (IPP and IPL primitives and the library's own
// coding entries), loaded at run time by name.
//
// The library file "libHvxImgLibV2.so" is looked for in the program's library folder: the folder
// of the running executable, then "../lib" beside it, then the system's library search. Every
// wrapper below binds the library first (LoadImgLib), so a caller never meets an unbound entry;
// a wrapper returns the entry's status unchanged, and raises "<name> does not exist in <path>"
// when the entry is optional under the library's rule and missing. Binding is serialised and the
// library counts as bound only once every entry is; unloading while other threads call wrappers
// is the caller's affair.
//
// On processors not made by Intel the binding sets KMP_AFFINITY to "none" once, before main (a
// start-up routine of this unit), for the library's OpenMP runtime; binding and rebinding never
// touch the environment, so they are safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/imglib/IppTypes.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// Which libraries must export a name of the binding table.
enum ImgLibRule : int32_t {
    ImgLibAlways = 0,  // every library
    ImgLibV7 = 1,      // only the library whose path contains "V7"
    ImgLibNotV7 = 2,   // only a library whose path does not
};

// Binds the library when it is not bound; raises with the binding's messages on failure (the
// module is then freed and the library stays unbound).
void LoadImgLib();
// Frees the module when it is loaded; the next wrapper call binds it again.
void UnloadImgLib();
// Full path of the loaded module (at most 260 characters), empty while unbound.
std::string GetImgLibFileName();
// Binds the library and tells whether it offers PngDecompress.
bool ImgLibHasPng();

// The binding state; meaningful while bound.
bool ImgLibIsLoaded();
bool ImgLibIsV7();
int32_t ImgLibVersion();  // major * 100 + minor
int32_t ImgLibCoreCount();
std::string ImgLibInfo();

// The thread count set at binding: the core count, at least 8.
int32_t ImgLibThreadCount(int32_t coreCount);

// Raises "Ipp error: (%d) %s" for every status but 0 (positive warnings included).
void CheckIppStatus(IppStatus status);
IppiRect MakeIppiRect(int32_t x, int32_t y, int32_t width, int32_t height);
IppiRect MakeIppiRectSize(int32_t x, int32_t y, IppiSize size);

// IPL-style resize of src's region of interest (or whole image) into dst's through the IPP
// resize: factors xDst / xSrc and yDst / ySrc; IPL interpolation 1 linear, 2 cubic,
// 3 super-sampling, anything else nearest neighbour (low four bits only). 8-bit one- and
// three-channel and 16-bit one-channel images; raises "iplResizeIpp: format not supported".
void iplResizeIpp(IplImage* src, IplImage* dst, int32_t xDst, int32_t xSrc, int32_t yDst, int32_t ySrc,
                  int32_t interpolation);

// Points the binding at another folder instead of the program's library folder (empty: back to
// the program's folder). Takes effect at the next binding; meant for tests of other builds.
void SetImgLibFolder(const std::string& folder);

// --- wrappers, one per entry the program calls -------------------------------------------------
#define OB_IMGLIB_ENTRY(ret, name, params, args) ret name params;
#define OB_IMGLIB_ENTRY_LABEL(ret, name, label, params, args) ret name params;
#include "imaging/codecs/HvxImgLibEntries.inc"
#undef OB_IMGLIB_ENTRY
#undef OB_IMGLIB_ENTRY_LABEL

// Without the library's entry: a new header with the source's attributes, zero-filled pixels,
// and the source copied in with iplCopy.
IplImage* iplCloneImage(const IplImage* image);
// Without the library's entry: one channel is copied (iplCopy); three pixel-ordered 8-bit
// channels give (b + g + r) div 3 per pixel; plane order raises "Invalid DataOrder (%d) for
// iplColorToGray", other channel counts "Invalid channels (%d) for iplColorToGray".
void iplColorToGray(IplImage* src, IplImage* dst);

// DicomDecode in its 16-argument form. The older library (path without "V7") takes neither the
// precision nor the high bit: it is called with the other 14 arguments, and then precision :=
// original precision and high bit := precision - 1.
int DicomDecode(const void* data, int byteCount, HGLOBAL* block, int* unused1, int* rowStep, IppiSize* size,
                int* samplesPerPixel, int* precision, int* originalPrecision, int* highBit, int* unused2,
                double* fallbackPixelSizeX, double* fallbackPixelSizeY, double* pixelSizeX, double* pixelSizeY,
                double* imageDateTime);

}  // namespace orbenta
