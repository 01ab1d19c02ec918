/*
 * Binds libtiff's functions at run time and wraps an open TIFF in an object that collects
 * libtiff's messages and closes the file. Callers open a TTiffFile, build a TTiffLayout, may test
 * with CheckTiffDataPresent that the file can hold its image, and then pull rows through one of
 * several readers, which hand them to a callback in file order. The readers differ in cost: mapped
 * raw rows, single scanlines, whole strips or tiles, or libtiff's RGBA conversion. Failures reach
 * the caller as an Exception carrying its own text, while libtiff's wording goes to the log and
 * LastError.
 */
#include "imaging/tiff/TiffLib.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// ---- binding state -----------------------------------------------------------------------------

std::atomic<int32_t>& Variant()
{
    static std::atomic<int32_t> variant{0};
    return variant;
}

// Records only that LoadTiffLib succeeded and FreeTiffLib has not been called since. LibTiff()
// does not consult it, so files can be opened whatever it says.
std::atomic<bool>& Loaded()
{
    static std::atomic<bool> loaded{false};
    return loaded;
}

// ---- gray ramps --------------------------------------------------------------------------------

// Entry i of the n-bit ramp, rounded half to even (the halves do not occur for 1 to 7 bits, but the
// rule is the system's).
constexpr uint8_t RampEntry(int32_t bits, int32_t i)
{
    // Works in doubled units so that a half shows up as an odd number without floating point. For
    // 3 bits and i = 2, 1020 / 7 gives 145 with a remainder; 145 is odd and not exact, so 72
    // becomes 73 (the true value is 72.86). For i = 1, 72 is even and gives 36 (true value 36.43).
    const int32_t top = (1 << bits) - 1;
    const int32_t scaled = i * 255 * 2 / top;  // twice the value, truncated
    const bool exact = i * 255 * 2 % top == 0;
    int32_t value = scaled / 2;
    if (scaled % 2 == 1) value += exact ? value % 2 : 1;  // a half goes to the even neighbour
    return static_cast<uint8_t>(value);
}

// The first index is the bit count, so table 0 stays zero, as do the entries from 2^bits upward in
// the others. The 3-bit table, for instance, has values in entries 0 to 7 and zeros in 8 to 127.
struct TGrayRamps {
    std::array<std::array<uint8_t, 128>, 8> Tables{};
    constexpr TGrayRamps()
    {
        for (int32_t bits = 1; bits <= 7; ++bits)
            for (int32_t i = 0; i < (1 << bits); ++i) Tables[bits][i] = RampEntry(bits, i);
    }
};

// Evaluated at compile time, so the tables are ready before any static constructor runs and need
// no locking.
constexpr TGrayRamps GrayRamps{};

// ---- messages ----------------------------------------------------------------------------------

std::string FormatMessage(const char* module, const char* format, va_list args)
{
    // Longer messages are cut to 1023 characters; vsnprintf still ends them with a zero.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format != nullptr ? format : "", args);
    return std::string("TIFF: ") + (module != nullptr && *module != '\0' ? std::string(module) + ": " : "") + text;
}

// Messages libtiff gives outside any open file (it has few) go to the log as well, never to the
// terminal.
void GlobalError(const char* module, const char* format, va_list args)
{
    LogImage(FormatMessage(module, format, args), llInfo);
}

void GlobalWarning(const char* module, const char* format, va_list args)
{
    LogImage(FormatMessage(module, format, args), llTrace);
}

// The handlers are process-wide in libtiff, so they are set once however many files are opened.
// Should binding the library throw inside call_once, the flag stays unset and the next open tries
// again.
void InstallGlobalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        LibTiff().SetErrorHandler(&GlobalError);
        LibTiff().SetWarningHandler(&GlobalWarning);
    });
}

struct TOptionsFree {
    void operator()(TIFFOpenOptions* options) const { LibTiff().OpenOptionsFree(options); }
};

}  // namespace

// ---- binding state -----------------------------------------------------------------------------

void SelectTiffLibVariant(int32_t Variant_)
{
    // The order matters: the loaded flag is cleared first, so that it reflects only the attempt
    // made after the switch. Numbers other than 1 and 2 become 0. A failed load is not reported
    // here; IsTiffLibLoaded tells.
    FreeTiffLib();
    Variant() = Variant_ == 1 || Variant_ == 2 ? Variant_ : 0;
    LoadTiffLib();
}

