// The clinics, patients and images of the SQL Server backend against the fake server: the numbers
// the counters give with the probe for taken ones, the rows an image is stored in and the index of
// its main row, the patient's bookkeeping after a change of its images, the replication checksum,
// and failures that roll back and reach the caller.
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/BufferCrc.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/win/GlobalMemory.h"
#include "storage/sqlserver/MsSqlBindings.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

class MsSqlRecordsTest : public MsSqlBackendTest {
protected:
    // The image of patient "v12" of clinic 3 with a main image and a small thumbnail.
    void FillImage(TDbImage2D& Image, int32_t VNumber, int32_t Flags = 0)
    {
        Image.SetClinicId(3);
        Image.SetPatientId("v12");
        Image.SetVNumber(VNumber);
        Image.SetImageGuid("{IMAGE}");
        Image.SetToothCodes("11");
        Image.SetFlags(Flags);
        Image.SetCreatedTime(46000.5);
        GiveBlob(Image, DbBlobImage, "main image bytes", 7);
        GiveBlob(Image, DbBlobThumbnail, "thumb", 0);
    }
};

// The counter's proposal passes over numbers already stored (an import), and the counter is
// raised to the number taken; a kept number that is free is stored without asking the counter.
TEST_F(MsSqlRecordsTest, InsertingAnImageTakesTheFirstFreeNumber)
{
    struct Case {
        const char* Name;
        bool KeepNumber;
        int32_t Own;
        std::set<int32_t> Taken;
        int32_t Expected;
        bool AsksCounter;
        bool RaisesCounter;
    };
    for (const Case& c : std::vector<Case>{
             {"the counter's number is free", false, 0, {}, 5, true, false},
             {"numbers past the counter are taken", false, 0, {5, 6}, 7, true, true},
             {"a kept number that is free", true, 9, {5}, 9, false, false},
             {"a kept number that is taken", true, 9, {9, 5}, 6, true, true},
         }) {
        SCOPED_TRACE(c.Name);
        TOb3MsSqlDacBaseConnection& db = Open();
        server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
            if (Starts(Call, "EXEC GetNextImageId")) return Result({"NextImageID"}, {{"5"}});
            if (Starts(Call, "select ImageID from ImageInfo where")) {
                for (const int32_t taken : c.Taken)
                    if (Call.Params.at(2) == Int64ToIdKey20(taken)) return Result({"ImageID"}, {{Call.Params[2]}});
                return Result({"ImageID"}, {});
            }
            return std::nullopt;
        };
        TDbImage2D image(nullptr);
        FillImage(image, c.Own);
        std::string id, guid;
        int32_t number = 0;
        db.InsertImage2D(image, c.KeepNumber, 0, id, guid, number);
        EXPECT_EQ(c.Expected, number);
        EXPECT_EQ(Int64ToIdKey20(c.Expected), id);
        EXPECT_EQ("{IMAGE}", guid);
        EXPECT_EQ(c.AsksCounter, !CallsOf("EXEC GetNextImageId").empty());
        const std::vector<TOdbcCall> counter = CallsOf("update Patients set ImageCounter=?");
        ASSERT_EQ(c.RaisesCounter ? 1u : 0u, counter.size());
        if (c.RaisesCounter) {
            EXPECT_EQ((std::vector<odbc::TOdbcValue>{std::to_string(c.Expected), "3", PadIdKey30("v12")}),
                      counter[0].Params);
        }

        // The record row, then the main image (index 1 of a picture) and the small thumbnail.
        const std::vector<TOdbcCall> info = CallsOf("insert into ImageInfo");
        ASSERT_EQ(1u, info.size());
        EXPECT_EQ("3", info[0].Params.at(0));
        EXPECT_EQ(PadIdKey30("v12"), info[0].Params.at(1));
        EXPECT_EQ(Int64ToIdKey20(c.Expected), info[0].Params.at(2));
        const std::vector<TOdbcCall> blobs = CallsOf("insert into ImageBitmaps");
        ASSERT_EQ(2u, blobs.size());
        EXPECT_EQ("insert into ImageBitmaps (ClinicID,PatientID,ImageID,ImageIndex,CreatedDate,ImageGuid,BitmapType,"
                  "Bitmap) values (?,?,?,?,?,?,?,?)",
                  blobs[0].Sql);
        EXPECT_EQ((std::vector<odbc::TOdbcValue>{"1", "7", "main image bytes"}),
                  (std::vector<odbc::TOdbcValue>{blobs[0].Params.at(3), blobs[0].Params.at(6), blobs[0].Params.at(7)}));
        EXPECT_EQ((std::vector<odbc::TOdbcValue>{"0", "0", "thumb"}),
                  (std::vector<odbc::TOdbcValue>{blobs[1].Params.at(3), blobs[1].Params.at(6), blobs[1].Params.at(7)}));
        EXPECT_EQ(odbc::TOdbcParamType::Binary, blobs[0].ParamTypes.at(7));
        EXPECT_FALSE(db.InTransaction());
        connection.reset();
    }
}

