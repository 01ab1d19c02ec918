// Image files ".xyz" of the imaging-plate scanner's software, read into 8-bit gray DIBs. The
// scanner's own library (VistaScanLibraryName in the installation's vendor folder of the scanner,
// lib/orbenta/vendor/vistascan) reads them; for a
// file that library calls raw (its information call answers -1) the host reads the 16-bit samples
// itself. The library is loaded for each file and freed after it, so the scanner software may be
// installed, replaced or removed while the program runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

inline constexpr const char* VistaScanLibraryName = "libVistaScan.so";

// The fixed English text of a result code of the scanner library.
std::string VistaScanErrorText(int32_t Code);

// For a code other than 0 shows VistaScanErrorText(Code) in an error box. True for 0 and for the
// scanner's warnings (-10000 and below): their image is still used.
bool CheckVistaScanResult(int32_t Code);
// The same with the box shown by Show (a module's boxes go through its host).
bool CheckVistaScanResult(int32_t Code, const std::function<void(const std::string&)>& Show);

// The file's image as a packed 8-bit gray DIB (the caller's), or none after the error boxes that
// say why. The file is opened once first (never through a link, only a regular file of at most
// 1 GiB); the library and the host read it through that descriptor. Never raises.
HGLOBAL ReadVistaScanXyzImage(const std::string& FileName);
// The same with the scanner library taken from LibraryFolder instead of the vendor folder.
HGLOBAL ReadVistaScanXyzImageFrom(const std::string& LibraryFolder, const std::string& FileName);

// A raw file's bytes (two little-endian 16-bit words width and height, then width x height
// 16-bit samples, top row first) as a DIB without resolution; none with the reason in Problem
// for a zero size or fewer samples than the header promises. An allocation that fails gives
// none with Problem empty.
HGLOBAL XyzRawImageToDib(const uint8_t* Data, size_t Size, std::string& Problem);
// The samples of a raw file whose size another source gives (the header's two words are not
// used): the bytes after the 4-byte header, Width x Height little-endian 16-bit samples, top row
// first. None with the reason in Problem for a size that is not positive or a file shorter than
// the header and those samples.
const uint8_t* XyzRawSamples(const uint8_t* Data, size_t Size, int32_t Width, int32_t Height, std::string& Problem);

}  // namespace orbenta
