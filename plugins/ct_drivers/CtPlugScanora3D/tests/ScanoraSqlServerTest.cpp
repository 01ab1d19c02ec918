// The driver's queries on a real SQL Server, when one is named: ORBENTA_TEST_MSSQL holds an ODBC
// data source (FreeTDS), ORBENTA_TEST_MSSQL_USER and ORBENTA_TEST_MSSQL_PASSWORD its login (none:
// integrated login). Without a data source the test is skipped. It makes a database of its own
// with the vendor's tables and drops it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "acquisition/ct/CtRecordings.h"
#include "platform/rtl/Guid.h"
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DDriver.h"
#include "plugins/ct_drivers/common/tests/ViewerLinkTestSupport.h"
#include "storage/odbc/OdbcConnection.h"
#include "storage/odbc/tests/TestSqlServer.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;

// The open patient whose source ID is "1234".
class TPatientLink final : public viewer_tests::TImageTakingLink, public IConfigLink3 {
public:
    // The driver can ask this link for IConfigLink3 as well as IConfigLink, and both requests are
    // answered by this one object.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IConfigLink, IConfigLink3>(this, iid, obj);
    }
    // The link is a plain member of the fixture and lives as long as it does, so references are
    // not counted and a release deletes nothing.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void GetPatientIdText(std::string& Text) override { Text = "1234"; }
};

// A filled name marks that SetUp got as far as making a database; TearDown goes by it to decide
// whether there is anything to drop.
class ScanoraSqlServerTest : public viewer_tests::TBoundViewerLinkTest {
protected:
    void SetUp() override
    {
        // GoogleTest still calls TearDown after a skip in SetUp. At this point name is empty, so
        // TearDown returns at once and leaves out the base class, whose SetUp has not run either.
        if (odbc::TestSqlServerDataSource().empty()) GTEST_SKIP() << "no SQL Server named in ORBENTA_TEST_MSSQL";
        TBoundViewerLinkTest::SetUp();
        std::string suffix;
        // Only the hexadecimal digits of the identifier go into the database name; a text such as
        // AF03128A-1E68-4F42 gives the suffix AF03128A1E68. A new one for every test keeps runs on
        // the same server apart.
        for (const char c : TGUID::NewGuid().ToString())
            if (std::isxdigit(static_cast<unsigned char>(c))) suffix += c;
        name = "OrbentaScanora_" + suffix.substr(0, 12);
        // CREATE DATABASE takes no parameter for the name, so the name is bound to the statement
        // that builds the command, and QUOTENAME puts it in brackets. The session names no
        // database, since this one does not exist yet.
        Open(false)->Execute("DECLARE @create nvarchar(max) = N'CREATE DATABASE ' + QUOTENAME(?); EXEC (@create)", {name});
        // This session ends with SetUp. SQL Server refuses to drop a database that is in use, so
        // it must not live on into TearDown.
        const auto session = Open(true);
        for (const char* table :
             {"CREATE TABLE PIDB_Media (MediaGuid nvarchar(40), Directory nvarchar(260))",
              "CREATE TABLE PIDB_PARAM (ParameterType nvarchar(40), ParameterValue nvarchar(40))",
              "CREATE TABLE PIDB_Patient (PatientGUID nvarchar(40), ThirdPartySwID nvarchar(40), MediaSubDirectory nvarchar(260))",
              "CREATE TABLE PIDB_Study (StudyGUID nvarchar(40), PatientGUID nvarchar(40), DICOMStudyUID nvarchar(64))",
              "CREATE TABLE PIDB_ImageSeries (SeriesGUID nvarchar(40), StudyGUID nvarchar(40), DICOMSeriesUID nvarchar(64), "
              "Modality nvarchar(20))",
              "CREATE TABLE PIDB_Image (ImageGuid nvarchar(40), SeriesGUID nvarchar(40), ImageTime datetime, DICOMImageUID "
              "nvarchar(64))"})
            session->Execute(table);
        // The medium's directory is stored with a closing backslash, while the test expects the
        // driver to return the path with forward slashes.
        session->Execute("INSERT INTO PIDB_Media VALUES ('M1', ?); INSERT INTO PIDB_PARAM VALUES ('DefMedia', 'M1')",
                         {files + "\\"});
        // P1 carries 1234 padded to eight digits, P2 carries it unpadded. With
        // ScanoraFixedPatLen=8 the open patient must match P1, and nothing of P2 may turn up.
        session->Execute("INSERT INTO PIDB_Patient VALUES ('P1', '00001234', 'P1'); INSERT INTO PIDB_Patient VALUES "
                         "('P2', '1234', 'P2'); INSERT INTO PIDB_Study VALUES ('ST1', 'P1', '1.2.1'); INSERT INTO "
                         "PIDB_Study VALUES ('ST2', 'P2', '9.9.1')");
        session->Execute("INSERT INTO PIDB_ImageSeries VALUES ('SE1', 'ST1', '1.2.2', 'CBCT_volume'); INSERT INTO "
                         "PIDB_ImageSeries VALUES ('SE2', 'ST1', '1.2.5', 'panorama'); INSERT INTO PIDB_ImageSeries "
                         "VALUES ('SE3', 'ST2', '9.9.2', 'panorama')");
        // OTHER is the newest image of all, so a query that let P2 through would show it first.
        session->Execute("INSERT INTO PIDB_Image VALUES ('VOL', 'SE1', '2024-05-06T07:08:09', '1.2.3'); INSERT INTO "
                         "PIDB_Image VALUES ('PAN', 'SE2', '2024-05-07T10:00:00', '1.2.6'); INSERT INTO PIDB_Image "
                         "VALUES ('OTHER', 'SE3', '2024-05-08T10:00:00', '9.9.3')");
        fs::create_directories(files + "/P1");
        // The six bytes of this text are the size the test expects of the recording. The file name
        // carries the ImageGuid of the row, VOL here.
        std::ofstream(files + "/P1/ImageFile_VOL_0001.Tif") << "volume";
        std::ofstream(files + "/P1/ImageFile_PAN_0001.Tif") << "pan";

        driver = IntfPtr<TScanora3DDriver>(new TScanora3DDriver);
        // The factory checks that the Database entry of the settings reaches the connection
        // parameters, then opens the session with the test server's own parameters; the Server
        // entry plays no part in that.
        driver->SetSessionFactory([this](const odbc::TOdbcConnectParams& Params) {
            EXPECT_EQ(name, Params.Database);
            return Open(true);
        });
        TMemIniFile ini("", "[Settings]\nIsEnabled=1\nScanoraFixedPatLen=8\n[Connection]\nServer=from-the-data-source\n"
                            "Database=" + name + "\n");
        driver->LoadSettings(ini);
    }
    void TearDown() override
    {
        if (name.empty()) return;
        // The driver goes before the drop, so that a session it may still hold does not keep the
        // database in use.
        driver = nullptr;
        // A failed drop is reported as a test failure rather than thrown, so that the base class
        // is still torn down.
        try {
            Open(false)->Execute("DECLARE @drop nvarchar(max) = N'DROP DATABASE ' + QUOTENAME(?); EXEC (@drop)", {name});
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cannot drop " << name << ": " << e.what();
        }
        TBoundViewerLinkTest::TearDown();
    }
    viewer_tests::TImageTakingLink& Host() override { return patient; }
    // Without the database the session suits CREATE and DROP DATABASE, which have to run from
    // outside it.
    std::unique_ptr<odbc::IOdbcSession> Open(bool WithDatabase)
    {
        return std::make_unique<odbc::TOdbcConnection>(odbc::TestSqlServerParams(WithDatabase ? name : ""));
    }

