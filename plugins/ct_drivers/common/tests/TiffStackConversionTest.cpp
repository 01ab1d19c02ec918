// TIFF stacks read page by page and converted into Enhanced CT DICOM files, judged by dcmdump,
// pydicom (every frame against its page) and gdcminfo; dciodvfy's findings go to the test log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "plugins/ct_drivers/common/tests/TiffStackFiles.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffLoader.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffToDcm.h"

namespace orbenta::tiffstack_conversion_test {
namespace {

using namespace tiffstack_files;
using ::testing::HasSubstr;

// Builds small TIFF stacks in a temporary folder, reads them through the loader or converts them
// to DICOM, and compares the outcome with expected text and numbers. The flow is WriteStack, then
// Convert, then the dump of the result, whose lines are matched as substrings; pixels go to a
// separate script that knows the sample formula. The dump asks dcmdump for UTF-8, so names can be
// compared with the literals in this source whatever character set the DICOM file uses. Error
// cases go through a helper that turns a thrown exception into its message.
std::string Dump(const std::string& file) { return RunTool("dcmdump -q +U8 " + Quote(file)); }

// Returns the message of a failed conversion and an empty string for a successful one, so a test
// that expects a message also fails when nothing is thrown.
std::string ConvertError(const std::string& tiff, const std::string& dcm)
{
    try {
        TPdxTiffToDcmOrbenta converter;
        converter.Convert(tiff, dcm);
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}

TEST(TiffStackLoader, PagesGeometryAndRows)
{
    // The folder must outlive whatever is opened inside it, as its destructor deletes the whole
    // tree.
    const TTempFolder folder("ob_tiffstack_loader");
    const std::string file = folder.File("stack.tif");
    WriteStack(file, {512, 480, 4, 16, false, "<described/>"});
    TPdxTiffLoaderTiffLib loader;
    loader.Open(file);
    EXPECT_EQ(loader.GetPageCount(), 4);
    EXPECT_EQ(loader.GetPage(), 0);
    EXPECT_EQ(loader.GetImageDescription(), "<described/>");
    // A line is 512 samples of 2 bytes, 1024 bytes; the page is 480 such lines, 491520 bytes.
    EXPECT_EQ(loader.GetLineSize(), 1024u);
    EXPECT_EQ(loader.GetImageSize(), 491520u);
    // Pages count from zero here. WriteStack puts the description on the first page alone, so
    // moving to index 2 must also drop the text read before.
    loader.SetPage(2);
    EXPECT_EQ(loader.GetPage(), 2);
    EXPECT_EQ(loader.GetImageDescription(), "");
    std::vector<uint8_t> page(loader.GetImageSize());
    loader.ReadImage(page.data());
    uint16_t last = 0;
    // Offset 479 * 1024 + 511 * 2 = 491518 is the last sample of the page. The formula gives 262 +
    // 8143 + 1533 = 9938, and modulo 4096 that is 1746, so a short read or a wrong stride shows up
    // here.
    std::memcpy(&last, page.data() + 479 * 1024 + 511 * 2, 2);
    EXPECT_EQ(last, Sample(2, 479, 511, 16));
    // Byte 2 is column 1 of row 0, expected 262 + 3 = 265; together with the last sample it pins
    // down both ends of the page.
    std::memcpy(&last, page.data() + 2, 2);
    EXPECT_EQ(last, Sample(2, 0, 1, 16));
}

TEST(TiffStackLoader, RefusesLayoutsItDoesNotRead)
{
    const TTempFolder folder("ob_tiffstack_layouts");
    struct TCase {
        TStack stack;
        const char* message;
    } cases[] = {
        {{33, 7, 1, 12, false, ""}, "12 bits per sample"},
        {{33, 7, 1, 1, false, ""}, "1 bits per sample"},
        {{40, 40, 1, 16, true, ""}, "tiles"},
    };
    for (const TCase& c : cases) {
        const std::string file = folder.File("layout.tif");
        WriteStack(file, c.stack);
        TPdxTiffLoaderTiffLib loader;
        // Open stands outside the try block: these layouts must open without error and be refused
        // when the size is asked for or the pixels are read.
        loader.Open(file);
        try {
            // ReadImage gets a bare pointer, so the caller has to size the buffer from
            // GetImageSize first.
            std::vector<uint8_t> page(loader.GetImageSize());
            loader.ReadImage(page.data());
            // Records a failure without leaving the test, so the remaining layouts are still
            // tried.
            ADD_FAILURE() << "read " << c.message;
        } catch (const Exception& e) {
            EXPECT_THAT(e.Message, HasSubstr(c.message));
            // The message counts pages from one, while GetPage counts from zero.
            EXPECT_THAT(e.Message, HasSubstr("page 1"));
        }
    }
    TPdxTiffLoaderTiffLib loader;
    try {
        loader.Open(folder.File("missing.tif"));
        ADD_FAILURE() << "opened a missing file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Error loading TIFF image " + folder.File("missing.tif") + ": cannot open file");
    }
}

// An asymmetric stack with its description set by tiffset, converted, and judged by the tools.
TEST(TiffStackConversion, EveryFrameEqualsItsPage)
{
    const TTempFolder folder("ob_tiffstack_convert");
    const std::string tiff = folder.File("scan.tif"), dcm = folder.File("scan.dcm"), xml = folder.File("scan.xml");
    // The description stays empty here because tiffset adds it below, so the text arrives by a
    // route other than the fixture writer.
    WriteStack(tiff, {37, 23, 5, 16, false, ""});
    TNciVolume volume;
    volume.PatientName = "Müller^Jörg";
    {
        std::FILE* out = std::fopen(xml.c_str(), "w");
        const std::string text = NciDescription(volume);
        // The text must be closed, and so flushed, before tiffset reads the file in another
        // process.
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    // RunTool leaves the code untouched when the pipe cannot be opened; starting at -1 makes that
    // count as a failure of this first call.
    int code = -1;
    // Tag 270 is the TIFF ImageDescription, and -sf takes its value from a file.
    RunTool("tiffset -sf 270 " + Quote(xml) + " " + Quote(tiff), &code);
    ASSERT_EQ(code, 0);

    TPdxTiffToDcmOrbenta converter;
    // A fixed offset makes the result independent of the machine's zone: 14:05 in the description
    // becomes 15:05 in the header, with +0100 as the stated zone.
    converter.ZoneOffsetMinutes = [](TDateTime) { return 60; };
    converter.SoftwareVersions = "Orbenta 1.0";
    converter.Convert(tiff, dcm);

    const std::string dump = Dump(dcm);
    EXPECT_THAT(dump, HasSubstr("(0002,0002) UI =EnhancedCTImageStorage"));
    EXPECT_THAT(dump, HasSubstr("(0002,0010) UI =LittleEndianExplicit"));
    EXPECT_THAT(dump, HasSubstr("(0002,0013) SH [OB_101]"));
    EXPECT_THAT(dump, HasSubstr("(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]"));
    EXPECT_THAT(dump, HasSubstr("(0008,0020) DA [20190307]"));
    EXPECT_THAT(dump, HasSubstr("(0008,0030) TM [150500]"));
    EXPECT_THAT(dump, HasSubstr("(0008,0201) SH [+0100]"));
    EXPECT_THAT(dump, HasSubstr("(0010,0010) PN [Müller^Jörg]"));
    {
        TDicomReader reader(new TFileStream(dcm, fmOpenRead), 1, true, dcm);
        const auto* name = static_cast<TDicomStringVR*>(reader.DataElements->GetFirstValue(0x00100010, DicomVr::PN));
        ASSERT_NE(name, nullptr);
        // Compares the stored bytes, which the UTF-8 dump above cannot show. A hex escape runs on
        // over following hex digits, so a changed name may need its literal split.
        EXPECT_EQ(name->Value, "M\xFCller^J\xF6rg");  // ISO 8859-1 in the file
        EXPECT_EQ(reader.DataElements->GetCS(0x00080005), "ISO_IR 100");
    }
    EXPECT_THAT(dump, HasSubstr("(0018,1020) LO [Orbenta 1.0]"));
    EXPECT_THAT(dump, HasSubstr("(0018,5100) CS [HFS]"));
    EXPECT_THAT(dump, HasSubstr("(0028,0008) IS [5]"));
    EXPECT_THAT(dump, HasSubstr("(0028,0010) US 23"));
    EXPECT_THAT(dump, HasSubstr("(0028,0011) US 37"));
    EXPECT_THAT(dump, HasSubstr("(0028,0100) US 16"));
    EXPECT_THAT(dump, HasSubstr("(0028,1052) DS [-1024]"));
    EXPECT_THAT(dump, HasSubstr("(0018,9328) FD 2500"));
    EXPECT_THAT(dump, HasSubstr("(000d,0010) LO [INSTRU_PRIVATE_IDENT_CODE]"));
    EXPECT_THAT(dump, HasSubstr("(7fe0,0010) OW"));
    EXPECT_THAT(dump, HasSubstr("# 8510,"));  // 37 x 23 x 2 x 5 bytes of pixel data
    // The first position is half the volume's extent: 37 * 0.2 / 2 = 3.7, 23 * 0.2 / 2 = 2.3 and 5
    // * 0.2 / 2 = 0.5. Each further frame lies 0.2 lower, which puts the fifth at 0.5 - 0.8 =
    // -0.3.
    EXPECT_THAT(dump, HasSubstr("(0020,0032) DS [-3.7\\-2.3\\0.5]"));
    EXPECT_THAT(dump, HasSubstr("(0020,0032) DS [-3.7\\-2.3\\-0.3]"));
    // RunTool merges error output into the text, so dcmdump's error lines would be found here.
    EXPECT_THAT(dump, ::testing::Not(HasSubstr("E: ")));

    const std::string frames =
        RunTool(std::string(OB_SYSTEM_PYTHON3) + " " + Quote(OB_CHECK_CT_FRAMES) + " 16 0 " + Quote(dcm), &code);
    EXPECT_EQ(code, 0) << frames;
    EXPECT_THAT(frames, HasSubstr(" 5 23 37"));
    const std::string gdcm = RunTool("gdcminfo " + Quote(dcm), &code);
    EXPECT_EQ(code, 0) << gdcm;
    EXPECT_THAT(gdcm, HasSubstr("1.2.840.10008.5.1.4.1.1.2.1"));
    std::cout << "dciodvfy:\n" << RunTool("dciodvfy " + Quote(dcm)) << std::endl;

    // The word struct is needed because stat is also the name of the function called next.
    struct stat info {};
    ASSERT_EQ(stat(dcm.c_str(), &info), 0);
    // The file's own time keeps the unshifted 14:05, unlike the shifted 15:05 in the header.
    EXPECT_EQ(UnixToDateTime(info.st_mtime), EncodeDateTime(2019, 3, 7, 14, 5, 0, 0));
}

TEST(TiffStackConversion, EightBitPagesBecomeSixteenBitFrames)
{
    const TTempFolder folder("ob_tiffstack_eight");
    const std::string tiff = folder.File("scan.tif"), dcm = folder.File("scan.dcm");
    TNciVolume volume;
    // The pixel type in the description has to go with the 8 bits of the pages written below.
    volume.PixelType = "uint8";
    volume.PatientName = "Ωmega";  // no place in ISO 8859-1
    WriteStack(tiff, {37, 23, 5, 8, false, NciDescription(volume)});
    TPdxTiffToDcmCliniView11 converter;
    converter.Convert(tiff, dcm);
    const std::string dump = Dump(dcm);
    EXPECT_THAT(dump, HasSubstr("(0028,0100) US 16"));
    EXPECT_THAT(dump, HasSubstr("(0008,0005) CS [ISO_IR 192]"));
    EXPECT_THAT(dump, HasSubstr("(0010,0010) PN [Ωmega]"));
    EXPECT_THAT(dump, HasSubstr("(0002,0012) UI [1.2.840.113999.42.6.0]"));
    EXPECT_THAT(dump, HasSubstr("(0008,0008) CS [DERIVED\\PRIMARY\\VOLUME\\ADDITION]"));
    EXPECT_THAT(dump, HasSubstr("(0018,1020) LO [CLINIVIEW 11.5.0.705]"));
    int code = -1;
    // The script is given the depth of the pages, 8, not the 16 bits of the frames, because
    // samples wrap at 256: page 4, row 22, column 36 gives 1006, stored as 238.
    const std::string frames =
        RunTool(std::string(OB_SYSTEM_PYTHON3) + " " + Quote(OB_CHECK_CT_FRAMES) + " 8 0 " + Quote(dcm), &code);
    EXPECT_EQ(code, 0) << frames;
}

TEST(TiffStackConversion, DescriptionsThatDoNotFitMakeNoFile)
{
    const TTempFolder folder("ob_tiffstack_misfit");
    const std::string tiff = folder.File("scan.tif"), dcm = folder.File("scan.dcm");
    WriteStack(tiff, {37, 23, 5, 16, false, ""});
    EXPECT_EQ(ConvertError(tiff, dcm), "Nci tiff file does not contain description tag on page 1.\r\n" + tiff);
    TNciVolume volume;
    volume.Depth = 6;
    WriteStack(tiff, {37, 23, 5, 16, false, NciDescription(volume)});
    EXPECT_THAT(ConvertError(tiff, dcm), HasSubstr("tells of 37 x 23 x 6 voxels, the file holds 37 x 23 x 5"));
    // Starts again from the defaults, so the voxel size is the one thing wrong and the depth of 6
    // cannot cause the error.
    volume = TNciVolume{};
    volume.Voxel = "abc";
    WriteStack(tiff, {37, 23, 5, 16, false, NciDescription(volume)});
    EXPECT_THAT(ConvertError(tiff, dcm), HasSubstr("Not a number (\"abc\")"));
    // The three attempts share one output path, so a file left behind by the last of them would
    // show here.
    EXPECT_FALSE(std::filesystem::exists(dcm));
}

TEST(TiffStackConversion, TimesShiftByTheZoneOfTheAcquisition)
{
    const TTempFolder folder("ob_tiffstack_zone");
    const std::string tiff = folder.File("scan.tif"), dcm = folder.File("scan.dcm");
    TNciVolume volume;
    // Chosen close to midnight: 23:30 plus 60 minutes is 00:30 on the next day, so the date has to
    // move along with the time.
    volume.Acquisition = R"(<acquisition date="2019-03-07" time="23:30:00"/>)";
    WriteStack(tiff, {37, 23, 5, 16, false, NciDescription(volume)});
    TPdxTiffToDcmOrbenta converter;
    converter.ZoneOffsetMinutes = [](TDateTime) { return 60; };
    converter.Convert(tiff, dcm);
    std::string dump = Dump(dcm);
    EXPECT_THAT(dump, HasSubstr("(0008,0021) DA [20190308]"));
    EXPECT_THAT(dump, HasSubstr("(0008,0031) TM [003000]"));

    // Minus 150 minutes is 2 hours 30, written -0230; the sign belongs to the whole offset and not
    // to the hours alone.
    converter.ZoneOffsetMinutes = [](TDateTime) { return -150; };
    converter.Convert(tiff, dcm);
    EXPECT_THAT(Dump(dcm), HasSubstr("(0008,0201) SH [-0230]"));

    // Without an acquisition element the date and time are present but empty, while the zone is
    // still written, with a plus sign for zero.
    volume.Acquisition = "";
    WriteStack(tiff, {37, 23, 5, 16, false, NciDescription(volume)});
    converter.ZoneOffsetMinutes = [](TDateTime) { return 0; };
    converter.Convert(tiff, dcm);
    dump = Dump(dcm);
    EXPECT_THAT(dump, HasSubstr("(0008,0020) DA (no value available)"));
    EXPECT_THAT(dump, HasSubstr("(0008,0030) TM (no value available)"));
    EXPECT_THAT(dump, HasSubstr("(0008,0201) SH [+0000]"));

    // The time zone database: Newfoundland is 2:30 behind in summer, 3:30 in winter.
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer is
    // just tested for null.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "America/St_Johns", 1);
    tzset();
    // EXPECT and not ASSERT, since a failed ASSERT would return before the zone of the process is
    // restored.
    EXPECT_EQ(LocalZoneOffsetMinutes(EncodeDateTime(2019, 7, 1, 12, 0, 0, 0)), -150);
    EXPECT_EQ(LocalZoneOffsetMinutes(EncodeDateTime(2019, 1, 1, 12, 0, 0, 0)), -210);
    // An unset TZ differs from an empty one, so it is removed again and not set to an empty
    // string.
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The full-size volume of a CT unit: 300 slices of 400 x 400.
TEST(TiffStackConversion, FullVolumePositionsAndLength)
{
    const TTempFolder folder("ob_tiffstack_full");
    const std::string tiff = folder.File("scan.tif"), dcm = folder.File("scan.dcm");
    TNciVolume volume;
    volume.Columns = volume.Rows = 400;
    volume.Depth = 300;
    WriteStack(tiff, {400, 400, 300, 16, false, NciDescription(volume)});
    TPdxTiffToDcmOrbenta converter;
    converter.Convert(tiff, dcm);
    TDicomReader reader(new TFileStream(dcm, fmOpenRead), 1, true, dcm);
    const TDicomDataElements& data = *reader.DataElements;
    EXPECT_EQ(data.GetIS(DicomTag::NumberOfFrames), 300);
    // 400 * 400 samples of 2 bytes are 320000 bytes a frame, times 300 frames.
    EXPECT_EQ(data.FindElement(DicomTag::PixelData)->ValueLength, 96000000u);
    TDicomVR_SQ* perFrame = data.GetSQ(0x52009230);
    ASSERT_EQ(perFrame->GetItemCount(), 300);
    const std::string dump = Dump(dcm);
    // The first slice lies at 300 * 0.2 / 2 = 30 and the last at 30 - 299 * 0.2 = -29.8; steps
    // that pile up rounding errors would miss the short decimal text.
    EXPECT_THAT(dump, HasSubstr("(0020,0032) DS [-40\\-40\\30]"));
    EXPECT_THAT(dump, HasSubstr("(0020,0032) DS [-40\\-40\\-29.8]"));
    int code = -1;
    const std::string frames =
        RunTool(std::string(OB_SYSTEM_PYTHON3) + " " + Quote(OB_CHECK_CT_FRAMES) + " 16 0 " + Quote(dcm), &code);
    EXPECT_EQ(code, 0) << frames;
}

}  // namespace
}  // namespace orbenta::tiffstack_conversion_test
