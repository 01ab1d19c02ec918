// The raw 16-bit, DSEMF and LEAD loaders, on files built here from their layouts, both directly
// and through the image data's format detection.
#include "imaging/formats/SmallFormats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageData.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// A raw file: the 44-byte header, then the samples as given (each 16 bits, little endian).
std::string RawII(int32_t rows, int32_t columns, uint16_t bits, const std::vector<uint16_t>& samples)
{
    // The bytes not set below, offsets 6 to 31 and 42 to 43, stay zero. The sample count is not
    // checked against rows and columns, which lets the tests build files that are too short.
    std::string file(44, '\0');
    const char start[] = {0x49, 0x49, 0x00, 0x01, 0x2C, 0x00};
    std::memcpy(file.data(), start, sizeof(start));
    std::memcpy(file.data() + 32, &rows, 4);
    std::memcpy(file.data() + 36, &columns, 4);
    std::memcpy(file.data() + 40, &bits, 2);
    for (uint16_t s : samples) file.append(reinterpret_cast<const char*>(&s), 2);
    return file;
}

// Runs the loader on the bytes and returns the filled image. Whatever the loader throws passes
// through, so MessageOf can compare its text.
std::unique_ptr<TImageData> LoadRaw(const std::string& file)
{
    auto image = TImageData::Create(false);
    TMemoryStream stream;
    stream.WriteBuffer(file.data(), static_cast<int64_t>(file.size()));
    // Writing leaves the position at the end, so without this the loader would find nothing to
    // read.
    stream.SetPosition(0);
    LoadRawIIImage(*image, stream);
    return image;
}

TEST(RawIIImage, TwelveBitsGiveSixteenBitGrayWithTheFirstRowAtTheBottom)
{
    // 4 rows of 3 columns; the file's first row (1, 2, 3) is the picture's bottom row.
    auto image = LoadRaw(RawII(4, 3, 12, {1, 2, 3, 10, 20, 30, 100, 200, 300, 4095, 0, 7}));
    IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetPixelFormat(), IppFormat16uC1);
    EXPECT_EQ(buffer->GetDimensions().X, 3);
    EXPECT_EQ(buffer->GetDimensions().Y, 4);
    EXPECT_EQ(testing::Samples(buffer.get()), (std::vector<int>{1, 2, 3, 10, 20, 30, 100, 200, 300, 4095, 0, 7}));
    // The buffer's memory starts with the file's first row, unflipped: 1, 2, 3 as little-endian
    // words. The 12-bit samples are stored as they are, not scaled up to 16 bits.
    EXPECT_EQ(std::memcmp(buffer->GetData(), "\x01\x00\x02\x00\x03\x00", 6), 0);
    EXPECT_DOUBLE_EQ(image->GetCore().GetImageRes().X, 0);
}

// Samples of 8 bits or fewer are taken from the low byte of each 16-bit sample.
TEST(RawIIImage, EightBitsTakeTheLowBytes)
{
    // The high bytes are dropped, not scaled or clamped: 0xFF02 gives 2, where a clamp would give
    // 255.
    auto image = LoadRaw(RawII(2, 2, 8, {0x0101, 0xFF02, 0x0003, 0x1204}));
    IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
    EXPECT_EQ(buffer->GetPixelFormat(), IppFormat8uC1);
    EXPECT_EQ(testing::Samples(buffer.get()), (std::vector<int>{1, 2, 3, 4}));
}

TEST(RawIIImage, ShortOrImpossibleFilesFail)
{
    // Four 16-bit samples need 8 bytes and only 6 follow the header.
    EXPECT_EQ(MessageOf([] { LoadRaw(RawII(2, 2, 16, {1, 2, 3})); }), "Stream read error");
    // The cut at 40 falls inside the header, just before the bits field.
    EXPECT_EQ(MessageOf([] { LoadRaw(RawII(2, 2, 16, {}).substr(0, 40)); }), "Stream read error");
    // Sizes are checked before anything is allocated: a huge header on a few bytes fails at once.
    EXPECT_EQ(MessageOf([] { LoadRaw(RawII(0x7FFFFFFF, 0x7FFFFFFF, 16, {1})); }).find("LoadRawIIImage"), 0u);
    // 20000 x 20000 is an acceptable size, 800,000,000 bytes of samples, so the failure here is
    // the short stream and not the size check.
    EXPECT_EQ(MessageOf([] { LoadRaw(RawII(20000, 20000, 16, {1})); }), "Stream read error");
    EXPECT_EQ(MessageOf([] { LoadRaw(RawII(-1, 3, 16, {1, 2, 3})); }).find("LoadRawIIImage: invalid image size"), 0u);
}

// --- DSEMF --------------------------------------------------------------------------------------

// What the metafile loader was handed.
struct TRenderCall {
    int32_t Dpi = 0;
    std::string Rest;  // the stream from its position
};

