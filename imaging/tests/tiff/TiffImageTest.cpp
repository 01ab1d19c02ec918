/*
 * Checks the TIFF reader and writer by sending small pictures through real files and comparing
 * pixels, formats, messages and metadata. Most tests write a fixture into a scratch folder, load
 * it through the helpers of the test class and compare the result with ImageMagick's reading of
 * the same file or with samples worked out by hand. Where the fixture writer is not enough, a file
 * is changed with the libtiff tools, overwritten in place or built byte by byte. The pixel helpers
 * hide that images lie bottom-up in memory and blue first. The later tests go the other way: they
 * save images, inspect them with tiffdump and tiffinfo, and load them again.
 */
#include "imaging/tiff/TiffImage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include <clocale>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageData.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "imaging/tests/PeakMemory.h"
#include "imaging/tests/TiffTestSupport.h"
#include "imaging/tiff/TiffDib.h"
#include "imaging/tiff/TiffLib.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

using testing::TTiffFixture;

// googletest builds a new object of this class for each test, so the tests share no image and no
// scratch folder object. Within one test the folder is shared, and loops there often write the
// same file name again.
class TiffImageTest : public ::testing::Test {
protected:
    // A failed load throws, which ends the calling test as a failure; tests that expect a refusal
    // go through LoadFailure instead. Page 0 gives the first page, as page 1 does.
    std::unique_ptr<TImageData> Load(const std::string& file, int32_t page = 0, bool expand = false)
    {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        LoadTiffFile(*image, file, page, expand);
        return image;
    }

    // Returns the message of the exception, or an empty string when the load succeeds. A test
    // comparing with a real message therefore also fails if the file is unexpectedly accepted.
    static std::string LoadFailure(const std::string& file)
    {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        try {
            LoadTiffFile(*image, file, 0, false);
        } catch (const Exception& e) {
            return e.Message;
        }
        return "";
    }

    // Sample c of the shown pixel (x, y from the top) of the loaded image.
    static int Shown(TImageData& image, int x, int y, int c)
    {
        IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
        // Row 0 of the buffer is the bottom of the picture, so the row is counted from the other
        // end: with a height of 4, y = 0 reads row 3 and y = 3 reads row 0.
        return testing::SampleAt(buffer.get(), x, buffer->GetDimensions().Y - 1 - y, c);
    }

    // The loaded 8-bit picture equals ImageMagick's reading of the same file.
    void ExpectSameAsImageMagick(TImageData& image, const std::string& file)
    {
        const testing::TPnm reference = testing::ImageMagickPicture(file, dir_.File("reference.ppm"));
        IntfPtr<IHvxMemoryIpp> buffer = image.GetIppBuffer();
        // A failing ASSERT returns from this helper but not from the test that called it. It has
        // to stop here because the size is read through the buffer, and a size mismatch below has
        // to stop before the loops index the reference.
        ASSERT_TRUE(buffer);
        const TPoint size = buffer->GetDimensions();
        ASSERT_EQ(reference.Width, size.X);
        ASSERT_EQ(reference.Height, size.Y);
        // A one-channel image has its single sample compared with red, green and blue of the
        // reference, so it passes only where the reference is gray too.
        const bool colour = IppNumChannels(buffer->GetPixelFormat()) == 3;
        for (int y = 0; y < size.Y; ++y) {
            for (int x = 0; x < size.X; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // For a colour image c = 0, red in the reference, is channel 2 of ours, and c
                    // = 2, blue, is channel 0.
                    const int ours = Shown(image, x, y, colour ? 2 - c : 0);  // blue-green-red against RGB
                    ASSERT_EQ(reference.At(x, y, c), ours) << "at " << x << "," << y << " sample " << c;
                }
            }
        }
    }

    // Holds the fixtures, the files under test and the reference picture; reference.ppm is the
    // same path for each comparison.
    testing::TScratchDir dir_;
};

// Orientations 1-8 set with tiffset on one picture; ImageMagick's -auto-orient is the reference.
TEST_F(TiffImageTest, OrientationsLoadUpright)
{
    ASSERT_TRUE(testing::ToolExists("tiffset"));
    TTiffFixture picture;
    picture.Width = 7;
    picture.Height = 4;
    picture.SamplesPerPixel = 3;
    picture.Photometric = PHOTOMETRIC_RGB;
    // Red grows with x and green with y, up to 180 each, so a picture mirrored or turned the wrong
    // way differs from the reference. The constant blue of 77 shows up swapped channels.
    picture.Sample = [](uint32_t x, uint32_t y, uint32_t c) { return c == 0 ? x * 30 : (c == 1 ? y * 60 : 77); };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string file = dir_.File("oriented" + std::to_string(orientation) + ".tif");
        testing::WriteTiffFixture(file, picture);
        // Tag 274 is the orientation. It is set after writing, so the stored pixels are the same
        // in all eight files and just the tag tells the loader how to turn them.
        ASSERT_EQ(0, testing::RunTool({"tiffset", "-s", "274", std::to_string(orientation), file}));
        std::unique_ptr<TImageData> image = Load(file);
        const TPoint size = image->GetIppBuffer()->GetDimensions();
        // Orientations 5 to 8 swap rows and columns: the stored 7 x 4 picture must come out 4
        // wide.
        EXPECT_EQ(orientation >= 5 ? 4 : 7, size.X);
        ExpectSameAsImageMagick(*image, file);
    }
}

