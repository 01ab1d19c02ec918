// The readers of the library's image information: keyed children in any letter case, the pixel
// spacing with its warning, the dates, and the processing file beside an image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyImageInfo.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// Each test feeds XML held in memory to one reader and compares the filled structure, or puts
// files in a temporary folder and asks for the path that is found. Parse loads the text into the
// caller's document and returns its root element. The node only refers into that document, so the
// document has to outlive it and must not be loaded again while the node is in use. The text
// itself may be a temporary, because load_string copies it. A parse failure is recorded but does
// not end the test.
pugi::xml_node Parse(pugi::xml_document& Document, const char* Text)
{
    EXPECT_TRUE(Document.load_string(Text));
    return Document.document_element();
}

TEST(TrophyImageInfoTest, InformationFillsEveryPartFromItsKeys)
{
    pugi::xml_document document;
    // The keys are written in mixed case on purpose (name, BirthDate, MODALITY), the series number
    // comes twice, and one patient key is unknown. The checks below depend on these details, so
    // keep them when extending the sample.
    const pugi::xml_node information = Parse(document, R"(<information>
      <patient>
        <name key="name" given="Ann" family="Doe" middle="M" suffix="Jr" prefix="Dr"/>
        <date key="BirthDate" year="1980" month="2" day="29"/>
        <string key="id" value="P-1"/>
        <string key="sex" value="F"/>
        <string key="unknown" value="ignored"/>
      </patient>
      <study>
        <string key="uid" value="1.2.3"/>
        <date key="date" year="2026" month="12" day="30" hour="14" minute="5" second="9"/>
        <string key="id" value="S-9"/>
        <string key="accessionnumber" value="A-7"/>
        <string key="description" value="Bitewing"/>
      </study>
      <series>
        <string key="MODALITY" value="IO" meaning="Intra-oral"/>
        <string key="uid" value="1.2.4"/>
        <string key="number" value="3"/>
        <string key="number" value="4"/>
      </series>
      <equipment>
        <string key="Manufacturer" value="Maker"/>
        <string key="modelname" value="Sensor 6100"/>
      </equipment>
      <instance>
        <image key="uid">
          <int key="rows" value="1200"/>
          <int key="columns" value="1600"/>
          <int key="bitsstored" value="12"/>
          <int key="numberofframes" value="1"/>
          <int key="samplesperpixel" value="one"/>
          <string key="photometricinterpretation" value="MONOCHROME2"/>
          <string key="comments" value="none"/>
          <string key="ImagerPixelSpacing" value="0.0185\0.0190"/>
        </image>
        <string key="uid" value="1.2.5"/>
        <string key="class" value="1.2.840.10008.5.1.4.1.1.1.3" meaning="IO for presentation"/>
        <string key="transfersyntax" value="1.2.840.10008.1.2.1" meaning="Explicit LE"/>
        <string key="number" value="12"/>
      </instance>
    </information>)");
    TImageInfo info;
    info.LoadFromInformation(information);

    EXPECT_EQ("Ann", info.Patient.Name.Given);
    EXPECT_EQ("Doe", info.Patient.Name.Family);
    EXPECT_EQ("M", info.Patient.Name.Middle);
    EXPECT_EQ("Jr", info.Patient.Name.Suffix);
    EXPECT_EQ("Dr", info.Patient.Name.Prefix);
    // 1980 is a leap year, so 29 February is a real date and has to be accepted.
    EXPECT_EQ(EncodeDate(1980, 2, 29), info.Patient.BirthDate);
    EXPECT_EQ("P-1", info.Patient.Id);
    EXPECT_EQ("F", info.Patient.Sex);
    EXPECT_EQ("1.2.3", info.Study.Uid);
    // A TDateTime is a double with the days before the point and the time of day after it, so
    // 14:05:09 is checked as part of the same value.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2026, 12, 30, 14, 5, 9, 0), info.Study.Date);
    EXPECT_EQ("S-9", info.Study.Id);
    EXPECT_EQ("A-7", info.Study.AccessionNumber);
    EXPECT_EQ("Bitewing", info.Study.Description);
    EXPECT_EQ("IO", info.Series.ModalityValue);
    EXPECT_EQ("Intra-oral", info.Series.ModalityMeaning);
    EXPECT_EQ("1.2.4", info.Series.Uid);
    EXPECT_EQ("4", info.Series.Number) << "a later child with the same key wins";
    EXPECT_EQ("Maker", info.Equipment.Manufacturer);
    EXPECT_EQ("Sensor 6100", info.Equipment.ModelName);
    const TImageInstance& image = info.Instance.Image;
    EXPECT_EQ(1200, image.Rows);
    EXPECT_EQ(1600, image.Columns);
    EXPECT_EQ(12, image.BitsStored);
    EXPECT_EQ(1, image.NumberOfFrames);
    // A value that cannot be read as a number leaves 0 and does not stop the reading: the keys
    // after it are still filled.
    EXPECT_EQ(0, image.SamplesPerPixel) << "not a number";
    EXPECT_EQ("MONOCHROME2", image.PhotometricInterpretation);
    EXPECT_EQ("none", image.Comments);
    // In the raw string the backslash stands for itself, so the value is two numbers parted by one
    // backslash: 0.0185 goes to the first spacing and 0.0190 to the second.
    EXPECT_DOUBLE_EQ(0.0185, image.FirstPixelSpacing);
    EXPECT_DOUBLE_EQ(0.0190, image.SecondPixelSpacing);
    EXPECT_EQ("1.2.5", info.Instance.Uid) << "the image block's own key is not read as the instance's uid";
    EXPECT_EQ("1.2.840.10008.5.1.4.1.1.1.3", info.Instance.ClassValue);
    EXPECT_EQ("IO for presentation", info.Instance.ClassMeaning);
    EXPECT_EQ("Explicit LE", info.Instance.TransferSyntaxMeaning);
    EXPECT_EQ("12", info.Instance.Number);
}