int32_t TiffLibVariant() { return Variant(); }

// The variant selects the name returned here and nothing else in this code: LibTiff() binds from
// OB_LIBTIFF_PATH whichever variant is set.
std::string TiffLibFileName()
{
    switch (Variant()) {
    case 1: return "TiffLib32LL8.dll";
    case 2: return "TiffLib32LL16.dll";
    default: return "TiffLib32LS8.dll";
    }
}

const TTiffEntries& LibTiff()
{
    return SystemLibraryEntries<TTiffEntries>(
        OB_LIBTIFF_PATH, [](const TSystemLibrary& library, TTiffEntries& entries) {
// Expands once per function in the list, so that the member OpenExt, for example, is bound to the
// export TIFFOpenExt. A new function needs only its entry in OB_LIBTIFF_FUNCTIONS.
#define OB_LIBTIFF_BIND(name) library.Bind(entries.name, "TIFF" #name);
            OB_LIBTIFF_FUNCTIONS(OB_LIBTIFF_BIND)
#undef OB_LIBTIFF_BIND
        });
}

// Turns a binding failure into a logged message and false. On failure the flag keeps its former
// value, which is why SelectTiffLibVariant clears it beforehand.
bool LoadTiffLib()
{
    try {
        LibTiff();
    } catch (const Exception& e) {
        LogImage("TIFF: " + e.Message, llInfo);
        return false;
    }
    Loaded() = true;
    return true;
}

// Clears the flag only. The library stays bound, so TTiffFile objects that are still open can go
// on reading and can be closed.
void FreeTiffLib() { Loaded() = false; }

bool IsTiffLibLoaded() { return Loaded(); }

// The pointer is to static storage and is never freed by the caller. Bit counts outside 1 to 7
// give nullptr, 8 included, so callers must test the result. Only the first 2^Bits entries are
// meaningful.
const uint8_t* GrayRampTable(int32_t Bits)
{
    if (Bits < 1 || Bits > 7) return nullptr;
    return GrayRamps.Tables[static_cast<size_t>(Bits)].data();
}

// ---- open files --------------------------------------------------------------------------------

TTiffFile::TTiffFile(const std::string& FileName, const char* Mode, bool LogWarnings) : logWarnings_(LogWarnings)
{
    Open([&](TIFFOpenOptions* options) { return LibTiff().OpenExt(FileName.c_str(), Mode, options); });
}

// The descriptor remains the caller's: Close finishes the TIFF but does not close it. Name serves
// libtiff for its messages only.
TTiffFile::TTiffFile(int Descriptor, const std::string& Name, const char* Mode, bool LogWarnings)
    : keepDescriptor_(true), logWarnings_(LogWarnings)
{
    Open([&](TIFFOpenOptions* options) { return LibTiff().FdOpenExt(Descriptor, Name.c_str(), Mode, options); });
}

// Shared by both constructors, which differ only in the libtiff call they pass in. When it fails
// nothing is thrown; the object simply has no handle, and callers must test it before use.
void TTiffFile::Open(const std::function<TIFF*(TIFFOpenOptions*)>& OpenWith)
{
    InstallGlobalHandlers();
    // Needed only during the open call: libtiff copies the handlers and limits into its own
    // handle, so the options can be freed on return.
    const std::unique_ptr<TIFFOpenOptions, TOptionsFree> options(LibTiff().OpenOptionsAlloc());
    if (!options) return;
    // The address of this object goes to libtiff as user data, so the object must stay where it is
    // for as long as the file is open.
    LibTiff().OpenOptionsSetErrorHandlerExtR(options.get(), &TTiffFile::OnError, this);
    LibTiff().OpenOptionsSetWarningHandlerExtR(options.get(), &TTiffFile::OnWarning, this);
    // libtiff's own buffers (strip offsets, directory entries) stay within the pixel limit too.
    LibTiff().OpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(PixelBufferLimit()));
    tiff_ = OpenWith(options.get());
}

TTiffFile::~TTiffFile() { Close(); }

// May be called more than once: the handle is cleared, so the destructor's call does nothing after
// an explicit one. The result covers every error reported since opening, not just those of
// closing, because failed_ is never reset here. Writers must call it themselves, as an error
// during the final flush would go unnoticed in the destructor.
bool TTiffFile::Close()
{
    if (tiff_ != nullptr) {
        TIFF* tiff = tiff_;
        // Both write what is pending and may still report through the handlers.
        if (keepDescriptor_) {
            LibTiff().Cleanup(tiff);
        } else {
            LibTiff().Close(tiff);
        }
        tiff_ = nullptr;
    }
    return !failed_;
}