// A document's main image row has index 2: setting the document bit moves it from 1, clearing
// moves it back; other bits leave the rows alone.
TEST_F(MsSqlRecordsTest, TheDocumentFlagMovesTheMainImageRow)
{
    struct Case {
        int32_t Mask;
        bool Set;
        std::vector<std::string> Statements;
        std::vector<odbc::TOdbcValue> IndexParams;
    };
    const std::string flagsSet =
        "update ImageInfo set Flags=IsNull(Flags,0) | ? where ClinicID=? and PatientID=?";
    const std::string flagsCleared =
        "update ImageInfo set Flags=IsNull(Flags,0) & ~? where ClinicID=? and PatientID=?";
    const std::string index =
        "Update ImageBitmaps set ImageIndex=? where ClinicID=? and PatientID=? and (ImageIndex=1 or ImageIndex=2)";
    for (const Case& c : std::vector<Case>{
             {16, true, {flagsSet, index}, {"2", "3", PadIdKey30("v12")}},
             {16, false, {flagsCleared, index}, {"1", "3", PadIdKey30("v12")}},
             {4 | 16, true, {flagsSet, index}, {"2", "3", PadIdKey30("v12")}},
             {4, true, {flagsSet}, {}},
         }) {
        SCOPED_TRACE(c.Mask * (c.Set ? 1 : -1));
        TOb3MsSqlDacBaseConnection& db = Open();
        db.UpdateImages2DFlagsBit(3, "v12", c.Mask, c.Set);
        EXPECT_EQ(c.Statements, Statements());
        EXPECT_EQ((std::vector<odbc::TOdbcValue>{std::to_string(c.Mask), "3", PadIdKey30("v12")}),
                  server.Session.Calls.at(1).Params);
        if (!c.IndexParams.empty()) {
            EXPECT_EQ(c.IndexParams, server.Session.Calls.at(2).Params);
        }
        EXPECT_EQ("commit", server.Trace().at(server.Trace().size() - 2));
        connection.reset();
    }
}

