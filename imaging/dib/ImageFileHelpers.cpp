/*
 * Moves DIBs between bitmap files and global memory, recolours rows of four-byte pixels, and
 * converts small values for dialogs and the settings file. Loading reads the file into a byte
 * vector, checks every size against it, builds a block with a 40-byte header and flips the rows if
 * the caller wants the other order. Saving locks the block and streams it through the safe-write
 * helper, leaving the block itself unchanged. The pixel functions work in place on blue, green,
 * red and a fourth byte they leave alone. Nothing here keeps state between calls.
 */
#include "imaging/dib/ImageFileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/FileUtils.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// How far a file's colour table may stray from gray and still be loaded as 8-bit gray instead of
// 24-bit colour.
constexpr int32_t GrayPaletteTolerance = 16;
constexpr uint32_t LargestInfoHeader = 124;  // the fifth header version

// Closes the descriptor on every way out of the reader, its early returns included.
struct TFileDescriptor {
    int Fd = -1;
    ~TFileDescriptor() {
        if (Fd >= 0) ::close(Fd);
    }
};

// The whole file, read through a descriptor that neither blocks on a FIFO nor reads a device.
bool ReadWholeFile(const std::string& FileName, std::vector<uint8_t>& Bytes, TDateTime& FileDate) {
    TFileDescriptor File;
    File.Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (File.Fd < 0) return false;
    struct stat Info {};
    // The tests use the open descriptor, not the name, so they describe the very file that is read
    // even if the name is replaced meanwhile.
    if (::fstat(File.Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size > BitmapFileSizeLimit) return false;
    FileDate = FileTimeToDateTime(Info.st_mtim);
    Bytes.resize(static_cast<size_t>(Info.st_size));
    size_t Done = 0;
    // One read may deliver less than asked for, so the loop goes on until the buffer is full. An
    // interrupted read is repeated; end of file or another error stops it, and the shortened
    // vector still counts as success, leaving the parser's length tests to decide.
    while (Done < Bytes.size()) {
        const ssize_t N = ::read(File.Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) break;
        Done += static_cast<size_t>(N);
    }
    // A file that shrank while it was read is read as far as it goes.
    Bytes.resize(Done);
    return true;
}

// Copies the value out because the offset need not suit its alignment: the info header of a bitmap
// file starts at byte 14. The caller must have checked that Offset + sizeof(T) lies within the
// vector.
template <typename T>
T ReadAt(const std::vector<uint8_t>& Bytes, size_t Offset) {
    T Value{};
    std::memcpy(&Value, Bytes.data() + Offset, sizeof(T));
    return Value;
}

// Owns a global block until Release hands it over, so that an early return or an exception frees
// it.
struct TOwnedBlock {
    HGLOBAL Handle = nullptr;
    ~TOwnedBlock() {
        if (Handle) GlobalFree(Handle);
    }
    HGLOBAL Release() { return std::exchange(Handle, nullptr); }
};

// The DIB of the file's bytes with rows in the file's order, or none.
HGLOBAL ParseBitmap(const std::vector<uint8_t>& Bytes, bool& FileTopDown) {
    size_t HeaderStart = 0;
    bool HasFileHeader = false;
    uint32_t PixelOffset = 0;
    // Without the "BM" word the bytes are taken as a bare DIB that starts at once with its info
    // header.
    if (Bytes.size() >= sizeof(TBitmapFileHeader) && ReadAt<uint16_t>(Bytes, 0) == BitmapFileType) {
        HasFileHeader = true;
        PixelOffset = ReadAt<uint32_t>(Bytes, offsetof(TBitmapFileHeader, bfOffBits));
        HeaderStart = sizeof(TBitmapFileHeader);
    }
    if (Bytes.size() < HeaderStart + sizeof(TBitmapInfoHeader)) return nullptr;
    TBitmapInfoHeader Header = ReadAt<TBitmapInfoHeader>(Bytes, HeaderStart);
    // A bare DIB must start with a 40-byte header; a file may hold a later, longer version, whose
    // first 40 bytes are the same.
    if (HasFileHeader ? (Header.biSize < sizeof(TBitmapInfoHeader) || Header.biSize > LargestInfoHeader)
                      : Header.biSize != sizeof(TBitmapInfoHeader))
        return nullptr;
    const int32_t Bits = Header.biBitCount;
    // The lowest 32-bit height is refused because it has no positive counterpart, so std::abs
    // below would overflow. Compressed and bit-field images are refused too, which lets the row
    // size follow from width and bit count alone.
    if (Header.biWidth <= 0 || Header.biHeight == 0 || Header.biHeight == std::numeric_limits<int32_t>::min() ||
        Header.biPlanes != 1 || Header.biCompression != BI_RGB ||
        (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32))
        return nullptr;
    FileTopDown = Header.biHeight < 0;
    const int32_t Height = std::abs(Header.biHeight);
    // Widened to 64 bits before multiplying: a width of 100,000,000 at 32 bits is 3,200,000,000
    // bits a row, beyond int32_t.
    const int64_t RowBytes = DibWidthBytes(int64_t{Header.biWidth} * Bits);
    const int64_t ImageSize = CheckedPixelBufferSize(RowBytes, Height, 1, "LoadDibFromBitmapFile");
    const size_t HeaderEnd = HeaderStart + Header.biSize;
    if (HeaderEnd > Bytes.size()) return nullptr;

    // The new block holds a plain 40-byte header whatever version the file had, since the pixels
    // or table are copied directly behind it. The height becomes positive; the row order survives
    // only in FileTopDown.
    Header.biSize = sizeof(TBitmapInfoHeader);
    Header.biHeight = Height;
    Header.biSizeImage = static_cast<uint32_t>(ImageSize);
    if (Bits > 8) {
        const size_t PixelStart = HasFileHeader ? PixelOffset : HeaderEnd;
        // PixelStart is compared with the file size before the subtraction, which is unsigned and
        // would otherwise wrap to a huge number. An offset pointing back into the header is
        // refused.
        if (PixelStart < HeaderEnd || PixelStart > Bytes.size() || Bytes.size() - PixelStart < uint64_t(ImageSize))
            return nullptr;
        // Deeper images need no colour table; one present in the file is skipped by way of
        // PixelStart, and the cleared count keeps the header in step with the block.
        Header.biClrUsed = 0;
        Header.biClrImportant = 0;
        TOwnedBlock Block{GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(Header) + size_t(ImageSize))};
        if (!Block.Handle) return nullptr;
        auto* Dib = static_cast<uint8_t*>(GlobalLock(Block.Handle));
        std::memcpy(Dib, &Header, sizeof(Header));
        std::memcpy(Dib + sizeof(Header), Bytes.data() + PixelStart, size_t(ImageSize));
        GlobalUnlock(Block.Handle);
        return Block.Release();
    }

    const uint32_t Natural = 1u << Bits;
    // A count of 0 means the full table for the bit count, and a larger count is cut to it: a
    // 4-bit file stating 300 colours gets 16.
    const uint32_t Colours = Header.biClrUsed > 0 ? std::min(Header.biClrUsed, Natural) : Natural;
    uint32_t Entries = Colours;
    size_t PixelStart = HeaderEnd + size_t{Colours} * sizeof(TRGBQuad);
    if (HasFileHeader) {
        if (PixelOffset < HeaderEnd) return nullptr;
        // The table cannot run into the pixels. With a 40-byte header ending at byte 54 and pixels
        // at byte 70, only (70 - 54) / 4 = 4 entries are taken, even if 16 are stated.
        Entries = std::min<uint32_t>(Colours, (PixelOffset - HeaderEnd) / sizeof(TRGBQuad));
        PixelStart = PixelOffset;
    }
    if (PixelStart > Bytes.size() || Bytes.size() - PixelStart < uint64_t(ImageSize)) return nullptr;
    // The file's pixels under its colour table (or a gray ramp when it has none), then turned into
    // the program's 8-bit gray or 24-bit form.
    Header.biClrUsed = Entries > 0 ? Entries : Natural;
    Header.biClrImportant = 0;
    const size_t TableBytes = size_t{Header.biClrUsed} * sizeof(TRGBQuad);
    TOwnedBlock Indexed{GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(Header) + TableBytes + size_t(ImageSize))};
    if (!Indexed.Handle) return nullptr;
    HGLOBAL Result = nullptr;
    {
        auto* Dib = static_cast<uint8_t*>(GlobalLock(Indexed.Handle));
        std::memcpy(Dib, &Header, sizeof(Header));
        if (Entries > 0) {
            std::memcpy(Dib + sizeof(Header), Bytes.data() + HeaderEnd, Entries * sizeof(TRGBQuad));
        } else {
            // The ramp spans the natural colour count, which biClrUsed was set to above, so it
            // fills exactly the TableBytes reserved.
            DibFillGrayRamp(Dib, static_cast<int32_t>(Natural));
        }
        std::memcpy(Dib + sizeof(Header) + TableBytes, Bytes.data() + PixelStart, size_t(ImageSize));
        size_t Size = 0;
        // Both conversions make a new block, which goes to the caller; the indexed one is only a
        // stepping stone and is freed on return.
        Result = DibHasGrayPalette(Dib, GrayPaletteTolerance) ? DibToGray8(Dib, Size) : ConvertDibTo24Bit(Dib, Size);
        GlobalUnlock(Indexed.Handle);
    }
    return Result;
}

