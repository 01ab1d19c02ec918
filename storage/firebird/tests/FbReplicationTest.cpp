// What the replication asks of a Firebird database, on a real one: patient lists, a patient's
// images with the checksums the partners compare, images marked deleted by GUID, and updates of
// a patient found by its link.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/BufferCrc.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/StringList.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

// Noon on 6 May 2024. AddImage adds the image number in days, so image 3 gets noon on 9 May. Half
// days are exact in binary, which allows comparing these times for equality.
const TDateTime kChanged = EncodeDate(2024, 5, 6) + 0.5;

// Patient 5 holds live and deleted images, with and without data. The other patients are near
// misses: one with an empty link, and one in clinic 2 with the same link and an image of the same
// GUID.
class FbReplicationTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (2, 'Other')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, LAST_NAME, CHANGEDTIME) values "
             "(5, 1, 'L5', 'Five', '2024-01-02 03:04:05')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, LAST_NAME, CHANGEDTIME) values "
             "(6, 1, 'L6', 'Six', '2024-02-03 04:05:06')");
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (7, 1, 'unlinked')");
        // Leaves patient 7 without a link, which must keep it out of the clinic's patient list.
        Exec("update PATIENT set PATIENTLINK = '' where PATIENTID = 7");
        // The same link in another clinic is another patient.
        Exec("insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK) values (9, 2, 'L5')");
        long3000.resize(3000);
        // The bytes run 1, 8, 15 and so on, wrapping at 256, so zero bytes occur inside the data
        // too: index 73 gives 512, stored as 0. Code that stopped at a zero byte would get another
        // checksum.
        for (size_t i = 0; i < long3000.size(); ++i) long3000[i] = static_cast<char>(i * 7 + 1);
        AddImage(5, 1, "{A}", "0123456789", false);
        AddImage(5, 2, "{B}", "", false);
        AddImage(5, 3, "{C}", long3000, false);
        AddImage(5, 4, "{D}", "x", true);
        AddImage(5, 5, "{E}", "", true);
        AddImage(9, 1, "{A}", "other clinic", false);
        fb = &Open();
        replication = connection->GetInterface<IO3DbReplicationV1Connection>();
        ASSERT_TRUE(replication);
    }
    void TearDown() override
    {
        // Dropped before the base class cleans up, for the interface comes from the connection.
        replication = nullptr;
        FbBackendTest::TearDown();
    }

    // An image row; empty Data stores no data at all.
    void AddImage(int PatientID, int VNumber, const std::string& Guid, const std::string& Data, bool Deleted)
    {
        // Each image is written over a connection of its own and committed, so the rows are in
        // place before SetUp opens the one under test. Before "::" only namespaces and types are
        // looked up, so fb means the namespace here and not the member.
        std::unique_ptr<fb::TFbDatabase> other = db.Connect();
        other->StartTransaction();
        fb::TFbQuery query(*other);
        query.SetSQL("insert into IMAGE (PATIENTID, VNUMBER, IMAGEGUID, CHANGEDTIME, IMAGEDELETED, IMAGEDATA) "
                     "values (:P, :V, :G, :C, :D, :Data)");
        query.SetInteger("P", PatientID);
        query.SetInteger("V", VNumber);
        query.SetString("G", Guid);
        query.SetDateTime("C", kChanged + VNumber);
        query.SetBoolean("D", Deleted);
        // Null and a blob are different cases for the checksum: an image with null data is
        // expected to report 0.
        if (Data.empty()) query.SetNull("Data");
        else query.SetBlob("Data", Data);
        query.Execute();
        other->Commit();
    }

    // Kept as a member so that the test can compute the expected checksum from the same bytes that
    // were stored.
    std::string long3000;
    TOb3FirebirdBaseConnection* fb = nullptr;
    IntfPtr<IO3DbReplicationV1Connection> replication;
};

TEST_F(FbReplicationTest, PatientInfoListsLiveImagesWithTheirChecksums)
{
    TReplicationV1PatientInfo info;
    replication->Replication_GetPatientInfo(1, "L5", info);
    ASSERT_TRUE(info.PatientExists);
    EXPECT_EQ("Five", info.Patient.Data().LastName);
    // The ID handed out is the padded link, not the record number 5.
    EXPECT_EQ(PadIdKey30("L5"), info.Patient.Data().PatientID);
    // Deleted images appear only here, as GUIDs each ended by a line break, and not in the image
    // list below.
    EXPECT_EQ("{D}\r\n{E}\r\n", info.Patient.GetDeletedImagesText());

    ASSERT_EQ(3, info.Images.Count());
    // The checksum covers 2001 bytes. Shorter data is filled up with zeros, 10 + 1991 for the
    // first image, and of the 3000 bytes only the first 2001 count. The key is "v" followed by the
    // image's VNUMBER.
    const struct {
        const char* Key;
        uint32_t Checksum;
        const char* Guid;
        int Number;
    } want[] = {{"v1", 0xC52A3677u, "{A}", 1},  // ten bytes, then 1991 zero bytes
                {"v2", 0, "{B}", 2},            // no data
                {"v3", BufferCrc32(long3000.data(), 2001, 0), "{C}", 3}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(want[i].Guid);
        const TReplicationV1ImageInfo& image = info.Images.GetItem(i);
        EXPECT_EQ(PadIdKey20(want[i].Key), image.ImageId);
        EXPECT_EQ(want[i].Checksum, image.Checksum);
        EXPECT_EQ(want[i].Guid, image.ImageGuid);
        EXPECT_EQ(kChanged + want[i].Number, image.ChangeTime);
    }
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbReplicationTest, AnUnknownLinkLeavesTheInfoAlone)
{
    TReplicationV1PatientInfo info;
    // The flag and an image are set beforehand to see what the call touches. L6 exists only in
    // clinic 1, so asking clinic 2 must clear the flag but leave the image list as it was.
    info.PatientExists = true;
    info.Images.Add("kept", 1, "{K}", 0);
    replication->Replication_GetPatientInfo(2, "L6", info);
    EXPECT_FALSE(info.PatientExists);
    ASSERT_EQ(1, info.Images.Count());
    EXPECT_EQ("kept", info.Images.GetItem(0).ImageId);
    EXPECT_EQ(0, fb->TransactionDepth());
}