    TPatientLink patient;
    std::string name;
    std::string files = temp.PathOf("scanora files");
    IntfPtr<TScanora3DDriver> driver;
};

TEST_F(ScanoraSqlServerTest, ThePaddedPatientsVolumesAndImagesAreReadFromTheServer)
{
    TCtRecordings recordings;
    driver->ScanRecordings("patient folder", &recordings);
    // Of the three series only SE1 is a volume of P1: SE2 is a panorama, and SE3 belongs to P2 as
    // well.
    ASSERT_EQ(1u, recordings.Items().size());
    // The folder name joins the study, series and image UIDs of the rows ST1, SE1 and VOL with
    // dashes.
    EXPECT_EQ("1.2.1-1.2.2-1.2.3", recordings.Items()[0]->GetFolderName());
    EXPECT_EQ(6, recordings.Items()[0]->GetSize());
    EXPECT_EQ("2024-05-06 07:08:09", FormatDateTime("yyyy-mm-dd hh:nn:ss", recordings.Items()[0]->GetDateTime()));

    TScanoraImages images;
    ASSERT_TRUE(driver->ScanImages(images, true));
    // The newest first; only the padded ID's patient.
    ASSERT_EQ(2, images.Count());
    // PAN dates from 7 May and VOL from 6 May, so PAN comes first although its row was inserted
    // later.
    EXPECT_EQ("PAN", images.Item(0).ImageGuid);
    EXPECT_EQ("panorama", images.Item(0).Modality);
    EXPECT_EQ(files + "/P1/ImageFile_PAN_0001.Tif", images.Item(0).File);
    EXPECT_EQ("VOL", images.Item(1).ImageGuid);
    EXPECT_EQ("CBCT_volume", images.Item(1).Modality);
}

}  // namespace
}  // namespace orbenta::CtPlugin