// The rows of a locked DIB in the opposite order, as a bitmap file's pixels.
int WriteRowsReversed(int Fd, const uint8_t* Bits, int64_t RowBytes, int32_t Rows) {
    for (int32_t Row = Rows - 1; Row >= 0; --Row) {
        if (const int Error = WriteAllBytes(Fd, Bits + Row * RowBytes, size_t(RowBytes))) return Error;
    }
    return 0;
}

// The negated test also catches NaN, which compares false with everything and so becomes 0 instead
// of reaching the integer cast.
uint8_t ClampByte(double Value) {
    if (!(Value > 0)) return 0;
    if (Value >= 255) return 255;
    return static_cast<uint8_t>(Round(Value));
}

double Clamp01(double Value) { return std::clamp(Value, 0.0, 1.0); }

}  // namespace

// On false Dib is null; on true the caller owns the block. TopDown is the row order wanted in
// memory, so rows are flipped only when the file's order differs. FileDate is set once the file
// has been read, even if its content is then refused.
bool LoadDibFromBitmapFile(const std::string& FileName, HGLOBAL& Dib, bool TopDown, TDateTime& FileDate) {
    Dib = nullptr;
    std::vector<uint8_t> Bytes;
    if (!ReadWholeFile(FileName, Bytes, FileDate)) return false;
    bool FileTopDown = false;
    // An image over the pixel-buffer limit counts as unreadable; other exceptions pass on to the
    // caller.
    try {
        Dib = ParseBitmap(Bytes, FileTopDown);
    } catch (const EImageTooLarge&) {
        Dib = nullptr;
    }
    if (!Dib) return false;
    if (FileTopDown != TopDown) DibFlipVertical(Dib);
    return true;
}

