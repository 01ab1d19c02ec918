/*
 * Loads TIFF files into DIBs, saves DIBs and raw rows as TIFF, and checks the pixels, the
 * resolution and the error texts. The fixture's tests write a picture into a scratch folder and
 * load it through Load, or through Failure when the text of the raised error is what counts.
 * Orientations and file kinds are compared pixel by pixel with ImageMagick's reading of the same
 * file, and saved files are read back with tiffdump, libtiff or the loader itself. The last tests
 * call the 16-bit reduction, the gray ramps and the orientation table directly, on arrays in
 * memory.
 */
#include "imaging/tiff/TiffDib.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/TiffTestSupport.h"
#include "imaging/tiff/TiffLib.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing::TBlockPtr;
using testing::TTiffFixture;

class TiffDibTest : public ::testing::Test {
protected:
    // Errors are raised as exceptions here, so a failed load ends the test with the loader's own
    // message. The returned pointer owns the DIB.
    TBlockPtr Load(const std::string& file, bool reduce = true, bool fullRange = false, bool useGamma = false,
                   double gamma = 0)
    {
        size_t size = 0;
        TBlockPtr dib(LoadTiffToDibSimple(file, size, reduce, fullRange, useGamma, gamma, TiffMessageRaise));
        if (dib) {
            // Each load through this helper also checks that the size the loader reports is the
            // size worked out from the DIB itself.
            EXPECT_EQ(static_cast<size_t>(DibHandleTotalSize(dib.get())), size);
        }
        return dib;
    }

    // Gives the message of the raised error, or an empty text when the load succeeds, so an
    // unexpected success shows up as a mismatch in the caller's comparison.
    static std::string Failure(const std::string& file)
    {
        size_t size = 0;
        try {
            TBlockPtr dib(LoadTiffToDibSimple(file, size, true, false, false, 0, TiffMessageRaise));
        } catch (const Exception& e) {
            return e.Message;
        }
        return "";
    }

    // Shown colour of DIB pixel (x, y from the top) as 0xRRGGBB.
    static uint32_t Shown(HGLOBAL dib, int x, int y)
    {
        // DIB rows are counted from the bottom here: in a DIB 3 rows high, y = 0 reads row 2. The
        // colour is copied out before the block is unlocked.
        const void* d = GlobalLock(dib);
        const uint32_t colour = testing::DibColourAt(d, x, DibGetSize(d).Height - 1 - y);
        GlobalUnlock(dib);
        return colour;
    }

    // A failed ASSERT leaves only this helper, so the calling test goes on with its next case. The
    // sizes are compared first because the loops below run over the reference's width and height.
    void ExpectSameAsImageMagick(HGLOBAL dib, const std::string& file)
    {
        const testing::TPnm reference = testing::ImageMagickPicture(file, dir_.File("reference.ppm"));
        const TBitmapInfoHeader header = testing::DibHeaderOf(dib);
        ASSERT_EQ(reference.Width, header.biWidth);
        ASSERT_EQ(reference.Height, header.biHeight);
        for (int y = 0; y < reference.Height; ++y) {
            for (int x = 0; x < reference.Width; ++x) {
                // The reference has separate red, green and blue samples; they are packed as
                // 0xRRGGBB to match what Shown returns.
                const uint32_t expected = static_cast<uint32_t>(reference.At(x, y, 0)) << 16 | reference.At(x, y, 1) << 8 |
                                          reference.At(x, y, 2);
                ASSERT_EQ(expected, Shown(dib, x, y)) << "at " << x << "," << y;
            }
        }
    }

    testing::TScratchDir dir_;
};

