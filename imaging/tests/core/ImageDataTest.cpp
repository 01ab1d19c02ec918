/*
 * Runs TImageData, its core (pixels or compressed bytes) and its meta (image time) through
 * loading, detection, conversion, rotation and saving. Most tests build a DIB, BMP, PNG or
 * compressed core in memory, hand it over as bytes, stream or file, and compare pixel format,
 * samples, precision and pixel size with values worked out by hand. Sample lists run from the
 * bottom row up and hold colour as blue, green, red. Readers for TIFF, DICOM, metafiles and raw
 * images hang in one process-wide table, so a test that installs one does so under a LoadersScope.
 * The last tests switch the image codec library's build, so they prepare their compressed data
 * before the switch.
 */
#include "imaging/core/ImageData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/CodecTestSupport.h"
#include "imaging/tests/ImageDataTestSupport.h"
#include "imaging/tests/ImgLibTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing::CoreWith;
using testing::MakeDib;
using testing::Samples;
using ::testing::StartsWith;
using testing::TestImage;

// One 8-bit channel, three 8-bit channels and one 16-bit channel: the formats that the cases load,
// convert and save. Expected sample lists have one number per channel, so a Color8 pixel takes
// three entries.
constexpr int32_t Gray8 = IppFormat8uC1;
constexpr int32_t Color8 = IppFormat8uC3;
constexpr int32_t Gray16 = IppFormat16uC1;

using testing_support::MessageOf;

// Installs loaders for a test and puts the process's loaders back afterwards.
class LoadersScope {
public:
    // Copies the table without clearing it. A test that expects a "no reader ... is installed"
    // message therefore relies on the process having none installed when the scope opens.
    LoadersScope() : saved_(ImageDataLoaders()) {}
    // Runs also when an ASSERT leaves the test early, so a lambda that captured the test's locals
    // by reference does not stay in the table after those locals are gone.
    ~LoadersScope() { ImageDataLoaders() = saved_; }
    LoadersScope(const LoadersScope&) = delete;
    LoadersScope& operator=(const LoadersScope&) = delete;
    // Both operators give access to the live table, not to the saved copy: what a test assigns
    // through them takes effect for the next load.
    TImageDataLoaders& operator*() { return ImageDataLoaders(); }
    TImageDataLoaders* operator->() { return &ImageDataLoaders(); }

private:
    // Held by value. A reference would follow the test's own changes and leave nothing to put
    // back.
    TImageDataLoaders saved_;
};

// A valid 70-byte BMP file: 2 x 2 pixels of 24 bits.
std::vector<uint8_t> SmallBmp()
{
    // Each row has 6 pixel bytes padded to 8, so the file is 14 + 40 + 2 * 8 = 70 bytes. Stored
    // row 0 holds 0 to 5 and stored row 1 holds 10 to 15, which tells rows, pixels and channels
    // apart in later checks.
    std::vector<uint8_t> dib = MakeDib(2, 2, 24, {}, [](uint8_t* row, int stored) {
        for (int i = 0; i < 6; ++i) row[i] = static_cast<uint8_t>(10 * stored + i);
    });
    // The 0 is the size of the colour table: 24-bit pixels have none, so the pixels follow the
    // header directly.
    return testing::MakeBmp(dib, 0);
}

// The compressed bytes of a test image in a stored form.
std::vector<uint8_t> CompressedBytes(int32_t format, int bits, const char* form, int32_t codeBits, int32_t quality,
                                     TDPoint res = {50, 50})
{
    // Works on a core of its own, with the pixel size in res, so that formats which store a
    // resolution have one to write.
    std::unique_ptr<TImageDataCore> core = CoreWith(TestImage(format, 96, 64, bits).get(), res);
    core->Compress(form, codeBits, quality);
    const auto* data = static_cast<const uint8_t*>(core->GetByteBuffer()->GetData());
    // Copies the bytes into the vector. The pointer belongs to the core's buffer, and the core is
    // destroyed on return.
    return {data, data + core->GetByteBuffer()->GetSize()};
}

// --- construction and the stored form -----------------------------------------------------------

TEST(ImageDataTest, CoreAndMetaLiveInNestedListsOfTheImageData)
{
    // Sets the program version for the length of the test; it has to be in place before
    // Create(true) writes "Version" into the list.
    testing::TProgramVersionScope version;
    std::unique_ptr<TImageData> image = TImageData::Create(true);
    IntfPtr<IPersistentValues> values = image->Values();
    EXPECT_EQ("TImageData", values->GetName());
    EXPECT_EQ(65637, values->GetInteger("Version", 0));
    IntfPtr<IPersistentValues> core = values->GetValues(OBIMG_CORE, false);
    IntfPtr<IPersistentValues> meta = values->GetValues(OBIMG_BASEMETA, false);
    // Compares the interface pointers, not the contents: the core and the meta must work on the
    // very lists nested in the image's values, or changes made through them would be missing from
    // the stored form.
    EXPECT_EQ(core, image->GetCore().Values());
    EXPECT_EQ(meta, image->GetMeta().Values());
    EXPECT_EQ("Ipp", core->GetString(IMGCORE_FORMAT, ""));
    EXPECT_EQ(100, core->GetInteger(IMGCORE_QUALITY, 0));
    // The version is written once, in the outer list. The nested lists stay without it even though
    // the image was created with one.
    EXPECT_FALSE(core->HasValue("Version"));
    EXPECT_FALSE(meta->HasValue("Version"));
    EXPECT_TRUE(Supports<ISortablePersistentValues>(core)->GetSorted());
    EXPECT_FALSE(Supports<ISortablePersistentValues>(values)->GetSorted()) << "the image data's own list is not sorted";
    EXPECT_FALSE(image->HasData());
    EXPECT_EQ(200, image->MetafileDpi);

    // With false the outer list gets no version entry either.
    EXPECT_FALSE(TImageData::Create(false)->Values()->HasValue("Version"));

    // Another image data on the same list sees the same core and meta.
    image->GetMeta().SetImageTime(40000.5);
    image->GetCore().SetBuffer(TestImage(Gray8, 4, 4).get());
    // Built on the existing list after the time and the pixels were set through the first image,
    // so finding them here shows that they live in the list and not in the first object.
    std::unique_ptr<TImageData> shared = TPersistentValuesClass::CreateFrom<TImageData>(values.get(), true, true);
    EXPECT_EQ(40000.5, shared->GetMeta().GetImageTime());
    EXPECT_TRUE(shared->HasData());
    // Letting go of the outer list must also let go of the two nested ones; otherwise the core and
    // the meta would go on pointing into a list that their owner no longer holds.
    shared->ReleaseValues();
    EXPECT_FALSE(shared->GetCore().Values());
    EXPECT_FALSE(shared->GetMeta().Values());
}

TEST(ImageDataTest, AssignCopiesDeeplyWithOrWithoutTheCore)
{
    // Gives the source something in each part: pixels in the core, a time in the meta, a page
    // count and a loading option, so that each can be followed through Assign.
    std::unique_ptr<TImageData> source = TImageData::Create(false);
    source->GetCore().SetBuffer(TestImage(Gray8, 8, 6).get());
    source->GetMeta().SetImageTime(41000);
    source->SetPageCount(3);
    source->ExpandPrecision = true;

    std::unique_ptr<TImageData> copy = TImageData::Create(false);
    copy->Assign(*source, true);
    EXPECT_TRUE(copy->HasData());
    // The buffers must be different objects, while the next check wants equal samples. Sharing one
    // buffer would let a change to the copy alter the source.
    EXPECT_NE(source->GetIppBuffer().get(), copy->GetIppBuffer().get()) << "a copy, not a share";
    EXPECT_EQ(Samples(source->GetIppBuffer().get()), Samples(copy->GetIppBuffer().get()));
    EXPECT_EQ(41000, copy->GetMeta().GetImageTime());
    EXPECT_EQ(3, copy->PageCount());
    // ExpandPrecision steers loading and is not part of the image, so Assign leaves the target's
    // own setting alone, while the page count does come across.
    EXPECT_FALSE(copy->ExpandPrecision);

    // Assigning without the core does not keep the pixels from the earlier call. The core goes
    // back to an empty "Ipp" one with quality 100, and the meta is still copied.
    copy->Assign(*source, false);
    EXPECT_EQ("Ipp", copy->GetCore().GetFormat());
    EXPECT_FALSE(copy->HasData());
    EXPECT_EQ(100, copy->GetCore().GetQuality());
    EXPECT_EQ(41000, copy->GetMeta().GetImageTime());
}