void SetTiffStripLayout(TIFF* Tiff, uint32_t Width, uint32_t Height, bool Compress, bool Predict)
{
    LibTiff().SetField(Tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    LibTiff().SetField(Tiff, TIFFTAG_COMPRESSION, Compress ? COMPRESSION_LZW : COMPRESSION_NONE);
    // Has to follow the compression tag: the predictor belongs to the LZW codec, and libtiff does
    // not know the tag until that codec is selected.
    if (Compress && Predict) LibTiff().SetField(Tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    LibTiff().SetField(Tiff, TIFFTAG_IMAGELENGTH, Height);
    LibTiff().SetField(Tiff, TIFFTAG_IMAGEWIDTH, Width);
    // As many rows per strip as the image has makes the whole image one strip.
    LibTiff().SetField(Tiff, TIFFTAG_ROWSPERSTRIP, Height);
}

bool WriteTiffFileSafely(const std::string& FileName, const std::function<bool(TTiffFile& File)>& Write,
                         std::string& Error)
{
    Error.clear();
    int error = 0;
    const bool written = TryWriteFileSafely(
        FileName,
        [&](int fd) {
            // The "m" turns off libtiff's memory mapping. The descriptor belongs to
            // TryWriteFileSafely, hence the constructor that leaves it open.
            TTiffFile file(fd, FileName, "wm");
            if (!file) {
                Error = file.LastError();
                return EIO;
            }
            const bool rows = Write(file);
            // Closes even when Write has failed, and before LastError is read, since closing
            // writes the directory and can raise the first error itself.
            const bool closed = file.Close();
            if (!rows || !closed) {
                Error = file.LastError();
                return EIO;
            }
            return 0;
        },
        error);
    // Covers failures without a libtiff message: those of the file handling around the callback,
    // and a Write that returned false on its own, which shows up as the text for EIO.
    if (!written && Error.empty()) Error = std::strerror(error);
    return written;
}

int TTiffFile::OnError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* self = static_cast<TTiffFile*>(user);
    const std::string text = FormatMessage(module, format, args);
    LogImage(text, llInfo);
    // Only the latest message is kept, while the log receives each of them.
    if (self != nullptr) {
        self->failed_ = true;
        self->lastError_ = text;
    }
    return 1;  // handled: libtiff's global handler is not called
}

int TTiffFile::OnWarning(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    const auto* self = static_cast<const TTiffFile*>(user);
    if (self == nullptr || self->logWarnings_) LogImage(FormatMessage(module, format, args), llTrace);
    return 1;
}

namespace {

// One tag's value, or Fallback when the file (or, for the defaulted getter, libtiff) has none.
using TFieldGetter = int (*)(TIFF*, uint32_t, ...);

// T must have exactly the type libtiff stores for the tag, because the value is written through an
// untyped variadic pointer. Asking for a 32-bit tag with a 16-bit T would write past the variable.
template <class T>
T FieldOr(TFieldGetter getter, TIFF* tiff, uint32_t tag, T fallback)
{
    T value{};
    return getter(tiff, tag, &value) == 1 ? value : fallback;
}

}  // namespace

uint32_t TTiffFile::Get32(uint32_t Tag, uint32_t Default) const
{
    return FieldOr(LibTiff().GetField, tiff_, Tag, Default);
}

uint16_t TTiffFile::Get16(uint32_t Tag, uint16_t Default) const
{
    return FieldOr(LibTiff().GetField, tiff_, Tag, Default);
}

float TTiffFile::GetFloat(uint32_t Tag, float Default) const
{
    return FieldOr(LibTiff().GetField, tiff_, Tag, Default);
}

uint32_t TTiffFile::Defaulted32(uint32_t Tag, uint32_t Default) const
{
    return FieldOr(LibTiff().GetFieldDefaulted, tiff_, Tag, Default);
}

uint16_t TTiffFile::Defaulted16(uint32_t Tag, uint16_t Default) const
{
    return FieldOr(LibTiff().GetFieldDefaulted, tiff_, Tag, Default);
}

// ---- pixels ------------------------------------------------------------------------------------

namespace {

// Left uncleared: the decoder writes what it decodes, and memory is committed only as it does.
std::unique_ptr<uint8_t[]> CheckedBuffer(uint64_t bytes, const char* what)
{
    // Zero is what libtiff's size functions return when their calculation fails, so it is refused
    // here. The upper bound keeps the cast to a signed value from turning negative.
    if (bytes == 0 || bytes > static_cast<uint64_t>(INT64_MAX)) {
        throw EImageTooLarge(Format("%s: invalid buffer size", what));
    }
    CheckedPixelBufferSize(static_cast<int64_t>(bytes), 1, 1, what);
    return std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(bytes));
}

// The most bytes one byte of data decodes into, 0 where the compression sets no bound. PackBits
// repeats a byte 128 times for 2; LZW's strings grow by one byte per 9- to 12-bit code until the
// table is full (about 1,400 to 1); Deflate codes a 258-byte copy in 2 bits at best; a JPEG
// block of 64 samples takes at least 2 bits; a fax row takes at least 1 bit.
uint64_t MaxTiffExpansion(uint16_t compression, uint64_t rowBytes)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 2048;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_JPEG: return 1024;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return 8 * std::max<uint64_t>(rowBytes, 1);
    // The other codecs libtiff has: a bound above every ratio listed here, so a few bytes cannot
    // claim a frame of any size.
    default: return 4096;
    }
}