// Deleting an image without dfDeleteForGood keeps its rows, marks it, and adds its GUID to the
// patient's deleted images in "ExtraFields" after those already there; the status mask counts
// the remaining images.
TEST_F(MsSqlRecordsTest, ASoftDeleteKeepsTheRowsAndListsTheGuidWithThePatient)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    TDbPatient before;
    before.SetDeletedImagesText("{FIRST}");
    const std::string stored = MsSqlPatientStorageBlob(db, before);
    server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select Ib.ImageGuid")) return Result({"ImageGuid"}, {{"{SECOND}"}});
        if (Starts(Call, "select ExtraFields")) return Result({"ExtraFields"}, {{stored}});
        if (Starts(Call, "select * from ImageInfo"))
            return Result({"ImageID", "ToothCodes"}, {{Int64ToIdKey20(1), "11"}, {Int64ToIdKey20(2), "11"}});
        return std::nullopt;
    };
    db.DeleteImage2D(3, "v12", "v4", ifTouchPatient | ifRecomputeStatus);
    const std::vector<std::string> statements = Statements();
    EXPECT_TRUE(CallsOf("Delete from").empty());
    const std::vector<TOdbcCall> marked = CallsOf("Update ImageInfo set ImageDeleted=1");
    ASSERT_EQ(1u, marked.size());
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"3", PadIdKey30("v12"), Int64ToIdKey20(4)}),
              (std::vector<odbc::TOdbcValue>{marked[0].Params.at(1), marked[0].Params.at(2), marked[0].Params.at(3)}));

    const std::vector<TOdbcCall> patient = CallsOf("update Patients Set");
    ASSERT_EQ(1u, patient.size());
    EXPECT_EQ("update Patients Set ChangedTime=?, StatusMask=?, ExtraFields=? where ClinicID=? and PatientID=?",
              patient[0].Sql);
    std::string mask(50, '0');
    TeethRegionCountString("11", mask);
    TeethRegionCountString("11", mask);
    EXPECT_EQ(mask, patient[0].Params.at(1));
    TDbPatient after;
    ReadMsSqlPatientStorage(db, patient[0].Params.at(2).value_or(""), after);
    TStringList deleted;
    deleted.SetText(after.GetDeletedImagesText());
    EXPECT_EQ(2, deleted.Count());
    EXPECT_EQ("{FIRST}", deleted[0]);
    EXPECT_EQ("{SECOND}", deleted[1]);
    EXPECT_FALSE(db.InTransaction());

    // For good: both tables' rows go, and no GUID is kept.
    server.ClearCalls();
    db.DeleteImage2D(3, "v12", "v4", dfDeleteForGood);
    EXPECT_EQ((std::vector<std::string>{
                  "Delete from ImageBitmaps where ClinicID=? and  PatientID=? and ImageID=?",
                  "Delete from ImageInfo where ClinicID=? and  PatientID=? and ImageID=?",
              }),
              Statements());
}

// A filter with no IDs gives no dataset and ends its level; one ID reads the whole record of that
// patient, several the list columns of those.
TEST_F(MsSqlRecordsTest, FindPatientsByTheirFilter)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    IntfPtr<IObDbDataSet> patients;
    db.FindPatients(3, std::make_unique<TPatientsSelectFilter>(), patients);
    EXPECT_FALSE(patients);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ((std::vector<std::string>{"begin", "commit", "autocommit"}), server.Trace());

    server.ClearCalls();
    server.Answers = {{"select * from Patients",
                       Result({"ClinicID", "PatientID", "FirstName", "Street"},
                              {{"3", PadIdKey30("v12"), WideText, "Hauptstr. 1"}})}};
    auto one = std::make_unique<TPatientsSelectFilter>();
    one->AddPatientID("v12");
    db.FindPatients(3, std::move(one), patients);
    EXPECT_EQ((std::vector<std::string>{"select * from Patients where ClinicID=? and PatientID=?"}), Statements());
    EXPECT_TRUE(db.InTransaction());  // the dataset holds the level until it is released
    const std::vector<TDbPatient> rows = [&] {
        std::vector<TDbPatient> read(1);
        patients->ReadCurrent(read[0]);
        return read;
    }();
    EXPECT_EQ(WideText, rows[0].Data().FirstName);
    EXPECT_EQ("Hauptstr. 1", rows[0].Data().Street);  // the whole record
    patients = nullptr;
    EXPECT_FALSE(db.InTransaction());

    server.ClearCalls();
    auto several = std::make_unique<TPatientsSelectFilter>();
    several->AddPatientID("v12");
    several->AddPatientID("v13");
    db.FindPatients(3, std::move(several), patients);
    ASSERT_EQ(1u, Statements().size());
    EXPECT_EQ("select * from Patients where ClinicID=? and PatientID in (?,?)", Statements()[0]);
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"3", PadIdKey30("v12"), PadIdKey30("v13")}),
              server.Session.Calls.at(1).Params);
    patients = nullptr;
}

