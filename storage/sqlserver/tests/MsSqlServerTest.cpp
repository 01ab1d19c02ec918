// The SQL Server backend on a real server, when one is named (skipped otherwise):
// ORBENTA_TEST_MSSQL holds an ODBC data source (FreeTDS), ORBENTA_TEST_MSSQL_DATABASE a database
// of the current schema that the database installer made, ORBENTA_TEST_MSSQL_USER and
// ORBENTA_TEST_MSSQL_PASSWORD its login (none: Windows login), ORBENTA_TEST_MSSQL_TRUST=1 trusts a
// server certificate no authority signed (a test server's own); without it the FreeTDS
// configuration must name the certificate authorities ("ca file" in its section [global]). The
// backend connects with the settings a user would store, so the driver also judges our mapping of
// them (encryption, the certificate check). The tests remove the settings and records they write.
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/BufferCrc.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"
#include "model/storage_api/ConfigRecords.h"
#include "platform/rtl/Guid.h"
#include "model/storage_api/SelectFilters.h"
#include "platform/tests/TestSupport.h"
#include "storage/odbc/tests/TestSqlServer.h"
#include "storage/sqlserver/Ob3MsSqlDacExternalImagesConnection.h"
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

// The base fixture supplies factories and connection; this one exchanges the session opener, so
// that the same backend code talks to the real driver. A test opens the backend with OpenReal and
// marks what it writes with name, which is how the cleanup and the queries find the test's own
// rows in a database that may hold others.
class MsSqlServerTest : public MsSqlBackendTest {
protected:
    void SetUp() override
    {
        // The skip has to come before the base SetUp. googletest still calls TearDown after a
        // skip, and TearDown takes an empty factories as the sign that the base fixture has
        // nothing to undo.
        if (odbc::TestSqlServerDataSource().empty() || odbc::TestEnvOr("ORBENTA_TEST_MSSQL_DATABASE").empty())
            GTEST_SKIP() << "no SQL Server named in ORBENTA_TEST_MSSQL and ORBENTA_TEST_MSSQL_DATABASE";
        MsSqlBackendTest::SetUp();
        // The real driver in place of the fake: the data source names the server.
        auto* opener = dynamic_cast<TSqlServerSessionOpener*>(
            factories->Dependencies().Find(SqlServerSessionOpenerName, true));
        // The parameters arrive const, so a copy takes the data source name. Everything else stays
        // as the backend derived it from the settings, which is what puts that mapping before the
        // real driver.
        opener->Open = [](const odbc::TOdbcConnectParams& Params) -> std::unique_ptr<odbc::IOdbcSession> {
            odbc::TOdbcConnectParams params = Params;
            params.Dsn = odbc::TestSqlServerDataSource();
            return std::make_unique<odbc::TOdbcConnection>(params);
        };
        opener->ChecksCertificates = nullptr;  // the driver's own configuration decides
        // Eight characters of the GUID text, from index 1 on, follow the 12 characters of the
        // prefix, so name has 20 characters and differs from run to run. The test of the scoped
        // settings relies on that prefix length.
        name = "OrbentaTest_" + TGUID::NewGuid().ToString().substr(1, 8);
    }
    void TearDown() override
    {
        // A test may have closed its connection itself, as the one for external images does with
        // connection.reset(); then there is nothing to delete through and the settings are left
        // out here.
        if (connection && connection->IsConnected()) {
            auto& db = dynamic_cast<TOb3MsSqlDacBaseConnection&>(*connection);
            try {
                // These deletes run after tests that wrote no setting too, so they must not mind
                // missing rows. They cover what the settings tests store under name and group
                // 9000, also when a failed ASSERT ended such a test early.
                db.DeleteGlobalSetting(name);
                db.DeleteSettingInAllScopes(name, 9000);
                db.DeleteSettingsGroup(9000);
            } catch (const std::exception& e) {
                // ADD_FAILURE reports the problem without leaving the function, so the base
                // TearDown below still runs.
                ADD_FAILURE() << "cannot remove the test's settings: " << e.what();
            }
        }
        if (factories) MsSqlBackendTest::TearDown();
    }
    // The backend of Key, its settings in Section.
    TOb3MsSqlDacBaseConnection& OpenReal(const std::string& Key = "Ob3DbSqlServer",
                                         const std::string& Section = "SqlServerDac")
    {
        // The settings are written to memory under the names the backend reads, then handed to the
        // factory of Key. Section has to be the one that belongs to that key: the external images
        // variant passes "SqlServerDacExtImgs" along with its own key.
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        // The opener set in SetUp puts its own Dsn into the connect parameters, so the server
        // reached is the one of ORBENTA_TEST_MSSQL, whatever text is stored here.
        storage->WriteString(Section, "DataSource", "from-the-data-source");
        storage->WriteString(Section, "InitialCatalog", odbc::TestEnvOr("ORBENTA_TEST_MSSQL_DATABASE"));
        const std::string user = odbc::TestEnvOr("ORBENTA_TEST_MSSQL_USER");
        // 1 selects the Windows login, 0 the login by user name and password; an empty user
        // variable therefore decides for Windows.
        storage->WriteInteger(Section, "Authentication", user.empty() ? 1 : 0);
        storage->WriteString(Section, "UserName", user);
        storage->WriteString(Section, "Password", odbc::TestEnvOr("ORBENTA_TEST_MSSQL_PASSWORD"));
        // Exactly "1" switches the trust on. Any other text, "true" included, leaves the
        // certificate to be checked.
        storage->WriteBool(Section, "TrustServerCertificate", odbc::TestEnvOr("ORBENTA_TEST_MSSQL_TRUST") == "1");
        connection = CreateDbConnection(*factories, Key, *storage);
        connection->SetConnected(true);
        // The fixture keeps the ownership: the reference is good until connection is reset or
        // replaced by another OpenReal. A backend of another class makes the cast throw
        // std::bad_cast, which fails the test at once.
        return dynamic_cast<TOb3MsSqlDacBaseConnection&>(*connection);
    }
    // A clinic named after the test with one patient; their IDs.
    std::pair<int32_t, std::string> NewClinicWithPatient(TOb3MsSqlDacBaseConnection& Db)
    {
        // The clinic comes first because its new ID goes into the patient's DentistID.
        // InsertClinic returns that ID through its last argument.
        TDbClinic clinic;
        clinic.Data()->ClinicName = name;
        int32_t clinicId = 0;
        Db.InsertClinic(clinic, true, clinicId);
        TDbPatient patient;
        patient.Data().DentistID = clinicId;
        patient.Data().LastName = "Source";
        patient.PrepareForInsert(true, false);
        std::string id;
        int32_t photoDb = 0;
        Db.InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
        // The caller has to delete the patient and the clinic again, since TearDown removes
        // settings and no records.
        return {clinicId, id};
    }