TEST(ImageDataTest, CompareImageTimePutsTheNewestFirst)
{
    // Makes an image with a given time, with or without pixels, because the comparison depends on
    // both.
    auto image = [](TDateTime time, bool data) {
        std::unique_ptr<TImageData> result = TImageData::Create(false);
        if (data) result->GetCore().SetBuffer(TestImage(Gray8, 2, 2).get());
        result->GetMeta().SetImageTime(time);
        return result;
    };
    // result is what a.CompareImageTime(b) must return.
    struct Case {
        TDateTime a;
        bool aData;
        TDateTime b;
        bool bData;
        int32_t result;
    };
    // The newer image sorts first: 200 against 100 gives -1, and the other way round gives 1. If
    // either side has no pixels the result is 0, however far apart the times are.
    const Case cases[] = {
        {200, true, 100, true, -1}, {100, true, 200, true, 1},  {100, true, 100, true, 0},
        {200, true, 100, false, 0}, {200, false, 100, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, image(c.a, c.aData)->CompareImageTime(*image(c.b, c.bData))) << c.a << " " << c.b;
    }
}

// --- signatures ---------------------------------------------------------------------------------

TEST(ImageDataTest, SignatureTestsNeedTheirMinimumAndTheirBytes)
{
    // offset is where the signature starts in the buffer, and minimum is the shortest length at
    // which the test may say yes.
    struct Case {
        const char* name;
        bool (*test)(const void*, int64_t);
        int64_t offset;
        std::vector<uint8_t> bytes;
        int64_t minimum;
    };
    // Formats with two spellings have a row for each, such as both byte orders of TIFF and HDP,
    // and the code stream and box forms of JPEG 2000. The minimum differs by format: 107 bytes are
    // enough for JPEG, while DICOM needs 666.
    const Case cases[] = {
        {"BMP", IsBmpSignature, 0, {'B', 'M'}, 200},
        {"DIB", IsDibSignature, 0, {40, 0, 0, 0}, 200},
        {"PNG", IsPngSignature, 0, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 200},
        {"JPEG", IsJpegSignature, 0, {0xFF, 0xD8, 0xFF}, 107},
        {"J2K code stream", IsJpeg2000Signature, 0, {0xFF, 0x4F}, 363},
        {"JP2 box", IsJpeg2000Signature, 4, {'j', 'P', ' ', ' '}, 363},
        {"HDP II", IsHdpSignature, 0, {0x49, 0x49, 0xBC}, 298},
        {"HDP MM", IsHdpSignature, 0, {0x4D, 0x4D, 0xBC}, 298},
        {"DICOM", IsDicomSignature, 128, {'D', 'I', 'C', 'M'}, 666},
        {"LEAD", IsLeadSignature, 0, {'L', 'E', 'A', 'D'}, 639},
        {"lead", IsLeadSignature, 0, {'l', 'e', 'a', 'd'}, 639},
        {"LeAd", IsLeadSignature, 0, {'L', 'e', 'A', 'd'}, 639},
        {"TIFF II", IsTiffSignature, 0, {0x49, 0x49, 0x2A, 0x00}, 200},
        {"TIFF MM", IsTiffSignature, 0, {0x4D, 0x4D, 0x00, 0x2A}, 200},
        {"PCX", IsPcxSignature, 0, {0x0A, 0x05}, 200},
        {"Zip", IsZipSignature, 0, {0x78, 0xDA}, 200},
        {"raw", IsRawIISignature, 0, {0x49, 0x49, 0x00, 0x01, 0x2C, 0x00}, 256},
        {"EMF", IsEmfSignature, 41, {'E', 'M', 'F'}, 256},
        {"DSEMF", IsDsemfSignature, 0, {'*', '*', '*', 'D', 'S', 'E', 'M', 'F', '*', '*', '*'}, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is 1024 bytes whatever length is passed on, so the call with minimum - 1
        // fails because of the length alone: the signature bytes are there in both calls.
        std::vector<uint8_t> buffer(1024, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin() + c.offset);
        EXPECT_FALSE(c.test(buffer.data(), c.minimum - 1));
        EXPECT_TRUE(c.test(buffer.data(), c.minimum));
        EXPECT_TRUE(c.test(buffer.data(), 1024));
        // Flips the lowest bit of the first signature byte, for example 'B' (0x42) to 'C' (0x43).
        // One wrong byte must be enough to refuse the data, even at full length.
        buffer[c.offset] ^= 0x01;
        EXPECT_FALSE(c.test(buffer.data(), 1024));
        EXPECT_FALSE(c.test(nullptr, 1024));
    }
    std::vector<uint8_t> buffer(1024, 0);
    buffer[0] = 40;
    // Offset 32 of the 40-byte DIB header is the number of colours used. The size field alone
    // would match, so this shows that the DIB test also looks at whether the header is plausible.
    testing::PutU32(buffer, 32, 257);
    EXPECT_FALSE(IsDibSignature(buffer.data(), 1024)) << "more than 256 colours";
    // Uses the same buffer again as a PCX start: 0x0A is right, but the second byte is 11 where
    // the accepted case above has 5.
    buffer[0] = 0x0A;
    buffer[1] = 11;
    EXPECT_FALSE(IsPcxSignature(buffer.data(), 1024));
}

// --- detection and loading ----------------------------------------------------------------------

TEST(ImageDataTest, CompressedFilesAreKeptCompressedWithTheirProperties)
{
    // bits is the depth of the test picture's samples, while codeBits and quality go to the
    // compressor. precision is what the loaded core must report, read back from the bytes alone.
    struct Case {
        const char* form;
        int32_t format;
        int bits;
        int32_t codeBits;
        int32_t quality;
        int32_t precision;  // of the loaded core
    };
    // The two 12-bit rows matter most: their samples sit in a 16-bit format, so a loader that went
    // by the pixel format would report 16 instead of 12.
    const Case cases[] = {
        {"Jpeg", Gray8, 8, 0, 90, 8}, {"Jpeg", Gray16, 12, 12, 90, 12}, {"Jpeg2k", Gray16, 12, 12, 100, 12},
        {"Png", Color8, 8, 0, 100, 8}, {"Hdp", Gray16, 16, 0, 100, 16},  {"Zip", Color8, 8, 8, 100, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const std::vector<uint8_t> bytes = CompressedBytes(c.format, c.bits, c.form, c.codeBits, c.quality, {40, 60});
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Writing leaves the position at the end of the stream, and loading starts at the current
        // position.
        stream.SetPosition(0);
        // Asks for gray conversion at limit 0 and for square pixels. The checks below show that a
        // compressed core takes up neither.
        image->LoadFromPointerStream(stream, stream.Size(), 0, true, false);
        TImageDataCore& core = image->GetCore();
        EXPECT_EQ(c.form, core.GetFormat());
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), core.GetByteBuffer()->GetSize());
        EXPECT_EQ(c.precision, core.GetPrecision());
        EXPECT_EQ(c.precision, core.GetOrgPrecision());
        // The quality used for compression is not recovered: the JPEG cases were made with 90 and
        // still report 100 or more.
        EXPECT_GE(core.GetQuality(), 100);
        // The tolerance allows for formats that store whole dots per unit. 60 micrometres is
        // 423.33 dots per inch, and a stored 423 comes back as 60.05.
        EXPECT_NEAR(40, core.GetImageRes().X, 0.2);
        EXPECT_NEAR(60, core.GetImageRes().Y, 0.2);
        // A stream has no file date, so the image time stays 0.
        EXPECT_EQ(0, image->GetMeta().GetImageTime());
        // Kept as it is: neither turned gray nor resampled (those apply to uncompressed cores).
        core.Decompress();
        // Had the pixels been made square, 64 rows of 60 micrometres would have become 96 rows of
        // 40.
        EXPECT_EQ((TPoint{96, 64}), core.GetIppBuffer()->GetDimensions());
    }
}