// The kinds of files, each against ImageMagick's reading: palette (8-bit and 16-bit colour map
// values alike), a gray palette, 1-bit with photometric 0, 4-bit gray, RGBA, tiles with a partial
// right edge, several strips, LZW with the predictor.
TEST_F(TiffImageTest, KindsOfFilesMatchImageMagick)
{
    // Builds a 256-entry palette picture. A TIFF colour map has 16-bit components, but some files
    // hold values of 0 to 255 there; the factor 257 makes the full-range variant, as 255 * 257 =
    // 65535.
    auto palette = [](bool sixteenBit, bool gray) {
        TTiffFixture f;
        f.Photometric = PHOTOMETRIC_PALETTE;
        f.Red.resize(256);
        f.Green.resize(256);
        f.Blue.resize(256);
        for (int i = 0; i < 256; ++i) {
            const int scale = sixteenBit ? 257 : 1;
            f.Red[i] = static_cast<uint16_t>(i * scale);
            // Gray: green off by 4 (in the 16-bit components) every third entry.
            f.Green[i] = static_cast<uint16_t>(gray ? i * scale + (i % 3 == 0 && i < 255 ? 4 : 0) : (255 - i) * scale);
            f.Blue[i] = static_cast<uint16_t>((gray ? i : (i * 3) % 256) * scale);
        }
        return f;
    };
    // The pixel format is checked besides the pixels, since a gray picture loaded as three equal
    // channels would pass the comparison with ImageMagick.
    struct Case {
        const char* name;
        TTiffFixture fixture;
        int32_t pixelFormat;
    };
    TTiffFixture bilevel;
    // 19 one-bit pixels take two full bytes and 3 bits of a third, so each row ends in unused bits
    // that must not become pixels.
    bilevel.Width = 19;
    bilevel.BitsPerSample = 1;
    bilevel.Photometric = PHOTOMETRIC_MINISWHITE;
    bilevel.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x + y) % 3 == 0 ? 1u : 0u; };
    TTiffFixture four;
    // An odd width at 4 bits: 9 pixels take four and a half bytes, and the next row starts on a
    // new byte.
    four.Width = 9;
    four.BitsPerSample = 4;
    four.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x + 2 * y) % 16; };
    TTiffFixture rgba;
    rgba.SamplesPerPixel = 4;
    rgba.Photometric = PHOTOMETRIC_RGB;
    // The fourth sample is a constant 10. The expected format below has three channels, so this
    // sample gets no channel in the loaded image.
    rgba.Sample = [](uint32_t x, uint32_t y, uint32_t c) { return c == 3 ? 10u : (x * 20 + y * 5 + c * 70) % 256; };
    TTiffFixture tiled;
    tiled.Width = 40;  // three tiles of 16, the last one partly outside
    tiled.Height = 20;
    tiled.Tiled = true;
    TTiffFixture strips;
    strips.Height = 23;
    // 23 rows in strips of 5 give four full strips and a last one of 3 rows.
    strips.RowsPerStrip = 5;
    strips.Compression = COMPRESSION_LZW;
    TTiffFixture palette4;
    palette4.Photometric = PHOTOMETRIC_PALETTE;
    palette4.BitsPerSample = 4;
    palette4.Width = 9;
    palette4.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x + 5 * y) % 16; };
    for (int i = 0; i < 16; ++i) {
        // 4369 is 65535 / 15, so the 16 entries span the whole range evenly: entry 1 is 4369,
        // which is 17 in 8 bits, and entry 15 is 65535. Green runs the opposite way and blue
        // alternates, so neighbouring entries are easy to tell apart.
        palette4.Red.push_back(static_cast<uint16_t>(i * 4369));
        palette4.Green.push_back(static_cast<uint16_t>(65535 - i * 4369));
        palette4.Blue.push_back(static_cast<uint16_t>(i % 2 * 65535));
    }
    // The copy keeps the sample function of the RGBA picture; with three samples per pixel its
    // branch for c == 3 is not reached.
    TTiffFixture colourLzw = rgba;
    colourLzw.SamplesPerPixel = 3;
    colourLzw.Compression = COMPRESSION_LZW;
    TTiffFixture colourRows = colourLzw;  // rows of five-pixel steps and a remainder
    colourRows.Width = 37;
    colourRows.Compression = COMPRESSION_NONE;
    const Case cases[] = {
        {"palette with 8-bit values", palette(false, false), IppFormat8uC3},
        {"palette with 16-bit values", palette(true, false), IppFormat8uC3},
        {"gray palette within 4", palette(true, true), IppFormat8uC1},
        {"4-bit palette", palette4, IppFormat8uC3},
        {"1-bit white is zero", bilevel, IppFormat8uC1},
        {"4-bit gray", four, IppFormat8uC1},
        {"RGBA", rgba, IppFormat8uC3},
        {"tiles with a partial right edge", tiled, IppFormat8uC1},
        {"five strips, LZW", strips, IppFormat8uC1},
        {"RGB, LZW", colourLzw, IppFormat8uC3},
        {"RGB of 37 pixels a row", colourRows, IppFormat8uC3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir_.File("kind.tif");
        testing::WriteTiffFixture(file, c.fixture);
        std::unique_ptr<TImageData> image = Load(file);
        EXPECT_EQ(c.pixelFormat, image->GetIppBuffer()->GetPixelFormat());
        ExpectSameAsImageMagick(*image, file);
    }
    // The palette read from 8-bit and from 16-bit colour map values gives the same colours.
    testing::WriteTiffFixture(dir_.File("p8.tif"), palette(false, false));
    testing::WriteTiffFixture(dir_.File("p16.tif"), palette(true, false));
    // The loaded images are temporaries that live until the whole comparison is done, so the
    // buffers stay valid while their samples are copied out.
    EXPECT_EQ(testing::Samples(Load(dir_.File("p8.tif"))->GetIppBuffer().get()),
              testing::Samples(Load(dir_.File("p16.tif"))->GetIppBuffer().get()));
    // 1 bit, white is zero: zero bits white, one bits black.
    testing::WriteTiffFixture(dir_.File("bilevel.tif"), bilevel);
    std::unique_ptr<TImageData> image = Load(dir_.File("bilevel.tif"));
    // The pattern stores a one bit where x + y is a multiple of 3: (0, 0) holds a one and must be
    // black, (1, 0) holds a zero and must be white.
    EXPECT_EQ(0, Shown(*image, 0, 0, 0));
    EXPECT_EQ(255, Shown(*image, 1, 0, 0));
}

