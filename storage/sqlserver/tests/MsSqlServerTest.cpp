// The SQL Server backend on a real server, when one is named (skipped otherwise):
// ORBENTA_TEST_MSSQL holds an ODBC data source (FreeTDS), ORBENTA_TEST_MSSQL_DATABASE a database
// of the current schema that the database installer made, ORBENTA_TEST_MSSQL_USER and
// ORBENTA_TEST_MSSQL_PASSWORD its login (none: Windows login), ORBENTA_TEST_MSSQL_TRUST=1 trusts a
// server certificate no authority signed (a test server's own); without it the FreeTDS
// configuration must name the certificate authorities ("ca file" in its section [global]). The
// backend connects with the settings a user would store, so the driver also judges our mapping of
// them (encryption, the certificate check). The tests remove the settings and records they write.
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "storage/sqlserver/tests/MsSqlBackendTestSupport.h"

namespace orbenta::mssqltest {
namespace {

std::string EnvOr(const char* Name, const std::string& Default = "")
{
    const char* value = std::getenv(Name);
    return value != nullptr && *value != '\0' ? value : Default;
}


class MsSqlServerTest : public MsSqlBackendTest {
protected:
    void SetUp() override
    {
        if (EnvOr("ORBENTA_TEST_MSSQL").empty() || EnvOr("ORBENTA_TEST_MSSQL_DATABASE").empty())
            GTEST_SKIP() << "no SQL Server named in ORBENTA_TEST_MSSQL and ORBENTA_TEST_MSSQL_DATABASE";
        MsSqlBackendTest::SetUp();
        // The real driver in place of the fake: the data source names the server.
        auto* opener = dynamic_cast<TSqlServerSessionOpener*>(
            factories->Dependencies().Find(SqlServerSessionOpenerName, true));
        opener->Open = [](const odbc::TOdbcConnectParams& Params) -> std::unique_ptr<odbc::IOdbcSession> {
            odbc::TOdbcConnectParams params = Params;
            params.Dsn = EnvOr("ORBENTA_TEST_MSSQL");
            return std::make_unique<odbc::TOdbcConnection>(params);
        };
        opener->ChecksCertificates = nullptr;  // the driver's own configuration decides
        name = "OrbentaTest_" + TGUID::NewGuid().ToString().substr(1, 8);
    }
    void TearDown() override
    {
        if (connection && connection->IsConnected()) {
            auto& db = dynamic_cast<TOb3MsSqlDacBaseConnection&>(*connection);
            try {
                db.DeleteGlobalSetting(name);
                db.DeleteSettingInAllScopes(name, 9000);
                db.DeleteSettingsGroup(9000);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "cannot remove the test's settings: " << e.what();
            }
        }
        if (factories) MsSqlBackendTest::TearDown();
    }
    TOb3MsSqlDacBaseConnection& OpenReal()
    {
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        storage->WriteString("SqlServerDac", "DataSource", "from-the-data-source");
        storage->WriteString("SqlServerDac", "InitialCatalog", EnvOr("ORBENTA_TEST_MSSQL_DATABASE"));
        const std::string user = EnvOr("ORBENTA_TEST_MSSQL_USER");
        storage->WriteInteger("SqlServerDac", "Authentication", user.empty() ? 1 : 0);
        storage->WriteString("SqlServerDac", "UserName", user);
        storage->WriteString("SqlServerDac", "Password", EnvOr("ORBENTA_TEST_MSSQL_PASSWORD"));
        storage->WriteBool("SqlServerDac", "TrustServerCertificate", EnvOr("ORBENTA_TEST_MSSQL_TRUST") == "1");
        connection = CreateDbConnection(*factories, "Ob3DbSqlServer", *storage);
        connection->SetConnected(true);
        return dynamic_cast<TOb3MsSqlDacBaseConnection&>(*connection);
    }

    std::string name;
};

TEST_F(MsSqlServerTest, TheBackendOpensAndKeepsGlobalSettingsWhole)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    std::string version;
    db.CheckDbVersion(version);
    EXPECT_EQ("6.0", version);