TEST(ImageDataTest, ShortFilesAreTestedWithPaddingButStreamsWithTheirTrueLength)
{
    testing::TScratchDir dir;
    const std::vector<uint8_t> bmp = SmallBmp();
    // Guards the point of the test: the BMP signature test needs 200 bytes, and this file must
    // stay below that.
    ASSERT_EQ(70u, bmp.size());
    testing::WriteBytes(dir.File("small.bmp"), bmp.data(), bmp.size());

    std::unique_ptr<TImageData> image = TImageData::Create(false);
    // The file has 70 bytes and is still recognised, because its start is padded before the
    // signature tests see it.
    image->LoadFromFile(dir.File("small.bmp"));
    ASSERT_TRUE(image->HasData());
    EXPECT_EQ(Color8, image->GetIppBuffer()->GetPixelFormat());
    EXPECT_EQ((TPoint{2, 2}), image->GetIppBuffer()->GetDimensions());
    // Column 0, row 1, channel 0 is byte 0 of stored row 1: 10 * 1 + 0 = 10. The next check takes
    // column 1, row 0, channel 2, which is byte 5 of stored row 0. Stored row 0 is thus also row 0
    // of the buffer.
    EXPECT_EQ(10, testing::SampleAt(image->GetIppBuffer().get(), 0, 1, 0)) << "stored row 1";
    EXPECT_EQ(5, testing::SampleAt(image->GetIppBuffer().get(), 1, 0, 2)) << "stored row 0";
    struct stat info {};
    ASSERT_EQ(0, ::stat(dir.File("small.bmp").c_str(), &info));
    // The image time comes from the file's modification time. Times count in days, so 1e-6 allows
    // a little under a tenth of a second.
    EXPECT_NEAR(FileTimeToDateTime(info.st_mtim), image->GetMeta().GetImageTime(), 1e-6);

    // The same bytes from memory are tested with their true length of 70, which is under the
    // minimum, so no format matches.
    EXPECT_EQ("LoadFromStreamInternal: Unable to detect the format of the image",
              MessageOf([&] { image->LoadFromMemory(bmp.data(), static_cast<int64_t>(bmp.size())); }));
}