// Uncompressed colour rows are read from the file's bytes in one pass where they lie there as
// rows; the layouts around that, each against ImageMagick's reading: strips with a short last
// one, every row a strip of its own, rows stored bottom-up, a big-endian file (tiffcp -B), and
// bits filled least significant first (tiffset), which libtiff reverses and the one pass must not
// take.
TEST_F(TiffImageTest, UncompressedColourLayoutsMatchImageMagick)
{
    ASSERT_TRUE(testing::ToolExists("tiffset"));
    ASSERT_TRUE(testing::ToolExists("tiffcp"));
    // A layout is made either by the fixture writer, through the strip height and orientation, or
    // by a tool run on the finished file when the tool list is not empty.
    struct Case {
        const char* name;
        uint32_t rowsPerStrip;
        uint16_t orientation;
        std::vector<std::string> tool;  // run on the written file; "{}" stands for it
    };
    // With 7 rows, strips of 3 divide into 3, 3 and 1. In the last case tiffset changes tag 266
    // but not the strip bytes, so a stored 29 (00011101) has to read as 184 (10111000).
    const Case cases[] = {
        {"strips of 3 rows, the last of 1", 3, ORIENTATION_TOPLEFT, {}},
        {"a strip per row", 1, ORIENTATION_TOPLEFT, {}},
        {"rows bottom-up", 0, ORIENTATION_BOTLEFT, {}},
        {"big-endian", 2, ORIENTATION_TOPLEFT, {"tiffcp", "-B", "-c", "none", "{}", "{}.be"}},
        {"bits least significant first", 0, ORIENTATION_TOPLEFT, {"tiffset", "-s", "266", "2", "{}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTiffFixture picture;
        picture.Width = 37;
        picture.Height = 7;
        picture.SamplesPerPixel = 3;
        picture.Photometric = PHOTOMETRIC_RGB;
        picture.RowsPerStrip = c.rowsPerStrip;
        picture.Orientation = c.orientation;
        picture.Sample = [](uint32_t x, uint32_t y, uint32_t s) { return (x * 29 + y * 53 + s * 101) % 256; };
        std::string file = dir_.File("colour.tif");
        testing::WriteTiffFixture(file, picture);
        if (!c.tool.empty()) {
            std::vector<std::string> command;
            // The placeholders are replaced as whole words: "{}" becomes the written file and
            // "{}.be" a second path beside it; other words pass unchanged.
            for (const std::string& word : c.tool) command.push_back(word == "{}" ? file : word == "{}.be" ? file + ".be" : word);
            ASSERT_EQ(0, testing::RunTool(command));
            // tiffcp writes a new file, so the load must go to that one. tiffset edits the file in
            // place and the name stays.
            if (c.tool.back() == "{}.be") file += ".be";
        }
        std::unique_ptr<TImageData> image = Load(file);
        EXPECT_EQ(IppFormat8uC3, image->GetIppBuffer()->GetPixelFormat());
        ExpectSameAsImageMagick(*image, file);
    }
}

// One damaged strip or tile must fail the whole load with a message naming the kind of block,
// rather than give a partly filled picture.
TEST_F(TiffImageTest, DamagedStripOrTileFailsTheLoad)
{
    // Lives through both rounds of the loop, so the log lines of the strip and the tile load are
    // still there for the check at the end.
    TCoreTestDouble core;
    for (bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiles" : "strips");
        TTiffFixture f;
        // 32 x 40 pixels make five strips of 8 rows, or six tiles of 16 x 16 in two columns. Index
        // 2 is thus a block in the middle of the file's order in both layouts: the third strip, or
        // the left tile of the second row.
        f.Width = 32;
        f.Height = 40;
        f.RowsPerStrip = 8;
        f.Tiled = tiled;
        f.TileWidth = f.TileLength = 16;
        f.Compression = COMPRESSION_LZW;
        f.Sample = [](uint32_t x, uint32_t y, uint32_t) { return (x * x + y * 3) % 256; };
        const std::string file = dir_.File(tiled ? "damaged_tiles.tif" : "damaged_strips.tif");
        testing::WriteTiffFixture(file, f);
        // Garbage over the third strip (or tile).
        uint64_t offset = 0, count = 0;
        {
            // The position and length of an LZW block depend on how well it compressed, so they
            // are asked of libtiff. The file is closed again before its bytes are rewritten.
            TIFF* tiff = TIFFOpen(file.c_str(), "r");
            ASSERT_NE(nullptr, tiff);
            offset = TIFFGetStrileOffset(tiff, 2);
            count = TIFFGetStrileByteCount(tiff, 2);
            TIFFClose(tiff);
        }
        std::vector<uint8_t> bytes = testing::ReadBytes(file);
        // The number of bytes stays the same, so the directory and the other blocks remain valid.
        // The first nine bits are all ones, LZW code 511, which cannot be defined at the start of
        // a block where the codes reach just past 257.
        for (uint64_t i = 0; i < count; ++i) bytes[offset + i] = static_cast<uint8_t>(0xFF - i % 7);
        testing::WriteBytes(file, bytes.data(), bytes.size());
        const std::string expected = tiled ? "TIFF: error reading tile.\r\n\r\n" + file
                                           : "TIFF: error reading encoded strip.\r\n\r\n" + file;
        EXPECT_EQ(expected, LoadFailure(file));
    }
    // libtiff's own words went to the image log.
    bool logged = false;
    // rfind with start 0 finds the text at the very beginning or not at all, so this is a test for
    // the prefix.
    for (const auto& line : core.Logs()) logged = logged || (line.Category == lcImage && line.Text.rfind("TIFF: ", 0) == 0);
    EXPECT_TRUE(logged);
}

// A little-endian TIFF of one 8-bit gray strip holding the given bytes, whose header declares
// width x height pixels.
std::string ClaimingTiff(uint32_t width, uint32_t height, uint16_t compression, const std::string& strip)
{
    // The length is given because the header contains zero bytes. It ends with the offset of the
    // directory, 8, which is directly behind the header.
    std::string bytes("II*\0\x08\0\0\0", 8);
    auto put16 = [&](uint32_t v) { bytes += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; };
    // Low half first, to match the byte order "II" promises: 30000 is 0x7530 and becomes 30 75 00
    // 00.
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // TIFF wants the entries in ascending tag order. The strip offset is the sum of header 8,
    // entry count 2, nine entries of 12 bytes and the closing offset of 4, so the strip starts at
    // 122; another entry changes this sum and the count written below.
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{TIFFTAG_IMAGEWIDTH, TIFF_LONG, width},     {TIFFTAG_IMAGELENGTH, TIFF_LONG, height},
                   {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},      {TIFFTAG_COMPRESSION, TIFF_SHORT, compression},
                   {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1},        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 8 + 2 + 9 * 12 + 4},
                   {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1},    {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, height},
                   {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, static_cast<uint32_t>(strip.size())}};
    put16(9);
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        // The value field is four bytes wide for both types. In little-endian order a 16-bit value
        // sits in the first two, so writing it as 32 bits is right for it as well.
        put32(e.value);
    }
    // A next-directory offset of 0 ends the list: the file has one page.
    put32(0);
    return bytes + strip;
}

