/*
 * Drives an image core through creation, compression, expansion, rotation, DIB exchange and
 * storage, and compares the samples before and after. A core keeps its format name, block,
 * precisions, quality and pixel size in a persistent value list. Format "Ipp" means plain pixels
 * in an Ipp block, while the compressed formats hold the bytes of their file or stream in an Rtl
 * block. Pixel buffers have their bottom row first and JPEG and PGM files their top row first, so
 * comparisons with outside tools turn the row index round. Failures are checked by their message
 * text, and usually also by the core still holding what it held before.
 */
#include "imaging/core/ImageDataCore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/values/HvxMemory.h"
#include "foundation/util/FileUtils.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/core/ImageData.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::CoreWith;
using testing::MeanAbsDiff;
using testing::Samples;
using ::testing::StartsWith;
using testing::TestImage;

using testing_support::MessageOf;

// --- construction, values and Init --------------------------------------------------------------

TEST(ImageDataCoreTest, CreateGivesAnEmptyUncompressedCoreWithUnversionedValues)
{
    // A new core already has an Ipp buffer object but no pixels in it: GetIppBuffer answers while
    // HasData is false. Code that needs pixels has to ask HasData and not just test the pointer.
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    EXPECT_EQ("Ipp", core->GetFormat());
    EXPECT_TRUE(core->IsIpp());
    ASSERT_TRUE(core->GetIppBuffer());
    EXPECT_EQ(HvxMemoryClassIpp, core->GetBuffer()->GetMemoryClass());
    EXPECT_EQ(100, core->GetQuality());
    EXPECT_FALSE(core->HasData());
    EXPECT_TRUE(core->FormatChangeAllowed);
    EXPECT_EQ("TImageDataCore", core->Values()->GetName());
    EXPECT_FALSE(core->Values()->HasValue("Version"));
    EXPECT_EQ((TDPoint{0, 0}), core->GetImageRes());
}

TEST(ImageDataCoreTest, InitOperationsMakeEmptyCoresAndKeepThePixelSize)
{
    struct Case {
        // A pointer to the member function, so that the same steps run for each of the six Init
        // operations.
        void (TImageDataCore::*init)();
        const char* format;
        int32_t memoryClass;
        // Quality after the Init. The 0 is a quality not set yet, which the checks further down
        // refuse; Zip and Ipp start at 100.
        int32_t quality;
    };
    const Case cases[] = {
        {&TImageDataCore::InitJpeg, "Jpeg", HvxMemoryClassRtl, 0},
        {&TImageDataCore::InitJpeg2k, "Jpeg2k", HvxMemoryClassRtl, 0},
        {&TImageDataCore::InitPng, "Png", HvxMemoryClassRtl, 0},
        {&TImageDataCore::InitHdp, "Hdp", HvxMemoryClassRtl, 0},
        {&TImageDataCore::InitZip, "Zip", HvxMemoryClassRtl, 100},
        {&TImageDataCore::InitIpp, "Ipp", HvxMemoryClassIpp, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(IppFormat8uC1, 8, 8).get(), TDPoint{50, 60});
        // Sets precisions and a quality that differ from what the Init operations leave, so the
        // zeros and the new quality below prove a reset. The pixel size is the one property that
        // has to survive.
        core->SetProps(8, 8, 77, TDPoint{50, 60});
        // The core starts as "Ipp", and an Init to the format it already has keeps its block.
        // Without this detour InitIpp would keep the pixels and HasData would stay true.
        if (std::string(c.format) == "Ipp") core->InitJpeg();
        (core.get()->*c.init)();
        EXPECT_EQ(c.format, core->GetFormat());
        EXPECT_EQ(c.memoryClass, core->GetBuffer()->GetMemoryClass());
        EXPECT_FALSE(core->HasData());
        EXPECT_EQ(0, core->GetPrecision());
        EXPECT_EQ(0, core->GetOrgPrecision());
        EXPECT_EQ(c.quality, core->GetQuality());
        EXPECT_EQ((TDPoint{50, 60}), core->GetImageRes());

        // The same Init again keeps the block it has.
        IntfPtr<IHvxMemory> block = core->GetBuffer();
        (core.get()->*c.init)();
        EXPECT_EQ(block, core->GetBuffer());
    }
}

TEST(ImageDataCoreTest, FormatChangeNeedsPermission)
{
    std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(IppFormat8uC1, 8, 8).get());
    // Cores from Create start with the permission; it is taken away here to reach the refusal.
    // Setting the format the core already has passes even so, since names are compared before the
    // permission counts.
    core->FormatChangeAllowed = false;
    core->SetFormat("Ipp");  // the same format is no change
    EXPECT_EQ("TImageDataCore.SetFormat: Format change is not allowed (from 'Ipp' to 'Jpeg')",
              MessageOf([&] { core->SetFormat("Jpeg"); }));
    // An in-place compression is refused the same way and keeps the image.
    EXPECT_EQ("TImageDataCore.SetFormat: Format change is not allowed (from 'Ipp' to 'Png')",
              MessageOf([&] { core->Compress("Png", 0, 100); }));
    EXPECT_TRUE(core->IsIpp());
    EXPECT_TRUE(core->HasData());
}

// The core is built around an existing value list, and the second argument of CreateFrom decides
// whether a failed check raises. First the list has a format but no buffer, then a complete one
// has its quality set to 0, so each message has a single cause.
TEST(ImageDataCoreTest, CheckDataRefusesCoresWithoutFormatBufferOrQuality)
{
    testing::TProgramVersionScope version;
    TCoreTestDouble coreDouble;
    IntfPtr<IPersistentValues> noBuffer = PvFactory().CreateValues("TImageDataCore");
    noBuffer->SetString(IMGCORE_FORMAT, "Ipp");
    EXPECT_EQ("TImageDataCore.CheckData: Invalid core data",
              MessageOf([&] { TPersistentValuesClass::CreateFrom<TImageDataCore>(noBuffer.get(), true, false); }));

    std::unique_ptr<TImageDataCore> source = CoreWith(TestImage(IppFormat8uC1, 8, 8).get());
    source->SetQuality(0);
    EXPECT_EQ("TImageDataCore.CheckData: Quality is not set", MessageOf([&] {
                  TPersistentValuesClass::CreateFrom<TImageDataCore>(source->Values().get(), true, false);
              }));

    // Without the raise flag the message goes to the user and the check answers false.
    std::unique_ptr<TImageDataCore> shared =
        TPersistentValuesClass::CreateFrom<TImageDataCore>(source->Values().get(), false, false);
    EXPECT_FALSE(shared->CheckVersion(true, false));
    // One entry exactly: the two checks above that raised their message did not also log it at
    // this level.
    ASSERT_EQ(1u, coreDouble.LogsAt(3).size());
    EXPECT_EQ("TImageDataCore.CheckData: Quality is not set", coreDouble.LogsAt(3)[0]);

    // Both cores work on the same value list, so a quality set through source is what shared
    // checks next.
    source->SetQuality(100);
    EXPECT_TRUE(shared->CheckVersion(true, true));
}