TEST_F(TiffDibTest, OrientationsLoadUpright)
{
    TTiffFixture picture;
    picture.Width = 6;
    picture.Height = 3;
    // All 18 pixels differ, from 0 to 5 x 40 + 2 x 7 = 214, so any wrong turn or mirroring changes
    // the picture.
    picture.Sample = [](uint32_t x, uint32_t y, uint32_t) { return x * 40 + y * 7; };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string file = dir_.File("oriented.tif");
        picture.Orientation = static_cast<uint16_t>(orientation);
        testing::WriteTiffFixture(file, picture);
        TBlockPtr dib = Load(file);
        ASSERT_TRUE(dib);
        // Orientations 5 to 8 swap the axes, so the 6 x 3 picture becomes 3 wide.
        EXPECT_EQ(orientation >= 5 ? 3 : 6, testing::DibHeaderOf(dib.get()).biWidth);
        ExpectSameAsImageMagick(dib.get(), file);
    }
    // Without the tag the default orientation applies.
    TTiffFixture plain = picture;
    plain.Orientation = ORIENTATION_TOPLEFT;
    const std::string file = dir_.File("plain.tif");
    testing::WriteTiffFixture(file, plain);
    // Tag 274 is Orientation. With it removed, the loader has only the default orientation its
    // caller passes.
    ASSERT_EQ(0, testing::RunTool({"tiffset", "-u", "274", file}));  // without tiffset's -u: kept as written
    size_t size = 0;
    double px = 0, py = 0;
    bool known = true;
    std::string description;
    // The same untagged file, now with bottom-left as the default: its first row must end up at
    // the bottom.
    TBlockPtr turned(LoadTiffToDibEx(file, size, true, false, ORIENTATION_BOTLEFT, px, py, known, description, false, 0,
                                     TiffMessageRaise));
    ASSERT_TRUE(turned);
    // The picture is 3 rows high, so the top row of the plain load is row 2 here. The temporary
    // DIB lives until the whole comparison has been evaluated, which keeps its handle valid for
    // Shown.
    EXPECT_EQ(Shown(Load(file).get(), 0, 0), Shown(turned.get(), 0, 2)) << "orientation 4 keeps the file's rows";
}

// The kinds against ImageMagick: palette, 1-bit with photometric 0, 2- and 4-bit gray, RGBA,
// tiles with a partial right edge, LZW strips.
TEST_F(TiffDibTest, KindsOfFilesMatchImageMagick)
{
    TTiffFixture paletteFile;
    paletteFile.Photometric = PHOTOMETRIC_PALETTE;
    for (int i = 0; i < 256; ++i) {
        // TIFF colour maps hold 16-bit values, and 257 spreads 0..255 over 0..65535 exactly (255 x
        // 257 = 65535). Red rises, green falls and blue jumps, so exchanged channels would be
        // noticed.
        paletteFile.Red.push_back(static_cast<uint16_t>(i * 257));
        paletteFile.Green.push_back(static_cast<uint16_t>((255 - i) * 257));
        paletteFile.Blue.push_back(static_cast<uint16_t>((i * 5 % 256) * 257));
    }
    TTiffFixture bilevel;
    // 21 one-bit pixels fill two bytes and 5 bits of a third, so each row ends inside a byte and
    // the next must start on a fresh one. The widths of 11 at 2 and 4 bits do the same.
    bilevel.Width = 21;
    bilevel.BitsPerSample = 1;
    bilevel.Photometric = PHOTOMETRIC_MINISWHITE;
    bilevel.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x * y) % 2; };
    TTiffFixture two;
    two.Width = 11;
    two.BitsPerSample = 2;
    two.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x + y) % 4; };
    TTiffFixture four = two;
    four.BitsPerSample = 4;
    four.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x * 3 + y) % 16; };
    TTiffFixture rgba;
    rgba.SamplesPerPixel = 4;
    rgba.Photometric = PHOTOMETRIC_RGB;
    // Alpha is 0 in every pixel, so colours multiplied by it would all turn black.
    rgba.Sample = [](uint32_t x, uint32_t y, uint32_t c) { return c == 3 ? 0u : (x * 20 + y * 9 + c * 80) % 256; };
    TTiffFixture tiled;
    // TIFF tile sides are multiples of 16, and neither 35 nor 18 is one, so both the right and the
    // bottom tiles are only partly used.
    tiled.Width = 35;
    tiled.Height = 18;
    tiled.Tiled = true;
    TTiffFixture strips;
    // 17 rows in strips of 4 make five strips, the last with a single row.
    strips.Height = 17;
    strips.RowsPerStrip = 4;
    strips.Compression = COMPRESSION_LZW;
    const std::pair<const char*, TTiffFixture> cases[] = {
        {"palette", paletteFile}, {"1-bit white is zero", bilevel}, {"2-bit gray", two}, {"4-bit gray", four},
        {"RGBA", rgba},           {"tiles", tiled},                 {"LZW strips", strips},
    };
    for (const auto& [name, fixture] : cases) {
        SCOPED_TRACE(name);
        const std::string file = dir_.File("kind.tif");
        testing::WriteTiffFixture(file, fixture);
        TBlockPtr dib = Load(file);
        ASSERT_TRUE(dib);
        ExpectSameAsImageMagick(dib.get(), file);
    }
}

