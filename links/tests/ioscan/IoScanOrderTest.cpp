// The order file and the two configuration files as the scanner's launcher reads them: xmllint
// judges the order, jq the configurations, besides the exact bytes the launcher is given.
#include "links/ioscan/IoScanOrder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/DateTime.h"
#include "links/tests/ioscan/IoScanTestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::ReadWholeFile;
using testing_support::RunToolCapture;
using testing_support::TTempFolder;

// jq's compact answer to Filter on the file.
std::string IoScanJq(const std::string& File, const std::string& Filter)
{
    // The arguments go as a list, so a filter needs no shell quoting. With -c jq prints each
    // result on one line and ends it with a line feed, which is why the expected texts in this
    // file end in \n.
    const testing_support::TToolResult result = RunToolCapture({OB_JQ, "-c", Filter, File});
    // A jq failure is reported here with its output, so callers can compare the text alone. Broken
    // JSON makes jq fail, which makes each call a syntax check as well.
    EXPECT_EQ(0, result.ExitCode) << result.Output;
    return result.Output;
}

class IoScanOrderTest : public ::testing::Test {
protected:
    TTempFolder folder{"ioscan-order"};
};

TEST_F(IoScanOrderTest, OrderWithOnlyThePatientNameHasThePatientAndTheKindOfOrder)
{
    TIoScanDentalOrder order;
    order.PatientName->SetValue("Smith, Ann");
    const std::string file = folder.PathOf("case_0000.inproject");
    order.SaveToFile(file);
    // The text has no indentation and no line breaks. Fields that were never assigned leave no
    // element, and a Doctor or Teeth group without contents is left out whole, but DentistryEx is
    // written with its default, Restoration.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SnDentalOrder><Patient><PatientName>Smith, Ann</PatientName>"
              "</Patient><DentistryEx>Restoration</DentistryEx></SnDentalOrder>",
              ReadWholeFile(file));
    const testing_support::TToolResult lint = RunToolCapture({OB_XMLLINT, "--noout", file});
    EXPECT_EQ(0, lint.ExitCode) << lint.Output;
    EXPECT_EQ("2", IoScanXPath(file, "count(/SnDentalOrder/*)").Output);
    EXPECT_EQ("1", IoScanXPath(file, "count(/SnDentalOrder/Patient/*)").Output);
}

