/*
 * Checks how bitmap files are loaded and saved, how pixel colours are remapped, and how form
 * values are parsed and kept in settings. The loading tests assemble a file in memory, write it to
 * a scratch folder, load it and compare pixels in stored row order. The saving tests go the other
 * way: a generated DIB is written, and its header fields, its pixels or its bytes are then read
 * back, in one test by an external program as well. The remaining tests pass small tables of
 * inputs to single functions and compare exact results, so a change of rounding shows up as a
 * failure.
 */
#include "imaging/dib/ImageFileHelpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/DibTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta {
namespace {

using testing::DibPixels;
using testing::MakeDib;
using testing::TBlockPtr;
using testing::TScratchDir;

// ---- bitmap files ------------------------------------------------------------------------------

// A bitmap file built byte by byte: file header (unless Bare), a header of HeaderSize bytes whose
// first 40 are the info header, the colour table, then the rows.
struct TBmpBuilder {
    int32_t Width = 2;
    int32_t Height = 2;  // negative: top row first
    uint16_t Bits = 8;
    uint32_t HeaderSize = 40;
    uint32_t Compression = BI_RGB;
    std::vector<TRGBQuad> Table;
    // Nothing ties these bytes to Width, Height or Bits, so a test can hold back bytes the header
    // promises.
    std::vector<uint8_t> Rows;  // as stored, padding included
    bool Bare = false;
    // Shifts only the pixel offset written in the file header; the rows stay where they are. It
    // has no effect on a bare DIB, which has no file header.
    int32_t PixelOffsetAdjust = 0;

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> Out;
        auto Put = [&Out](const void* P, size_t N) {
            Out.insert(Out.end(), static_cast<const uint8_t*>(P), static_cast<const uint8_t*>(P) + N);
        };
        const uint32_t TableBytes = uint32_t(Table.size() * sizeof(TRGBQuad));
        if (!Bare) {
            // With a 40-byte header, 256 table entries and 8 bytes of rows, the file size is 14 +
            // 40 + 1024 + 8 = 1086 and the unadjusted pixel offset is 1078.
            TBitmapFileHeader File{BitmapFileType, uint32_t(14 + HeaderSize + TableBytes + Rows.size()), 0, 0,
                                   uint32_t(int32_t(14 + HeaderSize + TableBytes) + PixelOffsetAdjust)};
            Put(&File, sizeof(File));
        }
        TBitmapInfoHeader Info{};
        Info.biSize = HeaderSize;
        Info.biWidth = Width;
        Info.biHeight = Height;
        Info.biPlanes = 1;
        Info.biBitCount = Bits;
        Info.biCompression = Compression;
        Info.biXPelsPerMeter = 3937;
        Info.biYPelsPerMeter = 7874;
        // An empty table gives 0 here, and the rows then follow the header directly.
        Info.biClrUsed = uint32_t(Table.size());
        // A HeaderSize of 12 cuts the info header after its size, width and height, each still 32
        // bits wide.
        Put(&Info, std::min<size_t>(sizeof(Info), HeaderSize));
        // Longer headers are filled up with zeros: 124 adds 84 bytes after the first 40.
        if (HeaderSize > sizeof(Info)) Out.resize(Out.size() + (HeaderSize - sizeof(Info)), 0);
        Put(Table.data(), TableBytes);
        Put(Rows.data(), Rows.size());
        return Out;
    }
};

// An N-entry ramp from black to white; Spread raises green above red and blue.
std::vector<TRGBQuad> RampTable(int N, int Spread = 0) {
    // N must be at least 2, as the step divides by N - 1. With 256 entries the gray level equals
    // the index, which lets the tests read an index straight from a pixel value.
    std::vector<TRGBQuad> T;
    for (int I = 0; I < N; ++I) {
        const uint8_t V = uint8_t(I * 255 / (N - 1));
        // The order is blue, green, red, reserved. Spread 40 turns entry 1 into red 1, green 41,
        // blue 1, the pixel 0x012901; the sum stops at 255 instead of wrapping.
        T.push_back({V, uint8_t(std::min(255, V + Spread)), V, 0});
    }
    return T;
}