TEST_F(TiffDibTest, SixteenBitReductions)
{
    // Without the reduction: the upper 8 significant bits, bright pixels stay bright.
    struct Case {
        uint32_t largest;
        uint32_t sample;
        uint32_t expected;
    };
    // All files say 16 bits per sample, so the shift has to follow the largest sample present.
    // With 65535 it is 8 bits (0x8010 gives 0x80), with 4095 it is 4 (0x100 gives 0x10), and with
    // 200 the samples already fit a byte and stay as they are.
    for (const Case& c : {Case{65535, 65535, 255}, Case{65535, 0x8010, 0x80}, Case{4095, 4095, 255}, Case{4095, 0x100, 0x10},
                          Case{200, 200, 200}}) {
        SCOPED_TRACE(c.largest);
        TTiffFixture f;
        f.BitsPerSample = 16;
        f.Width = 2;
        f.Height = 2;
        // Only the top left pixel holds the largest sample; the check below reads the opposite
        // corner.
        f.Sample = [&](uint32_t x, uint32_t y, uint32_t) { return x == 0 && y == 0 ? c.largest : c.sample; };
        const std::string file = dir_.File("wide.tif");
        testing::WriteTiffFixture(file, f);
        TBlockPtr dib = Load(file, false);
        ASSERT_TRUE(dib);
        EXPECT_EQ(8, testing::DibHeaderOf(dib.get()).biBitCount);
        // The factor 0x010101 repeats the gray level in all three channels: 0x80 becomes 0x808080.
        EXPECT_EQ(c.expected * 0x010101u, Shown(dib.get(), 1, 1));
    }
    // Full range: samples spread evenly from 1000 to 3000 map 1000 to 0 and 3000 to 255.
    TTiffFixture spread;
    spread.BitsPerSample = 16;
    spread.Width = 2001;
    spread.Height = 30;
    // Each level from 1000 to 3000 fills a whole column, so it occurs 30 times.
    spread.Sample = [](uint32_t x, uint32_t, uint32_t) { return 1000 + x; };
    const std::string file = dir_.File("spread.tif");
    testing::WriteTiffFixture(file, spread);
    TBlockPtr full = Load(file, true, true);
    EXPECT_EQ(0u, Shown(full.get(), 0, 0));
    EXPECT_EQ(0xFFFFFFu, Shown(full.get(), 2000, 0));
    // Column 1000 holds 2000, halfway up: 1000 x 255 / 2000 = 127.5, cut to 127, which is 0x7F.
    EXPECT_EQ(0x7F7F7Fu, Shown(full.get(), 1000, 0));
    // Gamma 1 (or above) with use gamma: the linear mapping.
    TBlockPtr linear = Load(file, true, false, false, 0);
    TBlockPtr gammaOne = Load(file, true, false, true, 1.0);
    EXPECT_EQ(testing::DibPixels(linear.get()), testing::DibPixels(gammaOne.get()));
    TBlockPtr curved = Load(file, true, false, true, 0.5);
    // Pixel 500 lies about a quarter of the way up the ramp, where the curve is well above the
    // line: the root of 0.25 is 0.5.
    EXPECT_GT(testing::DibPixels(curved.get())[500], testing::DibPixels(linear.get())[500]);  // a square root lifts
}

TEST_F(TiffDibTest, AdaptiveWindowOfFlatAndExtremeImages)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> samples;
        std::vector<uint8_t> expected;
    };
    // These images have no levels between the extremes from which to form a window, so black must
    // stay black and white must stay white.
    const Case cases[] = {
        {"all 0", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"all 65535", {65535, 65535, 65535, 65535}, {255, 255, 255, 255}},
        {"only 0 and 65535", {0, 65535, 65535, 0}, {0, 255, 255, 0}},
    };
    for (bool fullRange : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (fullRange ? ", full range" : ""));
            // 77 occurs in none of the expected results, so a byte that was never written shows
            // up.
            std::vector<uint8_t> out(4, 77);
            ReduceAdaptive16(c.samples.data(), 2, 2, 4, out.data(), 2, fullRange, false, 0);
            EXPECT_EQ(c.expected, out);
        }
    }
    // Any other flat image stays flat.
    std::vector<uint16_t> flat(64, 1000);
    std::vector<uint8_t> out(64);
    ReduceAdaptive16(flat.data(), 8, 8, 16, out.data(), 8, false, false, 0);
    // Only evenness is required; the gray level that 1000 turns into is left open.
    EXPECT_EQ(std::vector<uint8_t>(64, out[0]), out);
}