    std::string value;
    EXPECT_FALSE(db.GetGlobalSetting(name, value));
    db.SetGlobalSetting(name, "first");
    db.SetGlobalSetting(name, WideText);
    EXPECT_TRUE(db.GetGlobalSetting(name, value));
    EXPECT_EQ(WideText, value);
    EXPECT_EQ("1", db.Query("select count(*) as n from Settings where Name=:Name", {{"Name", name}}).FirstValue("n"));
    db.DeleteGlobalSetting(name);
    EXPECT_FALSE(db.GetGlobalSetting(name, value));
}

TEST_F(MsSqlServerTest, ScopedSettingsGoThroughTheProceduresWithUnicodeValues)
{
    TOb3MsSqlDacBaseConnection& db = OpenReal();
    TSettingsScope scope;
    scope.ComputerName = "WS-" + name.substr(12, 6);
    scope.UserName = "anna";
    db.SetSettingsScope(scope);
    TDbSettingsGroup group{9000, 10};
    db.SetSettingsGroup(group);
    TDbSettingsGroup loaded;
    ASSERT_TRUE(db.LoadSettingsGroup(9000, loaded));
    EXPECT_EQ(10, loaded.ScopeMask);

    db.SetSetting(name, 9000, WideText, 10);
    std::string value;
    EXPECT_TRUE(db.GetSetting(name, 9000, value, 10));
    EXPECT_EQ(WideText, value);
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
    rows = nullptr;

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
    for (const auto& [kind, bytes] : std::vector<std::pair<uint8_t, std::string>>{{DbBlobImage, mainBytes},
                                                                                 {DbBlobThumbnail, "thumb"}}) {
        TDbImageBlob blob;
        blob.Kind = kind;
        blob.Handle = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(blob.Handle), bytes.data(), bytes.size());
        GlobalUnlock(blob.Handle);
        blob.Size = static_cast<int32_t>(bytes.size());
        blob.Format = 7;
        image.SetBitmap(kind, blob);
    }
    std::string imageId, guid;
    int32_t number = 0;
    db.InsertImage2D(image, false, ifTouchPatient | ifRecomputeStatus, imageId, guid, number);
    EXPECT_EQ(1, number);

    TDbImage2D read(nullptr);
    db.SelectImage2D(clinicId, patients[0], imageId, read, rmFullRecord | rmSmallThumbnail | rmImageData);
    EXPECT_EQ(latinText, read.GetNotes());
    EXPECT_EQ(image.GetImageGuid(), read.GetImageGuid());
    const TDbImageBlob data = read.GetImageBitmap();
    ASSERT_EQ(mainBytes.size(), BlobByteCount(data));
    EXPECT_EQ(0, std::memcmp(GlobalLock(data.Handle), mainBytes.data(), mainBytes.size()));
    GlobalUnlock(data.Handle);
    TDbPatient source;
    ASSERT_TRUE(db.SelectPatient(clinicId, patients[0], source, false));
    EXPECT_EQ(latinText, source.Data().FirstName);
    EXPECT_NE(std::string(50, '0'), source.Data().ImgStatusMask);

    TReplicationV1PatientInfo info;
    db.Replication_GetPatientInfo(clinicId, patients[0], info);
    ASSERT_EQ(1, info.Images.Count());
    EXPECT_EQ(ReplicationImageChecksum(mainBytes), info.Images.GetItem(0).Checksum);

    std::string movedId;
    int32_t movedNumber = 0;
    db.MoveImageToPatient(clinicId, patients[0], imageId, number, clinicId, patients[1], true, true, movedId,
                          movedNumber);
    EXPECT_FALSE(db.ImageExists(clinicId, patients[0], imageId));
    EXPECT_TRUE(db.ImageExists(clinicId, patients[1], movedId));

    db.DeleteImage2D(clinicId, patients[1], movedId, ifTouchPatient | ifRecomputeStatus);
    EXPECT_FALSE(db.ImageExists(clinicId, patients[1], movedId));
    TDbPatient target;
    ASSERT_TRUE(db.SelectPatient(clinicId, patients[1], target, false));
    EXPECT_NE(std::string::npos, target.GetDeletedImagesText().find(image.GetImageGuid()));
    EXPECT_EQ(std::string(50, '0'), target.Data().ImgStatusMask);

    for (const std::string& patient : patients) db.DeletePatient(clinicId, patient, "");
    EXPECT_FALSE(db.PatientExists(clinicId, patients[0]));
    db.DeleteClinic(clinicId);
    EXPECT_FALSE(db.ClinicExists(clinicId));
    EXPECT_FALSE(db.InTransaction());
}

}  // namespace
}  // namespace orbenta::mssqltest