// Result of one load. Dib owns the block, so a test that stops early does not leak it.
struct TLoaded {
    bool Ok = false;
    TBlockPtr Dib;
    TDateTime Date = 0;
};

TLoaded Load(const std::string& File, bool TopDown = false) {
    TLoaded R;
    // Starting from null lets a test see that a refused file hands out no block.
    HGLOBAL Dib = nullptr;
    R.Ok = LoadDibFromBitmapFile(File, Dib, TopDown, R.Date);
    // Ownership is taken before the result is looked at, so a block is released even if the loader
    // reports failure.
    R.Dib.reset(Dib);
    return R;
}

TEST(BitmapFileLoad, ReadsTheFormsAFileMayTakeAndRefusesTheOthers) {
    TScratchDir Dir;
    // 2 x 2 rows of 8-bit indexes, each row padded to 4 bytes; stored row 0 holds 1, 2.
    const std::vector<uint8_t> Rows8 = {1, 2, 0, 0, 3, 0, 0, 0};
    // One file and what loading it must give. Bits and Pixels are compared only when Loads is
    // true.
    struct Case {
        const char* Name;
        TBmpBuilder File;
        bool Loads;
        int Bits;
        std::vector<uint32_t> Pixels;  // stored order, as DibPixelAt gives them
    };
    // The base file. Most others are copies of it with one property changed, so a differing
    // outcome points to that property.
    TBmpBuilder Gray;
    Gray.Table = RampTable(256);
    Gray.Rows = Rows8;
    TBmpBuilder Coloured = Gray;
    Coloured.Table = RampTable(256, 40);  // green 40 above red and blue: not gray
    TBmpBuilder NoTable = Gray;
    NoTable.Table.clear();
    TBmpBuilder BareDib = Gray;
    BareDib.Bare = true;
    TBmpBuilder BareCore = BareDib;
    BareCore.HeaderSize = 12;
    TBmpBuilder Version5 = Gray;
    Version5.HeaderSize = 124;
    TBmpBuilder Short = Gray;
    // Seven of the eight row bytes remain. The size in the file header shrinks with them, so only
    // the bitmap's dimensions tell that a byte is lacking.
    Short.Rows.pop_back();
    TBmpBuilder RunLengths = Gray;
    RunLengths.Compression = BI_RLE8;
    TBmpBuilder True24;
    True24.Bits = 24;
    // Two pixels take 6 bytes and 2 bytes of padding make the row 8 long. Blue comes first, so
    // bytes 1, 2, 3 read as 0x030201.
    True24.Rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    TBmpBuilder Fields32 = True24;
    Fields32.Bits = 32;
    Fields32.Compression = BI_BITFIELDS;
    TBmpBuilder OffsetIntoHeader = Gray;
    // The true offset is 1078; taking away 1054 leaves 24, which lies inside the info header at
    // bytes 14 to 53.
    OffsetIntoHeader.PixelOffsetAdjust = -(256 * 4 + 30);
    const std::vector<Case> Cases = {
        {"gray table", Gray, true, 8, {1, 2, 3, 0}},
        {"coloured table", Coloured, true, 24, {0x012901, 0x022A02, 0x032B03, 0x002800}},
        {"no table", NoTable, true, 8, {1, 2, 3, 0}},
        {"bare DIB", BareDib, true, 8, {1, 2, 3, 0}},
        {"bare core header", BareCore, false, 0, {}},
        {"fifth header version", Version5, true, 8, {1, 2, 3, 0}},
        {"rows cut short", Short, false, 0, {}},
        {"run lengths", RunLengths, false, 0, {}},
        {"24 bits", True24, true, 24, {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
        {"bit fields", Fields32, false, 0, {}},
        {"pixel offset inside the header", OffsetIntoHeader, false, 0, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The same name is used in each round, so a load must see the bytes just written and not
        // those of the case before.
        const std::string File = Dir.File("f.bmp");
        const std::vector<uint8_t> Bytes = C.File.Bytes();
        testing::WriteBytes(File, Bytes.data(), Bytes.size());
        const TLoaded R = Load(File);
        // A fatal check, because the lines below read the header through a handle that would be
        // null.
        ASSERT_EQ(R.Ok, C.Loads);
        if (!C.Loads) {
            EXPECT_EQ(R.Dib, nullptr);
            continue;
        }
        const TBitmapInfoHeader H = testing::DibHeaderOf(R.Dib.get());
        // The 124-byte header must come out as a plain 40-byte one too.
        EXPECT_EQ(H.biSize, 40u);
        EXPECT_EQ(H.biBitCount, C.Bits);
        EXPECT_EQ(H.biHeight, 2);
        // The two resolutions differ, so swapping them would be noticed.
        EXPECT_EQ(H.biXPelsPerMeter, 3937);
        EXPECT_EQ(H.biYPelsPerMeter, 7874);
        EXPECT_EQ(DibPixels(R.Dib.get()), C.Pixels);
    }
    EXPECT_FALSE(Load(Dir.File("missing.bmp")).Ok);
    EXPECT_FALSE(Load(Dir.PathOf("")).Ok);  // a folder is no file
}

// Row order depends on two things: the sign of the height in the file and the order the caller
// asks for. Rows are reversed only when these disagree.
TEST(BitmapFileLoad, TurnsTheRowsIntoTheOrderAsked) {
    TScratchDir Dir;
    const std::string File = Dir.File("rows.bmp");
    TBmpBuilder B;
    B.Width = 1;
    B.Height = 3;
    B.Table = RampTable(256);
    B.Rows = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0};
    struct Case {
        int32_t FileHeight;
        bool TopDownWanted;
        std::vector<uint32_t> Stored;
    };
    // Height 3 means the row holding 10 is the bottom one, so asking for top-down gives 30, 20,
    // 10. With -3 that row is the top one, and it is the bottom-up request that reverses.
    for (const Case& C : {Case{3, false, {10, 20, 30}}, Case{3, true, {30, 20, 10}}, Case{-3, true, {10, 20, 30}},
                          Case{-3, false, {30, 20, 10}}}) {
        SCOPED_TRACE(::testing::Message() << C.FileHeight << " " << C.TopDownWanted);
        B.Height = C.FileHeight;
        const std::vector<uint8_t> Bytes = B.Bytes();
        testing::WriteBytes(File, Bytes.data(), Bytes.size());
        const TLoaded R = Load(File, C.TopDownWanted);
        ASSERT_TRUE(R.Ok);
        // The height is positive even for a top-down result, so the header does not tell the
        // order; the caller has to remember what it asked for.
        EXPECT_EQ(testing::DibHeaderOf(R.Dib.get()).biHeight, 3);
        EXPECT_EQ(DibPixels(R.Dib.get()), C.Stored);
    }
}

// What ImageMagick's identify reads of a file: "<width> <height> <depth> <class and colour space> <top-left pixel>".
std::string Identify(const std::string& File) {
    // The bars keep the fields apart, as the class and colour space field contains a space itself
    // and may end in one.
    const std::string Out = testing::ToolOutput({"identify", "-format", "%w|%h|%z|%r|%[pixel:p{0,0}]", File});
    std::string Joined;
    size_t Start = 0;
    while (Start <= Out.size()) {
        // After the last bar the search gives npos, which the minimum turns into the end of the
        // text. Start then moves past the end and the loop stops; empty output yields one empty
        // field and so an empty result.
        const size_t End = std::min(Out.find('|', Start), Out.size());
        std::string Field = Out.substr(Start, End - Start);
        while (!Field.empty() && Field.back() == ' ') Field.pop_back();
        Joined += (Joined.empty() ? "" : " ") + Field;
        Start = End + 1;
    }
    return Joined;
}

// Checks the saved file twice: its header fields against computed sizes, then its meaning through
// ImageMagick, so an error shared by this library's own reader and writer cannot hide. Without the
// tool the test fails and is not skipped.
TEST(BitmapFileSave, WritesFilesAnIndependentReaderTakes) {
    ASSERT_TRUE(testing::ToolExists("identify")) << "ImageMagick's identify (imagemagick) is needed";
    TScratchDir Dir;
    // 3 x 2 true colour: the top row (stored row 1) starts with red, the bottom row with blue.
    TBlockPtr Colour = MakeDib(3, 2, 24, [](int X, int Row) -> uint32_t {
        if (X == 0) return Row == 1 ? 0xFF0000 : 0x0000FF;
        return 0x808080;
    });
    TBlockPtr Gray = MakeDib(5, 3, 8, [](int X, int Row) -> uint32_t { return Row == 2 && X == 0 ? 200 : 50; });
    struct Case {
        const char* Name;
        HGLOBAL Dib;
        bool Flip;
        uint32_t FileSize;
        uint32_t PixelOffset;
        std::string Identified;
    };
    // A row of three 24-bit pixels is 9 bytes, padded to 12, so the colour file is 54 + 2 x 12 =
    // 78 bytes. The gray rows of 5 bytes are padded to 8, and 256 table entries add 1024. Flipping
    // puts the blue-starting row on top.
    const std::vector<Case> Cases = {
        {"colour", Colour.get(), false, 78, 54, "3 2 8 DirectClass sRGB srgb(255,0,0)"},
        {"colour flipped", Colour.get(), true, 78, 54, "3 2 8 DirectClass sRGB srgb(0,0,255)"},
        {"gray", Gray.get(), false, 14 + 40 + 1024 + 3 * 8, 14 + 40 + 1024, "5 3 8 PseudoClass Gray gray(200)"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string File = Dir.File(std::string(C.Name) + ".bmp");
        // Taken before saving, since a flip done in place would change the caller's DIB.
        const std::vector<uint32_t> Before = DibPixels(C.Dib);
        ASSERT_EQ(SaveDibToBitmapFile(C.Dib, File, C.Flip, 0), 0);
        EXPECT_EQ(DibPixels(C.Dib), Before) << "the DIB is left as it was";
        const std::vector<uint8_t> Bytes = testing::ReadBytes(File);
        // Must hold before the copy below, which reads 14 bytes.
        ASSERT_GE(Bytes.size(), 14u);
        TBitmapFileHeader Header;
        std::memcpy(&Header, Bytes.data(), sizeof(Header));
        // The header is packed: its fields are read by value.
        const uint16_t Type = Header.bfType;
        const uint32_t FileSize = Header.bfSize;
        const uint32_t Reserved = Header.bfReserved1 | Header.bfReserved2;
        const uint32_t PixelOffset = Header.bfOffBits;
        EXPECT_EQ(Type, BitmapFileType);
        EXPECT_EQ(FileSize, C.FileSize);
        EXPECT_EQ(Bytes.size(), C.FileSize);
        EXPECT_EQ(Reserved, 0u);
        EXPECT_EQ(PixelOffset, C.PixelOffset);
        EXPECT_EQ(Identify(File), C.Identified);
    }
}

TEST(BitmapFileSave, KeepsTheDateAndReadsBackWhatItWrote) {
    TScratchDir Dir;
    const std::string File = Dir.File("dated.bmp");
    // Seven 24-bit pixels make 21 bytes, so rows need padding, and differing values in both
    // directions reveal swapped rows or columns.
    TBlockPtr Dib = MakeDib(7, 3, 24, [](int X, int Row) { return uint32_t(X * 0x102030 + Row * 0x010101); });
    const TDateTime Date = EncodeDateTime(2021, 6, 15, 10, 20, 30, 0);
    ASSERT_EQ(SaveDibToBitmapFile(Dib.get(), File, false, Date), 0);
    const TLoaded R = Load(File);
    ASSERT_TRUE(R.Ok);
    // Dates count days, so this tolerance is half a second; it covers what is lost between a
    // fractional day and a file time.
    EXPECT_NEAR(R.Date, Date, 1.0 / 86400 / 2);
    EXPECT_EQ(DibPixels(R.Dib.get()), DibPixels(Dib.get()));
    // The bytes handed to other programs are those of the file.
    std::ifstream In(File, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), DibToBitmapFileBytes(Dib.get()));
    EXPECT_EQ("", DibToBitmapFileBytes(nullptr));
}

// The result is 0 on success, -1 when there is no DIB, and otherwise the errno value of the step
// that failed.
TEST(BitmapFileSave, ReportsWhatStoppedIt) {
    TScratchDir Dir;
    TBlockPtr Dib = MakeDib(2, 2, 24, [](int, int) { return 0u; });
    EXPECT_EQ(SaveDibToBitmapFile(nullptr, Dir.File("none.bmp"), false, 0), -1);
    EXPECT_EQ(SaveDibToBitmapFile(Dib.get(), Dir.File("no/such/folder.bmp"), false, 0), ENOENT);
    // A failed write leaves a file that stood there as it was.
    const std::string Existing = Dir.File("existing.bmp");
    testing::WriteBytes(Existing, "old", 3);
    ::chmod(Dir.PathOf("").c_str(), 0500);
    // Mode 0500 forbids new entries in the folder but not writing into a file already there, so
    // the EACCES expected below shows that saving needs a new entry. The result is checked after
    // the mode is restored, so a failed check cannot leave the folder locked.
    const int32_t Result = SaveDibToBitmapFile(Dib.get(), Existing, false, 0);
    ::chmod(Dir.PathOf("").c_str(), 0700);
    // Root is not held back by permission bits, so the save may succeed there and nothing is
    // checked.
    if (::geteuid() != 0) {
        EXPECT_EQ(Result, EACCES);
        EXPECT_EQ(testing::ReadBytes(Existing), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
}

// ---- pixel transforms --------------------------------------------------------------------------

// 32-bit pixels from (R, G, B) triples.
std::vector<uint8_t> Pixels(const std::vector<std::array<int, 3>>& Rgb) {
    // Each pixel is stored as blue, green, red and a zero byte, the reverse of the triple.
    std::vector<uint8_t> Out;
    for (const auto& P : Rgb) Out.insert(Out.end(), {uint8_t(P[2]), uint8_t(P[1]), uint8_t(P[0]), 0});
    return Out;
}

TEST(PseudoColorize, MapsTheLuminanceRangeOntoFiveBands) {
    // Luminance 0 .. 255 in grays: m = 51.
    std::vector<uint8_t> P = Pixels({{0, 0, 0}, {1, 1, 1}, {52, 52, 52}, {128, 128, 128}, {204, 204, 204},
                                     {255, 255, 255}});
    PseudoColorize(P.data(), 6);
    // A band is 51 levels wide, so one level moves a colour by 255 / 51 = 5. An upper edge belongs
    // to the band below it: 204 = 4 x 51 ends band 3 and does not start band 4.
    EXPECT_EQ(P, Pixels({{255, 0, 0},       // Y 0: band 0, f 0
                         {255, 0, 5},       // Y 1: band 0, f 1/51
                         {250, 0, 255},     // Y 52: band 1, f 1/51
                         {0, 130, 255},     // Y 128: band 2, f 26/51
                         {0, 255, 0},       // Y 204: band 3, f 1
                         {255, 255, 0}}));  // Y 255: band 4, f 1; band 5 never occurs
    // One luminance: nothing changes.
    std::vector<uint8_t> Flat = Pixels({{10, 20, 30}, {10, 20, 30}});
    // The range of luminance is zero here, so there is no width to divide into bands.
    const std::vector<uint8_t> FlatBefore = Flat;
    PseudoColorize(Flat.data(), 2);
    EXPECT_EQ(Flat, FlatBefore);
}

// Runs the same three pixels through the tone types. The settings hold the type first, then the
// low and high ends as fractions of 255, and the gamma last.
TEST(ApplyToneCurve, GivesEachTypesValues) {
    double Linear[256];
    double Zero[256];
    double One[256];
    for (int I = 0; I < 256; ++I) Linear[I] = I / 255.0, Zero[I] = 0, One[I] = 1;
    const std::vector<std::array<int, 3>> In = {{128, 128, 128}, {200, 127, 10}, {0, 50, 255}};
    struct Case {
        const char* Name;
        TToneSettings Settings;
        const double* Table;
        std::vector<std::array<int, 3>> Out;
    };
    // Type 1 with 0.25 to 0.75 maps 128 to (128/255 - 0.25) / 0.5 x 255 = 128.5, stored as 128;
    // 200 lies above the window and gives 255. For type 8 the centre is 127.5: greens 128 and 127
    // invert to 127 and 128 and both match, while 50 inverts to 205 and stays. Gamma 1 gives 255 x
    // sqrt(128/255), about 181.
    const std::vector<Case> Cases = {
        {"off", {0, 0.25, 0.75, 0, 0}, Linear, In},
        {"type 1: window on each colour", {1, 0.25, 0.75, 0, 0}, nullptr, {{128, 128, 128}, {255, 126, 0}, {0, 0, 255}}},
        {"type 2 without a table does nothing", {2, 0, 1, 0, 0}, nullptr, In},
        {"type 2: low + span x table", {2, 0, 1, 0, 0}, Linear, {{129, 129, 129}, {127, 127, 127}, {50, 50, 50}}},
        {"type 3: the green value", {3, 0, 1, 0, 0}, Linear, {{128, 128, 128}, {127, 127, 127}, {50, 50, 50}}},
        {"type 7: high x ratio^table", {7, 0.5, 1, 0, 0}, Zero, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
        {"type 7 at table 1", {7, 0.5, 1, 0, 0}, One, {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}}},
        {"type 8: green where 255 - g meets the centre", {8, 0.25, 0.75, 0, 0}, nullptr,
         {{0, 255, 0}, {0, 255, 0}, {0, 50, 255}}},
        {"type 9: green above, red below", {9, 0, 1, 0, 0}, nullptr, {{128, 128, 128}, {200, 127, 10}, {156, 0, 0}}},
        {"gamma 1: square root", {1, 0, 1, 0, 1}, nullptr, {{181, 181, 181}, {226, 180, 51}, {0, 113, 255}}},
        {"gamma -1: square", {1, 0, 1, 0, -1}, nullptr, {{64, 64, 64}, {156, 63, 0}, {0, 10, 254}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The curve is applied in place, so each case needs fresh pixels.
        std::vector<uint8_t> P = Pixels(In);
        ApplyToneCurve(C.Table, P.data(), 3, C.Settings);
        EXPECT_EQ(P, Pixels(C.Out));
    }
}

TEST(ToneHelpers, WindowPairAndSexCodes) {
    struct Window {
        double Brightness, Contrast, Low, High;
    };
    // The rows fit a centre of 1 - Brightness / 100 and a width of (100 - Contrast) / 50.
    // Brightness 25 and contrast 75 give centre 0.75 and width 0.5, hence 0.5 to 1.
    for (const Window& W : {Window{50, 50, 0, 1}, Window{25, 75, 0.5, 1.0}, Window{100, 100, 0, 0}}) {
        // Neither value is an expected result, so an output left unset is caught.
        double Low = -9, High = -9;
        BrightnessContrastToWindow(Low, High, W.Brightness, W.Contrast);
        EXPECT_DOUBLE_EQ(Low, W.Low);
        EXPECT_DOUBLE_EQ(High, W.High);
    }
    double X = 0, Y = 0;
    // The pair 100, 100 gives way to the defaults; 100, 101 in the second call is kept.
    PairOrDefault(X, Y, 100, 100, 35, 36);
    EXPECT_EQ(X, 35);
    EXPECT_EQ(Y, 36);
    PairOrDefault(X, Y, 100, 101, 35, 0);
    EXPECT_EQ(X, 100);
    EXPECT_EQ(Y, 101);
    struct Sex {
        const char* Text;
        int32_t Code;
    };
    // Case does not matter, and the whole text must match: "FSX" begins like a known code but
    // still gives 0, as do unknown and empty texts.
    for (const Sex& S : {Sex{"UN", 1}, Sex{"m", 2}, Sex{"Ms", 3}, Sex{"F", 4}, Sex{"fs", 5}, Sex{"X", 0},
                         Sex{"", 0}, Sex{"FSX", 0}}) {
        EXPECT_EQ(SexCodeFromText(S.Text), S.Code) << S.Text;
    }
}

TEST(FormValues, EditNumbersListsAndColoursInSettings) {
    struct Number {
        const char* Text;
        double Value;
    };
    // Comma and point both serve as the decimal sign, outer spaces are ignored and an empty field
    // counts as 0. Text that is no number throws instead.
    for (const Number& N : {Number{"1,5", 1.5}, Number{" 2.25 ", 2.25}, Number{"", 0}, Number{"-3", -3}}) {
        EXPECT_DOUBLE_EQ(EditToFloat(N.Text), N.Value) << N.Text;
    }
    EXPECT_THROW(EditToFloat("1,2,3"), EConvertError);
    EXPECT_THROW(EditToFloat("abc"), EConvertError);

    TMemIniFile Settings("");
    Settings.WriteString("Recent", "Stale", "x");
    TStringList List;
    // One item more than loading will read, so the limit on reading can be told from what saving
    // stores.
    for (int I = 1; I <= 11; ++I) List.Add("item" + std::to_string(I));
    SaveListToSettings("File", "Recent", List, Settings);
    EXPECT_EQ(Settings.ReadString("Recent", "Stale", "gone"), "gone") << "the section is erased first";
    EXPECT_EQ(Settings.ReadString("Recent", "File11", ""), "item11");
    // An emptied key in the middle must be skipped without ending the read: item3 moves up to
    // index 1.
    Settings.WriteString("Recent", "File2", "");
    TStringList Back;
    // Loading replaces the list's content, so this entry must be gone afterwards.
    Back.Add("old");
    LoadListFromSettings("File", "Recent", Back, Settings);
    ASSERT_EQ(Back.Count(), 9) << "ten keys at most, empty values left out";
    EXPECT_EQ(Back[0], "item1");
    EXPECT_EQ(Back[1], "item3");
    // The last of the ten keys read. File11 is in the settings but is not loaded.
    EXPECT_EQ(Back[8], "item10");

    // Each line is a name=value pair; storing splits it into key and value, and loading puts the
    // same line together again.
    TStringList Colours;
    Colours.Add("ColorA=FFFFFF");
    Colours.Add("ColorB=00FF00");
    StoreCustColors(Colours, Settings);
    EXPECT_EQ(Settings.ReadString("CustColors", "ColorB", ""), "00FF00");
    TStringList Dialog;
    LoadCustColors(Dialog, Settings);
    ASSERT_EQ(Dialog.Count(), 2);
    EXPECT_EQ(Dialog[1], "ColorB=00FF00");
}

}  // namespace
}  // namespace orbenta