// A file of about 140 bytes declaring a 30000 x 30000 image is refused before the image is
// allocated, by both loaders, whatever its compression: the peak memory stays far below 900 MB.
TEST_F(TiffImageTest, ImagesBeyondTheStripsAreRefusedUnallocated)
{
    TCoreTestDouble core;  // libtiff's complaints
    const std::string strip = "\x81\x00 sixteen bytes.";
    for (const uint16_t compression :
         {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_CCITTFAX4}) {
        SCOPED_TRACE(compression);
        const std::string file = dir_.File("crafted.tif");
        const std::string bytes = ClaimingTiff(30000, 30000, compression, strip);
        testing::WriteBytes(file, bytes.data(), bytes.size());
        std::string failure;
        bool dibFailed = false;
        // Both loaders run inside the measured call and hand their outcome out through captured
        // variables, so it can be checked after the measurement.
        const int64_t growth = testing::PeakMemoryGrowth([&] {
            failure = LoadFailure(file);
            try {
                size_t size = 0;
                // If the load were to succeed, the memory block would be released here and
                // dibFailed would stay false, which fails the check below.
                GlobalFree(LoadTiffToDibSimple(file, size, false, false, false, 1, TiffMessageRaise));
            } catch (const Exception& e) {
                dibFailed = e.Message.find("error reading image.") != std::string::npos;
            }
        });
        EXPECT_EQ("TIFF: error reading encoded strip.\r\n\r\n" + file, failure);
        EXPECT_TRUE(dibFailed);
        // The limit is 64 MiB, about 67 million bytes, while one byte for each declared pixel
        // would take 900 million. Allocating the image first and failing afterwards would be
        // caught here even with the right message.
        EXPECT_LT(growth, int64_t{64} << 20);
    }
}