TEST_F(FbReplicationTest, PatientListHoldsTheClinicsLinkedPatients)
{
    TReplicationV1PatientInfoSmallList list;
    replication->Replication_GetPatientList(1, list);
    std::vector<std::string> links;
    for (int i = 0; i < list.Count(); ++i) links.push_back(list.GetItem(i).PatientLink);
    // Sorted because the test makes no demand on the order of the list. Patient 7 is missing for
    // its empty link and patient 9 for its clinic.
    std::sort(links.begin(), links.end());
    EXPECT_EQ((std::vector<std::string>{PadIdKey30("L5"), PadIdKey30("L6")}), links);
    for (int i = 0; i < list.Count(); ++i) {
        if (list.GetItem(i).PatientLink != PadIdKey30("L6")) continue;
        EXPECT_EQ(EncodeDate(2024, 2, 3) + EncodeTime(4, 5, 6, 0), list.GetItem(i).ChangeTime);
    }
}

TEST_F(FbReplicationTest, DeletingByGuidMarksOnlyThatPatientsListedImagesAtOneTime)
{
    TStringList guids;
    // An empty list must mark nothing: the count of 2 is {D} and {E}, already deleted in SetUp.
    replication->Replication_DeleteImages(1, "L5", guids);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM IMAGE WHERE IMAGEDELETED;"), std::vector<std::string>{"2"});

    guids.Add("{A}");
    guids.Add("{C}");
    guids.Add("{unknown}");
    replication->Replication_DeleteImages(1, "L5", guids);
    // AddImage sets no DELETEDTIME, so the condition leaves out {D} and {E} and shows only rows
    // marked by this call. The unknown GUID is passed over without an error.
    const std::vector<std::string> marked =
        Sql("SELECT PATIENTID, IMAGEGUID FROM IMAGE WHERE IMAGEDELETED AND DELETEDTIME IS NOT NULL ORDER BY 1, 2;");
    EXPECT_EQ((std::vector<std::string>{"5|{A}", "5|{C}"}), marked);
    EXPECT_EQ(Sql("SELECT COUNT(DISTINCT DELETEDTIME) FROM IMAGE WHERE IMAGEDELETED AND DELETEDTIME IS NOT NULL;"),
              std::vector<std::string>{"1"});
    // Patient 9 has an image with GUID {A} too, so the GUID alone must not decide which row is
    // marked.
    EXPECT_EQ(Sql("SELECT IMAGEDELETED FROM IMAGE WHERE PATIENTID = 9;"), std::vector<std::string>{"<false>"});
    EXPECT_EQ(Sql("SELECT CHANGEDTIME FROM PATIENT WHERE PATIENTID = 5;"),
              std::vector<std::string>{"2024-01-02 03:04:05.0000"})
        << "the patient is not touched";
}

TEST_F(FbReplicationTest, UpdateFindsThePatientByClinicAndLink)
{
    TDbPatient patient;
    ASSERT_TRUE(fb->SelectPatientByLink(1, "L6", patient, false));
    // After this the object no longer carries the record number 6, so the update has to find the
    // row by clinic and link.
    patient.Data().PatientID = PadIdKey30("L6");  // as the replication hands it over
    patient.Data().LastName = "Sixth";
    replication->Replication_UpdatePatient(patient, false);
    EXPECT_EQ(Sql("SELECT PATIENTID, LAST_NAME FROM PATIENT WHERE PATIENTLINK = 'L6';"),
              std::vector<std::string>{"6|Sixth"});

    // PatientID still holds L6, and only PatientSrcID changes to an unknown link. That no row gets
    // the new name shows that PatientSrcID decides the match, and that a miss neither raises nor
    // inserts a patient.
    patient.Data().PatientSrcID = "nobody";
    patient.Data().LastName = "Lost";
    replication->Replication_UpdatePatient(patient, false);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM PATIENT WHERE LAST_NAME = 'Lost';"), std::vector<std::string>{"0"});
    EXPECT_EQ(0, fb->TransactionDepth());
}

}  // namespace
}  // namespace orbenta::fbtest
