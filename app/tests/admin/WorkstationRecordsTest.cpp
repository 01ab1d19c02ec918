// The workstation records through the Firebird storage on a real embedded database: the buttons,
// the patients last opened at a workstation, what is recorded and what opening an entry does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/admin/WorkstationRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

class WorkstationRecordsTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into PATIENT (PATIENTID, CLINICID) values (7, 1)");
        Exec("insert into WORKSTATION (WORKSTATIONID, WORKSTATIONNAME) values (3, 'Front desk')");
        Exec("insert into WORKSTATION (WORKSTATIONID, WORKSTATIONNAME) values (4, 'Room 2')");
        // No columns are named, so the values follow the table's own order. This row is
        // workstation 4's only entry, and its clinic is 0.
        Exec("insert into WORKSTATIONPATIENT values (4, '2024-01-01 10:00:00', 0, 'Nobody')");
        Open();
    }
    // Joins ID and caption, as in "3:Front desk", so that one comparison checks both.
    std::vector<std::string> Captions(const std::vector<TWorkstationButton>& Buttons)
    {
        std::vector<std::string> captions;
        for (const auto& b : Buttons) captions.push_back(std::to_string(b.ID) + ":" + b.Caption);
        return captions;
    }
};

TEST_F(WorkstationRecordsTest, TheButtonsAreNoneThenEveryWorkstationWhenEnabled)
{
    EXPECT_EQ((std::vector<std::string>{"-1:(None)"}), Captions(LoadWorkstations(connection.get(), false, "None")));
    // Enabled but without a connection gives the same single button as disabled.
    EXPECT_EQ((std::vector<std::string>{"-1:(None)"}), Captions(LoadWorkstations(nullptr, true, "None")));
    const auto buttons = Captions(LoadWorkstations(connection.get(), true, "None"));
    // Only the first place is fixed; the workstations are searched for, so their order is left
    // open.
    ASSERT_EQ(3u, buttons.size());
    EXPECT_EQ("-1:(None)", buttons[0]);
    EXPECT_NE(buttons.end(), std::find(buttons.begin(), buttons.end(), "3:Front desk"));
    EXPECT_NE(buttons.end(), std::find(buttons.begin(), buttons.end(), "4:Room 2"));
}

TEST_F(WorkstationRecordsTest, OpenedPatientsAreRecordedOnlyWhenEnabledAndNamedAndFiveAreKept)
{
    // Patient 7 and the workstation both exist, so only the empty name here and the disabled flag
    // in the next call can keep the list empty.
    SetWorkstationPatient(connection.get(), true, "", 1, "7", "Empty name");
    SetWorkstationPatient(connection.get(), false, "Front desk", 1, "7", "Disabled");
    // Asked with the feature enabled, since a disabled query would be empty whatever had been
    // recorded.
    EXPECT_TRUE(WorkstationPatients(connection.get(), true, 3).empty());

    // Records seven patients, more than are kept. Each is inserted into PATIENT first, so that the
    // entry refers to a patient that exists.
    for (int p = 1; p <= 7; ++p) {
        Exec("insert into PATIENT (PATIENTID, CLINICID) values (" + std::to_string(100 + p) + ", 1)");
        SetWorkstationPatient(connection.get(), true, "Front desk", 1, std::to_string(100 + p), "P" + std::to_string(p));
    }
    // Recording went by the name "Front desk" and reading goes by ID 3, so this also shows that
    // the name leads to the right workstation.
    const auto entries = WorkstationPatients(connection.get(), true, 3);
    ASSERT_EQ(static_cast<size_t>(WorkstationPatientsKept), entries.size());
    for (const auto& entry : entries) {
        EXPECT_EQ(3, entry.Record.WorkstationID);
        EXPECT_GT(entry.Record.TimeStamp, 0);
    }
    // Disabled, or the button of no workstation: no list.
    EXPECT_TRUE(WorkstationPatients(connection.get(), false, 3).empty());
    EXPECT_TRUE(WorkstationPatients(connection.get(), true, -1).empty());

    // Each entry reads back by its key and opens its patient with its clinic.
    const TWsOpenDecision open = DecideWorkstationPatient(connection.get(), true, entries.front().Record);
    // The entry was recorded with clinic 1 and its patient is in the database, so the decision is
    // to open, and it carries that clinic along.
    EXPECT_EQ(TWsOpenAction::OpenPatient, open.Action);
    EXPECT_EQ(1, open.ClinicID);
}

TEST_F(WorkstationRecordsTest, OpeningAnEntryClosesOpensOrDoesNothing)
{
    // Workstation 4 has just the entry from SetUp, whose record serves as the key in the cases
    // below.
    const auto room2 = WorkstationPatients(connection.get(), true, 4);
    ASSERT_EQ(1u, room2.size());
    EXPECT_EQ("Nobody", room2[0].Caption);
    // An empty Record means that no entry is given. When enabled, that closes the patient, and so
    // does the entry with clinic 0. A time stamp raised by 1 matches no stored row and leads to
    // nothing, as does every case with the feature disabled, even with a valid record.
    const struct {
        bool Enabled;
        std::optional<TWsRecordDef> Record;
        TWsOpenAction Expected;
    } cases[] = {
        {false, std::nullopt, TWsOpenAction::Nothing},
        {true, std::nullopt, TWsOpenAction::ClosePatient},
        {true, room2[0].Record, TWsOpenAction::ClosePatient},  // clinic 0
        {true, TWsRecordDef{4, room2[0].Record.TimeStamp + 1}, TWsOpenAction::Nothing},
        {false, room2[0].Record, TWsOpenAction::Nothing},
    };
    // Only the action is compared; the clinic in the decision matters when a patient is opened,
    // which none of these cases does.
    for (const auto& c : cases) EXPECT_EQ(c.Expected, DecideWorkstationPatient(connection.get(), c.Enabled, c.Record).Action);
}

}  // namespace
}  // namespace orbenta::fbtest
