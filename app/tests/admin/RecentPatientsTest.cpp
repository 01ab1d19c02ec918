// The recent-patients list as the settings object keeps it: values that read back whole whatever
// the ID and caption hold, values of older versions, the list's length and order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/admin/RecentPatients.h"
#include "foundation/util/IsoDates.h"
#include "foundation/util/RecordKeys.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

class RecentPatientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous); }

    TMemIniFile Ini() const { return TMemIniFile(temp.PathOf("recentpatients.ini")); }
    std::string Key(int Number) const { return Ini().ReadString(RecentPatientsSection, "Patient" + std::to_string(Number), "?"); }
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const auto& entry : ReadRecentPatients(Ini())) ids.push_back(entry.Entry.PatientID);
        return ids;
    }

    testing_support::TTempFolder temp{"recent-patients"};
    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
};

TEST_F(RecentPatientsTest, IdsAndCaptionsWithCommasAndQuoteMarksReadBackWhole)
{
    const TDateTime saved = EncodeDateTime(2026, 3, 4, 10, 11, 12, 0);
    const TRecentPatient cases[] = {
        {saved, 1, "K12", "Smith, Anna"},
        {saved, 2, "12,7", "Berg"},                          // a comma in the ID opened the wrong patient
        {saved, 3, "say \"hi\"", "\"quoted\", twice \"\""},  // quote marks in both texts
        {saved, 4, "\",\"", ","},                             // separators alone
        {EncodeDate(2026, 3, 4), 5, "", ""},                  // midnight is stored as a date
        {saved, 6, PadIdKey30("77"), "padded"},
    };
    for (const TRecentPatient& entry : cases) {
        SCOPED_TRACE(FormatRecentPatient(entry));
        TRecentPatient read;
        ASSERT_EQ(TRecentParse::Read, ParseRecentPatient(FormatRecentPatient(entry), read));
        EXPECT_EQ(entry, read);
    }
    EXPECT_EQ("2026-03-04 10:11:12,1,\"K12\",\"Smith, Anna\"", FormatRecentPatient(cases[0]));
    EXPECT_EQ("2026-03-04,5,\"\",\"\"", FormatRecentPatient(cases[4]));
}

TEST_F(RecentPatientsTest, ValuesOfEarlierVersionsStillRead)
{
    // Written without doubling: a caption's inner quote marks and commas stay as they were.
    const struct {
        const char* Value;
        int32_t Clinic;
        const char* Id;
        const char* Caption;
    } cases[] = {
        {"2024-05-01 10:00:00,1,\"K12\",\"Smith, Anna\"", 1, "K12", "Smith, Anna"},
        {"2024-05-01,2,\"A\"B\",\"Jo \"Jr\"\"", 2, "A\"B", "Jo \"Jr\""},
        {"not a date,3,\"X\",\"Y\"", 3, "X", "Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TRecentPatient read;
        ASSERT_EQ(TRecentParse::Read, ParseRecentPatient(c.Value, read));
        EXPECT_EQ(c.Clinic, read.ClinicID);
        EXPECT_EQ(c.Id, read.PatientID);
        EXPECT_EQ(c.Caption, read.Caption);
    }
    TRecentPatient read;
    ASSERT_EQ(TRecentParse::Read, ParseRecentPatient("not a date,3,\"X\",\"Y\"", read));
    EXPECT_EQ(0, read.SavedTime);
}

TEST_F(RecentPatientsTest, AnEmptyValueIsNoEntryAndABadClinicShowsTheBoxAndIsSkipped)
{
    {
        TMemIniFile ini = Ini();
        ini.WriteString(RecentPatientsSection, "MaxSaves", "3");
        ini.WriteString(RecentPatientsSection, "Patient1", "2024-05-01,x1,\"A\",\"a\"");
        ini.WriteString(RecentPatientsSection, "Patient3", "2024-05-01,7,\"C\",\"c\"");
        ini.UpdateFile();
    }
    TRecentPatient entry;
    EXPECT_FALSE(ReadRecentPatient(2, Ini(), entry));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(ReadRecentPatient(1, Ini(), entry));
    EXPECT_EQ(std::vector<std::string>{"Error in saved recent patient info."}, boxes);
    // The next addition no longer writes the malformed entry.
    TMemIniFile ini = Ini();
    AddRecentPatient(ini, 1, "D", "d", EncodeDate(2026, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"C", "D"}), Ids());
    EXPECT_EQ("", Key(3));
}

TEST_F(RecentPatientsTest, TheLastMaxSavesPatientsAreKeptOldestFirstAndTheNewestIsRefreshed)
{
    {
        TMemIniFile ini = Ini();
        ini.WriteInteger(RecentPatientsSection, "MaxSaves", 3);
        ini.WriteString(RecentPatientsSection, "Patient4", "kept as it is");
        ini.UpdateFile();
    }
    for (int p = 1; p <= 5; ++p) {
        TMemIniFile ini = Ini();
        AddRecentPatient(ini, 1, "P" + std::to_string(p), "Patient " + std::to_string(p), EncodeDate(2026, 1, p));
    }
    EXPECT_EQ((std::vector<std::string>{"P3", "P4", "P5"}), Ids());
    // Keys above MaxSaves are neither read nor written.
    EXPECT_EQ("kept as it is", Key(4));

    // Opening the newest again refreshes it; the list was full, so the oldest goes all the same.
    TMemIniFile ini = Ini();
    AddRecentPatient(ini, 1, "P5", "Renamed", EncodeDate(2026, 2, 1));
    const auto entries = ReadRecentPatients(Ini());
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("P4", entries[0].Entry.PatientID);
    EXPECT_EQ("Renamed", entries[1].Entry.Caption);
    EXPECT_EQ(EncodeDate(2026, 2, 1), entries[1].Entry.SavedTime);
    EXPECT_EQ("", Key(3));

    // The same ID in another clinic, or in another letter case, is another patient.
    for (const auto& [clinic, id] : {std::pair{2, "P5"}, std::pair{1, "p5"}}) {
        TMemIniFile again = Ini();
        AddRecentPatient(again, clinic, id, "x", EncodeDate(2026, 3, 1));
    }
    EXPECT_EQ((std::vector<std::string>{"P5", "P5", "p5"}), Ids());
}

TEST_F(RecentPatientsTest, MenuCaptionsLineUpOnTheFirstEntrysDateAndShowTheUnpaddedId)
{
    const std::string format = RecentPatientCaptionFormat("2026-03-04");
    EXPECT_EQ("%-20s%d:%s: %s", format);
    EXPECT_EQ("2026-03-04          2:77: Berg, Jan",
              RecentPatientMenuCaption(format, "2026-03-04", {0, 2, PadIdKey30("77"), "Berg, Jan"}));
    EXPECT_EQ("2026-03-04", RecentPatientDateText(EncodeDate(2026, 3, 4)));
    EXPECT_EQ("2026-03-04 10:11:12", RecentPatientDateText(EncodeDateTime(2026, 3, 4, 10, 11, 12, 0)));
}

}  // namespace
}  // namespace orbenta
