// The Cephy link: the command file Cephy reads (xmllint judges it, values holding markup
// characters included) and the refusal of a start whose code cannot be checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "links/programs/CephyLink.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

using testing_support::TTempFolder;

class CephyLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous); }
    std::string XPath(const std::string& File, const std::string& Expression)
    {
        const auto result = testing_support::RunToolCapture({OB_XMLLINT, "--xpath", "string(" + Expression + ")", File});
        return result.Output.substr(0, result.Output.find_last_not_of('\n') + 1);
    }

    TTempFolder temp{"cephy"};
    testing_support::TScopedUserFolders folders{temp};
    TMemIniFile settings{""};
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
};

TEST_F(CephyLinkTest, TheCommandFileIsWellFormedWithMarkupInTheValues)
{
    TCephyAnalysis analysis{"12<3>", "Anna & \"Lena\"", "O'Brien </last-name>", 71.25, 62.5};
    const std::string output = temp.PathOf("patients/a&b");
    StartCephyNewAnalysis(settings, output, analysis, "\xFF\xD8");
    const std::string file = temp.PathOf("data/_cephy_/third-party-data.xml");
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto lint = testing_support::RunToolCapture({OB_XMLLINT, "--noout", file});
    EXPECT_EQ(0, lint.ExitCode) << lint.Output;
    EXPECT_EQ(temp.PathOf("data/_cephy_/Image.jpg"), XPath(file, "/third-party-data/file"));
    EXPECT_EQ(output + "/", XPath(file, "/third-party-data/output-dir"));
    EXPECT_EQ("Anna & \"Lena\"", XPath(file, "/third-party-data/patient-first-name"));
    EXPECT_EQ("O'Brien </last-name>", XPath(file, "/third-party-data/patient-last-name"));
    EXPECT_EQ("12<3>", XPath(file, "/third-party-data/patient-id"));
    EXPECT_EQ("71.25", XPath(file, "/third-party-data/image-width-mm"));
    EXPECT_EQ("62.5", XPath(file, "/third-party-data/image-height-mm"));
    EXPECT_EQ(7u, std::stoul(XPath(file, "count(/third-party-data/*)")));

    // An uncalibrated image: no size lines; opening an analysis: only the file and the folder.
    analysis.WidthMm = 0;
    EXPECT_EQ(std::string::npos, CephyCommandXml("i.jpg", "/o", analysis).find("-mm>"));
    EXPECT_EQ("<third-party-data>\r\n<file>/o/x &amp; y.cephy</file>\r\n<output-dir>/o/</output-dir>\r\n"
              "</third-party-data>\r\n",
              CephyCommandXml("/o/x & y.cephy", "/o", std::nullopt));
}

TEST_F(CephyLinkTest, TheStartIsRefusedWithTheReason)
{
    EXPECT_FALSE(StartCephy(settings));
    settings.WriteString("CephyLink", "URL", "http://cephy.example/cephy/launchCephyThirdParty.jnlp");
    EXPECT_FALSE(StartCephy(settings));
    settings.WriteString("CephyLink", "URL", "https://cephy.example/cephy/launchCephyThirdParty.jnlp");
    EXPECT_FALSE(StartCephy(settings));
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ("Cephy cannot be started: no launch address is set in the link settings.", boxes[0]);
    EXPECT_EQ(0u, boxes[1].find("Cephy cannot be started: its launch address must be an https address.")) << boxes[1];
    EXPECT_NE(std::string::npos, boxes[2].find("cannot be checked on this system")) << boxes[2];
}

}  // namespace
}  // namespace orbenta