// The replication compares images by the checksum of the first 2001 bytes of the main image's
// data, zero-padded: a 10-byte blob gives the value of those bytes and 1991 zeros.
TEST_F(MsSqlRecordsTest, TheReplicationChecksumCoversTheMainImagesFirstBytes)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    const std::string tenBytes = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
    server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select * from Patients"))
            return Result({"ClinicID", "PatientID", "FirstName"}, {{"3", PadIdKey30("v12"), "Anna"}});
        if (Starts(Call, "select * from ImageInfo"))
            return Result({"ImageID", "ImageGuid", "ChangedTime", "ImageDeleted"},
                          {{Int64ToIdKey20(1), "{LIVE}", "2026-01-02 03:04:05", "0"},
                           {Int64ToIdKey20(2), "{GONE}", "2026-01-02 03:04:05", "1"}});
        if (Starts(Call, "Select * from ImageBitmaps"))
            return Result({"ImageIndex", "ImageGuid", "Bitmap"}, {{"0", "{THUMB}", "t"}, {"1", "{LIVE}", tenBytes}});
        return std::nullopt;
    };
    TReplicationV1PatientInfo info;
    db.Replication_GetPatientInfo(3, "v12", info);
    ASSERT_TRUE(info.PatientExists);
    ASSERT_EQ(1, info.Images.Count());
    EXPECT_EQ(0x6AF3AF45u, info.Images.GetItem(0).Checksum);
    EXPECT_EQ("{THUMB}", info.Images.GetItem(0).ImageGuid);  // the small thumbnail's row names the GUID
    EXPECT_EQ(Int64ToIdKey20(1), info.Images.GetItem(0).ImageId);
    EXPECT_NE(std::string::npos, info.Patient.GetDeletedImagesText().find("{GONE}"));
    EXPECT_FALSE(db.InTransaction());
}

// The updates whose failure was once kept from the caller roll back and raise like every other
// operation; a stale ID of another clinic finds nothing because every statement names the clinic.
TEST_F(MsSqlRecordsTest, FailuresRollBackAndReachTheCaller)
{
    struct Case {
        const char* Name;
        std::function<void(TOb3MsSqlDacBaseConnection&)> Run;
    };
    TDbClinic clinic;
    clinic.Data()->ClinicID = 3;
    clinic.Data()->ClinicName = WideText;
    for (const Case& c : std::vector<Case>{
             {"UpdateClinic", [&](TOb3MsSqlDacBaseConnection& Db) { Db.UpdateClinic(clinic); }},
             {"UpdateClinicID", [](TOb3MsSqlDacBaseConnection& Db) { Db.UpdateClinicID(3, 4); }},
             {"UpdateImages2DFlagsBit",
              [](TOb3MsSqlDacBaseConnection& Db) { Db.UpdateImages2DFlagsBit(3, "v12", 16, true); }},
         }) {
        SCOPED_TRACE(c.Name);
        TOb3MsSqlDacBaseConnection& db = Open();
        server.Session.Fail = [](const TOdbcCall& Call) {
            if (Call.What == TOdbcCall::Kind::Execute) throw odbc::EOdbcError("[FreeTDS][SQL Server]Deadlock", "40001");
        };
        try {
            c.Run(db);
            ADD_FAILURE() << "no error";
        } catch (const odbc::EOdbcError& e) {
            EXPECT_STREQ("[FreeTDS][SQL Server]Deadlock", e.what());
        }
        const std::vector<std::string> trace = server.Trace();
        EXPECT_EQ("rollback", trace.at(trace.size() - 2));
        EXPECT_FALSE(db.InTransaction());
        server.Session.Fail = nullptr;
        connection.reset();
    }
}