// The bounds on the ratios leave room for the best real compression: a flat picture.
TEST_F(TiffImageTest, FlatPicturesAtTheHighestRatiosLoad)
{
    for (const uint16_t compression : {COMPRESSION_LZW, COMPRESSION_PACKBITS, COMPRESSION_ADOBE_DEFLATE}) {
        SCOPED_TRACE(compression);
        TTiffFixture f;
        f.Width = 4000;
        f.Height = 1000;
        f.Compression = compression;
        // Four million equal bytes. PackBits, for example, stores a run of at most 128 equal bytes
        // in two, a ratio of 64 to 1, and a bound set below that would refuse this valid file.
        f.Sample = [](uint32_t, uint32_t, uint32_t) { return 77; };
        const std::string file = dir_.File("flat.tif");
        testing::WriteTiffFixture(file, f);
        std::unique_ptr<TImageData> image = Load(file);
        // The bottom right pixel, so the data must have been decoded to its end.
        EXPECT_EQ(77, Shown(*image, 3999, 999, 0));
    }
}

// Each refusal is pinned to its exact text: the reason, an empty line and the path. Files that
// cannot be opened come first, then readable ones whose sample layout is not supported.
TEST_F(TiffImageTest, RefusalsWithTheirMessages)
{
    const std::string missing = dir_.File("missing.tif");
    EXPECT_EQ("TIFF: file not found:\r\n\r\n" + missing, LoadFailure(missing));
    const std::string text = dir_.File("text.tif");
    // The signature is right but what follows is text: the bytes \" not\" stand where the
    // directory offset belongs and give almost two billion in a file of 22 bytes. The length is
    // passed because of the zero byte.
    testing::WriteBytes(text, "II*\0 not a tiff at all", 22);
    EXPECT_EQ("TIFF: unable to open tiff file.\r\n\r\n" + text, LoadFailure(text));
    struct Case {
        const char* name;
        uint16_t photometric, spp, bps;
        const char* message;
    };
    for (const Case& c : {Case{"gray with 2 samples", PHOTOMETRIC_MINISBLACK, 2, 8, "TIFF: invalid grayscale channels or bits."},
                          Case{"RGB of 16 bits", PHOTOMETRIC_RGB, 3, 16, "TIFF: invalid color channels or bits."},
                          Case{"palette of 2 samples", PHOTOMETRIC_PALETTE, 2, 8, "TIFF: invalid channels or bits for palette image."},
                          Case{"separated 32 bits", PHOTOMETRIC_SEPARATED, 1, 32, "TIFF: invalid bits per channel."}}) {
        SCOPED_TRACE(c.name);
        TTiffFixture f;
        f.Photometric = c.photometric;
        f.SamplesPerPixel = c.spp;
        f.BitsPerSample = c.bps;
        // libtiff needs a colour map of 2 to the power of the bits per sample, here 256 entries
        // for each colour, before it can write a palette file.
        if (c.photometric == PHOTOMETRIC_PALETTE) f.Red = f.Green = f.Blue = std::vector<uint16_t>(256, 0);
        const std::string file = dir_.File("refused.tif");
        testing::WriteTiffFixture(file, f);
        TCoreTestDouble core;  // the unknown photometric's warning
        EXPECT_EQ(std::string(c.message) + "\r\n\r\n" + file, LoadFailure(file));
    }
    // A failed load leaves the image as it was.
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    // The image gets a recognisable 3 x 2 buffer first; its width must still be 3 after the failed
    // load.
    image->GetCore().SetBuffer(testing::MakeBuffer(IppFormat8uC1, 3, 2, [](int, int, int) { return 9; }).get());
    EXPECT_THROW(LoadTiffFile(*image, missing, 0, false), Exception);
    EXPECT_EQ(3, image->GetIppBuffer()->GetDimensions().X);
}