    // Marks the rows of one test; set in SetUp once per test.
    std::string name;
};

TEST_F(MsSqlServerTest, TheBackendOpensAndKeepsGlobalSettingsWhole)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    std::string version;
    db.CheckDbVersion(version);
    EXPECT_EQ("6.0", version);

    std::string value;
    // Checked before the first write, so that the value read later can come from nowhere but this
    // test.
    EXPECT_FALSE(db.GetGlobalSetting(name, value));
    db.SetGlobalSetting(name, "first");
    db.SetGlobalSetting(name, WideText);
    EXPECT_TRUE(db.GetGlobalSetting(name, value));
    EXPECT_EQ(WideText, value);
    // The count bypasses the backend's getter, which could not tell one row from two. After
    // "first" and WideText there must be one row, so the second call changed the row and added
    // none. Values come back as texts, hence "1".
    EXPECT_EQ("1", db.Query("select count(*) as n from Settings where Name=:Name", {{"Name", name}}).FirstValue("n"));
    db.DeleteGlobalSetting(name);
    EXPECT_FALSE(db.GetGlobalSetting(name, value));
}

TEST_F(MsSqlServerTest, ScopedSettingsGoThroughTheProceduresWithUnicodeValues)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    TSettingsScope scope;
    // Index 12 is where the GUID part of name begins: OrbentaTest_1A2B3C4D gives WS-1A2B3C. A
    // computer name of its own keeps the search by scope below down to this test's row.
    scope.ComputerName = "WS-" + name.substr(12, 6);
    scope.UserName = "anna";
    db.SetSettingsScope(scope);
    // Group 9000 with scope mask 10; SetSetting and GetSetting below pass the same mask. TearDown
    // deletes this group by its number.
    TDbSettingsGroup group{9000, 10};
    db.SetSettingsGroup(group);
    TDbSettingsGroup loaded;
    ASSERT_TRUE(db.LoadSettingsGroup(9000, loaded));
    EXPECT_EQ(10, loaded.ScopeMask);

    db.SetSetting(name, 9000, WideText, 10);
    std::string value;
    EXPECT_TRUE(db.GetSetting(name, 9000, value, 10));
    EXPECT_EQ(WideText, value);
    // The other fields of the scope stay at their defaults. The value written under mask 10 must
    // be found by computer and user name alone, without the scope set on the connection.
    TSettingsScope exact;
    exact.ComputerName = scope.ComputerName;
    exact.UserName = "anna";
    EXPECT_TRUE(db.GetSettingOfScope(name, exact, value, 9000));
    EXPECT_EQ(WideText, value);

    IntfPtr<IObDbDataSet> rows;
    db.GetSettingInAllScopes(name, 9000, rows);
    const std::vector<TDbSettingsScopeValue> values = Rows<TDbSettingsScopeValue>(rows);
    ASSERT_EQ(1u, values.size());
    EXPECT_EQ(scope.ComputerName, values[0].ComputerName);
    EXPECT_EQ(WideText, values[0].Value);
    // A dataset can hold its transaction open until it is released, as the log test in
    // MsSqlServicesTest checks. It is let go before the next call so that the final InTransaction
    // check can hold.
    rows = nullptr;

    // The arguments after the last four are the output; before it, numbers and texts go in pairs.
    // Two pairs carry the computer and the user, the other two are 0 with an empty text, and one
    // scope has to match.
    db.GetSettingsScopes(0, "", 3, scope.ComputerName, 3, "anna", 0, "", rows);
    EXPECT_EQ(1u, Rows<TDbSettingsScope>(rows).size());
    rows = nullptr;
    db.DeleteSettingOfScope(name, 9000, exact);
    EXPECT_FALSE(db.GetSettingOfScope(name, exact, value, 9000));
    EXPECT_FALSE(db.InTransaction());
}

