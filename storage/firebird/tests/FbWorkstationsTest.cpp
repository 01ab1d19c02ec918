// Workstations and the patients last opened on each, through the Firebird backend on a real
// database.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/util/RecordKeys.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Exceptions.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

// Exercises the workstation list and the recent patients of each workstation through the backend's
// workstations interface. SetUp stores clinics and patients by plain SQL before it opens the
// backend connection, since the entries refer to those patients and take their clinic from them.
// Tests add a workstation, fill its list with old entries through SeedEntries or with current ones
// through OpenPatient, and read it back newest first with Entries. SetWorkstationPatient finds the
// workstation by name, while the select calls take the ID that AddWorkstation returns.
class FbWorkstationsTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (2, 'Other')");
        // Patients 1 to 11 belong to clinic 1 and patient 12 to clinic 2, so an entry for 12 shows
        // whose clinic was stored.
        for (int id = 1; id <= 12; ++id)
            Exec("insert into PATIENT (PATIENTID, CLINICID) values (" + std::to_string(id) + ", " +
                 (id == 12 ? "2" : "1") + ")");
        fb = &Open();
        workstations = connection->GetInterface<IO3DbWorkstationsConnection>();
        ASSERT_TRUE(workstations);
    }
    void TearDown() override
    {
        // The interface is released before the base class takes down the connection behind it.
        workstations = nullptr;
        FbBackendTest::TearDown();
    }

    int32_t AddWorkstation(const std::string& Name, const std::string& Description = "")
    {
        TDbWorkstation workstation;
        workstation.WorkstationName = Name;
        workstation.Description = Description;
        int32_t id = 0;
        workstations->InsertWorkstation(workstation, id);
        return id;
    }
    // Entries of patients 1..Count, patient 1 the oldest, all long before now.
    void SeedEntries(int32_t WorkstationID, int Count)
    {
        // The backend connection is off while the rows are written past it, and on again before
        // the test goes on.
        connection->SetActive(false);
        // The patient number is also the second of the time stamp: patient 3 gets 10:00:03. Count
        // must therefore stay below 60.
        for (int p = 1; p <= Count; ++p)
            Exec("insert into WORKSTATIONPATIENT values (" + std::to_string(WorkstationID) + ", '2024-01-01 10:00:" +
                 (p < 10 ? "0" : "") + std::to_string(p) + "', " + std::to_string(p) + ", 'P" + std::to_string(p) +
                 "')");
        connection->SetConnected(true);
    }
    // The entries newest first, as "patient|description".
    std::vector<std::string> Entries(int32_t WorkstationID)
    {
        IntfPtr<IObDbDataSet> rows;
        workstations->SelectWorkstationPatients(WorkstationID, rows);
        std::vector<std::string> entries;
        for (const TDbWorkstationPatient& entry : Rows<TDbWorkstationPatient>(rows))
            entries.push_back(entry.CurPatientID + "|" + entry.CurPatientDesc);
        return entries;
    }
    // New entries take the current time, which is kept to the millisecond.
    void OpenPatient(const std::string& Workstation, const std::string& PatientID, const std::string& Desc, int32_t Max)
    {
        // Two entries made within one millisecond would share a time stamp, and their order would
        // be open. The pause keeps them apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        workstations->SetWorkstationPatient(Workstation, 1, PatientID, Desc, Max);
    }

    TOb3FirebirdBaseConnection* fb = nullptr;
    IntfPtr<IO3DbWorkstationsConnection> workstations;
};

TEST_F(FbWorkstationsTest, WorkstationsAreStoredChangedAndListed)
{
    const int32_t first = AddWorkstation("PC-Röntgen", "Raum 1");
    const int32_t second = AddWorkstation("PC-2");
    ASSERT_NE(first, second);

    TDbWorkstation read;
    workstations->SelectWorkstation(first, read);
    EXPECT_EQ(first, read.WorkstationID);
    EXPECT_EQ("PC-Röntgen", read.WorkstationName);
    EXPECT_EQ("Raum 1", read.Description);

    read.WorkstationName = "PC-1";
    workstations->UpdateWorkstation(read);
    IntfPtr<IObDbDataSet> rows;
    workstations->SelectWorkstations(rows);
    std::vector<std::string> names;
    for (const TDbWorkstation& w : Rows<TDbWorkstation>(rows)) names.push_back(w.WorkstationName);
    // Releasing the dataset ends its level before the next changes and the depth check at the end.
    rows = nullptr;
    EXPECT_EQ((std::vector<std::string>{"PC-1", "PC-2"}), names);

    workstations->DeleteWorkstation(second);
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the braced list needs a single one.
    for (auto call : {+[](IO3DbWorkstationsConnection& w, int32_t id) {
                          TDbWorkstation unused;
                          w.SelectWorkstation(id, unused);
                      },
                      +[](IO3DbWorkstationsConnection& w, int32_t id) {
                          TDbWorkstation missing;
                          missing.WorkstationID = id;
                          missing.WorkstationName = "gone";
                          w.UpdateWorkstation(missing);
                      }}) {
        try {
            call(*workstations, second);
            // A call that returns without raising has to count as a failure; otherwise the test
            // would pass without checking the message.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ("Workstation " + std::to_string(second) + " not found", std::string(e.what()));
        }
    }
    // The two failed calls must have closed their levels too.
    EXPECT_EQ(0, fb->TransactionDepth());
}