TEST_F(IoScanOrderTest, EveryAssignedFieldInItsElementWhateverTheUsersDateForm)
{
    // The format settings belong to the whole program, so a copy is changed and the original kept
    // for restoring.
    TFormatSettings settings = ProgramFormatSettings();
    const TFormatSettings saved = settings;
    settings.DateSeparator = '.';
    // In such a pattern the slash stands for the date separator, so 17 May 1980 would come out as
    // 17.05.80 with these settings. The order must still say 1980/05/17, with real slashes and a
    // four-digit year.
    settings.ShortDateFormat = "dd/mm/yy";
    SetProgramFormatSettings(settings);

    TIoScanDentalOrder order;
    // Angle brackets and the ampersand would break the XML if written raw; xmllint has to read
    // back the original text.
    order.CustomName->SetValue("Bridge <left> & \"right\"");
    order.DoctorCode->SetValue(7);
    order.PatientCode->SetValue(1234);
    order.PatientName->SetValue("M\xC3\xBCller \xE2\x80\x93 J\xC3\xB6rg");
    order.PatBirthDate->SetValue(EncodeDate(1980, 5, 17));
    order.PatientSex->SetValue(TIoScanGender::sgFemale);
    // An assigned empty string is not the same as an unassigned field: ContactInfo gets an empty
    // element, whereas DoctorName, never assigned, gets none.
    order.ContactInfo->SetValue("");
    // False is a value too and has to appear. Pregnant is written as "false", but a tooth's
    // SituScan further down as "yes", so the two kinds of yes-or-no field don't share their texts.
    order.Pregnant->SetValue(false);
    auto tooth = std::make_unique<TIoScanTooth>();
    tooth->Number->SetValue(16);
    tooth->ReconstructionType->SetValue(static_cast<int32_t>(TIoScanReconstructionType::Veneer));
    tooth->SituScan->SetValue(true);
    // The number 9 has no text in the order file. The element is still written, but empty, and so
    // is the reconstruction type 7 of the second tooth.
    tooth->ImplantType->SetValue(9);
    order.Teeth.push_back(std::move(tooth));
    // This tooth never gets a number, and still its element holds Number with 0 beside the empty
    // ReconstructionType, which makes the two children counted below.
    auto unknown = std::make_unique<TIoScanTooth>();
    unknown->ReconstructionType->SetValue(7);
    order.Teeth.push_back(std::move(unknown));
    // DentistryEx is a plain member and not a field that can be null, so it is assigned directly
    // and is in every saved order, as the last child of the root.
    order.DentistryEx = TIoScanDentistryEx::Ortho;
    const std::string file = folder.PathOf("full.inproject");
    order.SaveToFile(file);
    SetProgramFormatSettings(saved);

    struct TXPathCase {
        const char* Path;
        const char* Text;
    };
    // XPath's string() gives an empty text for a missing element as well as for an empty one, so a
    // count() stands beside it wherever that difference matters. Positions start at 1: Tooth[1] is
    // the first tooth added.
    const TXPathCase cases[] = {
        {"string(/SnDentalOrder/CustomName)", "Bridge <left> & \"right\""},
        {"string(/SnDentalOrder/Doctor/DoctorCode)", "007"},
        {"count(/SnDentalOrder/Doctor/DoctorName)", "0"},
        {"string(/SnDentalOrder/Patient/PatientCode)", "1234"},
        {"string(/SnDentalOrder/Patient/PatientName)", "M\xC3\xBCller \xE2\x80\x93 J\xC3\xB6rg"},
        {"string(/SnDentalOrder/Patient/PatientAge)", "1980/05/17"},
        {"string(/SnDentalOrder/Patient/PatientSex)", "female"},
        {"count(/SnDentalOrder/Patient/ContactInfo)", "1"},
        {"string(/SnDentalOrder/Patient/Pregnant)", "false"},
        {"string(/SnDentalOrder/Teeth/Tooth[1]/Number)", "16"},
        {"string(/SnDentalOrder/Teeth/Tooth[1]/ReconstructionType)", "Veneer"},
        {"string(/SnDentalOrder/Teeth/Tooth[1]/SituScan)", "yes"},
        {"count(/SnDentalOrder/Teeth/Tooth[1]/ImplantType)", "1"},
        {"string(/SnDentalOrder/Teeth/Tooth[1]/ImplantType)", ""},
        {"count(/SnDentalOrder/Teeth/Tooth[1]/MesialConnector)", "0"},
        {"string(/SnDentalOrder/Teeth/Tooth[2]/Number)", "0"},
        {"string(/SnDentalOrder/Teeth/Tooth[2]/ReconstructionType)", ""},
        {"count(/SnDentalOrder/Teeth/Tooth[2]/*)", "2"},
        {"string(/SnDentalOrder/DentistryEx)", "Ortho"},
        {"name(/SnDentalOrder/*[last()])", "DentistryEx"},
    };
    for (const TXPathCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const testing_support::TToolResult result = IoScanXPath(file, c.Path);
        // xmllint answers an empty string result with an error note and exit code 10.
        if (std::string(c.Text).empty())
            EXPECT_TRUE(result.Output.empty() || result.Output.find("empty") != std::string::npos) << result.Output;
        else
            EXPECT_EQ(c.Text, result.Output);
    }
}

TEST_F(IoScanOrderTest, DoctorCodeWiderThanThreeDigitsIsWrittenWhole)
{
    TIoScanDentalOrder order;
    order.PatientName->SetValue("Ann");
    order.DoctorName->SetValue("Dr. Who");
    // Three digits are the minimum width and not a limit: 7 becomes 007 in the test above, whereas
    // 1234 keeps all its digits.
    order.DoctorCode->SetValue(1234);
    const std::string xml = order.ToXml();
    // The fields come in a fixed order, code before name, although the test assigns the name
    // first.
    EXPECT_NE(std::string::npos, xml.find("<Doctor><DoctorCode>1234</DoctorCode><DoctorName>Dr. Who</DoctorName></Doctor>"))
        << xml;
}

TEST_F(IoScanOrderTest, BytesThatAreNoUtf8StillGiveAWellFormedFile)
{
    TIoScanDentalOrder order;
    // Neither 0xFF nor 0xFE can occur in UTF-8, and copied as they are they would make the
    // declared encoding untrue and the file unreadable for xmllint. What takes their place is left
    // open here.
    order.PatientName->SetValue("Ann \xFF\xFE");
    const std::string file = folder.PathOf("bad.inproject");
    order.SaveToFile(file);
    const testing_support::TToolResult lint = RunToolCapture({OB_XMLLINT, "--noout", file});
    EXPECT_EQ(0, lint.ExitCode) << lint.Output;
}

TEST_F(IoScanOrderTest, MissingPatientNameWritesNoFileAndKeepsAnOldOne)
{
    TIoScanDentalOrder order;
    // With the doctor's code assigned the order is not empty, so it is the patient name in
    // particular that is missed.
    order.DoctorCode->SetValue(7);
    const std::string fresh = folder.PathOf("fresh.inproject");
    EXPECT_EQ("PatientName field is required", testing_support::MessageOf([&] { order.SaveToFile(fresh); }));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    const std::string old = folder.WriteFile("old.inproject", "<old/>");
    // Opening a file for writing usually empties it, so the check has to come before the old file
    // is touched; its contents are compared next.
    EXPECT_THROW(order.SaveToFile(old), Exception);
    EXPECT_EQ("<old/>", ReadWholeFile(old));
}