// A clinic with two patients, an image stored, read, moved and deleted through the backend: the
// server's counters, the rows and the patient's bookkeeping as the program relies on them.
TEST_F(MsSqlServerTest, APatientsImagesAreStoredReadMovedAndDeleted)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    // The schema keeps names and notes as 8-bit texts of the server's code page.
    const std::string latinText = "Zo\xC3\xAB M\xC3\xBCller";
    TDbClinic clinic;
    clinic.Data()->ClinicName = name;
    clinic.Data()->Description = latinText;
    int32_t clinicId = 0;
    db.InsertClinic(clinic, true, clinicId);
    ASSERT_GT(clinicId, 0);
    std::vector<std::string> patients;
    // Two patients of the same clinic: the image is stored with patients[0] and later moved to
    // patients[1]. The loop order fixes which is which.
    for (const char* last : {"Source", "Target"}) {
        TDbPatient patient;
        patient.Data().DentistID = clinicId;
        patient.Data().FirstName = latinText;
        patient.Data().LastName = last;
        patient.PrepareForInsert(true, false);
        std::string id;
        int32_t photoDb = 0;
        db.InsertPatient(patient, ipoBackendSuppliesID, id, photoDb);
        patients.push_back(id);
    }
    ASSERT_NE(patients[0], patients[1]);

    TDbImage2D image(nullptr);
    image.SetClinicId(clinicId);
    image.SetPatientId(patients[0]);
    image.SetImageGuid(TGUID::NewGuid().ToString());
    image.SetToothCodes("11");
    image.SetNotes(latinText);
    image.SetCreatedTime(Now());
    const std::string mainBytes(5000, '\x5A');
    GiveBlob(image, DbBlobImage, mainBytes, 7);
    GiveBlob(image, DbBlobThumbnail, "thumb", 7);
    std::string imageId, guid;
    int32_t number = 0;
    // The two flags ask the backend to keep the patient's row in step with the image; the status
    // mask checked below depends on it. As the patient is new, the image's number must be 1.
    db.InsertImage2D(image, false, ifTouchPatient | ifRecomputeStatus, imageId, guid, number);
    EXPECT_EQ(1, number);

    TDbImage2D read(nullptr);
    // The flags name the parts to fetch. The main image's bytes are compared below, so rmImageData
    // must be among them.
    db.SelectImage2D(clinicId, patients[0], imageId, read, rmFullRecord | rmSmallThumbnail | rmImageData);
    EXPECT_EQ(latinText, read.GetNotes());
    EXPECT_EQ(image.GetImageGuid(), read.GetImageGuid());
    const TDbImageBlob data = read.GetImageBitmap();
    // ASSERT rather than EXPECT: with a shorter block the memcmp below would read past its end.
    ASSERT_EQ(mainBytes.size(), BlobByteCount(data));
    // The blob holds a global memory handle, not an address. GlobalLock yields the address, and
    // GlobalUnlock has to follow once the bytes are compared.
    EXPECT_EQ(0, std::memcmp(GlobalLock(data.Handle), mainBytes.data(), mainBytes.size()));
    GlobalUnlock(data.Handle);
    TDbPatient source;
    ASSERT_TRUE(db.SelectPatient(clinicId, patients[0], source, false));
    EXPECT_EQ(latinText, source.Data().FirstName);
    // The mask has 50 places, all '0' for a patient without images. Storing one must set at least
    // one place; which one is left open here.
    EXPECT_NE(std::string(50, '0'), source.Data().ImgStatusMask);

    TReplicationV1PatientInfo info;
    db.Replication_GetPatientInfo(clinicId, patients[0], info);
    // The checksum read from the server is compared with one computed here from the 5000 original
    // bytes, so both ways of computing have to agree.
    ASSERT_EQ(1, info.Images.Count());
    EXPECT_EQ(ReplicationImageChecksum(mainBytes), info.Images.GetItem(0).Checksum);

    std::string movedId;
    int32_t movedNumber = 0;
    // The image gets an ID under the new patient, returned in movedId. From here on imageId is of
    // use only to show that the first patient no longer has the image.
    db.MoveImageToPatient(clinicId, patients[0], imageId, number, clinicId, patients[1], true, true, movedId,
                          movedNumber);
    EXPECT_FALSE(db.ImageExists(clinicId, patients[0], imageId));
    EXPECT_TRUE(db.ImageExists(clinicId, patients[1], movedId));

    db.DeleteImage2D(clinicId, patients[1], movedId, ifTouchPatient | ifRecomputeStatus);
    EXPECT_FALSE(db.ImageExists(clinicId, patients[1], movedId));
    TDbPatient target;
    ASSERT_TRUE(db.SelectPatient(clinicId, patients[1], target, false));
    // This delete goes without dfDeleteForGood and leaves the image's GUID in the patient's text
    // of deleted images. It is the GUID given before the insert, so it has also survived the move.
    EXPECT_NE(std::string::npos, target.GetDeletedImagesText().find(image.GetImageGuid()));
    EXPECT_EQ(std::string(50, '0'), target.Data().ImgStatusMask);

    // The patients go before the clinic they belong to. Both checks that follow ask for rows that
    // existed a moment ago.
    for (const std::string& patient : patients) db.DeletePatient(clinicId, patient, "");
    EXPECT_FALSE(db.PatientExists(clinicId, patients[0]));
    db.DeleteClinic(clinicId);
    EXPECT_FALSE(db.ClinicExists(clinicId));
    EXPECT_FALSE(db.InTransaction());
}