// Replaces the metafile loader by a recorder, so the tests see where the header parser left the
// stream and which resolution it passed on, without rendering anything.
class DsemfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader table outlives the test, so it is kept here for TearDown to put back.
        saved_ = ImageDataLoaders();
        InstallSmallFormatImageDataLoaders();
        // Set after the install, so that nothing registered there can replace the recorder.
        ImageDataLoaders().LoadEmfStream = [this](TImageData&, TStream& stream, int32_t dpi) {
            calls_.push_back({dpi, {}});
            char c;
            while (stream.Read(&c, 1) == 1) calls_.back().Rest += c;
        };
    }
    // The recorder holds this fixture's address, so it must be out of the table before the fixture
    // is destroyed.
    void TearDown() override { ImageDataLoaders() = saved_; }

    void Load(const std::string& bytes, int32_t dpi = 200)
    {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetPosition(0);
        auto image = TImageData::Create(false);
        LoadDsemf(*image, stream, dpi);
    }

    std::vector<TRenderCall> calls_;
    TCoreTestDouble core_;  // bad decimal numbers are reported, not raised

private:
    TImageDataLoaders saved_;
};

// The parser expects these names in this order. The closing bar ends the last value, and the
// metafile follows directly after it.
const std::string kHeader =
    "***DSEMF***|PAGENR=1|PAGECOUNT=2|PAGEWIDTH=210.5|PAGEHEIGHT=297|PORTRAIT=1|XDPI=300|YDPI=300|EMFSIZE=9|";

TEST_F(DsemfTest, TheMetafileAfterTheHeaderIsRenderedAtTheImageDataResolution)
{
    // The payload is 20 bytes long although EMFSIZE says 9, so a loader that trusted the size
    // would hand over a cut stream.
    Load(kHeader + "EMF-BYTES-TO-THE-END", 200);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].Dpi, 200);  // not the header's 300
    EXPECT_EQ(calls_[0].Rest, "EMF-BYTES-TO-THE-END");  // whatever EMFSIZE says

    // Names in any case; a zero byte ends a value too.
    calls_.clear();
    // The page width "x" and the empty height are bad decimals, yet the load goes on to the
    // metafile. The zero byte is appended as a char because inside the literal it would end the
    // string.
    Load(std::string("***DSEMF***|pagenr=1|PageCount=2|pagewidth=x|pageheight=|portrait=0|xdpi=96|ydpi=96|emfsize=0") +
         '\0' + "REST");
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].Rest, "REST");
}

TEST_F(DsemfTest, HeaderFaults)
{
    // Each row stops the parser at a different point. The 300 spaces keep the wrong signature from
    // ending as a read error, and the explicit length 19 keeps the zero byte that stands where "="
    // belongs. Unlike a bad decimal, a bad integer ends the load.
    const struct {
        std::string Bytes;
        std::string Message;
    } cases[] = {
        {"***DSEMX***|PAGENR=1|" + std::string(300, ' '), "DSEMF: missing DSEMF signature"},
        {"***DSEMF***|PAGECOUNT=2|PAGENR=1|", "DSEMF: expected argname \"PAGENR\" but found \"PAGECOUNT\""},
        {"***DSEMF***|=1|", "DSEMF: missing argname \"PAGENR\""},
        {std::string("***DSEMF***|PAGENR\0", 19), "DSEMF: missing = seperator"},
        {"***DSEMF***|PAGENR=one|", "'one' is not a valid integer value"},
        {"***DSEMF***|PAGENR=1|PAGECOUNT=2", "Stream read error"},
        {"***DSEMF", "Stream read error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(MessageOf([&] { Load(c.Bytes); }), c.Message);
    }
    // None of the faulty headers may get as far as the metafile loader.
    EXPECT_TRUE(calls_.empty());
}

// --- through the image data -----------------------------------------------------------------------

TEST_F(DsemfTest, TheImageDataHandsDetectedFilesToTheseLoaders)
{
    // The detection looks at 256 bytes at least.
    std::vector<uint16_t> samples(128, 0);
    // The file is 44 + 128 x 2 = 300 bytes, enough for the detection. This first sample must come
    // out at position 0, 0.
    samples[0] = 77;
    const std::string raw = RawII(8, 16, 16, samples);
    auto image = TImageData::Create(false);
    image->LoadFromMemory(raw.data(), static_cast<int64_t>(raw.size()));
    EXPECT_EQ(image->GetIppBuffer()->GetDimensions().X, 16);
    EXPECT_EQ(testing::SampleAt(image->GetIppBuffer().get(), 0, 0, 0), 77);

    const std::string page = kHeader + std::string(300, 'E');
    // The image object is used again for a second format. The value set here, not the header's
    // 300, has to reach the metafile loader.
    image->MetafileDpi = 150;
    image->LoadFromMemory(page.data(), static_cast<int64_t>(page.size()));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].Dpi, 150);
}

TEST(LeadImage, LeadFilesAreRecognisedAndRefused)
{
    testing_support::TTempFolder folder("lead");
    const std::string file = folder.WriteFile("a.cmp", "LEAD" + std::string(700, '\0'));
    auto image = TImageData::Create(false);
    EXPECT_EQ(MessageOf([&] { LoadLeadFromFile(*image, file, 0); }), "DoLoadLeadFromBuf: Lead not initialized");
    // Detection must lead to the same refusal as the direct call above.
    EXPECT_EQ(MessageOf([&] { image->LoadFromFile(file); }), "DoLoadLeadFromBuf: Lead not initialized");
    // A file that cannot be read is reported with its path, before the complaint that Lead is not
    // initialized.
    const std::string missing = folder.PathOf("missing.cmp");
    EXPECT_EQ(MessageOf([&] { LoadLeadFromFile(*image, missing, 0); }),
              "LoadLeadFromFile: unable to read file: " + missing);
}

}  // namespace
}  // namespace orbenta