TEST_F(TiffDibTest, ResolutionDescriptionAndRefusals)
{
    TTiffFixture f;
    // At 25400 micrometres to the inch, 127 and 254 pixels per inch give pixel sizes of 200 and
    // 100. The different values for the two axes would expose an exchange.
    f.XResolution = 127;
    f.YResolution = 254;
    f.Description = "panoramic";
    const std::string file = dir_.File("described.tif");
    testing::WriteTiffFixture(file, f);
    size_t size = 0;
    double px = 0, py = 0;
    bool known = false;
    std::string description;
    TBlockPtr dib(LoadTiffToDibEx(file, size, true, false, 1, px, py, known, description, false, 0, TiffMessageRaise));
    ASSERT_TRUE(dib);
    EXPECT_TRUE(known);
    EXPECT_DOUBLE_EQ(200, px);
    EXPECT_DOUBLE_EQ(100, py);
    EXPECT_EQ("panoramic", description);
    // A pixel of 200 micrometres means 1,000,000 / 200 = 5000 pixels per metre.
    EXPECT_EQ(5000, testing::DibHeaderOf(dib.get()).biXPelsPerMeter);
    // Without resolution tags: 100 micrometres, not known.
    f.XResolution = 0;
    testing::WriteTiffFixture(file, f);
    // The variables still hold 200 and true from the load above, so the checks below prove that
    // the loader sets them even when the file has no resolution.
    TBlockPtr plain(LoadTiffToDib(file, size, true, false, px, py, known, false, 0, TiffMessageRaise));
    EXPECT_FALSE(known);
    EXPECT_DOUBLE_EQ(100, px);
    EXPECT_EQ(10000, testing::DibHeaderOf(plain.get()).biYPelsPerMeter);

    struct Case {
        const char* name;
        uint32_t width;
        uint16_t photometric, spp, bps;
        std::string detail;
    };
    // The bpp in the message is samples per pixel times bits per sample, so 16-bit RGB reports 3 x
    // 16 = 48. The 6 after the width is the fixture's default height.
    const Case cases[] = {
        {"one pixel wide", 1, PHOTOMETRIC_MINISBLACK, 1, 8, "unsupported image Format:\r\nw,x=1,6, bpp=8"},
        {"YCbCr", 8, PHOTOMETRIC_YCBCR, 3, 8, "the file is compressed with JPEG; this is not supported."},
        {"CMYK", 8, PHOTOMETRIC_SEPARATED, 4, 8, "unknown TIFFTAG_PHOTOMETRIC (5)."},
        {"16-bit RGB", 8, PHOTOMETRIC_RGB, 3, 16, "unsupported image Format:\r\nw,x=8,6, bpp=48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTiffFixture r;
        r.Width = c.width;
        r.Photometric = c.photometric;
        r.SamplesPerPixel = c.spp;
        r.BitsPerSample = c.bps;
        const std::string refused = dir_.File("refused.tif");
        testing::WriteTiffFixture(refused, r);
        EXPECT_EQ("Error loading TIFF image " + refused + "\r\n\r\n" + c.detail, Failure(refused));
    }
    EXPECT_EQ("Error loading TIFF image " + dir_.File("none.tif") + "\r\n\r\nunable to open tiff file",
              Failure(dir_.File("none.tif")));
    // The other message modes: a box with mode 2, nothing (but the log) with modes 0 and 1.
    TCoreTestDouble core;
    size_t unused = 0;
    // With TiffMessageBox the failure gives a null pointer instead of an exception, and one entry
    // at level 3. The silent call after it must leave that count at one.
    EXPECT_EQ(nullptr, LoadTiffToDibSimple(dir_.File("none.tif"), unused, true, false, false, 0, TiffMessageBox));
    EXPECT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ(nullptr, LoadTiffToDibSimple(dir_.File("none.tif"), unused, true, false, false, 0, TiffMessageSilent));
    EXPECT_EQ(1u, core.LogsAt(3).size());
}

// A header whose sample sizes multiply past the int range is refused with the product as it is
// (libtiff reads such a directory with warnings only).
TEST_F(TiffDibTest, HugeSampleSizesAreRefusedWithTheirProduct)
{
    // One entry of a TIFF directory. On disk it takes 12 bytes: tag and type with 2 each, then a
    // count and a value with 4 each.
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Value;
    };
    // The entries are in ascending tag order, as the format requires. Type 3 is a 16-bit value and
    // type 4 a 32-bit one. Tags 258 and 277, bits and samples, carry the huge sizes: 65535 x 65533
    // = 4294705155, which a signed 32-bit integer would hold as -262141.
    const TEntry entries[] = {{256, 3, 8}, {257, 3, 6}, {258, 3, 65535}, {259, 3, 1}, {262, 3, 1},
                              {273, 4, 0}, {277, 3, 65533}, {278, 4, 6}, {279, 4, 48}};
    const uint32_t count = sizeof entries / sizeof entries[0];
    // The pixels follow the 8-byte file header, the 2-byte entry count, nine entries and the
    // 4-byte link to the next directory: 8 + 2 + 108 + 4 = 122.
    const uint32_t dataOffset = 8 + 2 + count * 12 + 4;
    // The length is given because the fourth byte of the little-endian signature is zero and would
    // otherwise be lost.
    std::string bytes("II*\0", 4);
    auto put = [&](uint32_t Value, int Size) {
        for (int i = 0; i < Size; ++i) bytes.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
    };
    put(8, 4);
    put(count, 2);
    for (const TEntry& e : entries) {
        put(e.Tag, 2);
        put(e.Type, 2);
        put(1, 4);
        // Tag 273 is the strip's offset, so the table's 0 is replaced by the computed place.
        // Writing a 16-bit value as four little-endian bytes puts it in the first two, where a
        // reader looks for it.
        put(e.Tag == 273 ? dataOffset : e.Value, 4);
    }
    // A zero link ends the chain of directories.
    put(0, 4);
    bytes.append(48, '\0');
    const std::string file = dir_.File("huge-samples.tif");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // libtiff opens it.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The sizes as libtiff reports them (it counts the samples its own way).
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(nullptr, tiff);
    uint16_t bps = 0, spp = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFClose(tiff);
    // One factor is widened first, because two 16-bit values would be multiplied as int and
    // overflow.
    const uint64_t product = uint64_t{bps} * spp;
    // If libtiff reported smaller sizes, the product would fit an int and the test would no longer
    // cover what it is for.
    ASSERT_GT(product, uint64_t{INT32_MAX});
    EXPECT_EQ("Error loading TIFF image " + file + "\r\n\r\nunsupported image Format:\r\nw,x=8,6, bpp=" +
                  std::to_string(product),
              Failure(file));
}