// A printer profile with its items, a workstation with its recent patients and a log message
// through the server's identity columns, the log procedure and view; each removed again.
TEST_F(MsSqlServerTest, APrinterProfileAWorkstationAndLogMessagesKeepTheirRows)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    TDbPrinterProfile profile;
    profile.ProfileName = name;
    profile.Orientation = 1;
    for (int i = 0; i < 2; ++i) {
        auto item = std::make_unique<TDbPrinterProfileItem>();
        item->SlotIndex = i;
        item->Caption = "slot " + std::to_string(i);
        // Gives 0.5 and 0.75, both exact in binary, so the value can make the trip to the server
        // and back without loss.
        item->RectRight = 0.5 + i * 0.25;
        profile.AddItem(std::move(item));
    }
    db.InsertPrinterProfile(profile);
    ASSERT_GT(profile.ProfileID, 0);
    EXPECT_GT(profile.GetItem(1).ItemID, profile.GetItem(0).ItemID);
    TDbPrinterProfile loaded;
    db.LoadPrinterProfile(profile.ProfileID, true, loaded);
    EXPECT_EQ(name, loaded.ProfileName);
    ASSERT_EQ(2, loaded.GetItemCount());
    EXPECT_DOUBLE_EQ(0.75, loaded.GetItem(1).RectRight);
    // Kept before the update because the update with items deletes the slot rows and inserts them
    // anew; the identity column then gives the first item a higher number than this one.
    const int32_t firstSlot = profile.GetItem(0).ItemID;
    db.UpdatePrinterProfile(profile, true);
    EXPECT_GT(profile.GetItem(0).ItemID, firstSlot);
    db.DeletePrinterProfile(profile.ProfileID);
    EXPECT_THROW(db.LoadPrinterProfile(profile.ProfileID, false, loaded), EObDbException);

    TDbWorkstation workstation;
    workstation.WorkstationName = name;
    int32_t workstationId = 0;
    db.InsertWorkstation(workstation, workstationId);
    ASSERT_GT(workstationId, 0);
    // With at most 2 entries: v1 is added, the second v1 refreshes it, v2 fills the list, and v3
    // overwrites the oldest, v1. Newest first, v3 and v2 remain.
    for (const char* patient : {"v1", "v1", "v2", "v3"}) db.SetWorkstationPatient(name, 1, patient, patient, 2);
    IntfPtr<IObDbDataSet> entries;
    db.SelectWorkstationPatients(workstationId, entries);
    const std::vector<TDbWorkstationPatient> recent = Rows<TDbWorkstationPatient>(entries);
    entries = nullptr;
    ASSERT_EQ(2u, recent.size());
    EXPECT_EQ("v3", recent[0].CurPatientID);
    EXPECT_EQ("v2", recent[1].CurPatientID);
    TDbWorkstationPatient entry;
    // The time stamp serves as the key of an entry within its workstation, so the value just read
    // must find the same row again.
    EXPECT_TRUE(db.SelectWorkstationPatient(workstationId, entry, recent[1].TimeStamp));
    db.DeleteWorkstation(workstationId);
    TDbWorkstation gone;
    EXPECT_THROW(db.SelectWorkstation(workstationId, gone), EObDbException);

    // A time no other row has, so that the delete removes this row alone.
    const TDateTime time = EncodeDate(2001, 2, 3) + 0.4321;
    TDbLogMessage message;
    message.Kind = 12;
    message.EffectiveUserName = name;
    message.Text = WideText;
    message.State = 2;
    message.Time = time;
    db.InsertLogMessage(message);
    TDbSelectFilters filters;
    // The filter on the test's own user name leaves out log rows of others; without it the limit
    // of 10 might cut off the row looked for.
    filters.Add(std::make_unique<TUserNameFilter>(name));
    IntfPtr<IObDbDataSet> rows;
    db.SelectLogMessages(&filters, 10, rows);
    const std::vector<TDbLogMessage> logged = Rows<TDbLogMessage>(rows);
    rows = nullptr;
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ(WideText, logged[0].Text);
    EXPECT_EQ(2, logged[0].State);
    // A TDateTime counts days, so 1.0 / 86400 is one second. The window on both sides leaves room
    // for rounding of the stored time, which a comparison for equality could miss.
    db.DeleteLogMessages(time - 1.0 / 86400, time + 1.0 / 86400);
    db.SelectLogMessages(&filters, 10, rows);
    EXPECT_TRUE(Rows<TDbLogMessage>(rows).empty());
    rows = nullptr;
    EXPECT_FALSE(db.InTransaction());
}