// Moving an image gives it the target patient's next number and moves each of its blob rows; a
// target patient that does not exist stops the move before anything changes.
TEST_F(MsSqlRecordsTest, MovingAnImageRenumbersItUnderTheTargetPatient)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    bool targetExists = false;
    server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "select PatientID from Patients"))
            return targetExists ? Result({"PatientID"}, {{Call.Params.at(1)}}) : Result({"PatientID"}, {});
        if (Starts(Call, "Select ImageIndex from ImageBitmaps")) return Result({"ImageIndex"}, {{"0"}, {"1"}});
        if (Starts(Call, "EXEC GetNextImageId")) return Result({"NextImageID"}, {{"8"}});
        return std::nullopt;
    };
    std::string newId;
    int32_t newNumber = 0;
    try {
        db.MoveImageToPatient(3, "v12", "v4", 4, 3, "v13", false, false, newId, newNumber);
        ADD_FAILURE() << "moved";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("Destination patient 3-v13 does not exist", e.what());
    }
    EXPECT_TRUE(CallsOf("Update").empty());

    targetExists = true;
    server.ClearCalls();
    db.MoveImageToPatient(3, "v12", "v4", 4, 3, "v13", false, true, newId, newNumber);
    EXPECT_EQ(8, newNumber);
    EXPECT_EQ(Int64ToIdKey20(8), newId);
    const std::vector<TOdbcCall> info = CallsOf("Update ImageInfo  set");
    ASSERT_EQ(1u, info.size());
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"3", PadIdKey30("v13"), Int64ToIdKey20(8), "3", PadIdKey30("v12"),
                                             Int64ToIdKey20(4)}),
              info[0].Params);
    const std::vector<TOdbcCall> blobs = CallsOf("Update ImageBitmaps  set");
    ASSERT_EQ(2u, blobs.size());
    EXPECT_EQ("0", blobs[0].Params.back());
    EXPECT_EQ("1", blobs[1].Params.back());
    // The source patient's status is recomputed; the target patient is touched and recomputed.
    const std::vector<TOdbcCall> patients = CallsOf("update Patients Set");
    ASSERT_EQ(2u, patients.size());
    EXPECT_EQ("update Patients Set StatusMask=? where ClinicID=? and PatientID=?", patients[0].Sql);
    EXPECT_EQ(PadIdKey30("v12"), patients[0].Params.back());
    EXPECT_EQ("update Patients Set ChangedTime=?, StatusMask=? where ClinicID=? and PatientID=?", patients[1].Sql);
    EXPECT_EQ(PadIdKey30("v13"), patients[1].Params.back());
}

// A patient number from the clinic's counter passes over numbers in use; an own ID in use is
// refused with the patient it belongs to.
TEST_F(MsSqlRecordsTest, InsertingAPatientTakesAFreeID)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    int proposals = 0;
    server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
        if (Starts(Call, "EXEC GetNextPatientId")) return Result({"NextPatientID"}, {{std::to_string(20 + proposals++)}});
        if (Starts(Call, "Select FirstName, LastName from Patients"))
            return Call.Params.at(1) == IntToIdKey30(20) || Call.Params.at(1) == PadIdKey30("v7")
                       ? Result({"FirstName", "LastName"}, {{"Old", "Row"}})
                       : Result({"FirstName", "LastName"}, {});
        return std::nullopt;
    };
    TDbPatient patient;
    patient.Data().DentistID = 3;
    patient.Data().FirstName = WideText;
    std::string id;
    int32_t photoDb = -1;
    db.InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
    EXPECT_EQ(IntToIdKey30(21), id);
    EXPECT_EQ(0, photoDb);
    const std::vector<TOdbcCall> insert = CallsOf("insert into Patients");
    ASSERT_EQ(1u, insert.size());
    EXPECT_EQ(IntToIdKey30(21), insert[0].Params.at(1));
    EXPECT_EQ(WideText, insert[0].Params.at(4));
    EXPECT_EQ(odbc::TOdbcParamType::Unicode, insert[0].ParamTypes.at(4));

    patient.Data().PatientID = "v7";
    try {
        db.InsertPatient(patient, 0, id, photoDb);
        ADD_FAILURE() << "inserted";
    } catch (const EObDbException& e) {
        EXPECT_EQ(0, std::string(e.what()).rfind("Patient ID \"v7\" is already used for patient \"", 0)) << e.what();
    }
    EXPECT_FALSE(db.InTransaction());
}