TEST(TrophyImageInfoTest, PixelSpacingNeedsBothPartsAndWarnsOfOneThatIsNoNumber)
{
    struct TCase {
        const char* Value;
        double First;
        double Second;
        int Warnings;
    };
    // In these ordinary literals two backslashes make one separator. Without a separator both
    // parts stay 0 and nothing is logged. An empty part is silently 0, while a part with text that
    // is no number, such as abc or 1,5 with its decimal comma, gives 0 and one warning. The other
    // part keeps its value in either case.
    const TCase cases[] = {
        {"0.1\\0.1", 0.1, 0.1, 0},
        {"0.1", 0, 0, 0},
        {"\\0.2", 0, 0.2, 0},
        {"abc\\0.2", 0, 0.2, 1},
        {"0.1\\1,5", 0.1, 0, 1},
    };
    for (const TCase& c : cases) {
        // A new recording core for each case keeps the warnings of one case out of the count of
        // the next. It has to exist before the reader runs.
        TCoreTestDouble core;
        pugi::xml_document document;
        const std::string text = std::string("<image><string key=\"imagerpixelspacing\" value=\"") + c.Value + "\"/></image>";
        TImageInstance image;
        ReadImageInstance(Parse(document, text.c_str()), image);
        EXPECT_DOUBLE_EQ(c.First, image.FirstPixelSpacing) << c.Value;
        EXPECT_DOUBLE_EQ(c.Second, image.SecondPixelSpacing) << c.Value;
        const std::vector<std::string> warnings = core.LogsAt(2);
        // This has to be an ASSERT: with fewer warnings than expected the index below would reach
        // past the end of the vector.
        ASSERT_EQ(static_cast<size_t>(c.Warnings), warnings.size()) << c.Value;
        if (c.Warnings > 0) {
            // Position 0 means that the message begins with this text; what follows it is left
            // open.
            EXPECT_EQ(0u, warnings[0].find("Invalid number:\r\n")) << warnings[0];
        }
    }
}