// libtiff does not take an orientation beyond 8 from a file: such a file reads as orientation 1.
TEST_F(TiffImageTest, InvalidOrientationTagReadsAsTheDefault)
{
    TTiffFixture f;
    f.Width = 3;
    f.Height = 2;
    f.Sample = [](uint32_t x, uint32_t y, uint32_t) { return x + 10 * y; };
    const std::string file = dir_.File("orientation9.tif");
    testing::WriteTiffFixture(file, f);
    ASSERT_EQ(0, testing::RunTool({"tiffset", "-s", "274", "9", file}));
    std::unique_ptr<TImageData> image = Load(file);
    // TIFF row 0 is the top row: the last in memory.
    EXPECT_EQ((std::vector<int>{10, 11, 12, 0, 1, 2}), testing::Samples(image->GetIppBuffer().get()));
}

// One file with three different pages serves the checks on page numbers, wide samples, resolution
// units and the image time.
TEST_F(TiffImageTest, WideSamplesPagesResolutionAndTime)
{
    // 12-bit samples in 16-bit words: kept as they are, or expanded to 16 bits.
    TTiffFixture wide;
    wide.BitsPerSample = 16;
    wide.Sample = [](uint32_t x, uint32_t y, uint32_t) { return 100 + x * 500 + y; };  // largest 3605: 12 bits
    // Pixel sizes come out in micrometres: 254 pixels per inch is 25400 / 254 = 100, and 127 gives
    // 200.
    wide.XResolution = 254;
    wide.YResolution = 127;
    // 12-bit packed samples: the top 12 bits of 16.
    TTiffFixture packed = wide;
    packed.BitsPerSample = 12;
    packed.Width = 5;
    TTiffFixture second = wide;
    second.Width = 3;
    second.XResolution = 40;
    second.YResolution = 40;
    second.ResolutionUnit = RESUNIT_CENTIMETER;
    const std::string file = dir_.File("pages.tif");
    // The order here sets the page numbers used below: wide is page 1, second page 2 and packed
    // page 3.
    testing::WriteTiffFixture(file, {wide, second, packed});
    ::utimbuf times{};
    // The modification time is set after writing, since writing would replace it. The image time
    // is then expected to come from it.
    times.modtime = 1700000000;
    times.actime = times.modtime;
    ASSERT_EQ(0, ::utime(file.c_str(), &times));

    std::unique_ptr<TImageData> image = Load(file);
    EXPECT_EQ(3, image->PageCount());
    EXPECT_EQ(IppFormat16uC1, image->GetIppBuffer()->GetPixelFormat());
    EXPECT_EQ(100, Shown(*image, 0, 0, 0));
    EXPECT_EQ(16, image->GetCore().GetPrecision());
    EXPECT_DOUBLE_EQ(100, image->GetCore().GetImageRes().X);  // 254 dpi
    EXPECT_DOUBLE_EQ(200, image->GetCore().GetImageRes().Y);
    // 25569 is the number of days from 30 December 1899, where the date values start, to 1 January
    // 1970. The expected value is about 45244.93, and the tolerance of one day covers any time
    // zone.
    EXPECT_NEAR(1700000000.0 / 86400 + 25569, image->GetMeta().GetImageTime(), 1.0);  // local time within a day

    std::unique_ptr<TImageData> expanded = Load(file, 1, true);
    // The largest sample, 3605, needs 12 bits, so expanding shifts by the 4 bits left over: 100
    // becomes 1600.
    EXPECT_EQ(100 << 4, Shown(*expanded, 0, 0, 0));

    std::unique_ptr<TImageData> page2 = Load(file, 2);
    EXPECT_EQ(3, page2->GetIppBuffer()->GetDimensions().X);
    // 40 pixels per centimetre is 10000 / 40 = 250 micrometres; taken as pixels per inch it would
    // be 635.
    EXPECT_DOUBLE_EQ(250, page2->GetCore().GetImageRes().X);  // 40 per centimetre
    std::unique_ptr<TImageData> page3 = Load(file, 3);
    // Packed 12-bit samples are moved to the top of the 16 bits even without expand: the second
    // pixel, 600, reads as 9600.
    EXPECT_EQ((100 + 500) << 4, Shown(*page3, 1, 0, 0));
    EXPECT_EQ(8, Load(file, 4)->GetIppBuffer()->GetDimensions().X);  // beyond the last: the first

    TTiffFixture plain;
    testing::WriteTiffFixture(dir_.File("plain.tif"), plain);
    // A file that gives no resolution loads with a pixel size of 0, meaning unknown.
    EXPECT_EQ((TDPoint{0, 0}), Load(dir_.File("plain.tif"))->GetCore().GetImageRes());
}