// Gives a value from 1 to Height for a non-empty image, so callers can divide by it. A file
// without the tag gets libtiff's default of 2^32 - 1, which becomes Height: one strip for the
// whole image.
uint32_t RowsPerStrip(TIFF* tiff, const TTiffLayout& layout)
{
    uint32_t rowsPerStrip = 0;
    if (LibTiff().GetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1 || rowsPerStrip == 0 ||
        rowsPerStrip > layout.Height) {
        rowsPerStrip = layout.Height;
    }
    return rowsPerStrip;
}

void ReadStrips(TIFF* tiff, const TTiffLayout& layout, uint64_t rowBytes, const std::string& failure,
                const std::function<void(uint32_t, const uint8_t*)>& sink)
{
    const uint32_t rowsPerStrip = RowsPerStrip(tiff, layout);
    const uint64_t stripBytes = LibTiff().StripSize64(tiff);
    const std::unique_ptr<uint8_t[]> strip = CheckedBuffer(stripBytes, "TIFF strip");
    const uint32_t strips = LibTiff().NumberOfStrips(tiff);
    uint32_t row = 0;
    for (uint32_t s = 0; row < layout.Height; ++s) {
        // The last strip may be shorter: with 100 rows in strips of 32, the loop asks for 32, 32,
        // 32 and 4.
        const uint32_t rows = std::min(rowsPerStrip, layout.Height - row);
        if (s >= strips) throw Exception(failure);
        const tmsize_t got = LibTiff().ReadEncodedStrip(tiff, s, strip.get(), static_cast<tmsize_t>(stripBytes));
        // A short read must fail, because the buffer was never cleared and the missing rows would
        // be stray memory. Rows of earlier strips have already gone to the sink by then, so a
        // caller has to discard its partial image on an exception.
        if (got < 0 || static_cast<uint64_t>(got) < rows * rowBytes) throw Exception(failure);
        for (uint32_t r = 0; r < rows; ++r) sink(row + r, strip.get() + r * rowBytes);
        row += rows;
    }
}

