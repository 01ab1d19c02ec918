// The libtiff binding of the TIFF readers and writers, and what they share: opening a file with
// libtiff's messages sent to the image log, tag reading with defaults, decoding the pixels strip by
// strip or tile by tile into whole rows, the colour map, the resolution, the orientation table and
// the gray ramp tables.
//
// One libtiff serves all three of the original's library files (variant 1 decodes JPEG data as
// variant 0 does): the variant is kept as state only. libtiff is loaded where a TIFF file is first
// read or written, not linked: it brings the libraries of its codecs (Lerc, deflate, JBIG, WebP
// and others) into the process. Every call into it goes through LibTiff.
//
// Threads: every open file has its own message handlers (libtiff's per-handle handlers), so files
// may be read on several threads at once; nothing of libtiff reaches the terminal or a message box.
#pragma once

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Dib.h"

namespace orbenta {

// ---- binding state -----------------------------------------------------------------------------

// X(name) for every libtiff function called here, without its prefix "TIFF".
#define OB_LIBTIFF_FUNCTIONS(X)                                                                                      \
    X(Cleanup) X(Clientdata) X(Close) X(ComputeTile) X(FdOpen) X(FdOpenExt) X(GetField) X(GetFieldDefaulted)       \
    X(GetMapFileProc) X(GetSizeProc) X(GetStrileByteCount) X(GetStrileOffset) X(GetUnmapFileProc) X(IsByteSwapped) \
    X(IsCODECConfigured) X(IsTiled) X(NumberOfDirectories) X(NumberOfStrips) X(NumberOfTiles) X(OpenExt)           \
    X(OpenOptionsAlloc) X(OpenOptionsFree) X(OpenOptionsSetErrorHandlerExtR) X(OpenOptionsSetMaxSingleMemAlloc)    \
    X(OpenOptionsSetWarningHandlerExtR) X(RGBAImageBegin) X(RGBAImageEnd) X(RGBAImageGet) X(RGBAImageOK)           \
    X(ReadEncodedStrip) X(ReadEncodedTile) X(ReadRGBAImageOriented) X(ReadScanline) X(ScanlineSize64)             \
    X(SetDirectory) X(SetErrorHandler) X(SetField) X(SetWarningHandler) X(StripSize64) X(TileRowSize64)            \
    X(TileSize64) X(VStripSize64) X(WriteRawStrip) X(WriteScanline)

// One pointer per function of the list, named as the function without its prefix.
struct TTiffEntries {
#define OB_LIBTIFF_ENTRY(name) decltype(&TIFF##name) name;
    OB_LIBTIFF_FUNCTIONS(OB_LIBTIFF_ENTRY)
#undef OB_LIBTIFF_ENTRY
};

// libtiff's entries, the library loaded and bound on the first call; raises Exception "<path> could
// not be loaded: <reason>" or "<path> has no entry <name>".
const TTiffEntries& LibTiff();

// Records the variant (1 and 2 by their number, any other value 0) and its file name, and loads.
void SelectTiffLibVariant(int32_t Variant);
int32_t TiffLibVariant();
// "TiffLib32LS8.dll", "TiffLib32LL8.dll" or "TiffLib32LL16.dll": the name the messages give.
std::string TiffLibFileName();
// Loads libtiff (LibTiff) unless it is loaded; false, with the reason in the image log, when it
// cannot be. The readers and writers then fail with their "unable to load tiff library" error.
bool LoadTiffLib();
// Marks the library as not loaded; it stays in the process.
void FreeTiffLib();
// Whether LoadTiffLib succeeded since the last FreeTiffLib.
bool IsTiffLibLoaded();

// ---- gray ramps --------------------------------------------------------------------------------

// The table for samples of Bits (1 to 7) bits: 2^Bits entries, entry i = round(i / (2^Bits - 1) x
// 255), so the lowest input maps to 0 and the highest to 255. Built at compile time.
const uint8_t* GrayRampTable(int32_t Bits);

// ---- open files --------------------------------------------------------------------------------

// A TIFF file opened through libtiff whose errors (and warnings, when asked) go to the image log as
// "TIFF: <module>: <text>", level 1 (warnings 0). Closed with the object.
class TTiffFile {
public:
    // Mode as TIFFOpen takes it ("r", "w"). Check with the bool operator whether it opened.
    TTiffFile(const std::string& FileName, const char* Mode, bool LogWarnings = true);
    // Over an open descriptor (Name for the messages), which stays open after Close: libtiff only
    // flushes what it holds into it. A reader starts at the descriptor's current offset.
    TTiffFile(int Descriptor, const std::string& Name, const char* Mode, bool LogWarnings = true);
    ~TTiffFile();
    TTiffFile(const TTiffFile&) = delete;
    TTiffFile& operator=(const TTiffFile&) = delete;