// Counts answer 0 without a row; marked images are purged blobs first, the old ones by the
// server's clock, and a restored one is the patient's again.
TEST_F(MsSqlRecordsTest, CountsAndMarkedImagesByTheirStatements)
{
    TOb3MsSqlDacBaseConnection& db = Open();
    server.Answers = {{"select Count(PatientID) as PatientCount", Result({"PatientCount"}, {{"7"}})},
                      {"select Count(ImageID) as ImageCount, Count(DISTINCT PatientID)",
                       Result({"ImageCount", "PatientCount"}, {{"5", "2"}})}};
    EXPECT_EQ(7, db.ClinicPatientCount(3));
    EXPECT_EQ(0, db.PatientImageCount(3, "v12"));
    int32_t patients = -1, images = -1;
    db.ClinicPocketIndexRangeCounts(3, 100, 199, patients, images);
    EXPECT_EQ(2, patients);
    EXPECT_EQ(5, images);
    EXPECT_EQ((std::vector<std::string>{
                  "select Count(PatientID) as PatientCount from Patients where  ClinicID=?",
                  "select Count(ImageID) as ImageCount from ImageInfo  where ClinicID=? and PatientID=?  and "
                  "IsNull(ImageDeleted,0)=0",
                  "select Count(ImageID) as ImageCount, Count(DISTINCT PatientID) as PatientCount from ImageInfo where  "
                  "ClinicID=? and PocketIndex>=? and PocketIndex<=?",
              }),
              Statements());

    server.ClearCalls();
    db.DeleteOldDeletedImages(30);
    EXPECT_EQ((std::vector<std::string>{
                  "Delete b from ImageBitmaps b join ImageInfo i on i.ClinicID=b.ClinicID and i.PatientID=b.PatientID "
                  "and i.ImageID=b.ImageID where IsNull(i.ImageDeleted,0)<>0 and i.DeletedTime<GetDate()-?",
                  "Delete from ImageInfo where IsNull(ImageDeleted,0)<>0 and DeletedTime<GetDate()-?",
              }),
              Statements());
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"30"}), server.Session.Calls.at(1).Params);

    server.ClearCalls();
    std::string restored;
    db.RestoreDeletedImage(3, "v12", "v4", true, 0, restored);
    EXPECT_EQ(Int64ToIdKey20(4), restored);
    EXPECT_EQ((std::vector<std::string>{
                  "Update ImageInfo set ImageDeleted=0, DeletedTime=NULL where ClinicID=? and  PatientID=? and "
                  "ImageID=?",
                  "update Patients Set ChangedTime=? where ClinicID=? and PatientID=?",
              }),
              Statements());

    server.ClearCalls();
    std::string found = "stale";
    EXPECT_FALSE(db.PatientImageGuidExists(3, "v12", "{G}", found));
    EXPECT_EQ("", found);
    server.Answers = {{"select ImageBitmaps.ImageID", Result({"ImageID"}, {{Int64ToIdKey20(4)}})}};
    EXPECT_TRUE(db.PatientImageGuidExists(3, "v12", "{G}", found));
    EXPECT_EQ(Int64ToIdKey20(4), found);
    EXPECT_FALSE(db.InTransaction());
}