// The file is written directly with libtiff because the colour conversion needs a setting of the
// JPEG codec. The test shows that the loader returns blue, green and red, not the stored luminance
// and chrominance.
TEST_F(TiffImageTest, JpegCompressedYCbCrReadsAsColour)
{
    const std::string file = dir_.File("ycbcr.tif");
    {
        TIFF* tiff = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(nullptr, tiff);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 32u);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 16u);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // With this mode libtiff accepts RGB rows and converts them to YCbCr itself. The tag
        // belongs to the JPEG codec, so it can be set only after the compression has been chosen.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16u);
        std::vector<uint8_t> row(32 * 3);
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                row[3 * x] = 200;
                // Green rises from 40 in the top row to 40 + 15 * 4 = 100 in the bottom one, which
                // lets the checks below tell the two ends apart.
                row[3 * x + 1] = static_cast<uint8_t>(40 + y * 4);
                row[3 * x + 2] = 30;
            }
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
        TIFFClose(tiff);
    }
    std::unique_ptr<TImageData> image = Load(file);
    EXPECT_EQ(IppFormat8uC3, image->GetIppBuffer()->GetPixelFormat());
    // JPEG is lossy and the colours are converted twice, so the samples are compared with a
    // tolerance of 8. Channel 2 is red, as the buffer is blue first.
    EXPECT_NEAR(200, Shown(*image, 5, 0, 2), 8);  // red
    EXPECT_NEAR(40, Shown(*image, 5, 0, 1), 8);
    EXPECT_NEAR(100, Shown(*image, 5, 15, 1), 8);
    EXPECT_NEAR(30, Shown(*image, 5, 0, 0), 8);
}

// Files we write: tags as tiffdump and tiffinfo read them, DateTime in TIFF's form whatever the
// locale, and the same pixels read back (by us and by ImageMagick).
TEST_F(TiffImageTest, WrittenFilesPassTheTiffTools)
{
    ASSERT_TRUE(testing::ToolExists("tiffdump"));
    ASSERT_TRUE(testing::ToolExists("tiffinfo"));
    testing::TProgramVersionScope version;
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns may be overwritten by the next call, so it is copied before the
    // locale is changed.
    const std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        int32_t format;
        bool compress;
        const char* compression;
        bool predictor;
        // Cases that give no size use 13 x 7.
        int width = 13, height = 7;
    };
    // The large uncompressed ones reach the file in several bands of rows, the last one short.
    for (const Case& c : {Case{IppFormat8uC1, true, "LZW", true}, Case{IppFormat8uC3, true, "LZW", true},
                          Case{IppFormat16uC1, true, "LZW", false}, Case{IppFormat8uC1, false, "None", false},
                          Case{IppFormat8uC3, false, "None", false}, Case{IppFormat16uC1, false, "None", false},
                          Case{IppFormat8uC3, false, "None", false, 1001, 700},
                          Case{IppFormat16uC1, false, "None", false, 2001, 300}}) {
        SCOPED_TRACE(::testing::Message() << c.format << (c.compress ? " compressed " : " ") << c.width);
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->GetCore().SetBuffer(
            testing::MakeBuffer(c.format, c.width, c.height, [&](int x, int row, int ch) {
                return c.format == IppFormat16uC1 ? x * 4000 + row * 7 : (x * 19 + row * 31 + ch * 50) % 256;
            }).get());
        // 100 and 50 micrometres correspond to 25400 / 100 = 254 and 25400 / 50 = 508 pixels per
        // inch, the numbers looked for in tiffinfo's output.
        image->GetCore().SetImageRes(100, 50);
        image->GetMeta().SetImageTime(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0));
        const std::string file = dir_.File("written.tif");
        SaveTiffFile(*image, file, c.compress);

        const std::string info = testing::TiffTool("tiffinfo", file);
        EXPECT_NE(std::string::npos, info.find("Compression Scheme: " + std::string(c.compression))) << info;
        // Checked in both directions: the predictor has to be present for 8-bit LZW and absent for
        // 16-bit LZW and uncompressed files.
        EXPECT_EQ(c.predictor, info.find("Predictor: horizontal differencing") != std::string::npos) << info;
        EXPECT_NE(std::string::npos, info.find("Resolution: 254, 508 pixels/inch")) << info;
        EXPECT_NE(std::string::npos, info.find("DateTime: 2024:05:06 07:08:09")) << info;
        EXPECT_NE(std::string::npos, info.find("Orientation: row 0 top, col 0 lhs")) << info;
        // The whole picture is declared as a single strip, also when its rows are written in
        // several bands.
        EXPECT_NE(std::string::npos, info.find("Rows/Strip: " + std::to_string(c.height))) << info;
        const std::string dump = testing::TiffTool("tiffdump", file);
        // The count of 20 is the 19 characters of the date and time plus the closing zero byte,
        // which TIFF counts.
        EXPECT_NE(std::string::npos, dump.find("DateTime (306) ASCII (2) 20<2024:05:06 07:08:09\\0>")) << dump;

        std::unique_ptr<TImageData> back = Load(file);
        EXPECT_EQ(testing::Samples(image->GetIppBuffer().get()), testing::Samples(back->GetIppBuffer().get()));
        EXPECT_DOUBLE_EQ(100, back->GetCore().GetImageRes().X);
        EXPECT_DOUBLE_EQ(50, back->GetCore().GetImageRes().Y);
        // DateTime holds whole seconds, so the time read back may differ by up to one second, 1 /
        // 86400 of a day.
        EXPECT_NEAR(image->GetMeta().GetImageTime(), back->GetMeta().GetImageTime(), 1.0 / 86400);
        // The comparison with ImageMagick works on 8-bit samples, so 16-bit files rely on the
        // round trip above.
        if (c.format != IppFormat16uC1) ExpectSameAsImageMagick(*back, file);
    }
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, saved.c_str());
}