TEST_F(TiffDibTest, DamagedStripFailsTheLoad)
{
    TTiffFixture f;
    f.Width = 32;
    f.Height = 40;
    f.RowsPerStrip = 8;
    f.Compression = COMPRESSION_LZW;
    f.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x * y) % 256; };
    const std::string file = dir_.File("damaged.tif");
    testing::WriteTiffFixture(file, f);
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(nullptr, tiff);
    // The 40 rows make five strips of 8; strip 2 holds rows 16 to 23.
    const uint64_t offset = TIFFGetStrileOffset(tiff, 2), count = TIFFGetStrileByteCount(tiff, 2);
    TIFFClose(tiff);
    std::vector<uint8_t> bytes = testing::ReadBytes(file);
    // Only the compressed bytes change, to values from 0xFF down to 0xFB. The strip's offset and
    // length stay valid, so the file still opens and the failure comes from decoding. One bad
    // strip must fail the whole load rather than give a partial picture.
    for (uint64_t i = 0; i < count; ++i) bytes[offset + i] = static_cast<uint8_t>(0xFF - i % 5);
    testing::WriteBytes(file, bytes.data(), bytes.size());
    EXPECT_EQ("Error loading TIFF image " + file + "\r\n\r\nerror reading image.", Failure(file));
}