// The patient list sorts by the one column the value names (dates by their text of style 120),
// and is split at a key of that column; a value that names no column gives no order.
TEST_F(MsSqlRecordsTest, PatientListsSortAndSplitByTheirColumn)
{
    const std::string list = "select ClinicID,PatientID,FirstName,LastName,DateOfBirth, SrcPatientID,StatusIndex,"
                             "CreatedTime,ChangedTime,StatusMask from Patients where ClinicID=?";
    struct Case {
        int32_t SortBy;
        std::string Order;  // empty: none
    };
    for (const Case& c : std::vector<Case>{
             {psPatientID, "PatientID"},
             {psLastName, "LastName"},
             {psBirthDate, "CONVERT(VARCHAR, DateOfBirth, 120)"},
             {psChangedTime, "CONVERT(VARCHAR, ChangedTime, 120)"},
             {psStatusIndex, "StatusIndex"},
             {psPhotoDb, ""},
         }) {
        SCOPED_TRACE(c.SortBy);
        TOb3MsSqlDacBaseConnection& db = Open();
        IntfPtr<IObDbDataSet> rows = db.SelectPatientListEx(3, c.SortBy, false);
        ASSERT_TRUE(rows);
        rows = nullptr;
        EXPECT_EQ((std::vector<std::string>{c.Order.empty() ? list : list + " ORDER BY " + c.Order + " DESC"}),
                  Statements());
        server.ClearCalls();
        TPatientListKey key;
        key.Number = 12;
        key.Text = "M";
        key.Date = 46000;
        rows = db.SelectPatientListFrom(3, c.SortBy, key, true);
        EXPECT_EQ(c.Order.empty(), !rows);
        rows = nullptr;
        EXPECT_FALSE(db.InTransaction());
        if (c.Order.empty()) continue;
        ASSERT_EQ(1u, Statements().size());
        EXPECT_NE(std::string::npos, Statements()[0].find(" < ")) << Statements()[0];
        EXPECT_NE(std::string::npos, Statements()[0].find(" is null) ORDER BY " + c.Order + " DESC"));
        connection.reset();
    }
    TOb3MsSqlDacBaseConnection& db = Open();
    TPatientListKey key;
    key.Number = 12;
    IntfPtr<IObDbDataSet> rows = db.SelectPatientListFrom(3, psPatientID, key, false);
    EXPECT_EQ((std::vector<std::string>{list + " and PatientID >= ? ORDER BY PatientID ASC"}), Statements());
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"3", IntToIdKey30(12)}), server.Session.Calls.at(1).Params);
}

// A clinic without patients is deleted in one batch that answers how many rows went, its first
// result: a driver that gives the delete's own count first would otherwise hide the answer.
TEST_F(MsSqlRecordsTest, DeletingAClinicAnswersTheRowsItRemoved)
{
    for (const char* removed : {"1", "0"}) {
        SCOPED_TRACE(removed);
        TOb3MsSqlDacBaseConnection& db = Open();
        server.Script = [&](const TOdbcCall& Call) -> std::optional<odbc::TOdbcRows> {
            if (Starts(Call, "select count(ClinicID) as PatCnt")) return Result({"PatCnt"}, {{"0"}});
            if (Starts(Call, "SET NOCOUNT ON; delete from Clinics")) return Result({"Removed"}, {{removed}});
            return std::nullopt;
        };
        if (std::string(removed) == "1") {
            db.DeleteClinic(3);
            EXPECT_EQ("commit", server.Trace().at(server.Trace().size() - 2));
        } else {
            try {
                db.DeleteClinic(3);
                ADD_FAILURE() << "no error";
            } catch (const EObDbException& e) {
                EXPECT_STREQ("Clinic 3 not found", e.what());
            }
            EXPECT_EQ("rollback", server.Trace().at(server.Trace().size() - 2));
        }
        EXPECT_EQ("SET NOCOUNT ON; delete from Clinics where ClinicID=?; select @@ROWCOUNT as Removed; SET NOCOUNT OFF",
                  Statements().back());
        connection.reset();
    }
}

}  // namespace
}  // namespace orbenta::mssqltest