    TIFF* Handle() const { return tiff_; }
    explicit operator bool() const { return tiff_ != nullptr; }
    // libtiff's last error on this file, empty without one.
    const std::string& LastError() const { return lastError_; }
    // Closes the file (writing what is pending); false when libtiff reported an error meanwhile.
    bool Close();

    // A tag's value, or Default when absent (TIFFGetField).
    uint32_t Get32(uint32_t Tag, uint32_t Default) const;
    uint16_t Get16(uint32_t Tag, uint16_t Default) const;
    float GetFloat(uint32_t Tag, float Default) const;
    // A tag's value with libtiff's defaults (TIFFGetFieldDefaulted), or Default.
    uint32_t Defaulted32(uint32_t Tag, uint32_t Default) const;
    uint16_t Defaulted16(uint32_t Tag, uint16_t Default) const;

private:
    static int OnError(TIFF* tiff, void* user, const char* module, const char* format, va_list args);
    static int OnWarning(TIFF* tiff, void* user, const char* module, const char* format, va_list args);

    void Open(const std::function<TIFF*(TIFFOpenOptions*)>& OpenWith);

    TIFF* tiff_ = nullptr;
    bool keepDescriptor_ = false;
    bool logWarnings_ = true;
    bool failed_ = false;
    std::string lastError_;
};

// Writes a TIFF file through a temporary file beside it that replaces FileName only when complete
// (platform/rtl/SafeFileWrite.h): Write sets the tags and writes the rows. False, with Error set,
// when the file cannot be made, Write returns false or libtiff reports an error; an exception of
// Write passes on, and in every failure the old file stays as it was.
bool WriteTiffFileSafely(const std::string& FileName, const std::function<bool(TTiffFile& File)>& Write,
                         std::string& Error);

// The layout tags every writer sets: contiguous samples, Width x Height in one strip, LZW (with
// the horizontal predictor when Predict) or no compression.
void SetTiffStripLayout(TIFF* Tiff, uint32_t Width, uint32_t Height, bool Compress, bool Predict);

// ---- pixels ------------------------------------------------------------------------------------

// What a reader gets of the current directory.
struct TTiffLayout {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t SamplesPerPixel = 1;
    uint16_t BitsPerSample = 1;
};

// Refuses the current directory with Exception(Failure), before anything is allocated for its
// pixels, when its strips or tiles cannot hold the image it declares: uncompressed data must be in
// the file whole; compressed data must be large enough to decode into its strip or tile at the
// compression's highest ratio, and at least present where the compression sets no bound (such
// data is decoded into memory that is committed only as the rows arrive).
void CheckTiffDataPresent(const TTiffFile& File, const TTiffLayout& Layout, const std::string& Failure);

// Whether ReadTiffScanlines can read the current directory: strips, contiguous samples, and a
// compression that decodes row by row (none, LZW, Deflate, PackBits).
bool TiffReadsByScanline(const TTiffFile& File);

// Decodes the current directory row by row straight into Target(row) (top row of the file first),
// which takes RowBytes bytes, and hands each decoded row to Decoded; raises Exception(Failure) when
// a row does not decode or the file's rows are not RowBytes long.
void ReadTiffScanlines(const TTiffFile& File, const TTiffLayout& Layout, uint64_t RowBytes, const std::string& Failure,
                       const std::function<uint8_t*(uint32_t Row)>& Target,
                       const std::function<void(uint8_t* Row)>& Decoded);

// Hands every row of the current directory (top row of the file first, RowBytes bytes) to Sink
// straight from the file's mapped bytes, when they are the decoded rows: uncompressed strips of
// contiguous samples, most significant bit first, in the processor's byte order (or of bytes).
// False, with nothing handed over, for any other layout or when the file cannot be mapped.
bool ReadTiffRawRows(const TTiffFile& File, const TTiffLayout& Layout, uint64_t RowBytes,
                     const std::function<void(uint32_t Row, const uint8_t* Samples)>& Sink);

// Decodes the current directory band by band (a strip, or a row of tiles) and hands every row of
// packed samples (top row of the file first, RowBytes = TIFFScanlineSize bytes) to Sink. Every
// size is checked in 64 bits against the pixel buffer limit before it is allocated. Raises
// Exception(StripFailure) when a strip, Exception(TileFailure) when a tile does not decode or holds
// fewer bytes than its rows need; separate planes of several samples raise "TIFF: separate colour
// planes are not supported".
void ReadTiffRows(const TTiffFile& File, const TTiffLayout& Layout, const std::string& StripFailure,
                  const std::string& TileFailure, const std::function<void(uint32_t Row, const uint8_t* Samples)>& Sink);

// The image through libtiff's RGBA reader (every photometric and compression libtiff knows), rows in
// the file's own order, each Width pixels of blue, green, red. Raises Exception(Failure).
void ReadTiffRgbRows(const TTiffFile& File, const TTiffLayout& Layout, uint16_t Orientation,
                     const std::string& Failure, const std::function<void(uint32_t Row, const uint8_t* Bgr)>& Sink);

// Unpacks Count samples of Bits (1 to 16) bits each, most significant bit first as TIFF packs
// them; 16-bit samples are taken as libtiff delivers them (native order).
void UnpackTiffSamples(const uint8_t* Row, int32_t Bits, uint32_t Count, const std::function<void(uint32_t Index, uint32_t Value)>& Out);

// The colour map of a palette image as 256 colour-table entries (blue, green, red, 0): components
// taken as 8-bit values when all are below 256, else scaled v x 255 / 65535. Gray when in every
// entry the three 16-bit components differ pairwise by at most 4. False without a colour map.
struct TTiffPalette {
    std::array<TRGBQuad, 256> Entries{};
    bool Gray = false;
};
bool ReadTiffPalette(const TTiffFile& File, uint16_t BitsPerSample, TTiffPalette& Palette);

// The resolution tags as pixels per centimetre: units 2 (inch) and 1 (none) divide by 2.54, other
// units are taken as centimetres. Known only when both resolutions are non-zero.
struct TTiffResolution {
    double PerCmX = 0;
    double PerCmY = 0;
    bool Known = false;
    uint16_t Unit = 1;
};
TTiffResolution ReadTiffResolution(const TTiffFile& File);

// The steps that turn a picture read with TIFF row r as stored row r (rows bottom-up) upright, for
// orientations 0 to 8: a rotation (0, 90, 180, 270; the quarter turn of stored coordinates of
// TImageProcessor::RotateTo), then mirrors. Supported false above 8.
struct TTiffOrientationSteps {
    int32_t Rotate = 0;
    bool MirrorX = false;
    bool MirrorY = false;
    bool Supported = true;
};
TTiffOrientationSteps TiffOrientationSteps(uint16_t Orientation);

}  // namespace orbenta
