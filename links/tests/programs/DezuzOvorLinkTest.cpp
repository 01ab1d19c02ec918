// The DezuzOvor link: the patient record's bytes, and the link against a stand-in for DezuzOvor's
// window (dezuzovor_peer.py) that records the messages it is sent and answers the question whether
// the patient exists.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "links/programs/DezuzOvorLink.h"
#include "links/tests/programs/DezuzOvorPeer.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

using testing_support::TScopedEnv;
using testing_support::TTempFolder;

std::string FieldText(const std::string& Record, size_t Offset) { return std::string(Record.c_str() + Offset); }

TEST(DezuzOvorRecordTest, TheRecordHoldsTheNamesTheBirthDateAndTheGenderLetterAtTheirPlaces)
{
    struct TCase {
        const char* Gender;
        char Letter;
    };
    for (const TCase& c : {TCase{"male", 'M'}, TCase{"M", 'M'}, TCase{"v", 'F'}, TCase{"F", 'F'}, TCase{"", '\0'}}) {
        SCOPED_TRACE(c.Gender);
        const std::string record = DezuzOvorPatientRecord({"Dijk", "Anna", EncodeDate(1981, 4, 9), c.Gender});
        ASSERT_EQ(8789u, record.size());
        EXPECT_EQ("Dijk", FieldText(record, 0));
        EXPECT_EQ("Anna", FieldText(record, 31));
        EXPECT_EQ("19810409", FieldText(record, 268));
        EXPECT_EQ(c.Letter, record[578]);
        EXPECT_EQ(std::string(8210, '\0'), record.substr(579));
    }
}

TEST(DezuzOvorRecordTest, AMissingBirthDateIsDayZeroAndLongTextsAreCutToTheirFields)
{
    const std::string record =
        DezuzOvorPatientRecord({std::string(40, 'L'), std::string(300, 'f') + "\xc3\xa9", 0, "x"});
    EXPECT_EQ(std::string(30, 'L'), FieldText(record, 0));
    EXPECT_EQ(std::string(236, 'f'), FieldText(record, 31));
    EXPECT_EQ("18991230", FieldText(record, 268));
    // Texts go out in the ANSI code page.
    const std::string accented = DezuzOvorPatientRecord({"Ren\xc3\xa9", "", 0, ""});
    EXPECT_EQ(Utf8ToAnsi("Ren\xc3\xa9"), FieldText(accented, 0));
}

class DezuzOvorLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return answer;
        });
    }
    void TearDown() override
    {
        testing_support::StopDezuzOvorPeer(socketPath);
        SetMessageDialogProvider(previous);
    }

    // The stand-in's lines once it has logged Count of them.
    std::vector<std::string> LogLines(size_t Count) const
    {
        std::vector<std::string> lines;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            lines.clear();
            std::ifstream in(log);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= Count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    TTempFolder temp{"dezuzovor"};
    TScopedEnv runtime{"XDG_RUNTIME_DIR", temp.PathOf("run")};
    const bool made = std::filesystem::create_directories(temp.PathOf("run"));
    const std::string socketPath = DezuzOvorWindowPath();
    const std::string log = temp.PathOf("peer.log");
    TScopedEnv socketEnv{"DEZUZOVOR_SOCKET", socketPath};
    TScopedEnv logEnv{"DEZUZOVOR_LOG", log};
    testing_support::TScopedProgramList programs{temp.PathOf("etc"), {{"DezuzOvor", "\"" OB_DEZUZOVOR_PEER "\""}}};
    const TProcessCommand command{OB_DEZUZOVOR_PEER, {"-nosplash"}};
    std::vector<std::vector<std::pair<std::string, std::string>>> clipboards;
    TDezuzOvorLink link{[this](const std::vector<std::pair<std::string, std::string>>& Formats) {
        clipboards.push_back(Formats);
    }};
    const TDezuzOvorPatient patient{"Dijk", "Anna", EncodeDate(1981, 4, 9), "f"};
    std::vector<std::string> boxes;
    TModalResult answer = mrYes;
    TMessageDialogProvider previous;
};

TEST_F(DezuzOvorLinkTest, AKnownPatientIsAskedForThenOpenedAndASecondRunStartsNoSecondProgram)
{
    TScopedEnv exists{"DEZUZOVOR_EXISTS", "1"};
    RunDezuzOvorEntry(link, command, patient, "815: Anna Dijk", std::nullopt);
    RunDezuzOvorEntry(link, command, patient, "815: Anna Dijk", std::nullopt);
    EXPECT_EQ((std::vector<std::string>{"start -nosplash", "DezuzOvorImageNewTrace 2 0", "DezuzOvorImageNewTrace 1 1",
                                        "DezuzOvorImageNewTrace 2 0", "DezuzOvorImageNewTrace 1 1"}),
              LogLines(5));
    EXPECT_TRUE(boxes.empty());
    // Each message comes with the patient record alone on the clipboard.
    ASSERT_EQ(4u, clipboards.size());
    for (const auto& formats : clipboards) {
        ASSERT_EQ(1u, formats.size());
        EXPECT_EQ("DezuzOvorImagePatData", formats[0].first);
        EXPECT_EQ(DezuzOvorPatientRecord(patient), formats[0].second);
    }
}

TEST_F(DezuzOvorLinkTest, AnUnknownPatientIsMadeOnlyWhenTheUserAgreesAndAnImageStartsATracing)
{
    answer = mrNo;
    RunDezuzOvorEntry(link, command, patient, "815: Anna Dijk", std::string("DIB"));
    answer = mrYes;
    RunDezuzOvorEntry(link, command, patient, "815: Anna Dijk", std::string("DIB"));
    EXPECT_EQ((std::vector<std::string>{"start -nosplash", "DezuzOvorImageNewTrace 2 0", "DezuzOvorImageNewTrace 2 0",
                                        "DezuzOvorImageNewTrace 0 0"}),
              LogLines(4));
    EXPECT_EQ((std::vector<std::string>{"Compu-Ceph patient '815: Anna Dijk' does not exist, create?",
                                        "Compu-Ceph patient '815: Anna Dijk' does not exist, create?"}),
              boxes);
    ASSERT_EQ(3u, clipboards.size());
    ASSERT_EQ(2u, clipboards[2].size());
    EXPECT_EQ((std::pair<std::string, std::string>{"DezuzOvorImageDib", "DIB"}), clipboards[2][0]);
    EXPECT_EQ("DezuzOvorImagePatData", clipboards[2][1].first);
}

TEST_F(DezuzOvorLinkTest, AProgramThatCannotStartIsReportedAndNothingGoesOnTheClipboard)
{
    const TProcessCommand missing{temp.PathOf("smtceph"), {"-nosplash"}};
    programs.Allow(missing.Program);
    RunDezuzOvorEntry(link, missing, patient, "815: Anna Dijk", std::nullopt);
    EXPECT_EQ((std::vector<std::string>{"Error starting extension:\r\n" + missing.DisplayText()}), boxes);
    EXPECT_TRUE(clipboards.empty());
}

}  // namespace
}  // namespace orbenta