namespace {

// The file header of a ".bmp" file holding the DIB; false when the file would be too large.
bool BitmapFileHeaderOf(const TBitmapInfoHeader* Info, TBitmapFileHeader& FileHeader) {
    // The file header stores its size in 32 bits, so the sum is formed in 64 bits and tested
    // first. For an 8-bit DIB with 256 colours the pixels start at 14 + 40 + 1024 = 1078.
    const int64_t Total = DibTotalSize(Info);
    if (Total + int64_t(sizeof(TBitmapFileHeader)) > std::numeric_limits<uint32_t>::max()) return false;
    FileHeader = {};
    FileHeader.bfType = BitmapFileType;
    FileHeader.bfSize = static_cast<uint32_t>(Total + int64_t(sizeof(TBitmapFileHeader)));
    FileHeader.bfOffBits = static_cast<uint32_t>(sizeof(TBitmapFileHeader) + DibHeaderAndPaletteSize(Info));
    return true;
}

}  // namespace

// Gives the whole file image with the rows as stored, or an empty string for no block, an unusable
// one or one too large for the header.
std::string DibToBitmapFileBytes(HGLOBAL Dib) {
    if (!Dib) return {};
    const TLockedDib Locked(Dib);
    TBitmapFileHeader FileHeader{};
    if (!Locked.Info() || !BitmapFileHeaderOf(Locked.Info(), FileHeader)) return {};
    std::string Bytes(reinterpret_cast<const char*>(&FileHeader), sizeof FileHeader);
    Bytes.append(static_cast<const char*>(Locked.Dib()), size_t(DibTotalSize(Locked.Info())));
    return Bytes;
}