// Opening a patient: a listed entry is refreshed, a new one is added below the maximum and
// otherwise replaces the oldest.
TEST_F(FbWorkstationsTest, RecentPatientsKeepAtMostTheMaximum)
{
    const int32_t ws = AddWorkstation("WS");
    SeedEntries(ws, 10);
    // The list is full at the maximum of 10, so patient 11 takes the place of patient 1 and the
    // count stays at 10.
    OpenPatient("WS", "11", "P11", 10);
    std::vector<std::string> entries = Entries(ws);
    ASSERT_EQ(10u, entries.size());
    EXPECT_EQ("11|P11", entries.front());
    EXPECT_EQ("2|P2", entries.back()) << "patient 1, the oldest, was overwritten";

    // The same patient, given padded, with the same description only moves to the front.
    OpenPatient("WS", PadIdKey30("5"), "P5", 10);
    // Patient 5 moves from the middle to the front and nothing drops out. The padded ID must match
    // the stored "5"; otherwise it would count as a new patient and push out patient 2.
    entries = Entries(ws);
    ASSERT_EQ(10u, entries.size());
    EXPECT_EQ((std::vector<std::string>{"5|P5", "11|P11", "10|P10", "9|P9", "8|P8", "7|P7", "6|P6", "4|P4", "3|P3",
                                        "2|P2"}),
              entries);

    const int32_t small = AddWorkstation("Small");
    SeedEntries(small, 3);
    // With 3 entries and a maximum of 10 there is room, so the entry is added and the oldest one
    // stays.
    OpenPatient("Small", "12", "Other clinic", 10);
    EXPECT_EQ((std::vector<std::string>{"12|Other clinic", "3|P3", "2|P2", "1|P1"}), Entries(small));
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbWorkstationsTest, EntriesCarryTheirPatientsClinicAndAreFoundByTimeStamp)
{
    const int32_t ws = AddWorkstation("WS");
    OpenPatient("WS", "12", "from clinic 2", 10);
    IntfPtr<IObDbDataSet> rows;
    workstations->SelectWorkstationPatients(ws, rows);
    const std::vector<TDbWorkstationPatient> entries = Rows<TDbWorkstationPatient>(rows);
    rows = nullptr;
    ASSERT_EQ(1u, entries.size());
    // OpenPatient passes 1, yet the entry reads 2: the clinic comes from the row of patient 12.
    EXPECT_EQ(2, entries[0].CurDentistID);

    TDbWorkstationPatient found;
    // The time stamp goes back exactly as it was read, so it must survive the way through the
    // database unchanged for the row to be found.
    EXPECT_TRUE(workstations->SelectWorkstationPatient(ws, found, entries[0].TimeStamp));
    EXPECT_EQ("12", found.CurPatientID);
    EXPECT_EQ("from clinic 2", found.CurPatientDesc);
    EXPECT_EQ(2, found.CurDentistID);
    // Both parts of the key count: neither another time at this workstation nor this time at
    // another workstation finds the entry.
    EXPECT_FALSE(workstations->SelectWorkstationPatient(ws, found, entries[0].TimeStamp - 1.0));
    EXPECT_FALSE(workstations->SelectWorkstationPatient(ws + 1, found, entries[0].TimeStamp));
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbWorkstationsTest, AnUnknownOrEmptyWorkstationNameStoresNothing)
{
    AddWorkstation("WS");
    // An unknown name neither raises an error nor creates a workstation entry. An empty name is
    // treated alike and does not fall to the one workstation that exists.
    OpenPatient("Elsewhere", "1", "P1", 10);
    OpenPatient("", "1", "P1", 10);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM WORKSTATIONPATIENT;"), std::vector<std::string>{"0"});
    EXPECT_EQ(0, fb->TransactionDepth());
}

}  // namespace
}  // namespace orbenta::fbtest