TEST(ImageDataTest, DetectionOrderDecidesBetweenSignatures)
{
    LoadersScope loaders;
    std::string called;
    // Only notes that it was called. It sets no pixels, so the checks look at the choice of reader
    // and not at an image.
    loaders->LoadDicomFromBuf = [&](TImageData&, const void*, int64_t, bool, bool) { called = "dicom"; };

    // A JPEG with "DICM" where a DICOM file has it: the JPEG test comes first.
    std::vector<uint8_t> jpeg = CompressedBytes(Gray8, 8, "Jpeg", 0, 90);
    // The DICOM test needs 666 bytes. A shorter JPEG would be refused by it on length alone, and
    // the order of the tests would go unproved.
    ASSERT_GT(jpeg.size(), 700u);
    // Overwrites four bytes inside the JPEG. That does no harm here because the test never
    // decompresses the core.
    std::memcpy(jpeg.data() + 128, "DICM", 4);
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->LoadFromMemory(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    EXPECT_EQ("Jpeg", image->GetCore().GetFormat());
    EXPECT_EQ("", called);

    // A DICOM file, also one whose preamble happens to start like a TIFF file, goes to the DICOM
    // reader from a stream.
    std::vector<uint8_t> dicom(1000, 0);
    // The first 128 bytes stay zero, so no signature at the start of the data competes yet.
    std::memcpy(dicom.data() + 128, "DICM", 4);
    image->LoadFromMemory(dicom.data(), static_cast<int64_t>(dicom.size()));
    EXPECT_EQ("dicom", called);
    // The count of 4 takes in the zero byte that is part of the TIFF mark. The data now passes
    // both tests: 1000 bytes is more than the 200 for TIFF and the 666 for DICOM.
    std::memcpy(dicom.data(), "II*\0", 4);
    // Without this, the "dicom" noted by the first load would make the second check pass even if
    // no reader had been called.
    called.clear();
    image->LoadFromMemory(dicom.data(), static_cast<int64_t>(dicom.size()));
    EXPECT_EQ("dicom", called) << "DICOM comes before TIFF in the table";
}

TEST(ImageDataTest, FilesStartingLikeTiffGoToTheTiffOrDicomReader)
{
    testing::TScratchDir dir;
    LoadersScope loaders;
    // 300 bytes are enough for the TIFF test but fewer than the 666 the DICOM test asks for. The
    // .dcm file made from them is still taken as DICOM, because files are tested with padding.
    std::vector<uint8_t> tiff(300, 0);
    std::memcpy(tiff.data(), "II*\0", 4);
    testing::WriteBytes(dir.File("a.tif"), tiff.data(), tiff.size());
    std::vector<uint8_t> dicom = tiff;
    std::memcpy(dicom.data() + 128, "DICM", 4);
    testing::WriteBytes(dir.File("a.dcm"), dicom.data(), dicom.size());

    std::unique_ptr<TImageData> image = TImageData::Create(false);
    // No reader has been installed in this scope yet, so the message names the function that
    // detection chose. That shows the routing without any real TIFF or DICOM data.
    EXPECT_EQ("LoadTiffFile: no reader of TIFF images is installed",
              MessageOf([&] { image->LoadFromFile(dir.File("a.tif")); }));
    EXPECT_EQ("LoadDicomFromFile: no reader of DICOM images is installed",
              MessageOf([&] { image->LoadFromFile(dir.File("a.dcm")); }));

    std::string tiffCall, dicomCall;
    // Notes its arguments and then fills the target as a reader would. Each pixel has x + row in
    // all three channels, so the picture is gray stored as colour, and the time of 123 is there to
    // be replaced.
    loaders->LoadTiffFile = [&](TImageData& target, const std::string& file, int32_t page, bool expand) {
        tiffCall = file + " page " + std::to_string(page) + (expand ? " expand" : "");
        target.GetCore().SetBuffer(testing::MakeBuffer(Color8, 4, 4, [](int x, int row, int) { return x + row; }).get());
        target.GetMeta().SetImageTime(123);
    };
    loaders->LoadDicomFromFile = [&](TImageData& target, const std::string& file, bool expand, bool detect) {
        dicomCall = file + (expand ? " expand" : "") + (detect ? " detect" : "");
        target.GetCore().SetBuffer(TestImage(Gray16, 4, 4).get());
    };
    // The option is set on the image and handed to the reader as its expand argument.
    image->ExpandPrecision = true;
    // Asks for page 2 and for gray conversion at limit 0, that is, when the three channels are
    // equal.
    image->LoadFromFile(dir.File("a.tif"), 2, 0);
    EXPECT_EQ(dir.File("a.tif") + " page 2 expand", tiffCall);
    // LoadFromFile sets the file's own time after the reader has returned, so whatever the reader
    // put there is lost.
    EXPECT_NE(123, image->GetMeta().GetImageTime()) << "the file's time replaces the loader's";
    EXPECT_EQ(Gray8, image->GetIppBuffer()->GetPixelFormat()) << "gray colour turned gray after loading";
    image->DetectPrecision = true;
    // Both options are set by now, so both words are expected: ExpandPrecision stays on from the
    // TIFF load.
    image->LoadFromFile(dir.File("a.dcm"));
    EXPECT_EQ(dir.File("a.dcm") + " expand detect", dicomCall);

    // The same bytes in memory: TIFF, PCX and LEAD files go to the LEAD reader, which refuses.
    EXPECT_EQ("DoLoadLeadFromBuf: Lead not initialized", MessageOf([&] { image->LoadFromMemory(tiff.data(), 300); }));
    // 700 bytes, since the LEAD signature test needs at least 639.
    std::vector<uint8_t> lead(700, 0);
    std::memcpy(lead.data(), "lead", 4);
    EXPECT_EQ("DoLoadLeadFromBuf: Lead not initialized", MessageOf([&] { image->LoadFromMemory(lead.data(), 700); }));
}

TEST(ImageDataTest, ReadersOfOtherUnitsGetTheStreamAtItsStart)
{
    // start is put at offset in an otherwise zero buffer; missing is the message expected while no
    // reader is installed.
    struct Case {
        const char* name;
        std::vector<uint8_t> start;
        int64_t offset;
        const char* missing;
    };
    const Case cases[] = {
        {"raw", {0x49, 0x49, 0x00, 0x01, 0x2C, 0x00}, 0, "LoadRawIIImage: no reader of raw 16-bit images is installed"},
        {"emf", {'E', 'M', 'F'}, 41, "LoadEmfStream: no reader of metafiles is installed"},
        {"dsemf",
         {'*', '*', '*', 'D', 'S', 'E', 'M', 'F', '*', '*', '*'},
         0,
         "LoadDsemf: no reader of DSEMF pages is installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened anew in each round. The readers installed further down are gone again before the
        // next case checks its "no reader" message.
        LoadersScope loaders;
        std::vector<uint8_t> bytes(400, 0);
        std::copy(c.start.begin(), c.start.end(), bytes.begin() + c.offset);
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        // Differs from the default of 200, so a reader that was given the default would be
        // noticed.
        image->MetafileDpi = 300;
        EXPECT_EQ(c.missing, MessageOf([&] { image->LoadFromMemory(bytes.data(), 400); }));

        std::string seen;
        // Records position, size and resolution as one string. Detection has already looked at the
        // bytes by then, so position 0 shows that the stream is put back before the reader gets
        // it.
        auto note = [&](TStream& stream, int32_t dpi) {
            seen = std::to_string(stream.Position()) + " " + std::to_string(stream.Size()) + " " + std::to_string(dpi);
        };
        // The raw reader takes no resolution, so 0 stands in for it in the note. All three readers
        // are installed each time, although the data matches just one of them.
        loaders->LoadRawIIImage = [&](TImageData&, TStream& stream) { note(stream, 0); };
        loaders->LoadEmfStream = [&](TImageData&, TStream& stream, int32_t dpi) { note(stream, dpi); };
        loaders->LoadDsemf = [&](TImageData&, TStream& stream, int32_t dpi) { note(stream, dpi); };
        image->LoadFromMemory(bytes.data(), 400);
        // Raw data gives "0 400 0"; the two metafile kinds also carry the image's MetafileDpi and
        // give "0 400 300".
        EXPECT_EQ(std::string(c.name) == "raw" ? "0 400 0" : "0 400 300", seen);
    }
}

TEST(ImageDataTest, DicomInAStreamIsHandedOverAsBytes)
{
    LoadersScope loaders;
    // Filled with 7 instead of 0, so a buffer that was merely allocated and cleared would not
    // compare equal.
    std::vector<uint8_t> dicom(1000, 7);
    std::memcpy(dicom.data() + 128, "DICM", 4);
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    EXPECT_EQ("LoadDicomFromBuf: no reader of DICOM images is installed",
              MessageOf([&] { image->LoadFromMemory(dicom.data(), 1000); }));

    int64_t count = 0;
    bool same = false;
    // Compares inside the callback, while the buffer is certain to exist, and keeps only the
    // result. The count is tested first, so memcmp never reads past a shorter buffer.
    loaders->LoadDicomFromBuf = [&](TImageData&, const void* buffer, int64_t n, bool, bool) {
        count = n;
        same = n == 1000 && std::memcmp(buffer, dicom.data(), 1000) == 0;
    };
    // From a stream that is not in memory: the bytes are copied.
    testing::TScratchDir dir;
    testing::WriteBytes(dir.File("a.dcm"), dicom.data(), dicom.size());
    // A file stream has no memory block to point into, so the reader's buffer must have been
    // filled by reading.
    TFileStream file(dir.File("a.dcm"), fmOpenRead);
    image->LoadFromPointerStream(file, 1000);
    EXPECT_EQ(1000, count);
    EXPECT_TRUE(same);
}

TEST(ImageDataTest, UnknownBytesAndShortStreamsFailClearly)
{
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    // 2000 bytes exceed each signature's minimum, so it is the contents and not the length that
    // match no format.
    std::vector<uint8_t> zeros(2000, 0);
    EXPECT_EQ("LoadFromStreamInternal: Unable to detect the format of the image",
              MessageOf([&] { image->LoadFromMemory(zeros.data(), 2000); }));

    // A compressed file whose count is more than the stream holds: the stream's read error.
    const std::vector<uint8_t> jpeg = CompressedBytes(Gray8, 8, "Jpeg", 0, 90);
    TMemoryStream stream;
    stream.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    stream.SetPosition(0);
    // One byte more than the stream holds. The load must fail instead of keeping a compressed
    // buffer with a missing end.
    EXPECT_EQ("Stream read error", MessageOf([&] { image->LoadJpegFromStream(stream, stream.Size() + 1); }));
    // The bytes are a JPEG, so no "BM" header can be found in them.
    EXPECT_EQ("TImageValuesIpp.LoadBmpFromStream: stream does not contain a bitmap",
              MessageOf([&] { image->LoadBmpFromStream(stream, stream.Size()); }));
    stream.SetPosition(0);
    // 13 bytes is one less than the 14-byte BMP file header.
    EXPECT_EQ("TImageValuesIpp.LoadBmpFromStream: stream does not contain a bitmap",
              MessageOf([&] { image->LoadBmpFromStream(stream, 13); }));
}

TEST(ImageDataTest, BitmapsLoadWithPrecisionAndPixelSize)
{
    // tableBytes is the size of the colour table, which MakeBmp needs in order to know where the
    // pixels start.
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
        size_t tableBytes;
        int32_t format;
        int32_t precision;
    };
    // The DIBs have 20000 by 10000 pixels per metre, which is 1000000 / 20000 = 50 and 1000000 /
    // 10000 = 100 micrometres per pixel. The palette of three grays takes 3 * 4 = 12 bytes; the
    // other two cases have no table.
    const Case cases[] = {
        {"24-bit",
         MakeDib(
             4, 3, 24, {},
             [](uint8_t* r, int) {
                 r[0] = 1;
                 r[1] = 2;
                 r[2] = 3;
             },
             20000, 10000),
         0, Color8, 8},
        {"16-bit",
         MakeDib(
             4, 3, 16, {}, [](uint8_t* r, int) { r[1] = 0x80; }, 20000, 10000),
         0, Gray16, 16},
        {"8-bit gray",
         MakeDib(
             4, 3, 8, {0, 0x010101, 0x020202}, [](uint8_t* r, int) { r[0] = 2; }, 20000, 10000),
         12, Gray8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->LoadDibFromBuf(c.dib.data(), static_cast<int64_t>(c.dib.size()));
        EXPECT_EQ(c.format, image->GetIppBuffer()->GetPixelFormat());
        // A DIB does set the precision: 8 for 8-bit and 24-bit pixels, 16 for 16-bit ones. Both
        // the current and the original precision get it.
        EXPECT_EQ(c.precision, image->GetCore().GetPrecision());
        EXPECT_EQ(c.precision, image->GetCore().GetOrgPrecision());
        EXPECT_EQ((TDPoint{50, 100}), image->GetCore().GetImageRes());

        // The same DIB in a global block, and as a BMP file in a stream.
        HGLOBAL block = GlobalAlloc(GHND, c.dib.size());
        // A movable block has an address only while it is locked, hence the unlock straight after
        // the copy.
        std::memcpy(GlobalLock(block), c.dib.data(), c.dib.size());
        GlobalUnlock(block);
        std::unique_ptr<TImageData> fromHandle = TImageData::Create(false);
        fromHandle->LoadFromDibHandle(block);
        EXPECT_EQ(Samples(image->GetIppBuffer().get()), Samples(fromHandle->GetIppBuffer().get()));
        // The block still belongs to the caller after loading. The samples were compared before
        // this point, and the image needs the block no more.
        GlobalFree(block);
        // A null handle leaves the image loaded before untouched; it neither clears it nor raises
        // an error.
        fromHandle->LoadFromDibHandle(nullptr);
        EXPECT_TRUE(fromHandle->HasData()) << "nothing happens for no handle";

        // Puts the 14-byte file header in front of the same DIB, so all three ways in must give
        // the same samples.
        const std::vector<uint8_t> bmp = testing::MakeBmp(c.dib, c.tableBytes);
        TMemoryStream stream;
        stream.WriteBuffer(bmp.data(), static_cast<int64_t>(bmp.size()));
        stream.SetPosition(0);
        std::unique_ptr<TImageData> fromBmp = TImageData::Create(false);
        fromBmp->LoadBmpFromStream(stream, stream.Size());
        EXPECT_EQ(Samples(image->GetIppBuffer().get()), Samples(fromBmp->GetIppBuffer().get()));
    }
}

// A BMP file of 16-bit pixels with bit fields holds colour (5-6-5 or 5-5-5); only 16-bit pixels
// without bit fields are the system's 16-bit gray samples. The masks follow a 40-byte header or
// lie inside a larger one.
TEST(ImageDataTest, SixteenBitBitmapsWithBitFieldsAreColour)
{
    // Each of the four pixels in a row sets one thing: full red, full green, full blue, then a
    // middle gray.
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint32_t masks[3];  // red, green, blue
        uint16_t pixels[4];
    };
    const Case cases[] = {
        {"5-6-5 after the header", 40, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F, 0x8410}},
        {"5-6-5 in a 56-byte header", 56, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F, 0x8410}},
        {"5-6-5 in a 124-byte header", 124, {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F, 0x8410}},
        {"5-5-5", 40, {0x7C00, 0x03E0, 0x001F}, {0x7C00, 0x03E0, 0x001F, 0x4210}},
    };
    // Blue, green, red of each pixel: full channels, and 16 of 31 (131) with 32 of 63 (129) or
    // 16 of 31 (131).
    const std::vector<int> row565 = {0, 0, 255, 0, 255, 0, 255, 0, 0, 131, 129, 131};
    // A channel is scaled by its own maximum and cut, not rounded: 16 * 255 / 31 = 131.6 gives
    // 131. In 5-6-5 green has 6 bits, and 32 * 255 / 63 = 129.5 gives 129.
    const std::vector<int> row555 = {0, 0, 255, 0, 255, 0, 255, 0, 0, 131, 131, 131};
    // The smallest file is 14 + 40 + 12 + 160 = 226 bytes, above the 200 that detection asks for
    // when it reads from memory.
    const int width = 4, height = 20;  // 200 bytes and more: a BMP file the detection takes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After a 40-byte header the three masks are 12 extra bytes before the pixels. The larger
        // headers already contain them, so nothing is added.
        const size_t masksAfter = c.headerSize == 40 ? 12 : 0;
        const size_t bitsAt = c.headerSize + masksAfter;
        // A row is 4 pixels of 2 bytes. These 8 bytes are a multiple of 4 already, so rows need no
        // padding.
        std::vector<uint8_t> dib(bitsAt + 8 * height, 0);
        testing::PutU32(dib, 0, c.headerSize);
        testing::PutU32(dib, 4, width);
        testing::PutU32(dib, 8, height);
        testing::PutU16(dib, 12, 1);
        testing::PutU16(dib, 14, 16);
        testing::PutU32(dib, 16, BI_BITFIELDS);
        testing::PutU32(dib, 20, 8 * height);
        // Offset 40 is right for both layouts: it is the first byte after a 40-byte header and the
        // place of the red mask inside a larger one.
        for (int i = 0; i < 3; ++i) testing::PutU32(dib, 40 + 4 * i, c.masks[i]);
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x) testing::PutU16(dib, bitsAt + 8 * r + 2 * x, c.pixels[x]);
        }
        std::vector<uint8_t> bmp = testing::MakeBmp(dib, masksAfter);
        // Bytes 10 to 13 of the file header say where the pixels start: 14 + 52 = 66 with separate
        // masks, 70 for the 56-byte header and 138 for the 124-byte one.
        testing::PutU32(bmp, 10, static_cast<uint32_t>(14 + bitsAt));

        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->LoadFromMemory(bmp.data(), static_cast<int64_t>(bmp.size()));
        ASSERT_EQ(Color8, image->GetIppBuffer()->GetPixelFormat());
        EXPECT_EQ((TPoint{width, height}), image->GetIppBuffer()->GetDimensions());
        const std::vector<int> samples = Samples(image->GetIppBuffer().get());
        // The green mask tells the layouts apart, as 0x07E0 occurs in 5-6-5 alone. The first 12
        // samples are one row of 4 pixels, and all rows are alike.
        EXPECT_EQ(c.masks[1] == 0x07E0 ? row565 : row555, std::vector<int>(samples.begin(), samples.begin() + 12));
        EXPECT_EQ(8, image->GetCore().GetPrecision());
        EXPECT_EQ(8, image->GetCore().GetOrgPrecision());
    }
}