// Returns 0 on success, -1 for no block, EINVAL for an unusable block or one whose rows cannot be
// reversed, EFBIG when the file size does not fit its header, else the error of the write. A
// FileDate of 0 stands for the current time.
int32_t SaveDibToBitmapFile(HGLOBAL Dib, const std::string& FileName, bool Flip, TDateTime FileDate) {
    if (!Dib) return -1;
    const TLockedDib Locked(Dib);
    const TBitmapInfoHeader* Info = Locked.Info();
    if (!Info || (Flip && !DibHasPlainRows(Info))) return EINVAL;
    const int64_t Total = DibTotalSize(Info);
    const int64_t HeaderAndTable = DibHeaderAndPaletteSize(Info);
    TBitmapFileHeader FileHeader{};
    if (!BitmapFileHeaderOf(Info, FileHeader)) return EFBIG;
    const timespec Date = DateTimeToFileTime(FileDate == 0 ? Now() : FileDate);
    const auto* Bytes = static_cast<const uint8_t*>(Locked.Dib());
    int Error = 0;
    TryWriteFileSafely(
        FileName,
        [&](int Fd) {
            if (const int E = WriteAllBytes(Fd, &FileHeader, sizeof(FileHeader))) return E;
            if (Flip) {
                if (const int E = WriteAllBytes(Fd, Bytes, size_t(HeaderAndTable))) return E;
                if (const int E = WriteRowsReversed(Fd, Bytes + HeaderAndTable, DibRowBytes(Info),
                                                    std::abs(Info->biHeight)))
                    return E;
                // Whatever lies past the rows (a stated image size larger than the rows) goes too.
                const int64_t Rest = Total - HeaderAndTable - DibRowBytes(Info) * std::abs(Info->biHeight);
                if (Rest > 0) {
                    if (const int E = WriteAllBytes(Fd, Bytes + Total - Rest, size_t(Rest))) return E;
                }
            } else if (const int E = WriteAllBytes(Fd, Bytes, size_t(Total))) {
                return E;
            }
            // Set after the last write, because each write moves the modification time to the
            // present. A failure here is reported like a failed write.
            const timespec Times[2] = {Date, Date};
            return ::futimens(Fd, Times) == 0 ? 0 : errno;
        },
        Error);
    return Error;
}

// Colours pixels by luminance in two passes: the first finds the range, the second splits it into
// fifths of width M and blends between two colours within each band. With levels 0 to 250, M is
// 50; level 125 falls in band 2 with F = 0.5, giving full blue and half green.
void PseudoColorize(uint8_t* Pixels, int32_t Count) {
    if (!Pixels || Count <= 0) return;
    auto Luminance = [](const uint8_t* P) {
        return static_cast<int32_t>(Round(0.299 * P[2] + 0.587 * P[1] + 0.114 * P[0]));
    };
    int32_t Min = 255;
    int32_t Max = 0;
    for (int32_t I = 0; I < Count; ++I) {
        const int32_t Y = Luminance(Pixels + 4 * I);
        Min = std::min(Min, Y);
        Max = std::max(Max, Y);
    }
    const double M = (Max - Min) / 5.0;
    // A single-level image has no range to spread; it stays as it is, and the divisions by M are
    // avoided.
    if (M == 0) return;
    for (int32_t I = 0; I < Count; ++I) {
        uint8_t* P = Pixels + 4 * I;
        const int32_t Y = Luminance(P);
        // The band counts from level 1, not from the minimum, as the view always did.
        const int32_t Band = static_cast<int32_t>(std::trunc((Y - 1) / M));
        // Since the band is taken from Y - 1, F can pass 1 slightly: with M = 50.4, level 51 is
        // still in band 0 and gives 51 / 50.4, limited to 1.
        const double F = Clamp01((Y - Band * M) / M);
        double R = 0, G = 0, B = 0;
        switch (Band) {
            case 0: R = 255, G = 0, B = 255 * F; break;
            case 1: R = 255 * (1 - F), G = 0, B = 255; break;
            case 2: R = 0, G = 255 * F, B = 255; break;
            case 3: R = 0, G = 255, B = 255 * (1 - F); break;
            case 4: R = 255 * F, G = 255, B = 0; break;
            case 5: R = 255, G = 255 * (1 - F), B = 0; break;
            // Levels beyond band 5 keep their colour; they occur when the darkest level is well
            // above 0.
            default: continue;
        }
        P[0] = ClampByte(B);
        P[1] = ClampByte(G);
        P[2] = ClampByte(R);
    }
}