void ReadTiles(TIFF* tiff, const TTiffLayout& layout, uint64_t rowBytes, const std::string& failure,
               const std::function<void(uint32_t, const uint8_t*)>& sink)
{
    uint32_t tileWidth = 0, tileLength = 0;
    LibTiff().GetFieldDefaulted(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    LibTiff().GetFieldDefaulted(tiff, TIFFTAG_TILELENGTH, &tileLength);
    const uint64_t bitsPerPixel = static_cast<uint64_t>(layout.BitsPerSample) * layout.SamplesPerPixel;
    // Tiles are placed at byte offsets: their width must fill whole bytes (TIFF asks multiples of 16).
    if (tileWidth == 0 || tileLength == 0 || tileWidth * bitsPerPixel % 8 != 0) throw Exception(failure);
    const uint64_t tileRowBytes = LibTiff().TileRowSize64(tiff);
    const uint64_t tileBytes = LibTiff().TileSize64(tiff);
    if (tileRowBytes == 0 || tileBytes < tileRowBytes * tileLength) throw Exception(failure);
    const std::unique_ptr<uint8_t[]> tile = CheckedBuffer(tileBytes, "TIFF tile");
    const uint32_t bandRows = std::min(tileLength, layout.Height);
    // Holds one horizontal row of tiles, assembled to full image width, because the sink expects
    // complete rows. It is reused for the next row of tiles, so the sink must not keep the
    // pointers it gets.
    const std::unique_ptr<uint8_t[]> band = CheckedBuffer(rowBytes * bandRows, "TIFF tile row");
    for (uint32_t y = 0; y < layout.Height; y += tileLength) {
        const uint32_t rows = std::min(tileLength, layout.Height - y);
        for (uint32_t x = 0; x < layout.Width; x += tileWidth) {
            const ttile_t index = LibTiff().ComputeTile(tiff, x, y, 0, 0);
            const tmsize_t got = LibTiff().ReadEncodedTile(tiff, index, tile.get(), static_cast<tmsize_t>(tileBytes));
            // Only the rows inside the image are required; at the bottom edge the padding rows of
            // a tile may be missing.
            if (got < 0 || static_cast<uint64_t>(got) < tileRowBytes * rows) throw Exception(failure);
            const uint64_t columns = std::min<uint64_t>(tileWidth, layout.Width - x);
            const uint64_t offset = x * bitsPerPixel / 8;
            // Cuts off the padding at the right edge. For a 1-bit image 100 pixels wide with
            // 64-pixel tiles, a row has 13 bytes; the tile at x = 64 starts at byte 8 and brings
            // 36 columns, so (36 + 7) / 8 = 5 bytes are copied, ending exactly at byte 13.
            const uint64_t bytes = std::min<uint64_t>((columns * bitsPerPixel + 7) / 8, rowBytes - offset);
            for (uint32_t r = 0; r < rows; ++r) {
                std::memcpy(band.get() + r * rowBytes + offset, tile.get() + r * tileRowBytes, static_cast<size_t>(bytes));
            }
        }
        for (uint32_t r = 0; r < rows; ++r) sink(y + r, band.get() + r * rowBytes);
    }
}

}  // namespace

// A cheap test against headers that claim far more pixels than the file could contain, meant to
// run before the image is allocated. It is a necessary condition only: data that passes can still
// fail to decode. Layout.Height must be at least 1, since both Height - 1 and the division by the
// strip height rely on it.
void CheckTiffDataPresent(const TTiffFile& File, const TTiffLayout& Layout, const std::string& Failure)
{
    TIFF* tiff = File.Handle();
    const uint16_t compression = File.Defaulted16(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    const TTiffEntries& lib = LibTiff();
    // A compression libtiff cannot decode fails anyway: before the image is allocated.
    if (lib.IsCODECConfigured(compression) == 0) throw Exception(Failure);
    const uint64_t fileSize = lib.GetSizeProc(tiff)(lib.Clientdata(tiff));
    const uint64_t expansion = MaxTiffExpansion(compression, static_cast<uint64_t>(lib.ScanlineSize64(tiff)));
    const bool tiled = lib.IsTiled(tiff) != 0;
    const uint32_t count = tiled ? lib.NumberOfTiles(tiff) : lib.NumberOfStrips(tiff);
    const uint32_t rowsPerStrip = RowsPerStrip(tiff, Layout);
    const uint32_t stripsPerPlane = (Layout.Height - 1) / rowsPerStrip + 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = lib.GetStrileOffset(tiff, i);
        // Counts only bytes that lie within the file; a strip or tile starting at or beyond the
        // end has none. Comparing the offset first keeps the subtraction from wrapping.
        const uint64_t present = offset < fileSize ? std::min(lib.GetStrileByteCount(tiff, i), fileSize - offset) : 0;
        // With separate planes the strips are numbered plane after plane, so the index wraps. For
        // 100 rows in strips of 32 there are 4 per plane: strip 3 starts at row 96 and holds 4
        // rows, strip 4 starts at row 0 of the second plane. Tiles do not use this value; each
        // counts at its full size, as edge tiles are stored padded.
        const uint32_t first = i % stripsPerPlane * rowsPerStrip;
        const uint64_t decoded = tiled ? static_cast<uint64_t>(lib.TileSize64(tiff))
                                       : static_cast<uint64_t>(
                                             lib.VStripSize64(tiff, std::min(rowsPerStrip, Layout.Height - first)));
        // Rounds the least byte count up. An LZW strip of 100000 decoded bytes needs (100000 +
        // 2047) / 2048 = 49 bytes in the file.
        const bool fillable = present >= (decoded + expansion - 1) / expansion;
        if (!fillable) throw Exception(Failure);
    }
}

