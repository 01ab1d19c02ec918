// Loaders of the small formats the image data's detection hands on: the raw 16-bit gray format
// with an "II" header, the "***DSEMF***" page description (a text header before an enhanced
// metafile) and LEAD files, which are recognised but never decoded (no LEAD decoder is bound).
// The metafile itself is rendered by the metafile loader installed in the image data's loaders
// (imaging/ui/MetafileImage.h); without one, a DSEMF page fails as an uninstalled metafile reader.
//
// Every failure raises: the stream's read error for short data, the DSEMF messages, the integer
// conversion error, "DoLoadLeadFromBuf: Lead not initialized". No locks: an image data object
// belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class TImageData;
class TStream;

// The raw format from the stream's position: a 44-byte header (rows and columns as signed 32-bit
// values at 32 and 36, bits per sample at 40) and rows x columns 16-bit little-endian samples, row
// after row. 9 bits or more give 16-bit gray, fewer 8-bit gray (the low byte of each sample). The
// file's first row is the bottom row of the picture. Pixel size and image time are not set.
void LoadRawIIImage(TImageData& image, TStream& stream);

// One "NAME=value|" argument of a DSEMF header: the value text when the name is expected (case
// ignored). A zero byte also ends a name or a value.
std::string DsemfReadArg(TStream& stream, const std::string& expected);
int32_t DsemfReadInt(TStream& stream, const std::string& expected);
double DsemfReadFloat(TStream& stream, const std::string& expected);
// Checks the signature and the eight arguments (none of which is used) and renders the metafile
// that follows, to the end of the stream, at dpi dots per inch.
void LoadDsemf(TImageData& image, TStream& stream, int32_t dpi);

// Reads the file ("LoadLeadFromFile: unable to read file: %s" when it cannot) and hands it to the
// loaders' DoLoadLeadFromBuf, which refuses it.
void LoadLeadFromFile(TImageData& image, const std::string& fileName, int32_t options);

// Installs LoadRawIIImage and LoadDsemf into the image data's loaders.
void InstallSmallFormatImageDataLoaders();

}  // namespace orbenta