// Maps pixels by ToneType, then applies the gamma. Type 0 skips both. Types 1, 8 and 9 work
// without Table; the others look it up by the green sample, so it needs 256 entries, and write one
// gray level to all three samples.
void ApplyToneCurve(const double* Table, uint8_t* Pixels, int32_t Count, const TToneSettings& Settings) {
    const int32_t Type = Settings.ToneType;
    if (!Pixels || Count <= 0 || Type == 0) return;
    if (!Table && Type != 1 && Type != 8 && Type != 9) return;
    const double L = Settings.ToneLow;
    const double H = Settings.ToneHigh;
    const double P = Settings.ToneParam;
    // For type 1, limits 0.25 and 0.75 give W = 2 and a low level of 64, so sample 100 becomes 72.
    // Equal limits get a huge factor instead of a division by zero, making a hard threshold at the
    // low level.
    const double W = std::fabs(H - L) < 1e-15 ? 99999 : 1 / (H - L);
    const int64_t LowLevel = Round(256 * L);
    const int64_t Centre = Round((Round(256 * L) + Round(256 * H)) / 2.0);
    for (int32_t I = 0; I < Count; ++I) {
        uint8_t* Px = Pixels + 4 * I;
        const int32_t G = Px[1];
        double O = G;
        switch (Type) {
            case 1:
                for (int C = 0; C < 3; ++C) Px[C] = ClampByte((Px[C] - LowLevel) * W);
                continue;
            case 8:
                // Marks in green the pixels whose inverted level lies within 10 of the window
                // centre. With a centre of 128 these are green samples 117 to 137; the rest stay.
                if (255 - G >= Centre - 10 && 255 - G <= Centre + 10) Px[0] = 0, Px[1] = 255, Px[2] = 0;
                continue;
            case 9:
                // Levels 118 to 137 stay untouched; brighter ones turn green and darker ones red,
                // twice as strong as their distance from 128: 200 gives green 144, 100 gives red
                // 56.
                if (G > 137) {
                    Px[0] = 0, Px[1] = ClampByte((G - 128) / 128.0 * 256), Px[2] = 0;
                } else if (G < 118) {
                    Px[0] = 0, Px[1] = 0, Px[2] = ClampByte((128 - G) / 128.0 * 256);
                }
                continue;
            case 2: O = (L + (H - L) * Table[G]) * 256; break;
            case 4: {
                // The floor of 1e-30 keeps the logarithm finite when the table reaches 1. With P =
                // 1, L = 0.5 and a table value of 0.9, Q is -1 and the result 128.
                const double Q = P * std::log10(std::max(1 - Table[G], 1e-30));
                O = std::fabs(Q) < 1e-30 ? G : (L - 1) * 256 / Q;
                break;
            }
            case 5: {
                double Hl = std::log10(std::max(1 - Table[G], 1e-30));
                // Hl is a divisor next, so a table value of 0, whose logarithm is 0, is nudged off
                // zero.
                if (std::fabs(Hl) < 1e-30) Hl = Hl < 0 ? -1e-30 : 1e-30;
                const double K = std::fabs(P) < 1e-30 ? 1e60 / Hl : 1 / (P * P) / Hl;
                O = std::fabs(K) < 1e-30 ? G : (L - 1 / K) * 256;
                break;
            }
            case 6: {
                const double A = std::cbrt(H);
                const double B = L == 0 ? 0 : std::cbrt(L);
                O = std::pow(A + (A - B) * Table[G], 3) * 256;
                break;
            }
            case 7: {
                const double R = std::max(std::fabs(H) < 1e-30 ? 1e30 : L / H, 1e-10);
                // Runs geometrically from H at table value 0 to L at 1: with H = 1, L = 0.25 and
                // 0.5 from the table, 256 x 0.5 = 128.
                O = H * 256 * std::pow(R, Table[G]);
                break;
            }
            default: break;
        }
        // A value the curve cannot give ends the pass at this pixel, as a floating-point error did.
        if (!std::isfinite(O)) break;
        Px[0] = Px[1] = Px[2] = ClampByte(O);
    }
    // This pass covers all pixels, even when the one above ended early.
    const double S = Settings.ToneGamma;
    if (S == 0) return;
    // Positive gamma brightens and negative darkens: 1 gives exponent 0.5 and takes level 64 to
    // 128, -1 gives exponent 2 and takes it to 16.
    const double E = S >= 0 ? 1 / (S + 1) : 1 - S;
    auto Curve = [E](uint8_t V) -> uint8_t { return V == 0 ? 0 : ClampByte(256 * std::pow(V / 256.0, E)); };
    for (int32_t I = 0; I < Count; ++I) {
        uint8_t* Px = Pixels + 4 * I;
        const uint8_t OldRed = Px[2];
        const uint8_t NewRed = Curve(OldRed);
        // Gray pixels, where the samples are equal, reuse the red result and save two power calls.
        Px[1] = Px[1] == OldRed ? NewRed : Curve(Px[1]);
        Px[0] = Px[0] == OldRed ? NewRed : Curve(Px[0]);
        Px[2] = NewRed;
    }
}