// Tells whether ReadTiffScanlines may be used. libtiff refuses scanline reads on tiled files, and
// with separate planes a scanline would hold one component only. Compressions not listed answer
// false, leaving the file to the other readers.
bool TiffReadsByScanline(const TTiffFile& File)
{
    if (LibTiff().IsTiled(File.Handle()) ||
        File.Defaulted16(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG)
        return false;
    switch (File.Defaulted16(TIFFTAG_COMPRESSION, COMPRESSION_NONE)) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS: return true;
    default: return false;
    }
}

// Decodes straight into the caller's memory: Target supplies the place for a row, and Decoded may
// then change it there. Rows must be requested in rising order, since a compressed strip can only
// be decoded from its start.
void ReadTiffScanlines(const TTiffFile& File, const TTiffLayout& Layout, uint64_t RowBytes, const std::string& Failure,
                       const std::function<uint8_t*(uint32_t Row)>& Target,
                       const std::function<void(uint8_t* Row)>& Decoded)
{
    TIFF* tiff = File.Handle();
    // Must match exactly: libtiff writes a full scanline whatever the target holds, so a larger
    // one would run past the caller's row.
    if (static_cast<uint64_t>(LibTiff().ScanlineSize64(tiff)) != RowBytes) throw Exception(Failure);
    for (uint32_t row = 0; row < Layout.Height; ++row) {
        uint8_t* target = Target(row);
        if (LibTiff().ReadScanline(tiff, target, row, 0) != 1) throw Exception(Failure);
        Decoded(target);
    }
}