TEST(TrophyImageInfoTest, DatesNeedEveryPartAndTimesAllThree)
{
    struct TCase {
        const char* Attributes;
        TDateTime Expected;
    };
    const TDateTime day = EncodeDate(2025, 7, 4);
    // An impossible date (month 0, month 13, 30 February) or a missing year gives 0 for the whole
    // value, even when the time is complete. An incomplete or impossible time, such as an hour
    // alone or hour 25, costs only the time, and the plain day remains.
    const TCase cases[] = {
        {R"(year="2025" month="7" day="4")", day},
        {R"(year="2025" month="0" day="4")", 0},
        {R"(year="2025" month="13" day="4")", 0},
        {R"(year="2025" month="2" day="30")", 0},
        {R"(year="2025" month="7" day="4" hour="10")", day},
        {R"(year="2025" month="7" day="4" hour="10" minute="30")", day},
        {R"(year="2025" month="7" day="4" hour="10" minute="30" second="15")", day + EncodeTime(10, 30, 15, 0)},
        {R"(year="2025" month="7" day="4" hour="25" minute="30" second="15")", day},
        {R"(month="7" day="4" hour="10" minute="30" second="15")", 0},
    };
    for (const TCase& c : cases) {
        pugi::xml_document document;
        const std::string text = std::string("<date ") + c.Attributes + "/>";
        EXPECT_DOUBLE_EQ(c.Expected, ReadXmlDateTime(Parse(document, text.c_str()))) << c.Attributes;
    }
    pugi::xml_document document;
    // The date-only reader drops even a complete and valid time: 01:02:03 is given, yet the result
    // is the bare day.
    EXPECT_DOUBLE_EQ(day, ReadXmlDate(Parse(document, R"(<date year="2025" month="7" day="4" hour="1" minute="2" second="3"/>)")));
}

TEST(TrophyImageInfoTest, BirthDateWithMonthZeroStaysUnset)
{
    pugi::xml_document document;
    TPatientInfo patient;
    ReadPatientInfo(Parse(document, R"(<patient><date key="birthdate" year="1970" month="0" day="1"/></patient>)"), patient);
    // 0 is the value of a date that is not set, so a month of zero counts as no birth date at all.
    EXPECT_EQ(0, patient.BirthDate);
}

TEST(TrophyImageInfoTest, ProcessingFileIsLookedForUnderBothNames)
{
    testing_support::TTempFolder folder("trophy-processing");
    const auto path = [&folder](const char* Name) { return folder.PathOf(Name); };
    // The image itself is never created in this test; the search works from its path and looks
    // only for the processing file.
    EXPECT_EQ("", FindProcessingXml(path("IM000123.dcm")));
    folder.WriteFile("IM000123.dcm.pres.xml", "<p/>");
    EXPECT_EQ(path("IM000123.dcm.pres.xml"), FindProcessingXml(path("IM000123.dcm")));
    folder.WriteFile("Processing_000123.xml", "<p/>");
    // Both files exist by now, so this checks the order of preference. For IM000123.dcm the
    // preferred name leaves out IM and the extension, while the other one appends to the full file
    // name.
    EXPECT_EQ(path("Processing_000123.xml"), FindProcessingXml(path("IM000123.dcm"))) << "the first candidate wins";

    folder.WriteFile("AB.dcm.pres.xml", "<p/>");
    EXPECT_EQ(path("AB.dcm.pres.xml"), FindProcessingXml(path("AB.dcm")));
    folder.WriteFile("Processing_.xml", "<p/>");
    // The shortest case: nothing of AB is left after its two letters, so the preferred name ends
    // right after the underscore and is still tried first.
    EXPECT_EQ(path("Processing_.xml"), FindProcessingXml(path("AB.dcm")));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