// DIBs written as TIFF: tags as tiffdump reads them, pixels read back the same.
TEST_F(TiffDibTest, WrittenDibsPassTiffdumpAndReadBack)
{
    ASSERT_TRUE(testing::ToolExists("tiffdump"));
    struct Case {
        int bits;
        bool compress;
        const char* photometric;
        bool predictor;
    };
    // DIBs of up to 8 bits are written with a palette (photometric 3), deeper ones as RGB (2). The
    // horizontal predictor is expected only for compressed 8- and 24-bit data; the 4-bit case is
    // compressed without it.
    for (const Case& c : {Case{8, true, "Photometric (262) SHORT (3) 1<3>", true},
                          Case{24, true, "Photometric (262) SHORT (3) 1<2>", true},
                          Case{4, true, "Photometric (262) SHORT (3) 1<3>", false},
                          Case{1, false, "Photometric (262) SHORT (3) 1<3>", false},
                          Case{32, false, "Photometric (262) SHORT (3) 1<2>", false}}) {
        SCOPED_TRACE(c.bits);
        TBlockPtr dib = testing::MakeDib(11, 5, c.bits, [&](int x, int row) -> uint32_t {
            switch (c.bits) {
            case 1: return (x + row) % 2;
            case 4: return (x + 3 * row) % 16;
            case 8: return (x * 20 + row) % 256;
            // The factor is at most 10 + 10 x 4 = 50, so the channels reach 50, 100 and 150 and
            // never carry into each other.
            default: return 0x010203u * static_cast<uint32_t>(x + 10 * row);
            }
        });
        // 3937 pixels per metre are 39.37 per centimetre, the figure expected in the dump together
        // with resolution unit 3, the centimetre. The vertical value differs so that the axes can
        // be told apart.
        testing::SetResolution(dib.get(), 3937, 2000);
        const std::string file = dir_.File("dib.tif");
        const TDateTime date = EncodeDate(2020, 2, 3) + EncodeTime(4, 5, 6, 0);
        ASSERT_TRUE(SaveDibToTiffFile(file, dib.get(), c.compress, date, true));
        const std::string dump = testing::TiffTool("tiffdump", file);
        EXPECT_NE(std::string::npos, dump.find(c.photometric)) << dump;
        EXPECT_NE(std::string::npos, dump.find(c.compress ? "Compression (259) SHORT (3) 1<5>" : "Compression (259) SHORT (3) 1<1>"));
        EXPECT_EQ(c.predictor, dump.find("Predictor (317) SHORT (3) 1<2>") != std::string::npos) << dump;
        EXPECT_NE(std::string::npos, dump.find("ResolutionUnit (296) SHORT (3) 1<3>"));
        EXPECT_NE(std::string::npos, dump.find("XResolution (282) RATIONAL (5) 1<39.37>")) << dump;
        if (c.bits == 8) {
            // The gray ramp as the colour map: entry i = i x 257.
            EXPECT_NE(std::string::npos, dump.find("Colormap (320) SHORT (3) 768<0 257 514 771")) << dump;
        }
        struct stat info {};
        ASSERT_EQ(0, ::stat(file.c_str(), &info));
        TBlockPtr back = Load(file);
        ASSERT_TRUE(back);
        // Both sides are compared as shown colours, so the DIB read back may have another bit
        // depth than the one saved.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 11; ++x) ASSERT_EQ(Shown(dib.get(), x, y), Shown(back.get(), x, y)) << x << "," << y;
    }
    // A 16-bit DIB: the RGB of its colours.
    TBlockPtr wide = testing::MakeDib(3, 2, 16, [](int x, int) { return x == 0 ? 0x7C00u : 0x03E0u; });
    const std::string file = dir_.File("wide.tif");
    ASSERT_TRUE(SaveDibToTiffFile(file, wide.get(), false, 0, true));
    TBlockPtr back = Load(file);
    EXPECT_EQ(0xFF0000u, Shown(back.get(), 0, 0));
    EXPECT_EQ(0x00FF00u, Shown(back.get(), 1, 0));
    // A folder that is not there: false, and nothing left.
    EXPECT_FALSE(SaveDibToTiffFile(dir_.File("no/folder/x.tif"), wide.get(), false, 0, true));
}

TEST_F(TiffDibTest, RawRowsAndTheirOrder)
{
    // The fourth word of each row is padding that the stride skips; it must not appear in the
    // file.
    std::vector<uint16_t> rows = {1, 2, 3, 0, 40000, 50000, 60000, 0};  // 3 samples, stride 8 bytes
    const std::string file = dir_.File("raw.tif");
    // The last argument tells whether the rows in memory run from the top down. Here it is false,
    // and the call below repeats the save with true.
    ASSERT_TRUE(SaveRawToTiffFile(file, 3, 8, 0, 2, 16, 10000, 10000, rows.data(), true, false));
    // Bottom-up rows: the last row in memory is the first in the file.
    TIFF* tiff = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(nullptr, tiff);
    std::vector<uint16_t> first(3);
    ASSERT_EQ(1, TIFFReadScanline(tiff, first.data(), 0, 0));
    TIFFClose(tiff);
    EXPECT_EQ((std::vector<uint16_t>{40000, 50000, 60000}), first);
    ASSERT_TRUE(SaveRawToTiffFile(file, 3, 8, 0, 2, 16, 10000, 10000, rows.data(), true, true));
    tiff = TIFFOpen(file.c_str(), "r");
    ASSERT_EQ(1, TIFFReadScanline(tiff, first.data(), 0, 0));
    TIFFClose(tiff);
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), first);

    TCoreTestDouble core;
    EXPECT_FALSE(SaveRawToTiffFile(dir_.File("no/folder/raw.tif"), 3, 8, 0, 2, 16, 0, 0, rows.data(), false, true));
    ASSERT_EQ(1u, core.LogsAt(3).size());
    EXPECT_EQ("Error creating tiff file:\r\n\r\n" + dir_.File("no/folder/raw.tif"), core.LogsAt(3)[0]);
    // Three 16-bit samples need 6 bytes, so a stride of 2 would make the rows overlap.
    EXPECT_FALSE(SaveRawToTiffFile(file, 3, 2, 0, 2, 16, 0, 0, rows.data(), true, true));  // stride too small
}