// Hands over rows directly from the mapped file without decoding or copying. False means that no
// row has been delivered, so the caller can fall back to another reader. The conditions admit only
// files whose stored bytes equal what the decoder would produce: no compression, interleaved
// samples, normal bit order, and native byte order above 8 bits.
bool ReadTiffRawRows(const TTiffFile& File, const TTiffLayout& Layout, uint64_t RowBytes,
                     const std::function<void(uint32_t Row, const uint8_t* Samples)>& Sink)
{
    TIFF* tiff = File.Handle();
    if (LibTiff().IsTiled(tiff) || File.Defaulted16(TIFFTAG_COMPRESSION, COMPRESSION_NONE) != COMPRESSION_NONE ||
        File.Defaulted16(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG ||
        File.Defaulted16(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) != FILLORDER_MSB2LSB ||
        (Layout.BitsPerSample > 8 && LibTiff().IsByteSwapped(tiff)) ||
        static_cast<uint64_t>(LibTiff().ScanlineSize64(tiff)) != RowBytes || RowBytes == 0) {
        return false;
    }
    const uint32_t rowsPerStrip = RowsPerStrip(tiff, Layout);
    const uint32_t strips = (Layout.Height - 1) / rowsPerStrip + 1;
    if (LibTiff().NumberOfStrips(tiff) < strips) return false;
    void* base = nullptr;
    toff_t size = 0;
    if (LibTiff().GetMapFileProc(tiff)(LibTiff().Clientdata(tiff), &base, &size) == 0 || base == nullptr) return false;
    const auto* bytes = static_cast<const uint8_t*>(base);
    // Releases the mapping on every way out, including an exception thrown by Sink. Row pointers
    // are therefore valid only during the call to Sink.
    struct TUnmap {
        TIFF* Tiff;
        void* Base;
        toff_t Size;
        ~TUnmap() { LibTiff().GetUnmapFileProc(Tiff)(LibTiff().Clientdata(Tiff), Base, Size); }
    } const unmap{tiff, base, size};
    // Every strip must hold its rows before the first row is handed over.
    for (uint32_t s = 0; s < strips; ++s) {
        const uint64_t rows = std::min(rowsPerStrip, Layout.Height - s * rowsPerStrip);
        const uint64_t offset = LibTiff().GetStrileOffset(tiff, s);
        // The offset is compared with the size first, so that size - offset cannot wrap around to
        // a huge value.
        if (offset > size || LibTiff().GetStrileByteCount(tiff, s) < rows * RowBytes || size - offset < rows * RowBytes)
            return false;
    }
    for (uint32_t s = 0; s < strips; ++s) {
        const uint8_t* strip = bytes + LibTiff().GetStrileOffset(tiff, s);
        const uint32_t first = s * rowsPerStrip;
        const uint32_t rows = std::min(rowsPerStrip, Layout.Height - first);
        for (uint32_t r = 0; r < rows; ++r) Sink(first + r, strip + r * RowBytes);
    }
    return true;
}

void ReadTiffRows(const TTiffFile& File, const TTiffLayout& Layout, const std::string& StripFailure,
                  const std::string& TileFailure, const std::function<void(uint32_t Row, const uint8_t* Samples)>& Sink)
{
    TIFF* tiff = File.Handle();
    // Each strip or tile of a planar file holds one component, which the row sinks could not
    // interpret. With a single sample per pixel both arrangements are the same, so those files
    // pass.
    if (Layout.SamplesPerPixel > 1 && File.Defaulted16(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG) {
        throw Exception("TIFF: separate colour planes are not supported");
    }
    const uint64_t rowBytes = LibTiff().ScanlineSize64(tiff);
    // Calculated in 64 bits and rounded up to whole bytes: 100 pixels of 1 bit need 13 bytes, 100
    // RGB pixels of 8 bits need 300. Longer rows are accepted; shorter ones would make the sink
    // read beyond them.
    const uint64_t needed = (static_cast<uint64_t>(Layout.Width) * Layout.SamplesPerPixel * Layout.BitsPerSample + 7) / 8;
    if (rowBytes < needed) throw Exception(LibTiff().IsTiled(tiff) ? TileFailure : StripFailure);
    if (LibTiff().IsTiled(tiff)) {
        ReadTiles(tiff, Layout, rowBytes, TileFailure, Sink);
    } else {
        ReadStrips(tiff, Layout, rowBytes, StripFailure, Sink);
    }
}

// Leaves the colour conversion to libtiff, at the price of holding the whole image at 4 bytes per
// pixel. Sink gets 3 bytes per pixel in blue, green, red order, without the alpha, in a buffer
// that is reused for the next row.
void ReadTiffRgbRows(const TTiffFile& File, const TTiffLayout& Layout, uint16_t Orientation,
                     const std::string& Failure, const std::function<void(uint32_t Row, const uint8_t* Bgr)>& Sink)
{
    TIFF* tiff = File.Handle();
    CheckedPixelBufferSize(Layout.Width, Layout.Height, 4, "TIFF RGBA reader");
    char message[1024] = {};
    TIFFRGBAImage image;
    if (LibTiff().RGBAImageOK(tiff, message) != 1 || LibTiff().RGBAImageBegin(&image, tiff, 1, message) != 1) {
        throw Exception(Failure);
    }
    // The file's own orientation as the one asked for: rows come in the file's order.
    image.req_orientation = Orientation >= 1 && Orientation <= 8 ? Orientation : ORIENTATION_TOPLEFT;
    const auto raster = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(Layout.Width) * Layout.Height);
    const int ok = LibTiff().RGBAImageGet(&image, raster.get(), Layout.Width, Layout.Height);
    // Comes before the result is tested, so that libtiff's conversion state is released after a
    // failed read as well.
    LibTiff().RGBAImageEnd(&image);
    if (ok != 1) throw Exception(Failure);
    std::vector<uint8_t> row(static_cast<size_t>(Layout.Width) * 3);
    for (uint32_t y = 0; y < Layout.Height; ++y) {
        const uint32_t* in = raster.get() + static_cast<size_t>(y) * Layout.Width;
        for (uint32_t x = 0; x < Layout.Width; ++x) {
            row[3 * x] = static_cast<uint8_t>(TIFFGetB(in[x]));
            row[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(in[x]));
            row[3 * x + 2] = static_cast<uint8_t>(TIFFGetR(in[x]));
        }
        Sink(y, row.data());
    }
}

// Delivers the stored values unscaled. Sixteen-bit samples must already be in the machine's byte
// order; other widths are read as a continuous bit stream, highest bit first, starting on a byte
// boundary.
void UnpackTiffSamples(const uint8_t* Row, int32_t Bits, uint32_t Count,
                       const std::function<void(uint32_t Index, uint32_t Value)>& Out)
{
    if (Bits == 8) {
        for (uint32_t i = 0; i < Count; ++i) Out(i, Row[i]);
        return;
    }
    if (Bits == 16) {
        const auto* samples = reinterpret_cast<const uint16_t*>(Row);
        for (uint32_t i = 0; i < Count; ++i) {
            uint16_t v = 0;
            // Copied rather than dereferenced because a row, in a mapped file for instance, may
            // start at an odd address.
            std::memcpy(&v, samples + i, sizeof(v));
            Out(i, v);
        }
        return;
    }
    uint64_t bit = 0;
    for (uint32_t i = 0; i < Count; ++i) {
        uint32_t value = 0;
        // Samples may cross byte borders: at 12 bits the bytes AB CD EF (hex) give ABC and then
        // DEF.
        for (int32_t b = 0; b < Bits; ++b, ++bit) value = value << 1 | ((Row[bit / 8] >> (7 - bit % 8)) & 1u);
        Out(i, value);
    }
}

bool ReadTiffPalette(const TTiffFile& File, uint16_t BitsPerSample, TTiffPalette& Palette)
{
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (LibTiff().GetField(File.Handle(), TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || red == nullptr ||
        green == nullptr || blue == nullptr) {
        return false;
    }
    // libtiff's colour map has 2^BitsPerSample entries; a palette image has at most 256 here.
    const uint32_t count = BitsPerSample >= 1 && BitsPerSample <= 8 ? 1u << BitsPerSample : 0;
    // Some files store 8-bit values in the 16-bit map. If no component reaches 256 the values are
    // taken as they are; otherwise they are scaled, so that 65535 becomes 255 and 32768 becomes
    // 127. The decision covers the whole map, since a single dark entry says nothing about its
    // scale.
    bool eightBit = true;
    for (uint32_t i = 0; i < count; ++i) eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    auto component = [eightBit](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v * 255u / 65535u); };
    Palette.Entries.fill(TRGBQuad{0, 0, 0, 0});
    Palette.Gray = true;
    for (uint32_t i = 0; i < count; ++i) {
        Palette.Entries[i] = {component(blue[i]), component(green[i]), component(red[i]), 0};
        const int r = red[i], g = green[i], b = blue[i];
        // The tolerance applies to the values as stored, not as scaled: in a 16-bit map, 32768
        // against 32773 already counts as colour.
        if (std::abs(r - g) > 4 || std::abs(r - b) > 4 || std::abs(g - b) > 4) Palette.Gray = false;
    }
    return true;
}

TTiffResolution ReadTiffResolution(const TTiffFile& File)
{
    TTiffResolution resolution;
    resolution.Unit = File.Get16(TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
    const double x = File.GetFloat(TIFFTAG_XRESOLUTION, 0);
    const double y = File.GetFloat(TIFFTAG_YRESOLUTION, 0);
    // Both axes must be usable, otherwise neither is reported; the unit is still returned.
    if (x == 0 || y == 0 || !std::isfinite(x) || !std::isfinite(y)) return resolution;
    // A missing unit, or the unit "none", is read as inches: 300 becomes 300 / 2.54 = 118.11
    // pixels per cm. Values per centimetre pass unchanged.
    const double perUnit = resolution.Unit == RESUNIT_INCH || resolution.Unit == RESUNIT_NONE ? 2.54 : 1;
    resolution.PerCmX = x / perUnit;
    resolution.PerCmY = y / perUnit;
    resolution.Known = true;
    return resolution;
}

TTiffOrientationSteps TiffOrientationSteps(uint16_t Orientation)
{
    switch (Orientation) {
    // Zero is not a TIFF orientation and is handled like top-left, the format's default.
    case 0:
    case ORIENTATION_TOPLEFT: return {0, false, true};
    case ORIENTATION_TOPRIGHT: return {180, false, false};
    case ORIENTATION_BOTRIGHT: return {0, true, false};
    case ORIENTATION_BOTLEFT: return {0, false, false};
    case ORIENTATION_LEFTTOP: return {270, false, false};
    case ORIENTATION_RIGHTTOP: return {90, false, true};
    case ORIENTATION_RIGHTBOT: return {90, false, false};
    case ORIENTATION_LEFTBOT: return {270, false, true};
    // Values above 8 get the same first three steps as bottom-left. This is the only case that
    // sets the fourth member explicitly, which lets a caller tell the two apart if that member
    // defaults to true.
    default: return {0, false, false, false};
    }
}

}  // namespace orbenta