// Both settings at 50 give the full window 0 to 1; contrast 75 narrows it to 0.25 to 0.75, and 100
// closes it to a single point. Higher brightness moves the window down.
void BrightnessContrastToWindow(double& Low, double& High, double Brightness, double Contrast) {
    const double C = (100 - Brightness) / 100;
    const double D = (100 - Contrast) / 50;
    Low = C - D / 2;
    High = C + D / 2;
}

// The values count only as a pair: if either is zero, negative or tiny, both defaults apply, so a
// default is never mixed with a given value.
void PairOrDefault(double& X, double& Y, double DefaultX, double DefaultY, double ValueX, double ValueY) {
    if (ValueX < 1e-15 || ValueY < 1e-15) {
        X = DefaultX;
        Y = DefaultY;
    } else {
        X = ValueX;
        Y = ValueY;
    }
}

// Blank text counts as 0, and a decimal comma is accepted as well as a point.
double EditToFloat(const std::string& EditText) {
    std::string Text = Trim(EditText);
    if (Text.empty()) return 0;
    std::replace(Text.begin(), Text.end(), ',', '.');
    return StrToFloat(Text);
}

// Ignores case but not spaces; unknown text gives 0, for which SexCodeCaption returns an empty
// caption.
int32_t SexCodeFromText(const std::string& Text) {
    std::string Upper = Text;
    for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    if (Upper == "UN") return 1;
    if (Upper == "M") return 2;
    if (Upper == "MS") return 3;
    if (Upper == "F") return 4;
    if (Upper == "FS") return 5;
    return 0;
}

std::string SexCodeCaption(int32_t Code) {
    switch (Code) {
        case 1: return GetLangStr(1509);
        case 2: return GetLangStr(1512);
        case 3: return GetLangStr(1513);
        case 4: return GetLangStr(1510);
        case 5: return GetLangStr(1511);
        default: return "";
    }
}

// Offset counts downwards from text 3000: Number 2 with Offset 5 gives "2," followed by text 2995.
std::string NumberedLangText(int32_t Number, int32_t Offset) {
    return std::to_string(Number) + "," + GetLangStr(3000 - Offset);
}

namespace {
// The highest key number that loading looks for.
constexpr int32_t SettingsListMax = 10;
const char* const CustColorsSection = "CustColors";
}  // namespace

void SaveListToSettings(const std::string& Prefix, const std::string& Section, const TStringList& List,
                        TCustomIniFile& Settings) {
    // Erased first, or a shorter list would leave the old higher-numbered keys behind. The section
    // must therefore hold nothing but this one list.
    Settings.EraseSection(Section);
    for (int I = 0; I < List.Count(); ++I) Settings.WriteString(Section, Prefix + std::to_string(I + 1), List[I]);
}

void LoadListFromSettings(const std::string& Prefix, const std::string& Section, TStringList& List,
                          const TCustomIniFile& Settings) {
    List.Clear();
    for (int32_t I = 1; I <= SettingsListMax; ++I) {
        const std::string Value = Settings.ReadString(Section, Prefix + std::to_string(I), "");
        // Gaps close up: with only keys 1 and 3 filled, the list gets two entries.
        if (!Value.empty()) List.Add(Value);
    }
}

void StoreCustColors(const TStringList& DialogColours, TCustomIniFile& Settings) {
    for (int I = 0; I < DialogColours.Count(); ++I) {
        // Keys follow the position in the list, "ColorA" for the first, whatever names the list
        // itself carries.
        Settings.WriteString(CustColorsSection, std::string("Color") + char('A' + I), DialogColours.ValueFromIndex(I));
    }
}

void LoadCustColors(TStringList& DialogColours, const TCustomIniFile& Settings) {
    Settings.ReadSectionValues(CustColorsSection, DialogColours);
}

}  // namespace orbenta