TEST(TiffWriteRows16Test, ShiftsAndWindows)
{
    // Without the window: the upper 8 of n bits; left-aligned and swapped words first come home.
    const std::vector<uint16_t> twelve = {0x0FFF, 0x0800, 0x0010, 0x0000};
    std::vector<uint8_t> out(4);
    // Twelve bits lose their lower four: 0x0FFF gives 255, 0x0800 gives 128 and 0x0010 gives 1.
    TiffWriteRows16(twelve.data(), 4, 1, out.data(), 8, 4, false, false, false, false, false, 12, 0xFFFF, false, 0);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 1, 0}), out);
    const std::vector<uint16_t> left = {0xFFF0, 0x8000, 0x0100, 0x0000};
    // The words are first shifted down by 4, then reduced, then inverted: 0x8000 becomes 0x0800,
    // then 128, then 255 - 128 = 127.
    TiffWriteRows16(left.data(), 4, 1, out.data(), 8, 4, false, false, true, true, false, 12, 0xFFFF, false, 0);
    EXPECT_EQ((std::vector<uint8_t>{0, 127, 254, 255}), out);  // inverted
    const std::vector<uint16_t> swapped = {0xFF0F, 0x0008};
    // Exchanging the bytes restores the sample before anything is reduced: 0xFF0F becomes 0x0FFF
    // and 0x0008 becomes 0x0800.
    TiffWriteRows16(swapped.data(), 2, 1, out.data(), 4, 2, false, false, false, false, true, 12, 0xFFFF, false, 0);
    EXPECT_EQ(255, out[0]);
    EXPECT_EQ(128, out[1]);
    // The window: full range stretches the levels present over 0..255.
    // (Levels count when they hold more than one sample: two rows of the same ramp.)
    std::vector<uint16_t> ramp;
    // Each row climbs from 1000 to 1000 + 399 x 5 = 2995, and the second row repeats the first, so
    // every level occurs twice.
    for (int i = 0; i < 800; ++i) ramp.push_back(static_cast<uint16_t>(1000 + i % 400 * 5));
    std::vector<uint8_t> stretched(800);
    TiffWriteRows16(ramp.data(), 400, 2, stretched.data(), 800, 400, true, true, false, false, false, 12, 0xFFFF, false, 0);
    stretched.resize(400);
    EXPECT_EQ(0, stretched.front());
    EXPECT_EQ(255, stretched.back());
    // Equal neighbours are allowed, but the mapping may never turn a brighter sample darker.
    for (size_t i = 1; i < stretched.size(); ++i) EXPECT_GE(stretched[i], stretched[i - 1]);
}

