// The pages of the web export as xmllint's HTML parser reads them: well formed enough to parse
// without a complaint, every value from a record shown as typed (never as markup), the notes
// heading only with notes, and the frames pointing at the files by their real names.
#include "exchange/export/PatientExportPages.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

class PatientExportPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GlobalLangManager->IsActive()) testing_support::ActivateEnglishGlobTexts();
    }

    // xmllint's complaints about the page (none: empty) and the page's text without markup.
    std::pair<std::string, std::string> Lint(const std::string& Name, const std::string& Page)
    {
        const std::string file = folder.WriteFile(Name, Page);
        const auto lint = testing_support::RunToolCapture({"xmllint", "--html", "--noout", file});
        const auto text = testing_support::RunToolCapture({"xmllint", "--html", "--xpath", "string(/html/body)", file});
        return {lint.Output + (lint.ExitCode != 0 ? " exit " + std::to_string(lint.ExitCode) : ""), text.Output};
    }

    testing_support::TTempFolder folder{"exportpages"};
};

TEST_F(PatientExportPagesTest, RecordValuesShowAsTypedAndNeverAsMarkup)
{
    const TExportClinicFacts clinic{"Smile & Co", "Main <b>St</b> 1", "1234", "Utrecht", "030-1",
                                    "a\"b@c.nl"};
    const TExportPatientFacts patient{"17: A<&>na - Berg", "Laan 2", "4321", "Zeist", "030-2", "2001-02-03",
                                      "F", "First line\r\n<script>x</script>"};
    const std::string page = ExportTopPageText(clinic, patient);
    EXPECT_EQ(std::string::npos, page.find("<b>"));
    EXPECT_EQ(std::string::npos, page.find("<script>"));
    EXPECT_NE(std::string::npos, page.find("A&lt;&amp;&gt;na"));
    EXPECT_NE(std::string::npos, page.find("mailto:a&quot;b@c.nl"));
    EXPECT_NE(std::string::npos, page.find("First line<br>&lt;script&gt;"));
    const auto [complaints, text] = Lint("top.htm", page);
    EXPECT_EQ("", complaints);
    for (const char* shown : {"Smile & Co", "Main <b>St</b> 1", "17: A<&>na - Berg", "<script>x</script>",
                              "Clinic name:", "Patient:", "Date of birth:", "2001-02-03", "Gender:", "Notes:"})
        EXPECT_NE(std::string::npos, text.find(shown)) << shown << " in " << text;
}

TEST_F(PatientExportPagesTest, APatientWithoutNotesGetsAnEmptyNotesHeading)
{
    for (const char* notes : {"", " \r\n "}) {
        TExportPatientFacts patient;
        patient.Caption = "P";
        patient.Notes = notes;
        const std::string page = ExportTopPageText({}, patient);
        EXPECT_NE(std::string::npos, page.find("<th Width=\"100%\" valign=\"top\" align=\"left\"></th>")) << page;
        EXPECT_EQ(std::string::npos, page.find("Notes:"));
    }
}

TEST_F(PatientExportPagesTest, TheFramesAndTheColumnNameTheFilesAsWritten)
{
    const std::string frameset = ExportFramesetPageText();
    EXPECT_NE(std::string::npos, frameset.find("<title>Foto's uit Orbenta</title>"));
    EXPECT_NE(std::string::npos, frameset.find("src=\"top.htm\""));
    EXPECT_NE(std::string::npos, frameset.find("src=\"Left.htm\""));
    EXPECT_EQ("", Lint("default.htm", frameset).first);

    const std::string left = ExportLeftPageHead() + ExportLeftPageEntry({"v12", 240, 180, "2026-12-28", "11-12"}) +
                             ExportLeftPageEntry({"1234", 312, 156, "2026-12-27", "<pan>"}) + ExportLeftPageTail();
    EXPECT_NE(std::string::npos, left.find("background=\"BackGnd.gif\""));
    EXPECT_NE(std::string::npos, left.find("<a href=\"v12.jpg\">\r\n<Img border=\"0\" src=\"v12-s.jpg\" Width=\"240\" "
                                           "Height=\"180\"></a>"));
    const auto [complaints, text] = Lint("Left.htm", left);
    EXPECT_EQ("", complaints);
    EXPECT_NE(std::string::npos, text.find("<pan>")) << text;
    EXPECT_EQ(0u, left.find("<html><head><title>Left</title><base target=\"main\"></head>"));
    EXPECT_EQ(left.size() - 16, left.rfind("</body></html>\r\n"));

    // An image ID that reads as a scheme still names the files beside the page.
    const std::string odd = ExportLeftPageEntry({"javascript:alert(1)", 240, 180, "", ""});
    EXPECT_NE(std::string::npos, odd.find("<a href=\"javascript%3Aalert%281%29.jpg\">")) << odd;
    EXPECT_NE(std::string::npos, odd.find("src=\"javascript%3Aalert%281%29-s.jpg\"")) << odd;
}

TEST_F(PatientExportPagesTest, TheInfoFilesHoldTheirLinesAndTheBackgroundIsAPicture)
{
    EXPECT_EQ("Pn=17\r\nFn=Anna\r\nLn=Berg\r\nBd=\r\n", ExportPatientInfoText("17", "Anna", "Berg", ""));
    EXPECT_EQ("In=v3\r\nIt=11 12\r\nId=2026-12-28\r\n", ExportImageInfoText("v3", "11 12", "2026-12-28"));
    for (const auto& [value, name] : {std::pair{"815", "815"}, std::pair{"../../x", ".._.._x"}, std::pair{"..", "_"},
                                      std::pair{".", "_"}, std::pair{"a\\b", "a\\b"}})
        EXPECT_EQ(name, ExportFileNamePart(value)) << value;
    const std::string gif = folder.WriteFile("BackGnd.gif", ExportBackgroundGif());
    const auto identify = testing_support::RunToolCapture({"identify", "-format", "%m %w %h", gif});
    EXPECT_EQ(0, identify.ExitCode) << identify.Output;
    EXPECT_EQ("GIF 1 1", identify.Output);
}

}  // namespace
}  // namespace orbenta