TEST(ImageDataTest, DibSectionsLoadWithoutPrecisionOrPixelSize)
{
    TDibSectionInfo bitmap;
    bitmap.Header.biSize = 40;
    bitmap.Header.biWidth = 3;
    bitmap.Header.biHeight = 2;
    bitmap.Header.biPlanes = 1;
    bitmap.Header.biBitCount = 8;
    // Set on purpose: the check below expects a pixel size of 0 all the same, so loading from a
    // DIB section does not take this over.
    bitmap.Header.biXPelsPerMeter = 20000;
    const TRGBQuad gray[2] = {{0, 0, 0, 0}, {9, 9, 9, 0}};
    bitmap.Header.biClrUsed = 2;
    // The description holds only pointers to the table and the bits, so both local arrays must
    // live until the last load.
    bitmap.ColourTable = gray;
    // Two rows of 3 palette indexes, each padded to 4 bytes. Index 1 means gray 9, which gives 9,
    // 0, 0 and 0, 9, 0; the padding bytes do not appear among the samples.
    const uint8_t bits[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    bitmap.Bits = bits;
    bitmap.ByteCount = sizeof(bits);
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->LoadFromHBitmap(bitmap);
    EXPECT_EQ(Gray8, image->GetIppBuffer()->GetPixelFormat());
    EXPECT_EQ((std::vector<int>{9, 0, 0, 0, 9, 0}), Samples(image->GetIppBuffer().get()));
    // 0 means that no precision was set, unlike loading the same kind of pixels with
    // LoadDibFromBuf, which sets 8.
    EXPECT_EQ(0, image->GetCore().GetPrecision());
    EXPECT_EQ((TDPoint{0, 0}), image->GetCore().GetImageRes());

    bitmap.Header.biBitCount = 12;
    EXPECT_EQ("LoadFromHBitmap: Unsupported bit count: 12", MessageOf([&] { image->LoadFromHBitmap(bitmap); }));
    // At 24 bits a row of 3 pixels takes 9 bytes, padded to 12. Two rows need 24 bytes, but
    // ByteCount still says 8, so the load must refuse before it reads past the array.
    bitmap.Header.biBitCount = 24;
    EXPECT_EQ("LoadFromHBitmap: the bitmap's rows are incomplete", MessageOf([&] { image->LoadFromHBitmap(bitmap); }));
}

TEST(ImageDataTest, RawRowsMoveToTheTopBitsAndTurn)
{
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    // 12-bit samples in rows of 8 bytes (3 pixels and padding), top row first.
    const uint16_t rows[2][4] = {{1, 2, 4095, 0xEEEE}, {10, 20, 30, 0xEEEE}};
    // The arguments after the format are width, height, bytes per source row, highest used bit and
    // whether the top row comes first. Highest bit 11 shifts left by 15 - 11 = 4, so 10 becomes
    // 160 and 4095 becomes 65520. The rows are turned, so the second source row is listed first,
    // and 0xEEEE never shows.
    image->LoadRawFromBuffer(rows, Gray16, 3, 2, 8, 11, true);
    EXPECT_EQ((std::vector<int>{160, 320, 480, 16, 32, 65520}), Samples(image->GetIppBuffer().get()));
    // Bit 15 is already the top one and the rows are not turned: the samples come through
    // unchanged, less the padding.
    image->LoadRawFromBuffer(rows, Gray16, 3, 2, 8, 15, false);
    EXPECT_EQ((std::vector<int>{1, 2, 4095, 10, 20, 30}), Samples(image->GetIppBuffer().get()));

    // Rows without padding, every format: the same turn and shift.
    const uint16_t tight[3][2] = {{1, 2}, {3, 4}, {4095, 7}};
    image->LoadRawFromBuffer(tight, Gray16, 2, 3, 4, 11, true);
    EXPECT_EQ((std::vector<int>{65520, 112, 48, 64, 16, 32}), Samples(image->GetIppBuffer().get()));
    const uint8_t gray[2][3] = {{1, 2, 3}, {4, 5, 127}};
    // For 8-bit samples the top bit is 7, so highest bit 6 shifts by one: 4 becomes 8 and 127
    // becomes 254.
    image->LoadRawFromBuffer(gray, Gray8, 3, 2, 3, 6, true);
    EXPECT_EQ((std::vector<int>{8, 10, 254, 2, 4, 6}), Samples(image->GetIppBuffer().get()));

    const uint8_t colour[6] = {1, 2, 3, 4, 5, 6};
    // Three channels per pixel shift in the same way, each on its own; with one row there is
    // nothing to turn.
    image->LoadRawFromBuffer(colour, Color8, 2, 1, 6, 6, false);
    EXPECT_EQ((std::vector<int>{2, 4, 6, 8, 10, 12}), Samples(image->GetIppBuffer().get()));
    // The highest bit passed in only steers the shift. It is not recorded as the precision.
    EXPECT_EQ(0, image->GetCore().GetPrecision());

    EXPECT_EQ("LoadRawFromBuffer: unknown format",
              MessageOf([&] { image->LoadRawFromBuffer(colour, 6, 1, 1, 2, 15, false); }));
}

// Loaded again at the same size, a buffer may keep its block: every pixel is written anew and
// the row padding past the source's rows is cleared, for source rows without padding, with
// padding, and with 16-bit samples that start at an odd address.
TEST(ImageDataTest, RawRowsLoadedAgainLeaveNoOldBytes)
{
    const uint16_t tight[2][3] = {{1, 2, 3}, {4, 5, 6}};
    // The same samples as tight with one filler value per row, so all three cases must end in the
    // same pixels.
    const uint16_t padded[2][4] = {{1, 2, 3, 0xEEEE}, {4, 5, 6, 0xEEEE}};
    uint8_t odd[1 + sizeof(tight)];
    std::memcpy(odd + 1, tight, sizeof(tight));
    const struct {
        const char* Name;
        const void* Rows;
        int32_t Step;
    } cases[] = {{"tight", tight, 6}, {"padded", padded, 8}, {"odd address", odd + 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->LoadRawFromBuffer(tight, Gray16, 3, 2, 6, 15, false);
        IntfPtr<IHvxMemoryIpp> buffer = image->GetIppBuffer();
        const int32_t step = buffer->GetStep();
        // The widest source row has 8 bytes. The buffer's rows must be longer, or the padding
        // check at the end would have nothing to look at.
        ASSERT_GT(step, 8);
        // Marks the whole block, pixels and padding, with a value that is in none of the expected
        // results, so any byte left over from before shows up.
        std::memset(buffer->GetData(), 0xAB, static_cast<size_t>(step) * 2);

        image->LoadRawFromBuffer(c.Rows, Gray16, 3, 2, c.Step, 11, true);
        // Fetched again because the second load is free to replace the buffer; the old pointer
        // might then refer to pixels that are no longer the image's.
        buffer = image->GetIppBuffer();
        // A shift of 4 and a turn: 4, 5, 6 become 64, 80, 96 and come first.
        EXPECT_EQ((std::vector<int>{64, 80, 96, 16, 32, 48}), Samples(buffer.get()));
        ASSERT_EQ(step, buffer->GetStep());
        const auto* bytes = static_cast<const uint8_t*>(buffer->GetData());
        // Starts at the source's row length, not at the end of the pixels. In the "padded" case
        // bytes 6 and 7 belong to the source's row, so they are not looked at.
        for (int32_t row = 0; row < 2; ++row)
            for (int32_t i = c.Step; i < step; ++i) ASSERT_EQ(0, bytes[row * step + i]) << "row " << row << ", byte " << i;
    }
}

// --- after loading ------------------------------------------------------------------------------

TEST(ImageDataTest, ColorToGrayOnlyForEqualChannels)
{
    // Each pixel has 10 + x in all channels, except for the middle channel of pixel (1, 1), which
    // is g1. With 11 that pixel is gray as well; with 12 it is off by one.
    auto colour = [](int g1) {
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->GetCore().SetBuffer(testing::MakeBuffer(Color8, 3, 2, [&](int x, int row, int c) {
                                       return x == 1 && row == 1 && c == 1 ? g1 : 10 + x;
                                   }).get());
        return image;
    };
    std::unique_ptr<TImageData> image = colour(11);
    // A negative limit turns the conversion off, even for a picture whose channels are all equal.
    EXPECT_FALSE(image->ColorToGray(-1));
    // The argument is the largest difference allowed between the channels; 0 asks for equal ones.
    EXPECT_TRUE(image->ColorToGray(0));
    EXPECT_EQ(Gray8, image->GetIppBuffer()->GetPixelFormat());
    EXPECT_EQ((std::vector<int>{10, 11, 12, 10, 11, 12}), Samples(image->GetIppBuffer().get()));

    image = colour(12);  // one pixel (11, 12, 11)
    EXPECT_FALSE(image->ColorToGray(0));
    // Asked twice because a refusal must change nothing: the second answer and the pixel format
    // stay the same.
    EXPECT_FALSE(image->ColorToGray(0));
    EXPECT_EQ(Color8, image->GetIppBuffer()->GetPixelFormat());
    // The channels 11, 12, 11 differ by 1, which this limit allows.
    EXPECT_TRUE(image->ColorToGray(1));
}

TEST(ImageDataTest, NormalizeImageResMakesSquarePixels)
{
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().SetBuffer(TestImage(Gray16, 200, 100, 12).get());
    image->GetCore().SetImageRes(50, 100);
    // The smaller pixel size wins, so no detail is dropped: 100 rows of 100 micrometres become 200
    // rows of 50, and the width stays as it is.
    EXPECT_TRUE(image->NormalizeImageRes());
    EXPECT_EQ((TPoint{200, 200}), image->GetIppBuffer()->GetDimensions());
    EXPECT_EQ((TDPoint{50, 50}), image->GetCore().GetImageRes());
    // The pixels are square now, so a second call finds nothing to do and says so with false.
    EXPECT_FALSE(image->NormalizeImageRes());

    // A difference of 0.1 percent counts as square; resampling for it would gain nothing.
    image->GetCore().SetImageRes(50, 50.05);
    EXPECT_FALSE(image->NormalizeImageRes());
    // A size of 0 means unknown, and no ratio can be formed with it.
    image->GetCore().SetImageRes(0, 50);
    EXPECT_FALSE(image->NormalizeImageRes());

    // Pixel sizes far apart ask for a size beyond 32 bits: refused by its true size, image kept.
    image->GetCore().SetBuffer(TestImage(Gray8, 3, 1).get());
    // The width would have to be 3 * 1 / 1e-9 = 3000000000, more than the 2147483647 a signed
    // 32-bit size can hold. The message must show the true number, not one that has wrapped.
    image->GetCore().SetImageRes(1, 1e-9);
    EXPECT_EQ("NormalizeImageRes: image of 3000000000 x 1 pixels is too large",
              MessageOf([&] { image->NormalizeImageRes(); }));
    EXPECT_EQ((TPoint{3, 1}), image->GetIppBuffer()->GetDimensions());
}

TEST(ImageDataTest, LoadOptionsApplyToUncompressedImagesOnly)
{
    // A gray picture stored as 24 bits with pixels twice as high as wide.
    std::vector<uint8_t> dib = MakeDib(
        40, 20, 24, {},
        [](uint8_t* r, int s) {
            // i / 3 is the pixel's column, so its three bytes are equal. The largest value is 19 *
            // 5 + 39 = 134, so nothing overflows a byte.
            for (int i = 0; i < 120; ++i) r[i] = static_cast<uint8_t>(s * 5 + i / 3);
        },
        20000, 10000);
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    // The two flags ask for square pixels, and for gray images only. The 24-bit picture qualifies
    // because gray conversion runs first; in the other order it would still be colour and would
    // keep its 20 rows.
    image->LoadDibFromBuf(dib.data(), static_cast<int64_t>(dib.size()), 0, true, true);
    EXPECT_EQ(Gray8, image->GetIppBuffer()->GetPixelFormat());
    EXPECT_EQ((TPoint{40, 40}), image->GetIppBuffer()->GetDimensions());

    // Only gray images are normalised with "only gray".
    std::vector<uint8_t> colour = MakeDib(
        40, 20, 24, {}, [](uint8_t* r, int) { r[0] = 200; }, 20000, 10000);
    image->LoadDibFromBuf(colour.data(), static_cast<int64_t>(colour.size()), 0, true, true);
    EXPECT_EQ((TPoint{40, 20}), image->GetIppBuffer()->GetDimensions());
    // Without "only gray" the colour picture is resampled too: 20 rows of 100 micrometres become
    // 40 rows of 50.
    image->LoadDibFromBuf(colour.data(), static_cast<int64_t>(colour.size()), 0, true, false);
    EXPECT_EQ((TPoint{40, 40}), image->GetIppBuffer()->GetDimensions());
}

// --- rotation -----------------------------------------------------------------------------------

TEST(ImageDataTest, AQuarterTurnExchangesThePixelSizeExactlyOnce)
{
    // exchanged says whether width and height, and with them the two pixel sizes, must change
    // places.
    struct Case {
        const char* form;  // nullptr: uncompressed
        int angle;
        bool exchanged;
    };
    // Covers uncompressed pixels and each compressed form, since the exchange may happen at more
    // than one step there. Half turns are the counterpart in which nothing may be swapped.
    const Case cases[] = {
        {nullptr, 90, true},  {nullptr, 270, true},  {nullptr, -90, true}, {nullptr, 180, false}, {"Jpeg", 90, true},
        {"Jpeg", 180, false}, {"Jpeg2k", 270, true}, {"Zip", 90, true},    {"Hdp", -90, true},    {"Hdp", 180, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form ? c.form : "Ipp") + " " + std::to_string(c.angle));
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->GetCore().SetBuffer(TestImage(Gray8, 64, 32).get());
        image->GetCore().SetImageRes(50, 100);
        // The comparison goes through std::string to compare the text; two char pointers would
        // compare by address. JPEG is made with quality 90, the other forms with 100.
        if (c.form) image->GetCore().Compress(c.form, 0, c.form == std::string("Jpeg") ? 90 : 100);
        ASSERT_TRUE(image->RotateMirror(c.angle, false, false, true));
        EXPECT_EQ(c.exchanged ? (TDPoint{100, 50}) : (TDPoint{50, 100}), image->GetCore().GetImageRes());
        std::unique_ptr<TImageDataCore> pixels = TImageDataCore::Create();
        if (image->GetCore().IsIpp()) {
            // Brings the pixels into a second core in either case. The image's own core stays as
            // the rotation left it.
            pixels->AssignValues(image->GetCore().Values().get());
        } else {
            image->GetCore().DecompressTo(*pixels);
        }
        EXPECT_EQ(c.exchanged ? (TPoint{32, 64}) : (TPoint{64, 32}), pixels->GetIppBuffer()->GetDimensions());
        // Checks the pixel size again after decompression. A second exchange on that way would
        // turn (100, 50) back into (50, 100), although the compressed core itself looked right.
        EXPECT_EQ(c.exchanged ? (TDPoint{100, 50}) : (TDPoint{50, 100}), pixels->GetImageRes());
    }
}

// --- writing ------------------------------------------------------------------------------------

TEST(ImageDataTest, BmpFilesRoundTripWithTheirDate)
{
    testing::TScratchDir dir;
    for (int32_t format : {Gray8, Color8, Gray16}) {
        SCOPED_TRACE(format);
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        image->GetCore().SetBuffer(TestImage(format, 33, 21).get());
        image->GetCore().SetImageRes(50, 50);
        image->GetMeta().SetImageTime(EncodeDateTime(2003, 4, 5, 6, 7, 8, 0));
        // One format goes through a compressed core, to show that saving such an image works as
        // well.
        if (format == Color8) image->GetCore().Compress("Jpeg2k", 0, 100);  // saved from a decompressed copy
        const std::string file = dir.File("a.bmp");
        image->SaveToBmpFile(file);

        const std::vector<uint8_t> bytes = testing::ReadBytes(file);
        // Must hold before the header bytes are read below; 54 is the 14-byte file header plus the
        // 40-byte DIB header.
        ASSERT_GT(bytes.size(), 54u);
        EXPECT_EQ('B', bytes[0]);
        EXPECT_EQ('M', bytes[1]);
        uint32_t size = 0, offset = 0;
        // Copied with memcpy because the fields at offsets 2 and 10 are not on a 4-byte boundary
        // in the file.
        std::memcpy(&size, bytes.data() + 2, 4);
        std::memcpy(&offset, bytes.data() + 10, 4);
        EXPECT_EQ(bytes.size(), size);
        // Gray files carry a table of 256 entries of 4 bytes, 1024 in all. The 16-bit image has
        // one too, as it is saved with 8 bits per pixel.
        EXPECT_EQ(format == Color8 ? 54u : 54u + 1024, offset);

        std::unique_ptr<TImageData> back = TImageData::Create(false);
        back->LoadFromFile(file);
        // The BMP has no field for the time. It travels as the file's modification time, which
        // saving sets and loading reads back, to within a second.
        EXPECT_NEAR(EncodeDateTime(2003, 4, 5, 6, 7, 8, 0), back->GetMeta().GetImageTime(), 1.0 / 86400);
        EXPECT_NEAR(50, back->GetCore().GetImageRes().X, 0.01);
        std::unique_ptr<TImageDataCore> original = TImageDataCore::Create();
        if (image->GetCore().IsIpp()) {
            original->AssignValues(image->GetCore().Values().get());
        } else {
            image->GetCore().DecompressTo(*original);
        }
        std::vector<int> expected = Samples(original->GetIppBuffer().get());
        if (format == Gray16) {
            // The file keeps the upper 8 bits of a 16-bit sample, so the original is reduced
            // likewise. The mean difference of 0.6 leaves room for rounding in place of cutting.
            for (int& s : expected) s >>= 8;
            EXPECT_LE(testing::MeanAbsDiff(expected, Samples(back->GetIppBuffer().get())), 0.6);
        } else {
            // Exact also for the compressed case, since the expected samples come from
            // decompressing the same core.
            EXPECT_EQ(expected, Samples(back->GetIppBuffer().get()));
        }
    }
    std::unique_ptr<TImageData> empty = TImageData::Create(false);
    const std::string file = dir.File("empty.bmp");
    EXPECT_EQ("Cannot save image to '" + file + "', image is empty", MessageOf([&] { empty->SaveToBmpFile(file); }));
}

TEST(ImageDataTest, JpegFilesAreWrittenFromJpegAndUncompressedCores)
{
    testing::TScratchDir dir;
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().SetBuffer(TestImage(Gray16, 40, 24, 12).get());
    const std::string file = dir.File("a.jpg");
    // Writes 12 bits per sample at quality 90, from a compressed copy: the image itself must still
    // be "Ipp" afterwards.
    image->SaveToJpegFile(file, 12, 90);
    EXPECT_EQ("Ipp", image->GetCore().GetFormat()) << "the image stays as it is";
    std::unique_ptr<TImageData> back = TImageData::Create(false);
    back->LoadFromFile(file);
    EXPECT_EQ("Jpeg", back->GetCore().GetFormat());
    EXPECT_EQ(12, back->GetCore().GetPrecision());

    // A JPEG core writes its very bytes.
    back->SaveToJpegFile(dir.File("b.jpg"), 8, 50);
    // The 8 bits and quality 50 asked for in the second save have no effect on a core that is JPEG
    // already. Compressing again would lose quality.
    EXPECT_EQ(testing::ReadBytes(file), testing::ReadBytes(dir.File("b.jpg")));

    // Back to pixels first, then into another compressed form. SaveToJpegFile refuses such a core
    // and names its form in the message.
    back->GetCore().Decompress();
    back->GetCore().Compress("Png", 0, 100);
    EXPECT_EQ("SaveToJpegFile: Cannot save to jpeg file, image is already compressed as Png",
              MessageOf([&] { back->SaveToJpegFile(dir.File("c.jpg"), 8, 90); }));
}

TEST(ImageDataTest, TiffFilesAreWrittenFromAnUncompressedImage)
{
    LoadersScope loaders;
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->GetCore().SetBuffer(TestImage(Gray8, 16, 8).get());
    image->GetMeta().SetImageTime(42000);
    // Saving goes through the same table of loaders, so the message speaks of a reader here as
    // well.
    EXPECT_EQ("SaveTiffFile: no reader of TIFF images is installed",
              MessageOf([&] { image->SaveToTiffFile("x.tif", false); }));

    std::string seen;
    // Describes the image that the writer is given. The time 42000 prints as "42000.000000", and
    // the first five characters are enough.
    loaders->SaveTiffFile = [&](TImageData& target, const std::string& file, bool compress) {
        seen = target.GetCore().GetFormat() + " " + file + (compress ? " lzw " : " ") +
               std::to_string(target.GetMeta().GetImageTime()).substr(0, 5) + (target.HasData() ? " data" : " empty");
    };
    // Compressed before saving, so that the "Ipp" expected below can only come from a decompressed
    // copy. That copy must carry the meta along, as the time in the note shows.
    image->GetCore().Compress("Zip", 8, 100);
    image->SaveToTiffFile("x.tif", true);
    EXPECT_EQ("Ipp x.tif lzw 42000 data", seen);
    // The image itself keeps its compressed core; saving must not change it.
    EXPECT_EQ("Zip", image->GetCore().GetFormat());
}

// --- PNG without the image codec library ---------------------------------------------------------

TEST(ImageDataTest, PngFilesDecodeWithoutTheCodecLibrary)
{
    using testing::MakePng;
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        int32_t format;
        std::vector<int> samples;  // bottom row first
    };
    // Palettes are red, green, blue triplets. Entry 1 is gray 77 in the first and pure red in the
    // second, so only the second needs a colour image.
    const std::vector<uint8_t> grayPalette = {0, 0, 0, 77, 77, 77};
    const std::vector<uint8_t> colourPalette = {0, 0, 0, 255, 0, 0};
    // PNG stores 16-bit samples high byte first, so 0x12, 0x34 is 0x1234. The 1-bit row 0x40 is 01
    // in its first two bits, scaled to 0 and 255. Colour turns from red, green, blue to blue,
    // green, red: 1, 2, 3 is listed as 3, 2, 1. Alpha is dropped, and gray with alpha becomes
    // Color8.
    const Case cases[] = {
        {"16-bit gray",
         MakePng(2, 2, 16, 0, {{0x12, 0x34, 0xFF, 0xFF}, {0, 1, 0x80, 0}}, {}, 20000),
         Gray16,
         {1, 0x8000, 0x1234, 0xFFFF}},
        {"8-bit gray", MakePng(2, 2, 8, 0, {{1, 2}, {3, 4}}), Gray8, {3, 4, 1, 2}},
        {"1-bit gray", MakePng(2, 1, 1, 0, {{0x40}}), Gray8, {0, 255}},
        {"gray palette", MakePng(2, 1, 8, 3, {{1, 0}}, grayPalette), Gray8, {77, 0}},
        {"colour palette", MakePng(2, 1, 8, 3, {{1, 0}}, colourPalette), Color8, {0, 0, 255, 0, 0, 0}},
        // Transparent palette entries: the palette's colours, transparency dropped.
        {"gray palette with transparency", MakePng(2, 1, 8, 3, {{1, 0}}, grayPalette, 0, {0}), Gray8, {77, 0}},
        {"colour palette with transparency",
         MakePng(2, 1, 8, 3, {{1, 0}}, colourPalette, 0, {255, 0}),
         Color8,
         {0, 0, 255, 0, 0, 0}},
        {"RGB", MakePng(1, 2, 8, 2, {{1, 2, 3}, {4, 5, 6}}), Color8, {6, 5, 4, 3, 2, 1}},
        {"RGBA", MakePng(1, 1, 8, 6, {{1, 2, 3, 9}}), Color8, {3, 2, 1}},
        {"gray and alpha", MakePng(1, 1, 8, 4, {{7, 9}}), Color8, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        stream.WriteBuffer(c.png.data(), static_cast<int64_t>(c.png.size()));
        stream.SetPosition(0);
        std::unique_ptr<TImageData> image = TImageData::Create(false);
        // Calls the PNG reader directly. These files are tiny, and detection from memory would
        // refuse them for their length.
        image->LoadPngFromStream(stream);
        EXPECT_EQ("Ipp", image->GetCore().GetFormat());
        EXPECT_EQ(c.format, image->GetIppBuffer()->GetPixelFormat());
        EXPECT_EQ(c.samples, Samples(image->GetIppBuffer().get()));
        EXPECT_EQ(0, image->GetCore().GetPrecision());
        EXPECT_EQ(100, image->GetCore().GetQuality());
    }
    // 20000 pixels per metre is 50 micrometres, checked below once the file is loaded.
    const std::vector<uint8_t> withRes = MakePng(1, 1, 8, 0, {{5}}, {}, 20000);
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    EXPECT_EQ("LoadFromStreamInternal: Unable to detect the format of the image",
              MessageOf([&] { image->LoadFromMemory(withRes.data(), static_cast<int64_t>(withRes.size())); }))
        << "below 200 bytes";
    testing::TScratchDir dir;
    testing::WriteBytes(dir.File("a.png"), withRes.data(), withRes.size());
    TFileStream file(dir.File("a.png"), fmOpenRead);
    // Reads from a real file, which has no memory block behind it, and takes the short PNG because
    // no signature test with a minimum length comes first.
    image->LoadPngFromStream(file);
    EXPECT_EQ((TDPoint{50, 50}), image->GetCore().GetImageRes());

    std::vector<uint8_t> broken = MakePng(8, 8, 8, 0, std::vector<std::vector<uint8_t>>(8, std::vector<uint8_t>(8, 1)));
    // Cuts off the 12 bytes of the closing IEND chunk and 18 more before it, so the decoder runs
    // out of data in the middle of the file.
    broken.resize(broken.size() - 30);
    TMemoryStream stream;
    stream.WriteBuffer(broken.data(), static_cast<int64_t>(broken.size()));
    stream.SetPosition(0);
    EXPECT_EQ("Error reading Png from stream", MessageOf([&] { image->LoadPngFromStream(stream); }));
}

class ImageDataImgLibTest : public testing::ImgLibFixture {};

TEST_F(ImageDataImgLibTest, PngFilesBecomeUncompressedWithoutTheLibrarysPngCoding)
{
    // Made before the build is switched, because the "basic" build has no PNG coding to make it
    // with.
    const std::vector<uint8_t> png = CompressedBytes(Gray8, 8, "Png", 0, 100);
    UseBuild("basic");
    ASSERT_FALSE(ImgLibHasPng());
    std::unique_ptr<TImageData> image = TImageData::Create(false);
    image->LoadFromMemory(png.data(), static_cast<int64_t>(png.size()));
    // Where the library can code PNG, a loaded PNG stays compressed. Here the core must hold
    // pixels, since nothing could decompress it later.
    EXPECT_EQ("Ipp", image->GetCore().GetFormat());
    // PNG is lossless, so the samples must match exactly, and not just closely.
    EXPECT_EQ(Samples(TestImage(Gray8, 96, 64).get()), Samples(image->GetIppBuffer().get()));
    EXPECT_NEAR(50, image->GetCore().GetImageRes().X, 0.01);
}

TEST_F(ImageDataImgLibTest, TheV7LibraryDecodesColourJpeg2kThroughOpenJpeg)
{
    if (testing::TestTreeHasV7()) GTEST_SKIP() << "the build tree's path contains v7";
    IntfPtr<IHvxMemoryIpp> pixels = TestImage(Color8, 40, 30);
    std::unique_ptr<TImageDataCore> core = CoreWith(pixels.get());
    // Compressed with the build in use before the switch to v7; only the decoding is to happen
    // under the other library.
    core->Compress("Jpeg2k", 0, 100);
    UseBuild("lib_v7");
    LoadImgLib();
    // Makes sure that the switch took effect. Otherwise the decoding below could pass with the
    // former library and prove nothing.
    ASSERT_TRUE(ImgLibIsV7());
    core->Decompress();
    // Exact equality holds because quality 100 keeps each sample; a swap of the colour channels on
    // the other decoding path would show up here.
    EXPECT_EQ(Samples(pixels.get()), Samples(core->GetIppBuffer().get()));
}

}  // namespace
}  // namespace orbenta