TEST_F(IoScanOrderTest, CommonConfigurationOfTheScannerLinkHasTheExactText)
{
    TIoScanOrderConfigCommon config;
    // Both switches start as true, so they have to be turned off to get the text below.
    config.UseCloud = false;
    config.UseOrderSystem = false;
    const std::string file = folder.PathOf("IoScanOrderCfg.json");
    config.SaveToFile(file);
    // Lines end in CR LF, the last brace has no line end after it, and the brace that closes UI is
    // indented by three blanks. A change to any of this fails here even where the JSON means the
    // same.
    EXPECT_EQ("{\r\n  \"UI\": {\r\n    \"visibility\": \"FullScreen\",\r\n    \"useCloud\": false,\r\n"
              "    \"useOrderSystem\": false,\r\n    \"trySkippingEditing\": false,\r\n"
              "    \"hideAfterFinishing\": false,\r\n    \"attachFilters\": []\r\n   }\r\n}",
              ReadWholeFile(file));
    // The filter "." prints the document as jq understood it, with its keys in file order, so this
    // checks the meaning where the comparison above checks the bytes.
    EXPECT_EQ("{\"UI\":{\"visibility\":\"FullScreen\",\"useCloud\":false,\"useOrderSystem\":false,"
              "\"trySkippingEditing\":false,\"hideAfterFinishing\":false,\"attachFilters\":[]}}\n",
              IoScanJq(file, "."));
}

TEST_F(IoScanOrderTest, CommonConfigurationDefaultsAndFilterNamesAsJsonStrings)
{
    TIoScanOrderConfigCommon config;
    EXPECT_TRUE(config.UseCloud);
    EXPECT_TRUE(config.UseOrderSystem);
    config.Visibility = TIoScanVisibility::svWindowed;
    config.HideAfterFinishing = true;
    // The names hold a quote, a backslash, a tab and letters outside ASCII, each a case for JSON
    // escaping. The last literal is split before the "e" because that letter is a hex digit and
    // would otherwise be read as part of \x9F.
    config.AttachFilters = {"*.stl", "say \"hi\"\\", "Gr\xC3\xB6\xC3\x9F" "e\t"};
    const std::string file = folder.PathOf("filters.json");
    config.SaveToFile(file);
    const std::string text = ReadWholeFile(file);
    // The names are joined by a comma without a blank, and the quote and the backslash are each
    // escaped once. The search stops before the third name, whose form in the file is left to the
    // jq check.
    EXPECT_NE(std::string::npos, text.find("    \"attachFilters\": [\"*.stl\",\"say \\\"hi\\\"\\\\\",")) << text;
    EXPECT_EQ("[\"*.stl\",\"say \\\"hi\\\"\\\\\",\"Gr\xC3\xB6\xC3\x9F" "e\\t\"]\n", IoScanJq(file, ".UI.attachFilters"));
    // Cloud and order system were never set here, so their true is the default as it reaches the
    // file.
    EXPECT_EQ("[\"Windowed\",true,true,true]\n",
              IoScanJq(file, "[.UI.visibility, .UI.useCloud, .UI.useOrderSystem, .UI.hideAfterFinishing]"));
    // An empty file would pass the byte-order-mark check below, so that is ruled out first.
    EXPECT_NE(0u, text.size());
    // The cast matters: where char is signed, the byte 0xEF would be negative and never equal
    // 0xEF, and the check would pass even with a mark in the file.
    EXPECT_NE(0xEF, static_cast<unsigned char>(text[0])) << "no byte-order mark";
}

TEST_F(IoScanOrderTest, ScanOnlyConfigurationHasTheExactText)
{
    TIoScanOrderConfigScanOnly config;
    config.TrySkippingEditing = true;
    const std::string file = folder.PathOf("scan.json");
    config.SaveToFile(file);
    // This class writes just these two keys; cloud, order system, hiding and filters belong to the
    // common configuration.
    EXPECT_EQ("{\r\n  \"UI\": {\r\n    \"visibility\": \"FullScreen\",\r\n    \"trySkippingEditing\": true\r\n   }\r\n}",
              ReadWholeFile(file));
    EXPECT_EQ("{\"UI\":{\"visibility\":\"FullScreen\",\"trySkippingEditing\":true}}\n", IoScanJq(file, "."));
}

TEST_F(IoScanOrderTest, VisibilityOutsideTheMembersNamesTheValueAndTheClass)
{
    TIoScanOrderConfigCommon config;
    // The cast makes a value that no enumerator has, as a wrong number from elsewhere would.
    config.Visibility = static_cast<TIoScanVisibility>(5);
    EXPECT_EQ("Visibility '5' is not implemented in TIoScanOrderConfigCommon",
              testing_support::MessageOf([&] { config.GetVisibilityText(); }));
    const std::string file = folder.PathOf("never.json");
    // The visibility text is needed before anything can be written, so its exception must come
    // before the file is created and leave nothing at the path.
    EXPECT_THROW(config.SaveToFile(file), Exception);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace orbenta