// The variant with external images on the server: the rows of the main image and the large
// thumbnail hold no bitmap, the files hold the bytes and come back on reading, and a delete for
// good takes them along.
TEST_F(MsSqlServerTest, AnExternalImageLiesAsFilesBesideItsRows)
{
    // Both calls come before OpenReal, because the factories can create a backend of this key only
    // once its class is installed and registered.
    InstallSqlServerExternalImagesBackend();
    RegisterDbConnectionFactories(*factories, dbbSqlServerExtImgs);
    testing_support::TTempFolder folder("mssqlreal");
    const std::string images = folder.PathOf("Images");
    auto& db = dynamic_cast<TOb3MsSqlDacExternalImagesConnection&>(OpenReal("Ob3DbSqlServerExtImgs", "SqlServerDacExtImgs"));
    // The root must be set before the first insert, for the bitmaps are written below it.
    db.SetImagesRoot(images);
    const auto [clinicId, patientId] = NewClinicWithPatient(db);

    TDbImage2D image(nullptr);
    image.SetClinicId(clinicId);
    image.SetPatientId(patientId);
    image.SetImageGuid(TGUID::NewGuid().ToString());
    image.SetCreatedTime(Now());
    const std::string mainBytes(5000, '\x5A');
    GiveBlob(image, DbBlobImage, mainBytes, 7);
    GiveBlob(image, DbBlobThumbnail, "thumb", 0);
    GiveBlob(image, DbBlobLargeThumbnail, "large", 5);
    std::string imageId, guid;
    int32_t number = 0;
    db.InsertImage2D(image, false, 0, imageId, guid, number);
    // The path is built from the number and GUID the insert returned, and kept in a variable so
    // that the same file can be looked for after the delete.
    const std::string file = db.ImageFile(clinicId, patientId, number, guid, TExternalImageKind::Image);
    EXPECT_EQ(mainBytes, testing_support::ReadWholeFile(file));
    EXPECT_TRUE(std::filesystem::exists(db.ImageFile(clinicId, patientId, number, guid, TExternalImageKind::LargeThumbnail)));
    // count(Bitmap) counts values that are not null, so "0" means that rows may exist but hold no
    // bitmap. The row with ImageIndex 0 is left out of the condition.
    EXPECT_EQ("0", db.Query("select count(Bitmap) as n from ImageBitmaps where ClinicID=:ClinicID and "
                            "PatientID=:PatientID and ImageIndex<>0",
                            {{"ClinicID", MsSqlInteger(clinicId)}, {"PatientID", patientId}})
                       .FirstValue("n"));

    TDbImage2D read(nullptr);
    db.SelectImage2D(clinicId, patientId, imageId, read, rmFullRecord | rmLargeThumbnail | rmImageData);
    const TDbImageBlob data = read.GetImageBitmap();
    ASSERT_EQ(mainBytes.size(), BlobByteCount(data));
    EXPECT_EQ(0, std::memcmp(GlobalLock(data.Handle), mainBytes.data(), mainBytes.size()));
    GlobalUnlock(data.Handle);

    db.DeleteImage2D(clinicId, patientId, imageId, dfDeleteForGood);
    EXPECT_FALSE(std::filesystem::exists(file));
    db.DeletePatient(clinicId, patientId, "");
    db.DeleteClinic(clinicId);
    EXPECT_FALSE(db.InTransaction());
    // The connection goes before the classes of its backend are taken back; an empty set then
    // leaves the variant uninstalled for the tests that follow. TearDown finds connection empty
    // and skips the settings, of which this test wrote none.
    connection.reset();
    SetDbBackendClasses(dbbSqlServerExtImgs, {});
}

}  // namespace
}  // namespace orbenta::mssqltest