TEST(TiffWriteRows16Test, TheWindowFollowsTheSamplesTheWordsHold)
{
    // Twelve-bit samples of a noisy plate with a dark disc, and the same samples stored other ways:
    // each way gives the same bytes, with and without the automatic window.
    const int32_t width = 97, height = 61;
    std::vector<uint16_t> plain(static_cast<size_t>(width) * height);
    // A fixed seed gives the same noise in every run, and unsigned arithmetic makes the
    // wrap-around well defined.
    uint32_t seed = 5;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The disc has radius 20 (20 x 20 = 400) around column 40, row 30.
            const int32_t disc = (x - 40) * (x - 40) + (y - 30) * (y - 30) < 400 ? 1500 : 2500;
            // The noise adds at most 699, so no sample exceeds 3199. That fits twelve bits, which
            // leaves the upper four free for the shifted and the masked variants below.
            plain[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(disc + static_cast<int32_t>(seed >> 16) % 700);
        }
    std::vector<uint16_t> swapped, left, noisyTop;
    for (const uint16_t v : plain) {
        swapped.push_back(static_cast<uint16_t>(v << 8 | v >> 8));
        left.push_back(static_cast<uint16_t>(v << 4));
        noisyTop.push_back(static_cast<uint16_t>(v | 0xF000));  // bits above the twelve are masked
    }
    for (const bool autoWindow : {false, true})
        for (const bool fullRange : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "window " << autoWindow << ", full range " << fullRange);
            auto bytes = [&](const std::vector<uint16_t>& words, bool leftAligned, bool swap, uint16_t mask) {
                std::vector<uint8_t> out(plain.size());
                TiffWriteRows16(words.data(), width, height, out.data(), width * 2, width, autoWindow, fullRange, false, leftAligned,
                                swap, 12, mask, false, 0);
                return out;
            };
            // The plain words set the standard for each combination of flags; the other storage
            // forms must match it byte for byte, window included.
            const std::vector<uint8_t> expected = bytes(plain, false, false, 0xFFFF);
            EXPECT_EQ(bytes(swapped, false, true, 0xFFFF), expected);
            EXPECT_EQ(bytes(left, true, false, 0xFFFF), expected);
            EXPECT_EQ(bytes(noisyTop, false, false, 0xFFFF), expected);
            EXPECT_EQ(bytes(plain, false, false, 0x0FFF), expected);
            // The disc is darker than the plate around it.
            if (autoWindow) {
                // The disc's centre is compared with a plate pixel at column 90, row 5. The noise
                // cannot reverse them, since the disc stays at or below 2199 and the plate starts
                // at 2500.
                EXPECT_LT(expected[30 * width + 40], expected[5 * width + 90]);
            }
        }
}

TEST(TiffLibTest, GrayRampsAndOrientationTable)
{
    // Tables exist for 1 to 7 bits only. Other depths give a null pointer, which a caller has to
    // expect.
    EXPECT_EQ(nullptr, GrayRampTable(0));
    EXPECT_EQ(nullptr, GrayRampTable(8));
    for (int bits = 1; bits <= 7; ++bits) {
        const uint8_t* table = GrayRampTable(bits);
        const int top = (1 << bits) - 1;
        for (int i = 0; i <= top; ++i) {
            // Entries are rounded to the nearest level: for 3 bits, entry 1 is 255 / 7 = 36.4, so
            // 36.
            EXPECT_EQ(std::nearbyint(i * 255.0 / top), table[i]) << bits << " bits, entry " << i;
        }
    }
    EXPECT_EQ(85, GrayRampTable(2)[1]);
    EXPECT_EQ(36, GrayRampTable(3)[1]);
    struct Case {
        uint16_t orientation;
        TTiffOrientationSteps steps;
    };
    // The steps lead to a DIB, whose rows run from the bottom up. That is why the ordinary
    // orientation 1 needs a vertical mirror while 4, stored bottom row first, needs nothing. A
    // value of 0 is treated like 1.
    for (const Case& c : {Case{0, {0, false, true}}, Case{1, {0, false, true}}, Case{2, {180, false, false}},
                          Case{3, {0, true, false}}, Case{4, {0, false, false}}, Case{5, {270, false, false}},
                          Case{6, {90, false, true}}, Case{7, {90, false, false}}, Case{8, {270, false, true}}}) {
        const TTiffOrientationSteps steps = TiffOrientationSteps(c.orientation);
        EXPECT_EQ(c.steps.Rotate, steps.Rotate) << c.orientation;
        EXPECT_EQ(c.steps.MirrorX, steps.MirrorX) << c.orientation;
        EXPECT_EQ(c.steps.MirrorY, steps.MirrorY) << c.orientation;
        EXPECT_TRUE(steps.Supported);
    }
    EXPECT_FALSE(TiffOrientationSteps(9).Supported);
    SelectTiffLibVariant(1);
    EXPECT_EQ("TiffLib32LL8.dll", TiffLibFileName());
    EXPECT_TRUE(IsTiffLibLoaded());
    // An unknown variant falls back to 0, which also ends the selection of variant 1 made above.
    SelectTiffLibVariant(7);
    EXPECT_EQ(0, TiffLibVariant());
    EXPECT_EQ("TiffLib32LS8.dll", TiffLibFileName());
}

}  // namespace
}  // namespace orbenta