// What the writer does when there is little to write or it has to refuse: no pixel size, no image
// time, a missing folder, an unsupported pixel format.
TEST_F(TiffImageTest, WriterEdgeCases)
{
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().SetBuffer(testing::MakeBuffer(IppFormat8uC1, 4, 3, [](int x, int, int) { return x; }).get());
    // Unknown pixel size: resolutions of 0; no image time: the file keeps the time of writing.
    const std::string file = dir_.File("plain.tif");
    SaveTiffFile(*image, file, false);
    EXPECT_NE(std::string::npos, testing::TiffTool("tiffdump", file).find("XResolution (282) RATIONAL (5) 1<0>"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    // A minute of tolerance allows for a slow machine while still telling the current time from an
    // unset one.
    EXPECT_NEAR(static_cast<double>(std::time(nullptr)), static_cast<double>(info.st_mtime), 60);

    // A folder that is not there: the message, and no file.
    const std::string nowhere = dir_.File("no/such/folder/x.tif");
    try {
        SaveTiffFile(*image, nowhere, true);
        // Reached only when the save did not throw; without it a missing refusal would go
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ("TIFF: unable to create tiff file.\r\n\r\n" + nowhere, e.Message);
    }
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    // Other pixel formats are refused.
    image->GetCore().SetBuffer(testing::MakeBuffer(IppFormat8uAC4, 2, 2, [](int, int, int) { return 0; }).get());
    try {
        SaveTiffFile(*image, file, false);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        // This message ends with the number of the pixel format and, unlike the others, does not
        // name the file.
        EXPECT_EQ("TIFF: image has invalid datatype: " + std::to_string(IppFormat8uAC4), e.Message);
    }
}

// The image data's loaders: LoadFromFile and SaveToTiffFile reach the TIFF reader and writer, from
// several threads at once.
TEST_F(TiffImageTest, InstalledIntoTheImageData)
{
    testing::TProgramVersionScope version;
    // A copy, not a reference: installing changes the shared loaders, and the copy is what puts
    // them back at the end.
    const TImageDataLoaders saved = ImageDataLoaders();
    InstallTiffImageDataLoaders();
    TTiffFixture f;
    f.Width = 300;
    f.Height = 200;
    f.RowsPerStrip = 16;
    f.Compression = COMPRESSION_LZW;
    const std::string file = dir_.File("installed.tif");
    testing::WriteTiffFixture(file, f);
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->LoadFromFile(file);
    EXPECT_EQ(300, image->GetIppBuffer()->GetDimensions().X);
    const std::string copy = dir_.File("copy.tif");
    image->SaveToTiffFile(copy, true);
    std::vector<std::future<std::vector<int>>> loads;
    for (int i = 0; i < 4; ++i) {
        // i is captured by value because the loop goes on changing it while the thread runs. The
        // paths are captured by reference and outlive the futures.
        loads.push_back(std::async(std::launch::async, [&, i] {
            std::unique_ptr<TImageData> other = TImageData::Create(false);
            // Half of the threads read the original and half the file saved from it, so the
            // comparison below also covers the round trip through the writer.
            other->LoadFromFile(i % 2 == 0 ? file : copy);
            return testing::Samples(other->GetIppBuffer().get());
        }));
    }
    const std::vector<int> expected = testing::Samples(image->GetIppBuffer().get());
    // get waits for the thread and rethrows what it threw. All loads are finished before the
    // shared loaders are put back, so no thread uses them during the change.
    for (auto& load : loads) EXPECT_EQ(expected, load.get());
    ImageDataLoaders() = saved;
}

}  // namespace
}  // namespace orbenta