TEST(ImageDataCoreTest, QualityOfADecompressedCoreIsTheCompressedSizeInPercentAtLeast100)
{
    struct Case {
        int32_t precision, channels;
        TPoint size;
        int64_t compressed;
        int32_t quality;
    };
    // The raw size is width x height x channels x bytes per sample, and the result is 100 *
    // compressed / raw, rounded and not below 100. In the last row 30000 x 30000 x 3 x 2 is
    // 5,400,000,000, which needs 64-bit arithmetic, and 6,000,000,000 over it gives 111.1, so 111.
    // A raw size of 0 has to bypass the division and gives 100.
    const Case cases[] = {
        {8, 1, {100, 100}, 5000, 100},                // half the raw size
        {8, 1, {100, 100}, 15000, 150},               // larger than raw
        {16, 1, {100, 100}, 30000, 150},              // two bytes per sample
        {8, 3, {10, 10}, 301, 100},                   // 100.33 rounds to 100
        {8, 3, {10, 10}, 305, 102},                   // 101.67 rounds to 102
        {8, 1, {0, 0}, 100, 100},                     // no raw size
        {16, 3, {30000, 30000}, 6'000'000'000, 111},  // raw size beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compressed);
        EXPECT_EQ(c.quality, TImageDataCore::QualityFromCompressedSize(c.precision, c.channels, c.size, c.compressed));
    }
}

// --- the codec table ----------------------------------------------------------------------------

struct CodecCase {
    const char* format;
    int32_t sourceFormat;
    int sourceBits;  // significant bits of the source samples (left-aligned in 16 bits)
    // The bits asked for when compressing. With 0 the image formats use the full container, so a
    // 16-bit source is stored with precision 16; Zip records the 0 itself.
    int32_t bits;
    int32_t quality;
    int32_t precision;     // stored in the compressed core
    int32_t orgPrecision;  // stored in the compressed core
    // May differ from the source format: a 16-bit source coded with 8 bits comes back in an 8-bit
    // buffer, and an 8-bit source coded with 12 bits in a 16-bit one.
    int32_t decodedFormat;
    int32_t decodedPrecision;
    double tolerance;  // mean absolute difference as a fraction of the decoded range; 0 exact
};

// GoogleTest finds this overload through the namespace of CodecCase and prints a failing row
// readably instead of as raw bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const CodecCase& c, std::ostream* os)
{
    *os << c.format << " " << c.sourceFormat << "/" << c.sourceBits << " bits " << c.bits << " q " << c.quality;
}

// What the decoded samples should be: the source's, moved to the decoded container.
std::vector<int> ExpectedSamples(IHvxMemoryIpp* source, int32_t decodedFormat)
{
    std::vector<int> samples = Samples(source);
    // Difference of the container widths. From 16 to 8 bits the shift is 8 and 0xABC0 becomes
    // 0xAB; from 8 to 16 bits it is -8 and 0xAB becomes 0xAB00. This works because the significant
    // bits are left-aligned in the container.
    const int shift = IppPrecision(source->GetPixelFormat()) - IppPrecision(decodedFormat);
    for (int& s : samples) s = shift >= 0 ? s >> shift : s << -shift;
    return samples;
}

// Holds no state of its own; each row of kCodecCases becomes a separate test through
// INSTANTIATE_TEST_SUITE_P.
class CodecTable : public ::testing::TestWithParam<CodecCase> {};

// Takes one table row through compression, loading as a file, and expansion. For the row with a
// 12-bit source in 16 bits, coded as "Jpeg" with 8 bits, the compressed core must record precision
// 8 and original precision 16, and the decoded buffer must be 8-bit with both precisions 8.
TEST_P(CodecTable, CompressesAndExpandsWithItsBookkeeping)
{
    const CodecCase& c = GetParam();
    const int width = 131, height = 89;  // odd sizes: padded rows in every form
    IntfPtr<IHvxMemoryIpp> pixels = TestImage(c.sourceFormat, width, height, c.sourceBits);
    std::unique_ptr<TImageDataCore> source = CoreWith(pixels.get(), TDPoint{50, 75});
    // Read before compressing, because a coder that shifts samples in place would change the
    // buffer that the expectations are later computed from.
    const std::vector<int> before = Samples(pixels.get());

    std::unique_ptr<TImageDataCore> compressed = TImageDataCore::Create();
    source->CompressTo(*compressed, c.format, c.bits, c.quality);
    EXPECT_EQ(before, Samples(pixels.get())) << "the source is left as it was";
    EXPECT_EQ(c.format, compressed->GetFormat());
    EXPECT_EQ(HvxMemoryClassRtl, compressed->GetBuffer()->GetMemoryClass());
    EXPECT_EQ(c.precision, compressed->GetPrecision());
    EXPECT_EQ(c.orgPrecision, compressed->GetOrgPrecision());
    EXPECT_EQ(c.quality, compressed->GetQuality());
    EXPECT_EQ((TDPoint{50, 75}), compressed->GetImageRes());

    // The file carries the pixel size as its own density...
    IntfPtr<IHvxMemoryRtl> bytes = compressed->GetByteBuffer();
    ASSERT_GE(bytes->GetSize(), 363) << "large enough for the signature tests";
    // Builds a second image from the bytes alone, so format and pixel size can come from nowhere
    // but the file content.
    std::unique_ptr<TImageData> loaded = TImageData::Create(false);
    loaded->LoadFromMemory(bytes->GetData(), bytes->GetSize());
    EXPECT_EQ(c.format, loaded->GetCore().GetFormat());
    // A file may hold its density as a rounded number, so the size comes back approximately. As
    // whole dots per inch, 75 microns would be 338.67, stored as 339, and read back as 74.93.
    EXPECT_NEAR(50, loaded->GetCore().GetImageRes().X, 0.5);
    EXPECT_NEAR(75, loaded->GetCore().GetImageRes().Y, 0.5);

    // ...but the core's pixel size wins when it is expanded.
    compressed->SetImageRes(40, 41);
    // The bytes still say 50 x 75 while the core now says 40 x 41, so the decoded core shows which
    // of the two is used.
    std::unique_ptr<TImageDataCore> decoded = TImageDataCore::Create();
    compressed->DecompressTo(*decoded);
    EXPECT_EQ(c.format, compressed->GetFormat()) << "DecompressTo leaves the source";
    EXPECT_EQ("Ipp", decoded->GetFormat());
    EXPECT_EQ((TDPoint{40, 41}), decoded->GetImageRes());
    IntfPtr<IHvxMemoryIpp> out = decoded->GetIppBuffer();
    ASSERT_TRUE(out);
    EXPECT_EQ(c.decodedFormat, out->GetPixelFormat());
    EXPECT_EQ((TPoint{width, height}), out->GetDimensions());
    EXPECT_EQ(c.decodedPrecision, decoded->GetPrecision());
    EXPECT_EQ(c.decodedPrecision, decoded->GetOrgPrecision());
    // Decoding gives a quality of at least 100, the same floor as in the percentage test above.
    EXPECT_GE(decoded->GetQuality(), 100);

    const std::vector<int> expected = ExpectedSamples(pixels.get(), c.decodedFormat);
    const std::vector<int> got = Samples(out.get());
    if (c.tolerance == 0) {
        EXPECT_EQ(expected, got);
    } else {
        // The difference is measured against the container's range and not the precision's. Twelve
        // significant bits are left-aligned in 16, so 65535 is the right scale for them too.
        const double range = IppPrecision(c.decodedFormat) > 8 ? 65535.0 : 255.0;
        EXPECT_LE(MeanAbsDiff(expected, got) / range, c.tolerance);
        // Upside down would be far off: the image rises along the rows.
        EXPECT_LT(std::abs(got.front() - expected.front()), range / 8);
    }
}

constexpr int32_t G8 = IppFormat8uC1;
constexpr int32_t C8 = IppFormat8uC3;
constexpr int32_t G16 = IppFormat16uC1;

// clang-format off
const CodecCase kCodecCases[] = {
    // form     source        bits  q    stored    decoded       tolerance
    {"Jpeg",   G8,  8,  0,   90,  8,  8,  G8,  8,  0.01},
    {"Jpeg",   G8,  8,  0,  100,  8,  8,  G8,  8,  0.01},
    {"Jpeg",   C8,  8,  0,   85,  8,  8,  C8,  8,  0.02},
    {"Jpeg",   G16, 12, 12,  90, 12, 16,  G16, 12, 0.01},
    {"Jpeg",   G16, 12, 16, 100, 16, 16,  G16, 16, 0},
    // Lossless with fewer bits than the container: coded from a shifted copy, exactly.
    {"Jpeg",   G16, 12, 12, 100, 12, 16,  G16, 12, 0},
    {"Jpeg",   G16, 12, 8,   90,  8, 16,  G8,  8,  0.01},
    // An 8-bit source coded with 12 bits comes back left-aligned in 16 bits.
    {"Jpeg",   G8,  8,  12,  90, 12,  8,  G16, 12, 0.01},
    // A colour JPEG is coded with 8 bits, the only colour precision that is read back.
    {"Jpeg",   C8,  8,  12,  90,  8,  8,  C8,  8,  0.02},
    {"Jpeg2k", G8,  8,  0,  100,  8,  8,  G8,  8,  0},
    {"Jpeg2k", C8,  8,  0,  100,  8,  8,  C8,  8,  0},
    {"Jpeg2k", G16, 12, 12, 100, 12, 16,  G16, 12, 0},
    {"Jpeg2k", G16, 12, 0,  100, 16, 16,  G16, 16, 0},
    {"Jpeg2k", G16, 12, 12,  80, 12, 16,  G16, 12, 0.01},
    {"Jpeg2k", G16, 12, 8,  100,  8, 16,  G8,  8,  0.005},
    // More bits than the source has are not coded.
    {"Jpeg2k", G8,  8,  12, 100,  8,  8,  G8,  8,  0},
    {"Png",    G8,  8,  0,  100,  8,  8,  G8,  8,  0},
    {"Png",    C8,  8,  0,  100,  8,  8,  C8,  8,  0},
    {"Png",    G16, 12, 12, 100, 12, 16,  G16, 12, 0},
    {"Png",    G16, 12, 0,  100, 16, 16,  G16, 16, 0},
    {"Png",    G16, 12, 10, 100, 10, 16,  G16, 10, 0.001},
    {"Hdp",    G8,  8,  0,  100,  8,  8,  G8,  8,  0},
    {"Hdp",    C8,  8,  0,  100,  8,  8,  C8,  8,  0},
    {"Hdp",    G16, 16, 0,  100, 16, 16,  G16, 16, 0},
    {"Hdp",    G8,  8,  0,   80,  8,  8,  G8,  8,  0.03},
    // Zip stores the bits as given, 0 included; its DIB holds 8-bit samples.
    {"Zip",    G8,  8,  0,  100,  0,  0,  G8,  8,  0},
    {"Zip",    C8,  8,  8,  100,  8,  8,  C8,  8,  0},
    {"Zip",    G16, 16, 16, 100, 16, 16,  G8,  8,  0.005},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ImageDataCoreTest, CodecTable, ::testing::ValuesIn(kCodecCases));

// HD Photo files do not say how many of their 16 bits are used. Our own files come back exactly
// as they were coded, dark images included; a file of another writer with right-aligned samples
// is moved up by the bits its samples use.
TEST(ImageDataCoreTest, HdPhotoKeepsOwnSamplesAndExpandsForeignOnes)
{
    constexpr int width = 37, height = 23;
    // The modulus keeps the samples at 2047 or below, which leaves the top five of the 16 bits
    // unused. That is the case in which a decoder might wrongly move the samples up.
    const auto dark = [](int x, int row, int) { return (x * 53 + row * 31) % 2048; };  // 11 bits used
    IntfPtr<IHvxMemoryIpp> pixels = testing::MakeBuffer(G16, width, height, dark);
    const std::vector<int> before = Samples(pixels.get());
    std::unique_ptr<TImageDataCore> own = CoreWith(pixels.get());
    own->Compress("Hdp", 0, 100);
    ASSERT_TRUE(own->IsHdp());
    // Through a file and back in, as a stored image travels.
    IntfPtr<IHvxMemoryRtl> bytes = own->GetByteBuffer();
    // The reloaded image knows nothing but the bytes, so whatever marks a file as our own has to
    // travel inside it.
    std::unique_ptr<TImageData> reloaded = TImageData::Create(false);
    reloaded->LoadFromMemory(bytes->GetData(), bytes->GetSize());
    for (TImageDataCore* core : {own.get(), &reloaded->GetCore()}) {
        core->Decompress();
        EXPECT_EQ(before, Samples(core->GetIppBuffer().get()));
    }

    // The same samples written by the reference encoder (a PGM in its byte order, top row first).
    ASSERT_TRUE(testing::ToolExists("JxrEncApp"));
    testing::TScratchDir dir;
    // A maximum of 65535 makes each sample two bytes long.
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
    std::vector<uint8_t> pgm(header.begin(), header.end());
    for (int top = 0; top < height; ++top) {
        for (int x = 0; x < width; ++x) {
            // The PGM starts with the top row and the buffer with the bottom one, so file row 0 is
            // filled from buffer row 22 of 23.
            const auto v = static_cast<uint16_t>(dark(x, height - 1 - top, 0));
            // The low byte is written first, the order this encoder reads.
            pgm.push_back(static_cast<uint8_t>(v & 0xFF));
            pgm.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    testing::WriteBytes(dir.File("in.pgm"), pgm.data(), pgm.size());
    // The samples are compared exactly at the end, so the encoder must run at the setting that
    // loses nothing.
    ASSERT_EQ(0, testing::RunTool({"JxrEncApp", "-i", dir.File("in.pgm"), "-o", dir.File("foreign.jxr"), "-q", "1"}));
    const std::vector<uint8_t> foreign = testing::ReadBytes(dir.File("foreign.jxr"));
    std::unique_ptr<TImageData> loaded = TImageData::Create(false);
    loaded->LoadFromMemory(foreign.data(), static_cast<int64_t>(foreign.size()));
    ASSERT_TRUE(loaded->GetCore().IsHdp());
    loaded->GetCore().Decompress();
    std::vector<int> expanded = before;
    // The largest samples use 11 bits, so 16 - 11 = 5 is the move to the top of the container:
    // 2047 becomes 65504. The expectation depends on some sample being 1024 or more, which the
    // pattern provides.
    for (int& v : expanded) v <<= 5;
    EXPECT_EQ(expanded, Samples(loaded->GetCore().GetIppBuffer().get()));
}

// --- compression and decompression failures -----------------------------------------------------

namespace {

// Makes our HD Photo file of an image of width x height declare another size, in its container
// and in its codestream's header (short form: 16-bit sizes less one, after the 8-byte signature
// and four bytes of flags).
void DeclareHdPhotoSize(std::vector<uint8_t>& file, int width, int height, uint16_t newWidth, uint16_t newHeight)
{
    // The container is little-endian. Access through at() makes a wrong offset throw instead of
    // reading outside the vector.
    const auto u16 = [&](size_t at) { return static_cast<uint16_t>(file.at(at) | file.at(at + 1) << 8); };
    const auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    // The container is laid out like a TIFF file: bytes 4 to 7 give the offset of a directory,
    // which starts with a 16-bit count followed by entries of 12 bytes. The value of an entry lies
    // 8 bytes into it.
    const uint32_t ifd = u32(4);
    int patched = 0;
    for (uint16_t i = 0; i < u16(ifd); ++i) {
        const size_t entry = ifd + 2 + 12 * size_t{i};
        const uint16_t tag = u16(entry);
        if (tag != 0xBC80 && tag != 0xBC81) continue;
        // Confirms the old value before overwriting it. It also shows that the upper two bytes are
        // zero for the sizes used here, so writing the lower two is enough.
        ASSERT_EQ(static_cast<uint32_t>(tag == 0xBC80 ? width : height), u32(entry + 8));
        const uint16_t size = tag == 0xBC80 ? newWidth : newHeight;
        file[entry + 8] = static_cast<uint8_t>(size);
        file[entry + 9] = static_cast<uint8_t>(size >> 8);
        ++patched;
    }
    // Both sizes must have been found. A failed assertion leaves just this function, so callers
    // have to ask HasFatalFailure before they use the file.
    ASSERT_EQ(2, patched);
    static constexpr char signature[] = "WMPHOTO";
    // The array size includes the terminating zero, so the search matches eight bytes, the full
    // signature, and not merely the seven letters.
    const auto found = std::search(file.begin(), file.end(), signature, signature + sizeof(signature));
    ASSERT_NE(file.end(), found);
    const size_t header = static_cast<size_t>(found - file.begin()) + 8;
    ASSERT_TRUE(file.at(header + 2) & 0x80) << "short header";
    // The codestream header is big-endian, unlike the container around it, and stores sizes less
    // one.
    const auto big16 = [&](size_t at) { return file.at(at) << 8 | file.at(at + 1); };
    ASSERT_EQ(width - 1, big16(header + 4));
    ASSERT_EQ(height - 1, big16(header + 6));
    // High byte first: for 12000 the stored number is 11999, 0x2EDF, written as 0x2E and 0xDF.
    file[header + 4] = static_cast<uint8_t>((newWidth - 1) >> 8);
    file[header + 5] = static_cast<uint8_t>(newWidth - 1);
    file[header + 6] = static_cast<uint8_t>((newHeight - 1) >> 8);
    file[header + 7] = static_cast<uint8_t>(newHeight - 1);
}

}  // namespace

// A header is a few bytes: one that declares 288 MB of pixels over the coded data of a small
// image is refused, not decoded into pixels made up from data that is not there, and the image
// core allocates nothing for it.
TEST(ImageDataCoreTest, AnHdPhotoHeaderDeclaringMoreThanItsFileHoldsIsRefused)
{
    constexpr int width = 24, height = 16;
    // Flat: the decoder survives the made-up data of other images only by chance.
    IntfPtr<IHvxMemoryIpp> pixels = testing::MakeBuffer(G16, width, height, [](int, int, int) { return 4660; });
    std::unique_ptr<TImageDataCore> own = CoreWith(pixels.get());
    own->Compress("Hdp", 0, 100);
    IntfPtr<IHvxMemoryRtl> bytes = own->GetByteBuffer();
    // Works on a copy, so the patches below do not reach the bytes that the core holds.
    std::vector<uint8_t> file(static_cast<uint8_t*>(bytes->GetData()),
                              static_cast<uint8_t*>(bytes->GetData()) + bytes->GetSize());
    // Declares 12000 x 12000 samples of two bytes, 288,000,000 bytes, over the data of 24 x 16
    // samples.
    DeclareHdPhotoSize(file, width, height, 12000, 12000);
    if (HasFatalFailure()) return;

    std::unique_ptr<TImageData> loaded = TImageData::Create(false);
    loaded->LoadFromMemory(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(loaded->GetCore().IsHdp());
    EXPECT_EQ("Error decompressing HD Photo", MessageOf([&] { loaded->GetCore().Decompress(); }));
    // The refused decode must leave the core in its compressed form, with no half-made pixel
    // buffer in its place.
    EXPECT_TRUE(loaded->GetCore().IsHdp());

    // The same patch to the size the file holds gives the image back.
    DeclareHdPhotoSize(file, 12000, 12000, width, height);
    if (HasFatalFailure()) return;
    // Undoing the patch and decoding exactly shows that the refusal came from the declared size
    // and not from some other damage done by the patching.
    loaded->LoadFromMemory(file.data(), static_cast<int64_t>(file.size()));
    loaded->GetCore().Decompress();
    EXPECT_EQ(Samples(pixels.get()), Samples(loaded->GetCore().GetIppBuffer().get()));
}

// Covers the arguments that Compress and CompressTo refuse. The core is looked at after four
// refusals in a row, so a failure that had changed the format or the samples would show at the
// end.
TEST(ImageDataCoreTest, CompressionFailuresKeepTheImage)
{
    IntfPtr<IHvxMemoryIpp> pixels = TestImage(G8, 32, 24);
    const std::vector<int> before = Samples(pixels.get());
    std::unique_ptr<TImageDataCore> core = CoreWith(pixels.get());
    std::unique_ptr<TImageDataCore> dest = TImageDataCore::Create();

    EXPECT_EQ("TImageDataCore.Compress: Cannot compress image to uncompressed",
              MessageOf([&] { core->Compress("Ipp", 0, 100); }));
    EXPECT_EQ("TImageDataCore.Compress: Unknown image format 'Gif'", MessageOf([&] { core->Compress("Gif", 0, 100); }));
    // Format names are case-sensitive: "jpeg" is as unknown as "Gif". CompressTo reports it under
    // the name of Compress.
    EXPECT_EQ("TImageDataCore.Compress: Unknown image format 'jpeg'",
              MessageOf([&] { core->CompressTo(*dest, "jpeg", 0, 90); }));
    // Quality 0 counts as not given and is refused, although 0 is a valid "use the default" for
    // the bits argument beside it.
    EXPECT_EQ("TImageDataCore.Compress: Quality not stored in compressed image core",
              MessageOf([&] { core->Compress("Jpeg", 0, 0); }));
    EXPECT_TRUE(core->IsIpp());
    EXPECT_EQ(before, Samples(core->GetIppBuffer().get()));

    core->Compress("Jpeg", 0, 90);
    // Going from one compressed format to another takes a decompression in between; the core does
    // not do that by itself.
    EXPECT_EQ("TImageDataCore.Compress: Source image is compressed as 'Jpeg', but must be uncompressed",
              MessageOf([&] { core->CompressTo(*dest, "Png", 0, 100); }));
}

TEST(ImageDataCoreTest, UnreadableCompressedBytesRaiseAndKeepTheCore)
{
    struct Case {
        const char* format;
        const char* message;
    };
    const Case cases[] = {
        {"Jpeg", "Error getting properties jpeg. Error: "}, {"Jpeg2k", "Error getting Jpeg2k properties. Error: "},
        {"Png", "Error getting Png properties. Error: "},   {"Hdp", "Error decompressing HD Photo"},
        {"Zip", "Error unzipping image: \r\n\r\nError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
        // Sets format and block by hand, as a damaged stored image would bring them. The 1000
        // bytes are filled with one value so that the decoders meet the same input on each run.
        core->SetFormat(c.format);
        IntfPtr<IHvxMemoryRtl> garbage = THvxMemoryRtl::Create();
        garbage->Allocate(1000);
        std::memset(garbage->GetData(), 0x5A, 1000);
        core->SetBuffer(garbage.get());
        EXPECT_THAT(MessageOf([&] { core->Decompress(); }), StartsWith(c.message));
        EXPECT_EQ(c.format, core->GetFormat());
        // Compares the block's address: the core keeps the very same block and not a copy of it.
        EXPECT_EQ(garbage.get(), core->GetBuffer().get());
    }
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    std::unique_ptr<TImageDataCore> dest = TImageDataCore::Create();
    EXPECT_EQ("TImageDataCore.Decompress: Image is already uncompressed",
              MessageOf([&] { core->DecompressTo(*dest); }));
    // On plain pixels the in-place form returns quietly, while DecompressTo above raises, because
    // it would have nothing to put into the destination.
    core->Decompress();  // nothing for "Ipp"
    // SetFormat accepts a name that no decoder knows; the refusal comes when the core is
    // decompressed.
    core->SetFormat("Tiff");
    EXPECT_EQ("Unable to decompress image with format 'Tiff'", MessageOf([&] { core->Decompress(); }));
}

// A compressed core of the format holding the bytes.
std::unique_ptr<TImageDataCore> CoreHolding(const char* format, const std::vector<uint8_t>& bytes)
{
    // Sets format and block and nothing else. Precision, quality and pixel size stay as they are
    // after the format change, so a test that depends on them has to call SetProps.
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    core->SetFormat(format);
    IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
    block->Allocate(static_cast<int32_t>(bytes.size()));
    std::memcpy(block->GetData(), bytes.data(), bytes.size());
    core->SetBuffer(block.get());
    return core;
}

TEST(ImageDataCoreTest, LayoutsTheDecodersDoNotTakeAreNamed)
{
    // A gray JPEG whose frame header claims a second component (the scan still codes one).
    std::unique_ptr<TImageDataCore> gray = CoreWith(TestImage(G8, 16, 8).get());
    // A real file is compressed first and then patched, so the frame header is the one thing wrong
    // with it.
    gray->Compress("Jpeg", 0, 90);
    const auto* data = static_cast<const uint8_t*>(gray->GetByteBuffer()->GetData());
    std::vector<uint8_t> jpeg(data, data + gray->GetByteBuffer()->GetSize());
    // Starts behind the two bytes of the start marker. A segment is its two marker bytes plus a
    // length that counts itself, so a length of 16 means a step of 18 bytes to the next marker.
    size_t sof = 2;
    while (sof + 4 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) {
        sof += 2 + (jpeg[sof + 2] << 8 | jpeg[sof + 3]);  // the next marker segment
    }
    // The search also stops at the end of the data, so this guards the reads and writes that
    // follow.
    ASSERT_LT(sof + 10, jpeg.size());
    ASSERT_EQ(1, jpeg[sof + 9]) << "one component";
    // A component takes three bytes in the frame header, so the segment length grows from 11 to
    // 14. Changing the low byte is enough. If the length stayed as it was, the decoder would look
    // for the next marker in the wrong place.
    jpeg[sof + 3] += 3;
    jpeg[sof + 9] = 2;
    // The component's identifier, its sampling factors of 1 x 1 and its quantization table number.
    // The one existing component occupies offsets 10 to 12, so these go in at offset 13.
    const uint8_t second[3] = {2, 0x11, 0};
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(sof + 13), second, second + 3);
    EXPECT_EQ("Unable to decompress this type of Jpeg image (Channels=2, Precision=8)",
              MessageOf([&] { CoreHolding("Jpeg", jpeg)->Decompress(); }));

    // A PNG of 16-bit colour samples.
    const std::vector<uint8_t> png = testing::MakePng(1, 1, 16, 2, {{1, 2, 3, 4, 5, 6}});
    // Colour type 2 with 16 bits gives three channels of two bytes, the six bytes of the single
    // pixel. The stream itself is valid; the combination is what the decoder does not take.
    EXPECT_EQ("Error decompressing Png: Invalid channels and/or precision (3, 16).",
              MessageOf([&] { CoreHolding("Png", png)->Decompress(); }));
}

TEST(ImageDataCoreTest, AbsurdPixelSizesDoNotStopCompression)
{
    // A pixel size that no density field can hold (as a damaged file may bring) is written as
    // the largest density the field takes.
    for (const char* format : {"Jpeg", "Jpeg2k", "Png", "Hdp", "Zip"}) {
        SCOPED_TRACE(format);
        std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(G8, 16, 8).get(), TDPoint{50, 50});
        // 25400 / 1e-20 is 2.54e24 dots per inch, far beyond a 32-bit field, so a plain conversion
        // to an integer would have no defined result.
        core->SetImageRes(1e-20, 1e-20);
        core->Compress(format, 0, 100);
        EXPECT_EQ(format, core->GetFormat());
    }
}

TEST(ImageDataCoreTest, InPlaceCompressionReplacesTheValuesOfANestedList)
{
    // Inside an image data the core's list is a nested list: it stays the same list object.
    std::unique_ptr<TImageData> image = TImageData::Create(true);
    image->GetCore().SetBuffer(TestImage(G8, 40, 30).get());
    IntfPtr<IPersistentValues> nested = image->GetCore().Values();
    image->GetCore().Compress("Png", 0, 100);
    // Compares the list objects and not their contents. If compression put a new list into the
    // core, the image would keep pointing at the old one and would store the uncompressed pixels.
    EXPECT_EQ(nested, image->Values()->GetValues(OBIMG_CORE, false));
    EXPECT_EQ("Png", image->Values()->GetValues(OBIMG_CORE, false)->GetString(IMGCORE_FORMAT, ""));
    image->GetCore().Decompress();
    EXPECT_EQ("Ipp", image->Values()->GetValues(OBIMG_CORE, false)->GetString(IMGCORE_FORMAT, ""));
}

TEST(ImageDataCoreTest, JpegBytesAreATopDownFileThatAnIndependentDecoderReads)
{
    // Without the tool the test is skipped and not failed, as it checks the file against a decoder
    // outside this program.
    if (!testing::ToolExists("djpeg")) GTEST_SKIP() << "djpeg is not installed";
    testing::TScratchDir dir;
    IntfPtr<IHvxMemoryIpp> pixels = TestImage(G8, 48, 32);
    std::unique_ptr<TImageDataCore> core = CoreWith(pixels.get());
    core->Compress("Jpeg", 0, 95);
    core->WriteBufferToFile(dir.File("a.jpg"), 0);
    ASSERT_EQ(0, testing::RunTool({"djpeg", "-pnm", "-outfile", dir.File("a.pgm"), dir.File("a.jpg")}));
    const testing::TPnm pnm = testing::ReadPnm(dir.File("a.pgm"));
    ASSERT_EQ(48, pnm.Width);
    ASSERT_EQ(32, pnm.Height);
    // The file's top row is the buffer's last row.
    for (int x = 0; x < 48; x += 7) {
        // A difference of 6 out of 255 leaves room for the loss at quality 95. Row 31 of the
        // buffer is compared with row 0 of the file, and the next line checks the opposite pair.
        EXPECT_NEAR(testing::SampleAt(pixels.get(), x, 31, 0), pnm.At(x, 0, 0), 6) << x;
        EXPECT_NEAR(testing::SampleAt(pixels.get(), x, 0, 0), pnm.At(x, 31, 0), 6) << x;
    }
}

// --- the persistent form ------------------------------------------------------------------------

TEST(ImageDataCoreTest, CoresTravelThroughTheBinaryFormOfTheirValues)
{
    testing::TProgramVersionScope version;
    for (const char* format : {"Ipp", "Zip", "Jpeg2k"}) {
        SCOPED_TRACE(format);
        IntfPtr<IHvxMemoryIpp> pixels = TestImage(G16, 31, 17, 12);
        std::unique_ptr<TImageDataCore> core = CoreWith(pixels.get(), TDPoint{45, 46});
        // Gives the uncompressed core a precision and quality too, so the comparisons below have
        // something to compare in the "Ipp" round, which does not pass through Compress.
        core->SetProps(12, 12, 100, TDPoint{45, 46});
        if (std::string(format) != "Ipp") core->Compress(format, 12, 100);

        TMemoryStream stream;
        core->Values()->SaveToFileStream(stream);
        // The stream stands at its end after saving; without going back there would be nothing to
        // read.
        stream.SetPosition(0);
        IntfPtr<IPersistentValues> read = PvFactory().CreateValues("");
        read->LoadFromFileStream(stream);
        // Built with the raise flag set, so a list that lost its format, buffer or quality on the
        // way would already fail here.
        std::unique_ptr<TImageDataCore> copy =
            TPersistentValuesClass::CreateFrom<TImageDataCore>(read.get(), true, false);

        EXPECT_EQ(format, copy->GetFormat());
        EXPECT_EQ(core->GetPrecision(), copy->GetPrecision());
        EXPECT_EQ(core->GetQuality(), copy->GetQuality());
        EXPECT_EQ((TDPoint{45, 46}), copy->GetImageRes());
        // A core around existing values may not change its format until allowed to.
        EXPECT_FALSE(copy->FormatChangeAllowed);
        std::unique_ptr<TImageDataCore> mine = TImageDataCore::Create();
        std::unique_ptr<TImageDataCore> theirs = TImageDataCore::Create();
        // Plain pixels are compared directly, because DecompressTo refuses an uncompressed core.
        // The compressed forms are decoded on both sides first.
        if (copy->IsIpp()) {
            EXPECT_EQ(Samples(core->GetIppBuffer().get()), Samples(copy->GetIppBuffer().get()));
        } else {
            core->DecompressTo(*mine);
            copy->DecompressTo(*theirs);
            EXPECT_EQ(Samples(mine->GetIppBuffer().get()), Samples(theirs->GetIppBuffer().get()));
        }
    }
}

// --- rotation and mirroring ---------------------------------------------------------------------

// The buffer turned or mirrored by the image processor: the reference for every stored form.
std::vector<int> Transformed(IHvxMemoryIpp* source, int angle, bool mirrorX, bool mirrorY, bool mirrorFirst)
{
    // Works on a copy so that the caller can still hand the untouched source to the core under
    // test. The processor changes the buffer it was created for, which is why the result is read
    // from the copy.
    IntfPtr<IHvxMemoryIpp> copy = THvxMemoryIpp::Create();
    copy->AllocateLike(source);
    TImageProcessor::CreateForBuffer(source)->CopyToImage(copy.get());
    std::unique_ptr<TImageProcessor> p = TImageProcessor::CreateForBuffer(copy.get());
    // The mirrors run either before or after the turn. For a quarter turn the order matters:
    // mirroring one axis first equals mirroring the other axis afterwards.
    if (mirrorFirst) {
        if (mirrorX) p->MirrorX();
        if (mirrorY) p->MirrorY();
    }
    if (angle != 0) p->Rotate(angle);
    if (!mirrorFirst) {
        if (mirrorX) p->MirrorX();
        if (mirrorY) p->MirrorY();
    }
    return Samples(copy.get());
}

TEST(ImageDataCoreTest, UncompressedRotationTurnsPixelsAndPixelSizeOnce)
{
    struct Case {
        int angle;
        bool mirrorX, mirrorY, mirrorFirst;
        // Whether the angle is an odd multiple of 90 degrees, which swaps width with height and
        // the X pixel size with the Y one.
        bool quarter;
    };
    // Angles outside 0 to 270 are part of the contract: -90 turns like 270, and 450 like 450 - 360
    // = 90.
    const Case cases[] = {
        {90, false, false, false, true},   {270, false, false, false, true}, {-90, false, false, false, true},
        {180, false, false, false, false}, {90, true, false, false, true},   {90, true, false, true, true},
        {0, true, true, false, false},     {450, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        IntfPtr<IHvxMemoryIpp> pixels = TestImage(G8, 20, 10);
        // Computed before the core is turned, because the core is built around this same buffer.
        const std::vector<int> expected = Transformed(pixels.get(), c.angle, c.mirrorX, c.mirrorY, c.mirrorFirst);
        std::unique_ptr<TImageDataCore> core = CoreWith(pixels.get(), TDPoint{50, 100});
        EXPECT_TRUE(core->RotateMirror(c.angle, c.mirrorX, c.mirrorY, false, c.mirrorFirst));
        EXPECT_EQ(expected, Samples(core->GetIppBuffer().get()));
        EXPECT_EQ(c.quarter ? (TPoint{10, 20}) : (TPoint{20, 10}), core->GetIppBuffer()->GetDimensions());
        // The pixel size must be swapped once. Swapping it both in the buffer step and in the core
        // step would give 50 x 100 again, which the unequal values make visible.
        EXPECT_EQ(c.quarter ? (TDPoint{100, 50}) : (TDPoint{50, 100}), core->GetImageRes());
    }
    // Mirroring first and last differ for a quarter turn with one mirror.
    IntfPtr<IHvxMemoryIpp> pixels = TestImage(G8, 20, 10);
    EXPECT_NE(Transformed(pixels.get(), 90, true, false, true), Transformed(pixels.get(), 90, true, false, false));
}

TEST(ImageDataCoreTest, CompressedFormsRotateAndKeepTheirForm)
{
    struct Case {
        const char* format;
        int32_t quality;
        // Whether the core may compress again after turning decoded pixels. Without it, Jpeg2k,
        // Zip and Hdp cores end up as "Ipp"; the JPEG keeps its format either way.
        bool recompress;
        const char* after;
        bool exact;
    };
    const Case cases[] = {
        {"Jpeg", 90, false, "Jpeg", false},  // lossless transform, no recompression needed
        {"Jpeg2k", 100, true, "Jpeg2k", true}, {"Jpeg2k", 100, false, "Ipp", true}, {"Zip", 100, true, "Zip", true},
        {"Zip", 100, false, "Ipp", true},      {"Hdp", 100, true, "Hdp", true},     {"Hdp", 100, false, "Ipp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.recompress ? " recompressed" : ""));
        IntfPtr<IHvxMemoryIpp> pixels = TestImage(G8, 48, 32);  // whole JPEG blocks
        std::unique_ptr<TImageDataCore> core = CoreWith(pixels.get(), TDPoint{50, 100});
        core->Compress(c.format, 0, c.quality);
        std::unique_ptr<TImageDataCore> before = TImageDataCore::Create();
        core->DecompressTo(*before);
        // The expectation starts from the decoded image and not from the original pixels, so the
        // loss of the first compression is not counted as an error of the turn.
        const std::vector<int> expected = Transformed(before->GetIppBuffer().get(), 90, true, false, false);

        EXPECT_TRUE(core->RotateMirror(90, true, false, c.recompress, false));
        EXPECT_EQ(c.after, core->GetFormat());
        EXPECT_EQ((TDPoint{100, 50}), core->GetImageRes());
        std::unique_ptr<TImageDataCore> after = TImageDataCore::Create();
        if (core->IsIpp()) {
            // A core that became "Ipp" cannot go through DecompressTo, so its values are taken
            // over as they are.
            after->AssignValues(core->Values().get());
        } else {
            core->DecompressTo(*after);
        }
        EXPECT_EQ((TPoint{32, 48}), after->GetIppBuffer()->GetDimensions());
        if (c.exact) {
            EXPECT_EQ(expected, Samples(after->GetIppBuffer().get()));
        } else {
            // At most one step of 255 on average, for the rounding when turned JPEG data is
            // decoded.
            EXPECT_LE(MeanAbsDiff(expected, Samples(after->GetIppBuffer().get())), 1.0);
        }
    }
}

TEST(ImageDataCoreTest, ZipRecompressedAfterAQuarterTurnCarriesTheTurnedPixelSize)
{
    std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(G8, 30, 20).get(), TDPoint{50, 100});
    core->Compress("Zip", 8, 100);
    // A zipped core holds a whole DIB with its own header, so size and density exist twice.
    // Recompression has to happen after the pixel size is swapped, or the header would still carry
    // the old one.
    ASSERT_TRUE(core->RotateMirror(270, false, false, true, false));
    TImagePropRecord props;
    // Reads the properties out of the zipped header and not from the core's values: 30 x 20 pixels
    // of 50 x 100 microns must now read 20 x 30 of 100 x 50.
    core->GetZipProps(props);
    EXPECT_EQ(20, props.Width);
    EXPECT_EQ(30, props.Height);
    EXPECT_NEAR(100, props.ImageRes.X, 0.01);
    EXPECT_NEAR(50, props.ImageRes.Y, 0.01);
    EXPECT_EQ((TDPoint{100, 50}), core->GetImageRes());
}

std::vector<uint8_t> BytesOf(TImageDataCore& core)
{
    // Returns a copy, so a result taken before an operation can be compared with one taken after
    // it.
    IntfPtr<IHvxMemoryRtl> bytes = core.GetByteBuffer();
    const auto* data = static_cast<const uint8_t*>(bytes->GetData());
    return std::vector<uint8_t>(data, data + bytes->GetSize());
}

// djpeg's reading of a JPEG file.
testing::TPnm DjpegRead(const testing::TScratchDir& dir, const std::vector<uint8_t>& jpeg)
{
    // The file names are the same for each call, so an earlier result is overwritten. This is fine
    // because the image is read into memory before returning.
    testing::WriteBytes(dir.File("d.jpg"), jpeg.data(), jpeg.size());
    // A fatal assertion cannot be used in a function that returns a value, so a failed run is
    // recorded and the reading goes on.
    EXPECT_EQ(0, testing::RunTool({"djpeg", "-pnm", "-outfile", dir.File("d.pnm"), dir.File("d.jpg")}));
    return testing::ReadPnm(dir.File("d.pnm"));
}

// A JPEG core turns and mirrors without losing a pixel: exactly as jpegtran -perfect does when
// its size is a whole number of blocks along the edges the transform moves; otherwise (and for
// 12-bit and lossless files, which the lossless transformer does not read) decoded, turned and
// encoded again at its own precision and quality. It stays "Jpeg" either way.
TEST(ImageDataCoreTest, JpegCoresTurnWholeExactlyOrRecoded)
{
    ASSERT_TRUE(testing::ToolExists("djpeg") && testing::ToolExists("jpegtran")) << "libjpeg-turbo-progs is needed";
    testing::TScratchDir dir;
    struct Case {
        const char* name;
        int32_t format;
        int width, height, bits, quality;
        int angle;
        bool mirrorX, mirrorY;
        // jpegtran counts its angles clockwise and the core the other way, so the core's 90 is
        // jpegtran's 270. Null marks the cases with partial blocks, 12 bits or lossless coding.
        const char* jpegtranRotation;  // the same exact transform, when jpegtran -perfect can do it
        double tolerance;              // mean difference from the decoded image transformed, in steps of the bits
    };
    const Case cases[] = {
        // Turned coefficients decode to the turned pixels up to the rounding of the inverse DCT.
        {"whole blocks, quarter turn", G8, 48, 32, 8, 90, 90, false, false, "270", 0.1},
        {"whole blocks, half turn", C8, 48, 32, 8, 90, 180, false, false, "180", 0.1},
        {"partial blocks, quarter turn", G8, 101, 75, 8, 90, 90, false, false, nullptr, 1.5},
        {"partial blocks, turned and mirrored", C8, 101, 75, 8, 85, 270, true, false, nullptr, 1.5},
        {"partial blocks, mirrored top to bottom", G8, 101, 75, 8, 90, 0, false, true, nullptr, 1.5},
        {"12 bits", G16, 40, 30, 12, 90, 270, false, false, nullptr, 4},
        {"lossless 16 bits", G16, 37, 21, 16, 100, 90, false, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(c.format, c.width, c.height, c.bits).get(), {50, 100});
        core->Compress("Jpeg", c.bits, c.quality);
        // Taken before the turn: a core that decodes and encodes again could otherwise fall back
        // to default values without anyone noticing.
        const int32_t precision = core->GetPrecision();
        const int32_t orgPrecision = core->GetOrgPrecision();
        const int32_t quality = core->GetQuality();
        std::unique_ptr<TImageDataCore> before = TImageDataCore::Create();
        core->DecompressTo(*before);
        const std::vector<int> expected = Transformed(before->GetIppBuffer().get(), c.angle, c.mirrorX, c.mirrorY, false);
        const std::vector<uint8_t> original = BytesOf(*core);

        // Recompression is not asked for, and yet the core must stay "Jpeg" on both the lossless
        // and the decoding path.
        ASSERT_TRUE(core->RotateMirror(c.angle, c.mirrorX, c.mirrorY, false, false));
        const bool quarter = c.angle % 180 != 0;
        EXPECT_EQ("Jpeg", core->GetFormat());
        EXPECT_EQ(precision, core->GetPrecision());
        EXPECT_EQ(orgPrecision, core->GetOrgPrecision());
        EXPECT_EQ(quality, core->GetQuality());
        EXPECT_EQ(quarter ? (TDPoint{100, 50}) : (TDPoint{50, 100}), core->GetImageRes());
        std::unique_ptr<TImageDataCore> after = TImageDataCore::Create();
        core->DecompressTo(*after);
        ASSERT_EQ(quarter ? (TPoint{c.height, c.width}) : (TPoint{c.width, c.height}),
                  after->GetIppBuffer()->GetDimensions());
        // Size of one step of the coded precision inside the container: 12 bits in 16 give 1 << 4
        // = 16, so the tolerance of 4 allows a mean difference of 64. For 8 bits in 8 and 16 in 16
        // the step is 1.
        const double step = 1 << (IppPrecision(c.format) - c.bits);
        EXPECT_LE(MeanAbsDiff(expected, Samples(after->GetIppBuffer().get())) / step, c.tolerance);
        EXPECT_EQ(c.bits, after->GetPrecision());

        if (c.bits != 8) continue;  // djpeg reads 8-bit files only
        const testing::TPnm ours = DjpegRead(dir, BytesOf(*core));
        EXPECT_EQ(quarter ? c.height : c.width, ours.Width);
        EXPECT_EQ(quarter ? c.width : c.height, ours.Height);
        if (c.jpegtranRotation != nullptr) {
            // Gives jpegtran the bytes from before the turn, so that both programs start from the
            // same file.
            testing::WriteBytes(dir.File("in.jpg"), original.data(), original.size());
            ASSERT_EQ(0, testing::RunTool({"jpegtran", "-perfect", "-rotate", c.jpegtranRotation, "-outfile",
                                           dir.File("t.jpg"), dir.File("in.jpg")}));
            // Compares the decoded samples and not the files, since two writers may differ in
            // headers and coding tables while the pixels are the same.
            EXPECT_EQ(DjpegRead(dir, testing::ReadBytes(dir.File("t.jpg"))).Samples, ours.Samples);
        }
    }
}

// A JPEG file whose scan data ends early does not decode into an image with gray rows, and a
// turn of it fails and keeps the bytes (the transform would pass the damage on). A file that is
// only odd decodes, and the decoder's warning reaches the image log.
TEST(ImageDataCoreTest, DamagedJpegDataFailsOddDataIsLogged)
{
    // Created before the first decode, so that it receives what the image code logs from then on;
    // the counts below are totals over the whole test.
    TCoreTestDouble log;
    std::unique_ptr<TImageDataCore> source = CoreWith(TestImage(G8, 101, 75).get(), {50, 100});
    source->Compress("Jpeg", 8, 90);
    const std::vector<uint8_t> jpeg = BytesOf(*source);
    for (const bool partialBlocks : {false, true}) {
        SCOPED_TRACE(partialBlocks ? "partial blocks" : "whole blocks");
        std::vector<uint8_t> file = jpeg;
        // The two sizes reach both ways of turning a JPEG: 48 x 32 is a whole number of blocks and
        // could be transformed without decoding, while 101 x 75 is not and needs to be decoded.
        if (!partialBlocks) {
            std::unique_ptr<TImageDataCore> whole = CoreWith(TestImage(G8, 48, 32).get(), {50, 100});
            whole->Compress("Jpeg", 8, 90);
            file = BytesOf(*whole);
        }
        std::unique_ptr<TImageDataCore> core = CoreHolding("Jpeg", testing::CutScanData(file));
        // CoreHolding leaves these unset. Quality and pixel size are given here so that the
        // refused turn can be shown to have left the pixel size alone.
        core->SetProps(8, 8, 90, TDPoint{50, 100});
        const std::vector<uint8_t> cut = BytesOf(*core);
        EXPECT_EQ("Error decompressing jpeg. Error: JpegDecompress: JPEG decoder: Corrupt JPEG data: premature end of "
                  "data segment",
                  MessageOf([&] { core->Decompress(); }));
        // Unlike Decompress above, the turn does not raise for damaged data: it answers false and
        // writes to the log. A caller has to look at the result.
        EXPECT_FALSE(core->RotateMirror(90, false, false, true, false));
        EXPECT_EQ(cut, BytesOf(*core));
        EXPECT_EQ("Jpeg", core->GetFormat());
        EXPECT_EQ((TDPoint{50, 100}), core->GetImageRes());
    }
    const std::vector<TCoreTestDouble::TLogCall> failures = log.Logs();
    // One entry for each of the two refused turns. The failed Decompress calls raised their
    // message and logged nothing.
    ASSERT_EQ(2u, failures.size());
    EXPECT_EQ(lcImage, failures[0].Category);
    EXPECT_THAT(failures[0].Text, StartsWith("The JPEG image cannot be rotated or mirrored: Error decompressing jpeg."));

    std::vector<uint8_t> odd = jpeg;
    // Puts 64 stray bytes in front of the two-byte end marker. The scan is complete by then, so
    // the image can be decoded in full and the decoder just warns.
    odd.insert(odd.end() - 2, 64, 0x5A);
    std::unique_ptr<TImageDataCore> core = CoreHolding("Jpeg", odd);
    std::unique_ptr<TImageDataCore> decoded = TImageDataCore::Create();
    core->DecompressTo(*decoded);
    std::unique_ptr<TImageDataCore> clean = TImageDataCore::Create();
    source->DecompressTo(*clean);
    // The warning must not cost a pixel: the odd file decodes to the same samples as the untouched
    // one.
    EXPECT_EQ(Samples(clean->GetIppBuffer().get()), Samples(decoded->GetIppBuffer().get()));
    const std::vector<TCoreTestDouble::TLogCall> all = log.Logs();
    // Two failures from the loop plus this one warning; decoding the untouched file added none.
    // The information level separates it from a failure.
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(lcImage, all[2].Category);
    EXPECT_EQ(llInfo, all[2].Level);
    EXPECT_THAT(all[2].Text, StartsWith("JPEG decoder: Corrupt JPEG data: "));
}

TEST(ImageDataCoreTest, RotationOfOtherFormsIsRefused)
{
    std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(G8, 30, 20).get());
    core->Compress("Png", 0, 100);
    // A call without angle or mirrors returns true before the format is looked at, so even a
    // format that cannot be turned passes.
    EXPECT_TRUE(core->RotateMirror(0, false, false, true, false)) << "nothing asked: nothing looked at";
    EXPECT_EQ("Unable to rotate/mirror image with format 'Png'",
              MessageOf([&] { core->RotateMirror(90, false, false, true, false); }));
    EXPECT_EQ("Png", core->GetFormat());

    std::unique_ptr<TImageDataCore> ipp = CoreWith(TestImage(G8, 30, 20).get());
    const std::vector<int> before = Samples(ipp->GetIppBuffer().get());
    // Mirroring is asked for first here, so the angle has to be checked before any pixel moves.
    // Checking it when the turn begins would leave a mirrored image behind the error.
    EXPECT_EQ("Rotate: Invalid rotation 45", MessageOf([&] { ipp->RotateMirror(45, true, false, false, true); }));
    EXPECT_EQ(before, Samples(ipp->GetIppBuffer().get())) << "not mirrored before the refusal";
}

// --- DIBs ---------------------------------------------------------------------------------------

TEST(ImageDataCoreTest, ConvertToDibOfTwelveBitSamplesSpreadsThemOverEightBits)
{
    // 12 significant bits in the low bits of each sample.
    IntfPtr<IHvxMemoryIpp> pixels =
        testing::MakeBuffer(G16, 5, 3, [](int x, int row, int) { return (row * 5 + x) * 4095 / 14; });
    // The samples run from 0 to 14 * 4095 / 14 = 4095, rising along the rows, so the first and
    // last pixels hold the extremes.
    std::unique_ptr<TImageDataCore> core = CoreWith(pixels.get(), TDPoint{50, 80});
    size_t size = 0;
    HGLOBAL dib = core->ConvertToDib(size, false);
    ASSERT_NE(nullptr, dib);
    const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(dib));
    EXPECT_EQ(40u, header->biSize);
    EXPECT_EQ(5, header->biWidth);
    EXPECT_EQ(3, header->biHeight);
    EXPECT_EQ(8, header->biBitCount);
    // 1,000,000 / 50 microns gives 20000 pixels per metre and 1,000,000 / 80 gives 12500.
    EXPECT_EQ(20000, header->biXPelsPerMeter);
    EXPECT_EQ(12500, header->biYPelsPerMeter);
    // A 40-byte header, 256 colours of four bytes and three rows of 5 pixels padded to 8 bytes: 40
    // + 1024 + 24 = 1088.
    EXPECT_EQ(40u + 256 * 4 + 8 * 3, size);
    EXPECT_EQ(size, GlobalSize(dib));
    // The colour table follows the header directly. An 8-bit DIB holds indexes, so a gray image
    // needs a table in which entry i is the gray value i.
    const auto* table = reinterpret_cast<const TRGBQuad*>(header + 1);
    for (int i : {0, 100, 255}) {
        EXPECT_EQ(i, table[i].rgbRed);
        EXPECT_EQ(i, table[i].rgbGreen);
        EXPECT_EQ(i, table[i].rgbBlue);
    }
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(header));
    EXPECT_EQ(0, bits[0]);
    // Row 2, pixel 4, at 2 * 8 + 4 because rows are 8 bytes apart. Its sample is 4095; if the
    // unused top four bits counted as part of the range, it would come out near 15.
    EXPECT_GE(bits[2 * 8 + 4], 250) << "the largest sample maps near 255";
    // The last pixel of row 0 is 1170 and the first of row 1 is 1462. With the rows turned round,
    // the first row would hold the larger values.
    EXPECT_LT(bits[4], bits[8]) << "rows stay bottom-up";
    GlobalUnlock(dib);
    // The caller owns the returned block and has to free it after unlocking.
    GlobalFree(dib);

    // The same samples left-aligned give the same picture; flip turns the rows.
    IntfPtr<IHvxMemoryIpp> aligned =
        testing::MakeBuffer(G16, 5, 3, [](int x, int row, int) { return ((row * 5 + x) * 4095 / 14) << 4; });
    // The temporary core is gone at the end of this statement, so the DIB has to be a block of its
    // own and not a view of the core's buffer.
    dib = CoreWith(aligned.get())->ConvertToDib(size, true);
    const auto* flipped = static_cast<const uint8_t*>(DibGetBits(GlobalLock(dib)));
    // With flip the last row comes first: the largest sample now sits at offset 4 and the zero at
    // the start of the third row, offset 16.
    EXPECT_GE(flipped[4], 250);
    EXPECT_EQ(0, flipped[2 * 8]);
    GlobalUnlock(dib);
    GlobalFree(dib);
}

TEST(ImageDataCoreTest, ConvertToDibOfAnEmptyOrUnsupportedImage)
{
    // Starts at a value that is not zero, to prove that the size is written even when no DIB is
    // returned.
    size_t size = 99;
    EXPECT_EQ(nullptr, TImageDataCore::Create()->ConvertToDib(size, false));
    EXPECT_EQ(0u, size);
    IntfPtr<IHvxMemoryIpp> floats = THvxMemoryIpp::CreateAllocatedWH(IppFormat32fC1, 4, 4);
    EXPECT_EQ("ConvertToDib: format not supported",
              MessageOf([&] { CoreWith(floats.get())->ConvertToDib(size, false); }));
}

// The DIB with a 124-byte header (the latest header version) whose bit fields (red, green, blue
// masks) sit inside the header.
std::vector<uint8_t> WithLargeHeader(std::vector<uint8_t> dib, const std::vector<uint32_t>& masks)
{
    // Inserts 84 zero bytes behind the 40-byte header, which moves the pixels back and makes room
    // for the masks. The argument is passed by value, so the caller's DIB is unchanged.
    dib.insert(dib.begin() + 40, 124 - 40, 0);
    testing::PutU32(dib, 0, 124);
    // The compression field must say bit fields, or the masks would be ignored. They go to offsets
    // 40, 44 and 48.
    testing::PutU32(dib, 16, BI_BITFIELDS);
    for (size_t i = 0; i < masks.size(); ++i) testing::PutU32(dib, 40 + 4 * i, masks[i]);
    return dib;
}

TEST(ImageDataCoreTest, LoadDibFromBufByBitCount)
{
    using testing::MakeDib;
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
        int32_t format;
        int firstSample;  // buffer row 0, pixel 0, channel 0
    };
    // Entries are written as red, green, blue from the high byte down. The components of each of
    // these are equal, which makes it a gray table, even though the grays are in no particular
    // order.
    const std::vector<uint32_t> grayTable = {0x000000, 0x808080, 0xFFFFFF, 0x404040};
    const std::vector<uint32_t> colourTable = {0x000000, 0x0000FF};  // black, blue
    // Channel 0 is blue, so plain 24-bit and 32-bit pixels give their first byte, 7. The 4-bit row
    // starts with 0x20, whose high half is pixel 0: index 2, white, 0xFF. A 16-bit DIB is taken as
    // one gray sample, 0x34 + 0x12 * 256 = 0x1234, and not as packed colour.
    const Case cases[] = {
        {"8-bit gray table", MakeDib(3, 2, 8, grayTable, [](uint8_t* r, int s) { r[0] = s == 0 ? 1 : 2; }), G8, 0x80},
        {"8-bit colour table", MakeDib(3, 2, 8, colourTable, [](uint8_t* r, int) { r[0] = 1; }), C8, 0xFF},
        {"4-bit gray", MakeDib(3, 2, 4, grayTable, [](uint8_t* r, int) { r[0] = 0x20; }), G8, 0xFF},
        {"24-bit",
         MakeDib(3, 2, 24, {},
                 [](uint8_t* r, int) {
                     r[0] = 7;
                     r[1] = 8;
                     r[2] = 9;
                 }),
         C8, 7},
        {"32-bit",
         MakeDib(3, 2, 32, {},
                 [](uint8_t* r, int) {
                     r[0] = 7;
                     r[1] = 8;
                     r[2] = 9;
                 }),
         C8, 7},
        {"16-bit",
         MakeDib(3, 2, 16, {},
                 [](uint8_t* r, int) {
                     r[0] = 0x34;
                     r[1] = 0x12;
                 }),
         G16, 0x1234},
        // Red in the low byte, blue in the third: the masks say so, not the usual order.
        {"32-bit bit fields in a 124-byte header",
         WithLargeHeader(MakeDib(3, 2, 32, {},
                                 [](uint8_t* r, int) {
                                     r[0] = 7;
                                     r[1] = 8;
                                     r[2] = 9;
                                 }),
                         {0x0000FF, 0x00FF00, 0xFF0000}),
         C8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
        core->LoadDibFromBuf(c.dib.data(), c.dib.size());
        IntfPtr<IHvxMemoryIpp> buffer = core->GetIppBuffer();
        EXPECT_EQ(c.format, buffer->GetPixelFormat());
        EXPECT_EQ((TPoint{3, 2}), buffer->GetDimensions());
        EXPECT_EQ(c.firstSample, testing::SampleAt(buffer.get(), 0, 0, 0));
    }
}

TEST(ImageDataCoreTest, LoadDibFromBufRefusesBadBitmapsWithoutReadingPastThem)
{
    using testing::MakeDib;
    std::vector<uint8_t> twelve = MakeDib(3, 2, 24, {}, [](uint8_t*, int) {});
    // Offset 14 is the low byte of the bit count, which turns 24 into 12.
    twelve[14] = 12;
    std::vector<uint8_t> truncated = MakeDib(100, 100, 24, {}, [](uint8_t*, int) {});
    // One byte short is enough to be refused: the size check has to cover the last row to its end.
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> hugeColours = MakeDib(3, 2, 8, {0}, [](uint8_t*, int) {});
    // Offset 32 is the number of colours used. 0x10000000 entries of four bytes would be 1 GiB,
    // and the pixels would have to start behind them.
    testing::PutU32(hugeColours, 32, 0x10000000);
    std::vector<uint8_t> rle = MakeDib(3, 2, 8, {0}, [](uint8_t*, int) {});
    testing::PutU32(rle, 16, BI_RLE8);
    // A 32-bit DIB of one pixel whose header is too short to hold its bit fields: nothing is read
    // behind its last byte.
    std::vector<uint8_t> shortHeader = MakeDib(1, 1, 32, {}, [](uint8_t*, int) {});
    // Lengthens the header to 44 bytes, which has room for one mask of the three.
    shortHeader.insert(shortHeader.begin() + 40, 4, 0);
    testing::PutU32(shortHeader, 0, 44);
    testing::PutU32(shortHeader, 16, BI_BITFIELDS);
    std::vector<uint8_t> huge = MakeDib(3, 2, 24, {}, [](uint8_t*, int) {});
    // A width and height of 2,147,483,647 overflow 32 bits as soon as they are multiplied by the
    // bits per pixel or by each other, so the sizes have to be checked in wider arithmetic or
    // against limits.
    testing::PutU32(huge, 4, 0x7FFFFFFF);
    testing::PutU32(huge, 8, 0x7FFFFFFF);

    // One core serves for all refusals and still loads a valid bitmap further down, so a refusal
    // must not leave it unusable.
    std::unique_ptr<TImageDataCore> core = TImageDataCore::Create();
    EXPECT_EQ("LoadDibFromBuf: Unsupported bit count: 12",
              MessageOf([&] { core->LoadDibFromBuf(twelve.data(), twelve.size()); }));
    EXPECT_THAT(MessageOf([&] { core->LoadDibFromBuf(truncated.data(), truncated.size()); }),
                StartsWith("LoadDibFromBuf: Bitmap is incomplete"));
    EXPECT_THAT(MessageOf([&] { core->LoadDibFromBuf(hugeColours.data(), hugeColours.size()); }),
                StartsWith("LoadDibFromBuf: Invalid colour count"));
    EXPECT_THAT(MessageOf([&] { core->LoadDibFromBuf(rle.data(), rle.size()); }),
                StartsWith("LoadDibFromBuf: Compressed bitmaps are not supported"));
    // Compares just the prefix, because more than one of the size checks may be the first to catch
    // these numbers.
    EXPECT_THAT(MessageOf([&] { core->LoadDibFromBuf(huge.data(), huge.size()); }), StartsWith("LoadDibFromBuf: "));
    EXPECT_EQ("LoadDibFromBuf: Unsupported bitmap header (size 44)",
              MessageOf([&] { core->LoadDibFromBuf(shortHeader.data(), shortHeader.size()); }));
    // The same pixel with the latest header: its masks are read from inside the header.
    const std::vector<uint8_t> onePixel =
        WithLargeHeader(MakeDib(1, 1, 32, {}, [](uint8_t* r, int) { r[2] = 200; }), {0xFF0000, 0x00FF00, 0x0000FF});
    // The masks put red in the third byte, which holds 200. Channels are stored blue, green, red,
    // so the samples read 0, 0, 200.
    core->LoadDibFromBuf(onePixel.data(), onePixel.size());
    EXPECT_EQ((std::vector<int>{0, 0, 200}), Samples(core->GetIppBuffer().get()));
    // At 39 bytes the header itself is cut by one byte, and this has to be noticed before a field
    // of it is used.
    EXPECT_THAT(MessageOf([&] { core->LoadDibFromBuf(twelve.data(), 39); }),
                StartsWith("LoadDibFromBuf: Bitmap is incomplete"));
}

// --- properties and files -----------------------------------------------------------------------

TEST(ImageDataCoreTest, PropertyRecordsOfJpeg2kAndZipCores)
{
    std::unique_ptr<TImageDataCore> j2k = CoreWith(TestImage(G16, 40, 30, 12).get(), TDPoint{20, 25});
    j2k->Compress("Jpeg2k", 12, 100);
    TImagePropRecord props;
    // Reads the values from the compressed data and not from the core: the 12 bits and the density
    // have to be in the file itself. The result names a 16-bit gray format, the container for
    // these 12 bits.
    j2k->GetJpeg2kProps(props);
    EXPECT_EQ("Jpeg2k", props.FormatName);
    EXPECT_EQ(j2k->GetByteBuffer()->GetSize(), props.CompressedSize);
    EXPECT_EQ(G16, props.PixelFormat);
    EXPECT_EQ(40, props.Width);
    EXPECT_EQ(30, props.Height);
    EXPECT_EQ(12, props.Precision);
    EXPECT_NEAR(20, props.ImageRes.X, 0.01);
    EXPECT_NEAR(25, props.ImageRes.Y, 0.01);

    std::unique_ptr<TImageDataCore> zip = CoreWith(TestImage(C8, 40, 30).get(), TDPoint{20, 25});
    zip->Compress("Zip", 8, 100);
    // Uses the same record again, so the reader has to overwrite what the Jpeg2k call left in it,
    // the format name included.
    zip->GetZipProps(props);
    EXPECT_EQ("Zip", props.FormatName);
    EXPECT_EQ(C8, props.PixelFormat);
    EXPECT_EQ(40, props.Width);
    EXPECT_EQ(30, props.Height);
    EXPECT_EQ(8, props.Precision);
    EXPECT_NEAR(20, props.ImageRes.X, 0.01);
    const uint8_t* bytes = static_cast<const uint8_t*>(zip->GetByteBuffer()->GetData());
    // 0x78 0xDA is the zlib header that announces the strongest compression level; lower levels
    // write another second byte.
    EXPECT_EQ(0x78, bytes[0]);
    EXPECT_EQ(0xDA, bytes[1]);

    IntfPtr<IHvxMemoryRtl> garbage = THvxMemoryRtl::Create();
    garbage->Allocate(10);
    std::memset(garbage->GetData(), 1, 10);
    zip->SetBuffer(garbage.get());
    EXPECT_EQ("Error getting properties from zipped image: Error", MessageOf([&] { zip->GetZipProps(props); }));
}

// A zlib stream (level 9) of the bytes, as a zipped core holds its DIB.
std::vector<uint8_t> Zipped(const std::vector<uint8_t>& bytes)
{
    // compress2 needs room for the worst case, where data that does not compress grows a little.
    // It then writes the real length back into size, and the vector is cut to it.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

// A zipped core whose stream is cut or has a flipped bit never decompresses into an image other
// than the one stored: the stream must end, with its checksum, after the bitmap.
TEST(ImageDataCoreTest, DamagedZipStreamsNeverGiveAnotherImage)
{
    IntfPtr<IHvxMemoryIpp> pixels = TestImage(G8, 23, 9);
    const std::vector<int> expected = Samples(pixels.get());
    std::unique_ptr<TImageDataCore> source = CoreWith(pixels.get());
    source->Compress("Zip", 8, 100);
    const std::vector<uint8_t> zip = BytesOf(*source);
    // Builds a fresh core for each attempt, so a failed one cannot influence the next, and lets
    // the exception through to the caller.
    auto decompress = [](const std::vector<uint8_t>& bytes) {
        std::unique_ptr<TImageDataCore> core = CoreHolding("Zip", bytes);
        core->Decompress();
        return Samples(core->GetIppBuffer().get());
    };
    ASSERT_EQ(expected, decompress(zip));

    // Every cut, the checksum's four bytes included.
    for (size_t length = 2; length < zip.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THAT(MessageOf([&] { decompress(cut); }), StartsWith("Error unzipping image: \r\n\r\n"));
    }
    // With one byte of the checksum missing, the whole bitmap has already come out. The image must
    // still be refused, and the message names the truncation.
    EXPECT_EQ("Error unzipping image: \r\n\r\nThe zipped bitmap is truncated",
              MessageOf([&] { decompress(std::vector<uint8_t>(zip.begin(), zip.end() - 1)); }));
    // Every single flipped bit fails, or leaves the image as it was (a flip in the unused bits
    // after the last block changes nothing); a flip in the checksum always fails.
    size_t failed = 0;
    for (size_t bit = 0; bit < zip.size() * 8; ++bit) {
        SCOPED_TRACE(bit);
        std::vector<uint8_t> flipped = zip;
        flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        // Both outcomes are allowed but each has its condition: either the image is exactly the
        // stored one, or the message is the unzip error. Another exception type would end the
        // test.
        try {
            EXPECT_EQ(expected, decompress(flipped));
            // The last four bytes of a zlib stream are its checksum, so a flip that gets through
            // must lie before them.
            EXPECT_LT(bit / 8, zip.size() - 4) << "a flip in the checksum went unnoticed";
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message, StartsWith("Error unzipping image: \r\n\r\n"));
            ++failed;
        }
    }
    // Allows at most 15 harmless flips in the whole stream, so that a decoder which ignored the
    // damage could not pass by returning the image.
    EXPECT_GT(failed, zip.size() * 8 - 16);

    // Output beyond the rows (a DIB whose stated image size is larger) is read, not kept.
    std::vector<uint8_t> dib = testing::MakeDib(23, 9, 24, {}, [](uint8_t* row, int r) { row[0] = static_cast<uint8_t>(r); });
    // The nine rows of 23 * 3 = 69 bytes, padded to 72, make 648 bytes of pixels; these 100 come
    // after them. The reader has to go on to the end of the stream, as the checksum covers the
    // extra bytes too.
    dib.insert(dib.end(), 100, 0);
    std::unique_ptr<TImageDataCore> padded = CoreHolding("Zip", Zipped(dib));
    padded->Decompress();
    EXPECT_EQ((TPoint{23, 9}), padded->GetIppBuffer()->GetDimensions());
}

// The property reader checks the zipped header before it uses a number of it.
TEST(ImageDataCoreTest, ZipPropertiesRefuseImpossibleHeaders)
{
    struct Case {
        const char* name;
        // Position of the field in the bitmap header: 0 is the header size, 4 the width, 8 the
        // height, 14 the bit count and 32 the number of colours used.
        size_t offset;
        uint32_t value;
    };
    // A height of -2^31 has no positive counterpart in 32 bits, so turning its sign would
    // overflow. 257 colours are one more than 8-bit indexes can reach. A header size of 12 belongs
    // to an older layout with narrower fields.
    const Case cases[] = {
        {"height of -2^31", 8, 0x80000000u}, {"height 0", 8, 0},       {"width 0", 4, 0},
        {"negative width", 4, 0xFFFFFFF0u},  {"core header", 0, 12},    {"bit count 0", 14, 0},
        {"bit count 48", 14, 48},            {"colours used", 32, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> dib = testing::MakeDib(4, 4, 8, std::vector<uint32_t>(256, 0), [](uint8_t*, int) {});
        // The bit count is 16 bits wide; a 32-bit write here would also overwrite the compression
        // field at offset 16 and give the header a second error.
        if (c.offset == 14) {
            testing::PutU16(dib, c.offset, static_cast<uint16_t>(c.value));
        } else {
            testing::PutU32(dib, c.offset, c.value);
        }
        std::unique_ptr<TImageDataCore> core = CoreHolding("Zip", Zipped(dib));
        TImagePropRecord props;
        EXPECT_EQ("Error getting properties from zipped image: The zipped data holds no valid bitmap",
                  MessageOf([&] { core->GetZipProps(props); }));
        // Decompressing the same bytes has to fail as well, so the two readers cannot disagree
        // about which header is valid.
        EXPECT_THAT(MessageOf([&] { core->Decompress(); }), StartsWith("Error unzipping image: \r\n\r\n"));
    }
    // A top-down bitmap states its height negative.
    std::vector<uint8_t> dib = testing::MakeDib(4, -4, 8, std::vector<uint32_t>(256, 0), [](uint8_t*, int) {});
    std::unique_ptr<TImageDataCore> core = CoreHolding("Zip", Zipped(dib));
    TImagePropRecord props;
    core->GetZipProps(props);
    // The stored height is -4; the sign gives the row order, and the property reports the number
    // of rows.
    EXPECT_EQ(4, props.Height);
}

TEST(ImageDataCoreTest, WriteBufferToFileClampsTheFileDate)
{
    testing::TScratchDir dir;
    std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(G8, 40, 30).get());
    core->Compress("Png", 0, 100);
    struct Case {
        TDateTime time;
        uint16_t year, month, day;
    };
    // The dates are held within 1980 to 2107, the years a DOS file date can express. A date before
    // that becomes its first day and one after it its last; 2001 passes through unchanged.
    const Case cases[] = {
        {EncodeDateTime(1975, 6, 1, 12, 0, 0, 0), 1980, 1, 1},
        {EncodeDateTime(2150, 6, 1, 12, 0, 0, 0), 2107, 12, 31},
        {EncodeDateTime(2001, 2, 3, 4, 5, 6, 0), 2001, 2, 3},
    };
    for (const Case& c : cases) {
        const std::string file = dir.File("a.png");
        core->WriteBufferToFile(file, c.time);
        // The buffer is written as it is, with nothing added; the same file name is overwritten in
        // each round.
        EXPECT_EQ(static_cast<size_t>(core->GetByteBuffer()->GetSize()), testing::ReadBytes(file).size());
        struct stat info {};
        ASSERT_EQ(0, ::stat(file.c_str(), &info));
        // Goes back from the file system's time to a date, so the test sees what was really set on
        // the file and not what was asked for.
        uint16_t year = 0, month = 0, day = 0;
        DecodeDate(FileTimeToDateTime(info.st_mtim), year, month, day);
        EXPECT_EQ(c.year, year);
        EXPECT_EQ(c.month, month);
        EXPECT_EQ(c.day, day);
    }
    const std::string missing = dir.File("missing/a.png");
    EXPECT_THAT(MessageOf([&] { core->WriteBufferToFile(missing, 0); }),
                StartsWith("Cannot create file \"" + missing + "\""));

    // A failed write keeps the file that was there.
    const std::string file = dir.File("a.png");
    const std::vector<uint8_t> before = testing::ReadBytes(file);
    EXPECT_THAT(MessageOf([&] {
                    // Writes one byte and then fails, so the new content is incomplete when the
                    // exception leaves the callback. The old file can survive because the writing
                    // goes to a separate file that takes its place after success.
                    WriteFileReplacing(file, [](TStream& stream) {
                        stream.WriteBuffer("x", 1);
                        throw EWriteError();
                    });
                }),
                StartsWith("Stream write error"));
    EXPECT_EQ(before, testing::ReadBytes(file));
    // The partial file must be gone as well, or failed writes would leave remains beside the
    // images.
    EXPECT_FALSE(std::filesystem::exists(file + ".~partial"));
}

}  // namespace
}  // namespace orbenta
