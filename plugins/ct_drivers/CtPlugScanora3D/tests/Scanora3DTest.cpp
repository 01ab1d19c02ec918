/*
 * Exercises the Scanora 3D driver, its settings, its start argument and its image dialog without a
 * database server. The driver opens its connections through a factory that forwards to one
 * recording session, where a test sets the answer or the failure and later reads back SQL and
 * parameters. A fake host supplies the patient and collects message boxes and imported images.
 * Modal dialogs are operated by zero-delay timers queued before the call that opens them, since
 * that call blocks until the dialog closes. Message boxes accumulate, so a test empties them with
 * Errors before the step it wants to judge.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/ct/CtRecordings.h"
#include "foundation/settings/SettingCrypt.h"
#include "imaging/tests/DibTestSupport.h"
#include "imaging/tests/TiffTestSupport.h"
#include "model/storage_api/ImageList.h"
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora2DImage.h"
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DCfgForm.h"
#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DDriver.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraStart.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraWaitForImagesDlg.h"
#include "plugins/ct_drivers/common/tests/ViewerLinkTestSupport.h"
#include "storage/odbc/testing/RecordingOdbcSession.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;
using odbc::TOdbcRows;
using odbc::TRecordedOdbcCall;
using odbc::TRecordingOdbcSession;

// The open patient as the host gives it.
class TScanoraHost final : public viewer_tests::TImageTakingLink, public IConfigLink3, public IConfigLink7 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IConfigLink, IConfigLink3, IConfigLink7>(this, iid, obj);
    }
    // The COM convention for an object that does not count references: the fixture holds the host
    // as a plain member, so a release must not destroy it.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void GetPatientIdText(std::string& Text) override { Text = patientId; }
    // The blank here and the semicolon in the last name are the characters ScanoraField removes,
    // so the start argument is expected to hold "AnnaMaria;Lindberg".
    void GetFirstName(std::string& Text) override { Text = "Anna Maria"; }
    void GetLastName(std::string& Text) override { Text = "Lind;berg"; }
    TDateTime GetBirthDate() override { return EncodeDate(1980, 3, 7); }
    void GetGender(std::string& Text) override { Text.clear(); }
    void GetSsn(std::string& Text) override { Text = "800307 1234"; }
    int32_t GetSsnFlag() override { return 0; }
    // The host's error and warning boxes.
    int32_t MessageDialog(const std::string& Text, int32_t, int32_t, TConfigLinkButtons) override
    {
        // Collected instead of shown, so no modal box blocks the test run. Answering with OK lets
        // the driver go on as if the user had dismissed the box.
        boxes.push_back(Text);
        return mrOk;
    }

    std::string patientId = "1234";
    std::vector<std::string> boxes;
};

// A fake session that forwards to the test's recording session (the driver owns what it opens).
class TForwardingSession final : public odbc::IOdbcSession {
public:
    explicit TForwardingSession(TRecordingOdbcSession& Target) : target_(Target) {}
    void Execute(const std::string& Sql, const std::vector<odbc::TOdbcParam>& Params) override { target_.Execute(Sql, Params); }
    TOdbcRows Query(const std::string& Sql, const std::vector<odbc::TOdbcParam>& Params) override
    {
        return target_.Query(Sql, Params);
    }
    void SetAutoCommit(bool On) override { target_.SetAutoCommit(On); }
    void Commit() override { target_.Commit(); }
    void Rollback() override { target_.Rollback(); }

private:
    TRecordingOdbcSession& target_;
};

// Each inner vector is one row, its values in the order of Columns. An empty optional stands for a
// database null.
TOdbcRows Rows(std::vector<std::string> Columns, std::vector<std::vector<odbc::TOdbcValue>> Values)
{
    return TOdbcRows{std::move(Columns), std::move(Values)};
}

class Scanora3DTest : public viewer_tests::TBoundViewerLinkTest {
protected:
    void SetUp() override
    {
        TBoundViewerLinkTest::SetUp();
        driver = IntfPtr<TScanora3DDriver>(new TScanora3DDriver);
        // Every connection gets a forwarder of its own, so the driver may destroy it while the
        // recorded calls stay in the shared session. The parameters are kept apart, because they
        // never reach the session itself.
        driver->SetSessionFactory([this](const odbc::TOdbcConnectParams& Params) {
            connections.push_back(Params);
            return std::make_unique<TForwardingSession>(session);
        });
        fs::create_directories(files);
    }
    viewer_tests::TImageTakingLink& Host() override { return patient; }

    // Extra lands at the end of the [Settings] section and must finish with a line break,
    // otherwise the [Connection] header would run into its last value. The fixed length of 8 makes
    // the host's ID "1234" appear as "00001234" in queries and arguments.
    void Configure(const std::string& Extra = {})
    {
        TMemIniFile ini("", "[Settings]\nIsEnabled=1\nScanoraFixedPatLen=8\n" + Extra +
                                "[Connection]\nServer=scanora-host\nDatabase=PIDB\nUseWinAuthentication=0\nUserName=reader\n"
                                "Password=pa;ss\n");
        driver->LoadSettings(ini);
    }
    // The database: its files root and the rows a query of the patient gets.
    void Database(TOdbcRows Patient)
    {
        // Tells the two queries apart by table name: the one naming PIDB_Media gets the files
        // root, with a trailing backslash as a Windows path may have it, and any other gets the
        // patient's rows. The rows are copied into the lambda, since it outlives this call.
        session.Answer = [this, Patient](const TRecordedOdbcCall& Call) {
            if (Call.Sql.find("PIDB_Media") != std::string::npos)
                return Rows({"Directory"}, {{files + "\\"}});
            return Patient;
        };
    }
    // Creates the folders on the way and returns the full path, in the form the driver is expected
    // to report. The length of Content is the file size a recording should show.
    std::string File(const std::string& Relative, const std::string& Content = "tiff")
    {
        const fs::path path = fs::path(files) / Relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << Content;
        return path.string();
    }

    // The boxes shown since the last call.
    std::vector<std::string> Errors() { return std::exchange(patient.boxes, {}); }

    TScanoraHost patient;
    IntfPtr<TScanora3DDriver> driver;
    TRecordingOdbcSession session;
    std::vector<odbc::TOdbcConnectParams> connections;
    // Can be built from temp here because the base class, which owns temp, is constructed before
    // the members of this class.
    std::string files = temp.PathOf("scanora files");
};

TEST(ScanoraPatientId, IsPaddedToTheFixedLength)
{
    struct Case {
        std::string Id;
        int32_t Length;
        std::string Expected;
    };
    // Padding only ever adds zeros: "1234" at length 8 gets four of them, while nine digits at
    // length 8 stay uncut. A length of zero or below switches padding off, and an empty ID is
    // filled up like any other, giving "000" at length 3.
    for (const Case& c : std::vector<Case>{{"1234", 8, "00001234"},
                                           {"12345678", 8, "12345678"},
                                           {"123456789", 8, "123456789"},
                                           {"1234", 0, "1234"},
                                           {"1234", -3, "1234"},
                                           {"", 3, "000"}})
        EXPECT_EQ(c.Expected, PaddedPatientId(c.Id, c.Length)) << c.Id << " " << c.Length;
}

TEST(ScanoraStart, TheArgumentHoldsThePatientWithoutBlanksAndSeparators)
{
    // The ID has an inner blank, which must go like those in the names: "0001 234" becomes
    // "0001234". The leading zeros stay, as the ID is handled as text.
    TScanoraPatient patient{"0001 234", "Anna Maria", "Lind;berg", "800307 1234", EncodeDate(1980, 3, 7)};
    const TProcessCommand command = ScanoraCommand("/opt/scanora/Scanora", patient);
    EXPECT_EQ("/opt/scanora/Scanora", command.Program);
    EXPECT_EQ((std::vector<std::string>{"-0001234;AnnaMaria;Lindberg;8003071234;03/07/1980"}), command.Arguments);
    patient.BirthDate = 0;
    // The last semicolon remains although no date follows, so the argument still has five fields
    // and the position of each is unchanged.
    EXPECT_EQ("-0001234;AnnaMaria;Lindberg;8003071234;", ScanoraArgument(patient));
}

class Scanora3DCfgTest : public ::testing::Test {
protected:
    void SetUp() override { orbenta::testing::TestApp(); }
    TCoreTestDouble core;
};

TEST_F(Scanora3DCfgTest, DefaultsAndTheThreeFilterSets)
{
    TScanora3DCfg cfg;
    // An empty ini file, so whatever is checked below comes from the defaults in Load.
    cfg.Load(TMemIniFile("", ""));
    EXPECT_TRUE(cfg.Loaded);
    EXPECT_FALSE(cfg.Enabled);
    EXPECT_TRUE(cfg.UseWinAuthentication);
    EXPECT_TRUE(cfg.AutoScanImages);
    EXPECT_TRUE(cfg.ShowOnlyNewImages);
    EXPECT_TRUE(cfg.OnDemandServerExists);
    ASSERT_EQ(3, cfg.PreFilters.Count());
    ASSERT_NE(nullptr, cfg.FilterSet("Pan"));
    EXPECT_DOUBLE_EQ(-1.8, cfg.FilterSet("Pan")->Gamma);
    const TPreFiltersCfg& ceph = *cfg.FilterSet("Ceph");
    EXPECT_DOUBLE_EQ(0, ceph.Gamma);
    EXPECT_DOUBLE_EQ(5.0, ceph.BlackClip);
    EXPECT_TRUE(ceph.EqualizeEnabled);
    EXPECT_DOUBLE_EQ(0.9, ceph.EqualizeStrength);
    // The cast narrows the set to its filter values, so the comparison leaves out whatever else
    // the set carries. The Scout set exists by default but changes nothing against
    // default-constructed values.
    EXPECT_EQ(TPreFilterValues{}, static_cast<const TPreFilterValues&>(*cfg.FilterSet("Scout")));
}

TEST_F(Scanora3DCfgTest, ModuleIdIsWrappedAndTheViewerFolderFollowsTheProgram)
{
    TScanora3DCfg cfg;
    // The blanks around the ID are dropped and the missing braces added. The file has no keys for
    // the viewer's folder and program name, so both are taken from the Scanora path, split after
    // the last slash.
    cfg.Load(TMemIniFile("", "[Settings]\nOnDemandModuleID= 7662A80C-DD2F \nScanora3DExe=/opt/scanora/bin/Scanora\n"));
    EXPECT_EQ("{7662A80C-DD2F}", cfg.OnDemandModuleID);
    EXPECT_EQ("/opt/scanora/bin/", cfg.OnDemand3DBinDir);
    EXPECT_EQ("Scanora", cfg.OnDemand3DExeName);
    // An ID that has braces is not wrapped again. The viewer folder's key is present although
    // empty, which counts as a choice: neither folder nor program name is derived from the Scanora
    // path, even though the name has no key of its own.
    cfg.Load(TMemIniFile("", "[Settings]\nOnDemandModuleID={ABC}\nScanora3DExe=/opt/s/Scanora\nOnDemand3DBinDir=\n"));
    EXPECT_EQ("{ABC}", cfg.OnDemandModuleID);
    EXPECT_EQ("", cfg.OnDemand3DBinDir);
    EXPECT_EQ("", cfg.OnDemand3DExeName);
}

TEST_F(Scanora3DCfgTest, PasswordsOfEarlierVersionsReadAndSavingSealsThemForTheirServer)
{
    TScanora3DCfg cfg;
    cfg.Load(TMemIniFile("", "[Connection]\nServer=s\nDatabase=d\nPassword=plain secret\n"));
    EXPECT_EQ("plain secret", cfg.Password);
    // When both keys are present, the encrypted one wins, and the plain "ignored" must not show
    // up.
    const std::string legacy = EncryptSettingString(ScanoraLegacyPasswordKey, "older secret");
    cfg.Load(TMemIniFile("", "[Connection]\nServer=s\nDatabase=d\nPassword=ignored\nPasswordEnc=" + legacy + "\n"));
    EXPECT_EQ("older secret", cfg.Password);

    // Starts with a plain password in the file, so the check below shows that Save removes the old
    // key instead of merely adding the sealed one beside it.
    TMemIniFile saved("", "[Connection]\nPassword=older secret\n");
    cfg.Save(saved);
    EXPECT_FALSE(saved.ValueExists("Connection", "Password"));
    const std::string stored = saved.ReadString("Connection", "PasswordEnc", "");
    EXPECT_EQ(std::string::npos, stored.find("older secret"));
    // Saving seals anew rather than copying the text it read: the stored form differs from the
    // legacy one although the password is the same.
    EXPECT_NE(legacy, stored);
    TScanora3DCfg back;
    // Opens because the file still names the server the password was sealed for; the step after
    // this one changes just that entry.
    back.Load(saved);
    EXPECT_EQ("older secret", back.Password);
    // Moved to another server, the sealed password does not open: it must be typed again.
    saved.WriteString("Connection", "Server", "elsewhere");
    back.Load(saved);
    EXPECT_EQ("", back.Password);
}

TEST_F(Scanora3DCfgTest, EverySettingReadsBackAfterSaving)
{
    TScanora3DCfg cfg;
    cfg.Load(TMemIniFile("", ""));
    // The switches whose defaults are checked further up are turned to the opposite value here. A
    // setting that Save leaves out or Load overlooks would come back as its default and be
    // noticed.
    cfg.Enabled = true;
    cfg.Server = "srv";
    cfg.Database = "db";
    cfg.FileDatabase = "/srv/scanora";
    cfg.UseWinAuthentication = false;
    cfg.UserName = "u";
    cfg.Password = "p";
    cfg.ScanoraFixedPatLen = 8;
    cfg.AutoScanImages = false;
    cfg.ShowOnlyNewImages = false;
    cfg.DisplayWaitDlg = true;
    cfg.OnDemandAccessDb = "/srv/od.mdb";
    cfg.OnDemandServerExists = false;
    cfg.OnDemandModuleID = "{M}";
    cfg.Scanora3DExe = "/opt/s/Scanora";
    cfg.OnDemand3DBinDir = "/opt/od";
    cfg.OnDemand3DExeName = "od";
    cfg.OnDemand3DSysName = "sys";
    cfg.FilterSet("Pan")->Gamma = -2.5;
    TMemIniFile ini("", "");
    cfg.Save(ini);
    TScanora3DCfg back;
    back.Load(ini);
    EXPECT_TRUE(back.Enabled);
    EXPECT_EQ("srv", back.Server);
    EXPECT_EQ("db", back.Database);
    EXPECT_EQ("/srv/scanora", back.FileDatabase);
    EXPECT_FALSE(back.UseWinAuthentication);
    EXPECT_EQ("u", back.UserName);
    EXPECT_EQ("p", back.Password);
    EXPECT_EQ(8, back.ScanoraFixedPatLen);
    EXPECT_FALSE(back.AutoScanImages);
    EXPECT_FALSE(back.ShowOnlyNewImages);
    EXPECT_TRUE(back.DisplayWaitDlg);
    EXPECT_EQ("/srv/od.mdb", back.OnDemandAccessDb);
    EXPECT_FALSE(back.OnDemandServerExists);
    EXPECT_EQ("{M}", back.OnDemandModuleID);
    EXPECT_EQ("/opt/s/Scanora", back.Scanora3DExe);
    EXPECT_EQ("/opt/od", back.OnDemand3DBinDir);
    EXPECT_EQ("od", back.OnDemand3DExeName);
    EXPECT_EQ("sys", back.OnDemand3DSysName);
    EXPECT_DOUBLE_EQ(-2.5, back.FilterSet("Pan")->Gamma);
    // The scan interval was not changed above, so reading it back would not tell whether it was
    // written. The key itself is looked for instead.
    EXPECT_TRUE(ini.ValueExists("Settings", "ScanInterVal"));
}

TEST_F(Scanora3DTest, InterfaceFacts)
{
    EXPECT_EQ(301, driver->GetInterfaceVersion());
    EXPECT_EQ("Scanora3DCT", driver->GetCtId());
    EXPECT_EQ("Scanora3D", driver->GetName());
    EXPECT_EQ(0x20u, driver->GetCapabilities());
    EXPECT_EQ("", driver->GetRootFolder());
    IntfPtr<ICtTakeRecording> take = Supports<ICtTakeRecording>(static_cast<ICtDriver*>(driver.get()));
    EXPECT_TRUE(take);
    IntfPtr<ICtImportFiles> import = Supports<ICtImportFiles>(static_cast<ICtDriver*>(driver.get()));
    ASSERT_TRUE(import);
    // The driver offers the import interface, yet a call to it answers false: supporting the
    // interface does not mean that files can be imported.
    EXPECT_FALSE(import->ImportFiles(0, false));
}

TEST_F(Scanora3DTest, VolumesAreListedFromTheDatabaseWithTheBoundPaddedPatientId)
{
    Configure();
    // The content is twelve characters long, which is the size expected of the first recording.
    // Its name carries the image GUID between "ImageFile_" and the next underscore, and the folder
    // is the row's MediaSubDirectory.
    const std::string tif = File("P1/ImageFile_G1_000.Tif", "twelve bytes");
    Database(Rows({"ImageGuid", "ImageTime", "DICOMImageUID", "DICOMSeriesUID", "DICOMStudyUID", "MediaSubDirectory"},
                  {{"G1", "2024-05-06 07:08:09.123", "1.2.3", "1.2.2", "1.2.1", "P1"},
                   {"G2", "2024-05-07 10:00:00", "2.3", "2.2", "2.1", "P1"}}));
    TCtRecordings recordings;
    driver->ScanRecordings("patient folder", &recordings);
    ASSERT_EQ(2u, recordings.Items().size());
    ICtRecording& first = *recordings.Items()[0];
    EXPECT_EQ("Scanora3D", first.GetDescription());
    // Study, series and image UID joined by hyphens, the reverse of the column order in the row.
    // OpenRecording later splits this name again to find the series and the study.
    EXPECT_EQ("1.2.1-1.2.2-1.2.3", first.GetFolderName());
    EXPECT_EQ(12, first.GetSize());
    EXPECT_EQ("2024-05-06 07:08:09", FormatDateTime("yyyy-mm-dd hh:nn:ss", first.GetDateTime()));
    // No TIFF of the second volume: listed with size 0.
    EXPECT_EQ(0, recordings.Items()[1]->GetSize());
    // The patient ID is a bound value, never part of the SQL text.
    ASSERT_EQ(2u, session.Calls.size());
    // The files root is asked for first, then the patient's volumes; the indexes below rest on
    // that order.
    EXPECT_NE(std::string::npos, session.Calls[0].Sql.find("PIDB_Media"));
    EXPECT_NE(std::string::npos, session.Calls[1].Sql.find("where p.ThirdPartySwID=? and se.modality='CBCT_volume'"));
    EXPECT_EQ(std::string::npos, session.Calls[1].Sql.find("1234"));
    // The bound value is the padded ID: "1234" filled up to the configured length of 8.
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"00001234"}), session.Calls[1].Params);
    // The connection as the settings name it; the password stays a value of its own.
    ASSERT_FALSE(connections.empty());
    EXPECT_EQ("scanora-host", connections[0].Server);
    EXPECT_EQ("PIDB", connections[0].Database);
    EXPECT_EQ("reader", connections[0].User);
    EXPECT_EQ("pa;ss", connections[0].Password);
    EXPECT_FALSE(connections[0].TrustedConnection);
    // A semicolon ends an attribute in an ODBC connection string, so the password "pa;ss" has to
    // be enclosed in braces. Then "ss" is followed by the closing brace, and "ss;" does not occur.
    EXPECT_EQ(std::string::npos, odbc::OdbcConnectionString(connections[0]).find("ss;"));
}

TEST_F(Scanora3DTest, UnconfiguredOrDisabledListsNothingAndAFailingServerReachesTheHost)
{
    TCtRecordings recordings;
    // No settings are loaded yet. The second call below has the module enabled but names neither
    // server nor database; both must return without opening a query or adding a recording.
    driver->ScanRecordings("p", &recordings);
    TMemIniFile ini("", "[Settings]\nIsEnabled=1\n");
    driver->LoadSettings(ini);
    driver->ScanRecordings("p", &recordings);
    EXPECT_TRUE(session.Calls.empty());
    EXPECT_EQ(0u, recordings.Items().size());
    TScanoraImages images;
    EXPECT_FALSE(driver->ScanImages(images, true));
    // One message although three scans went by: ScanRecordings stays silent about a missing
    // configuration, while ScanImages, called with true, reports it.
    EXPECT_EQ((std::vector<std::string>{"Scanora3D: server or database not configured"}), Errors());

    Configure();
    // The same failure takes two routes: ScanRecordings lets the exception through to its caller,
    // whereas ScanImages catches it, shows its text and returns false.
    session.Fail = [](const TRecordedOdbcCall&) { throw odbc::EOdbcError("login failed", "28000"); };
    EXPECT_THROW(driver->ScanRecordings("p", &recordings), odbc::EOdbcError);
    Errors();
    EXPECT_FALSE(driver->ScanImages(images, true));
    EXPECT_EQ((std::vector<std::string>{"Scanora3D: login failed"}), Errors());
}

TEST_F(Scanora3DTest, TwoDImagesCarryTheirKindAndTheFilterValuesOfTheirSet)
{
    Configure();
    const std::string pan = File("P1/ImageFile_PAN_1.tif");
    const std::string ceph = File("P1/ImageFile_CEPH_1.Png");
    const std::string scout = File("P1/ImageFile_SCOUT_1.Tif");
    const std::string other = File("P1/ImageFile_OTHER_1.Tif");
    // Of six rows four remain: the volume is not a 2D image, and the row with a null GUID cannot
    // be identified. The others keep the order of the rows, so the indexes 0 to 3 below mean PAN,
    // CEPH, SCOUT and OTHER.
    Database(Rows({"ImageGuid", "ImageTime", "DICOMImageUID", "DICOMSeriesUID", "Modality", "DICOMStudyUID", "MediaSubDirectory"},
                  {{"PAN", "2024-05-06 07:08:09", "i", "s", "panorama", "st", "P1"},
                   {"VOL", "2024-05-06 07:08:09", "i", "s", "CBCT_volume", "st", "P1"},
                   {std::nullopt, "2024-05-06 07:08:09", "i", "s", "panorama", "st", "P1"},
                   {"CEPH", "2024-05-05 07:08:09", "i", "s", "cephalo", "st", "P1"},
                   {"SCOUT", "2024-05-04 07:08:09", "i", "s", "CBCT_scout", "st", "P1"},
                   {"OTHER", "2024-05-03 07:08:09", "i", "s", "intraoral", "st", "P1"}}));
    const IntfPtr<T2DImages> images = MakeIntf<T2DImages>();
    driver->Scan2DImages("p", images.get());
    ASSERT_EQ(4, images->GetCount());
    const auto entry = [&](int Index) {
        IntfPtr<I2DImage> image;
        images->GetImage(Index, image);
        return image;
    };
    EXPECT_EQ("PAN", entry(0)->GetIdentifier());
    EXPECT_EQ("Pan", entry(0)->GetModality());
    EXPECT_EQ(pan, entry(0)->GetImageFileName());
    // No filter values are configured, so this is the default gamma of the "Pan" set, reached
    // through a second interface of the same image object.
    EXPECT_DOUBLE_EQ(-1.8, Supports<ICt2DImageIllumination>(entry(0).get())->GetGamma());
    EXPECT_EQ("Ceph", entry(1)->GetModality());
    EXPECT_EQ(ceph, entry(1)->GetImageFileName());
    IntfPtr<ICt2DImageIllumination> cephValues = Supports<ICt2DImageIllumination>(entry(1).get());
    EXPECT_DOUBLE_EQ(5.0, cephValues->GetBlackClip());
    EXPECT_TRUE(cephValues->GetEqualizeEnabled());
    EXPECT_DOUBLE_EQ(0.9, cephValues->GetEqualizeStrength());
    // A scout: its set's values, no kind.
    EXPECT_EQ("", entry(2)->GetModality());
    EXPECT_EQ(scout, entry(2)->GetImageFileName());
    EXPECT_DOUBLE_EQ(0, Supports<ICt2DImageIllumination>(entry(2).get())->GetGamma());
    // A modality without a filter set is still listed with its file; it just carries no kind.
    EXPECT_EQ("", entry(3)->GetModality());
    EXPECT_EQ(other, entry(3)->GetImageFileName());
}

TEST_F(Scanora3DTest, RowsCannotReachFilesOutsideTheFilesFolder)
{
    const std::string outside = temp.PathOf("outside");
    fs::create_directories(outside);
    std::ofstream(outside + "/ImageFile_G_1.Tif") << "secret";
    // Creates the folder "inside" with a file whose name does not match an image, so an empty
    // result there is not due to a missing folder.
    File("inside/keep.txt");
    fs::create_directory_symlink(outside, fs::path(files) / "linked");
    fs::create_symlink(outside + "/ImageFile_G_1.Tif", fs::path(files) / "inside" / "ImageFile_G_2.Tif");
    // Each row tries another way out of the files root or past the GUID match: a parent step with
    // backslashes, an absolute path, a linked folder, a linked file in a real folder, a wildcard
    // as GUID and a path inside the GUID.
    const TOdbcRows rows =
        Rows({"ImageGuid", "MediaSubDirectory"}, {{"G", "..\\outside"}, {"G", outside}, {"G", "linked"}, {"G", "inside"},
                                                  {"*", "inside"}, {"G/../x", "inside"}});
    for (size_t row = 0; row < rows.Rows.size(); ++row) {
        const TScanoraImage image = ScanoraImageFromRow(rows, row, files, true);
        // Such a row still yields an image, but one without a file and with size 0, rather than
        // raising an error. The row number is printed to tell which case failed.
        EXPECT_EQ("", image.File) << row;
        EXPECT_EQ(0, image.FileSize) << row;
    }
    // Trailing separators of either kind are dropped before root and subfolder are joined by a
    // single slash.
    EXPECT_EQ(files + "/inside", ScanoraImageFolder(files + "\\", "inside\\"));
    // One step down and two up ends beside the root, so the result is empty although the path
    // starts inside. An empty root below gives no folder at all instead of a relative one.
    EXPECT_EQ("", ScanoraImageFolder(files, "a/../../b"));
    EXPECT_EQ("", ScanoraImageFolder("", "inside"));
}

TEST_F(Scanora3DTest, TakingARecordingStartsOnlyAListedScanoraProgramWithThePatient)
{
    // Called before any settings are loaded, so the module counts as disabled and a message says
    // so.
    driver->TakeRecording();
    EXPECT_EQ((std::vector<std::string>{"Scanora 3D CT module is not enabled"}), Errors());
    const std::string program = Viewer(temp.PathOf("scanora"), "Scanora");
    Configure("Scanora3DExe=" + program + "\n");
    Errors();
    // The program is configured but has not been allowed yet. That is reported as "not found", and
    // no process may have been started.
    EXPECT_FALSE(driver->TakeRecording());
    EXPECT_EQ((std::vector<std::string>{"Error linking to Scanora program: Scanora program not found"}), Errors());
    EXPECT_TRUE(Runs().empty());

    programs.Allow(program);
    Errors();
    // Goes through the interface the host would use rather than the driver's own method. The run
    // recorded below shows the padded ID, the cleaned names and the date in the one argument.
    EXPECT_TRUE(Supports<ICtTakeRecording>(static_cast<ICtDriver*>(driver.get()))->TakeRecording(1));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{program, "-00001234;AnnaMaria;Lindberg;8003071234;03/07/1980"}}),
              RunsAfterAWhile(1));

    patient.patientId.clear();
    // Loads settings without a fixed length on purpose of the check: with length 8 the empty ID
    // would be padded to "00000000" and no longer count as missing.
    TMemIniFile ini("", "[Settings]\nIsEnabled=1\nScanora3DExe=" + program + "\n");
    driver->LoadSettings(ini);
    Errors();
    EXPECT_FALSE(driver->TakeRecording());
    EXPECT_EQ((std::vector<std::string>{"Error linking to Scanora program: No patient ID specified"}), Errors());
}

TEST_F(Scanora3DTest, OpeningAVolumeStartsOnDemandWithItsSeriesOrScanoraWithoutTheViewersDatabase)
{
    const std::string viewer = Viewer(temp.PathOf("od"), "OnDemand3DDental.exe");
    programs.Allow(viewer);
    // The module ID is given without braces and appears with them in the viewer's argument below.
    // With no word about the viewer's server, the default applies, which takes it to exist.
    Configure("OnDemandModuleID=7662A80C\nOnDemand3DBinDir=" + temp.PathOf("od") + "\nOnDemand3DExeName=OnDemand3DDental.exe\n");
    TCtRecordings recordings;
    IntfPtr<ICtRecording> recording;
    recordings.Add(driver.get(), "p", recording);
    // The three parts are study, series and image. The viewer is started with the middle one as
    // series and the first as study; the image UID is not passed on.
    recording->SetFolderName("1.2.1-1.2.2-1.2.3");
    driver->OpenRecording(recording.get());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{viewer, "/module:{7662A80C}", "/series:1.2.2", "/study:1.2.1"}}),
              RunsAfterAWhile(1));

    // No viewer server and no local database: said so, then the Scanora program instead.
    fs::remove(record);
    const std::string program = Viewer(temp.PathOf("scanora"), "Scanora");
    programs.Allow(program);
    Configure("Scanora3DExe=" + program + "\n");
    // Replaces the settings just loaded: the viewer's server is switched off and no database path
    // is given, so there is nowhere to look up the study.
    TMemIniFile ini("", "[Settings]\nIsEnabled=1\nScanora3DExe=" + program + "\n[Connection]\nOnDemandServerExists=0\n");
    driver->LoadSettings(ini);
    driver->OpenRecording(recording.get());
    EXPECT_EQ((std::vector<std::string>{"OnDemand database not selected"}), Errors());
    // The record of runs was removed above, so this single run belongs to the second opening and
    // must be the Scanora program, not the viewer.
    ASSERT_EQ(1u, RunsAfterAWhile(1).size());
    EXPECT_EQ(program, Runs()[0][0]);

    // A folder name of fewer than three parts opens nothing.
    fs::remove(record);
    Errors();
    // Study and series alone are not enough. The recording is passed over without a message, in
    // contrast to the missing database above.
    recording->SetFolderName("1.2.1-1.2.2");
    driver->OpenRecording(recording.get());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Scanora3DTest, TheLocalViewerDatabaseIsAskedForTheStudyAsABoundValue)
{
    const std::string program = Viewer(temp.PathOf("scanora"), "Scanora");
    programs.Allow(program);
    TMemIniFile ini("", "[Settings]\nIsEnabled=1\nScanora3DExe=" + program +
                            "\n[Connection]\nOnDemandServerExists=0\nOnDemandAccessDb=/srv/od.mdb\n");
    driver->LoadSettings(ini);
    TCtRecordings recordings;
    IntfPtr<ICtRecording> recording;
    recordings.Add(driver.get(), "p", recording);
    // The study part holds quotes and SQL words but no hyphen, so splitting still gives three
    // parts and the whole text "1.2.1' or '1'='1" arrives as the bound value. The SQL text itself
    // keeps its question mark.
    recording->SetFolderName("1.2.1' or '1'='1-1.2.2-1.2.3");
    driver->OpenRecording(recording.get());
    ASSERT_EQ(1u, session.Calls.size());
    EXPECT_EQ("Select Study_Key from Study where StudyInstanceUID=?", session.Calls[0].Sql);
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"1.2.1' or '1'='1"}), session.Calls[0].Params);
    ASSERT_EQ(1u, connections.size());
    // The path of the local database is wrapped in braces, so characters with a meaning in a
    // connection string would stay part of the path.
    EXPECT_EQ("DBQ={/srv/od.mdb};", connections[0].Extra);
    // Not found there: the Scanora program.
    ASSERT_EQ(1u, RunsAfterAWhile(1).size());
    EXPECT_EQ(program, Runs()[0][0]);
}

// Runs Check on the modal dialog once it shows, then closes it with Button.
void WithDialog(const std::function<void(QDialog&)>& Check, const char* Button)
{
    // Captured by copy, because WithDialog returns before the timer fires. The timer runs inside
    // the event loop of the dialog that the caller opens next, so this must be called ahead of
    // Configure. A failed ASSERT leaves just this lambda.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        Check(*dialog);
        if (std::string(Button) == "OK")
            dialog->accept();
        else
            dialog->reject();
    });
}

TEST_F(Scanora3DTest, SettingsDialogShowsAndStoresTheValues)
{
    TScanora3DCfg& cfg = driver->Cfg();
    // A length of 0 is shown as an empty field, and text that is no number is stored as 0 again.
    cfg.ScanoraFixedPatLen = 0;
    // An ID that the combo box does not offer must still be shown and survive OK, instead of being
    // replaced by a listed one.
    cfg.OnDemandModuleID = "{NOT-LISTED}";
    WithDialog([](QDialog& dialog) {
        EXPECT_EQ("", dialog.findChild<QLineEdit*>("FixedSizeEdit")->text());
        EXPECT_EQ("{NOT-LISTED}", dialog.findChild<QComboBox*>("OnDemandModuleIdCombo")->currentText());
        dialog.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
        dialog.findChild<QLineEdit*>("FixedSizeEdit")->setText("abc");
        dialog.findChild<QLineEdit*>("ServerEdit")->setText("srv");
        dialog.findChild<QLineEdit*>("DatabaseEdit")->setText("db");
        EXPECT_EQ(QLineEdit::Password, dialog.findChild<QLineEdit*>("PasswordEdit")->echoMode());
    }, "OK");
    EXPECT_TRUE(driver->Configure(0));
    EXPECT_TRUE(cfg.Enabled);
    EXPECT_EQ(0, cfg.ScanoraFixedPatLen);
    EXPECT_EQ("srv", cfg.Server);
    EXPECT_EQ("db", cfg.Database);
    EXPECT_EQ("{NOT-LISTED}", cfg.OnDemandModuleID);

    WithDialog([](QDialog& dialog) { dialog.findChild<QLineEdit*>("FixedSizeEdit")->setText("8"); }, "OK");
    EXPECT_TRUE(driver->Configure(0));
    EXPECT_EQ(8, cfg.ScanoraFixedPatLen);

    // Detect reads the registered program; without a registration it empties the path.
    Registry("HKEY_LOCAL_MACHINE", "[Software\\Soredex\\Scanora]\nExeFile=/opt/scanora/Scanora\n");
    WithDialog([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("DetectScanora3DBtn")->click();
        EXPECT_EQ("/opt/scanora/Scanora", dialog.findChild<QLineEdit*>("Scanora3DEdit")->text());
        dialog.findChild<QLineEdit*>("ServerEdit")->setText("changed");
    }, "Cancel");
    // Cancel gives false and leaves the configuration as it was: neither the typed server nor the
    // detected path, which had only reached the edit field, is stored.
    EXPECT_FALSE(driver->Configure(0));
    EXPECT_EQ("srv", cfg.Server);
    EXPECT_EQ("", cfg.Scanora3DExe);
}

TEST_F(Scanora3DTest, FilterSetsEditedFromTheSettingsDialogStayWhenItIsCancelled)
{
    WithDialog([](QDialog& dialog) {
        // Queued before the button is clicked, because the click opens a second modal dialog and
        // does not return until that one closes. The inner timer then finds the filter dialog as
        // the active modal widget.
        QTimer::singleShot(0, [] {
            auto* filters = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, filters);
            EXPECT_EQ("PreFiltersDlg", filters->objectName());
            // The first page is the "Pan" set.
            auto* gamma = filters->findChild<QWidget*>("PreFiltersCfgView_0")->findChild<QLineEdit*>("GammaEdit");
            ASSERT_NE(nullptr, gamma);
            gamma->setText("-2.2");
            filters->findChild<QPushButton*>("OkBtn")->click();
        });
        dialog.findChild<QPushButton*>("FiltersBtn")->click();
    }, "Cancel");
    EXPECT_FALSE(driver->Configure(0));
    // The filter dialog's own OK writes to the driver's settings, so cancelling the outer dialog
    // does not take the value back.
    EXPECT_DOUBLE_EQ(-2.2, driver->Cfg().FilterSet("Pan")->Gamma);
}

TEST(ScanoraFixedLength, TypedTextOtherThanANumberIsZero)
{
    EXPECT_EQ(0, FixedLengthFromText(""));
    EXPECT_EQ(0, FixedLengthFromText("abc"));
    // Blanks around a number are ignored.
    EXPECT_EQ(8, FixedLengthFromText(" 8 "));
}

// The image dialog over the recording database: the patient's rows as a test adds them, each
// image's 16-bit TIFF in the files folder.
class ScanoraWaitDialogTest : public Scanora3DTest {
protected:
    void SetUp() override
    {
        Scanora3DTest::SetUp();
        Configure();
        // Returns the rows as they are at the time of the query, so a test can add or remove
        // images while the dialog is open and the next scan sees the change. This replaces the
        // answer that Database would set.
        session.Answer = [this](const TRecordedOdbcCall& Call) {
            if (Call.Sql.find("PIDB_Media") != std::string::npos) return Rows({"Directory"}, {{files}});
            // Runs in the middle of an image query. A test uses it to act while the dialog's scan
            // is still under way, as events processed during a slow query would.
            if (onQuery) onQuery();
            return images;
        };
    }
    // A row of the patient; with a file, a 30 x 20 TIFF at 250 pixels a centimetre (40 µm) whose
    // samples run from 1000 (top left) to 3000, rising faster downwards.
    void AddImage(const std::string& Guid, const std::string& Modality, const std::string& Time, bool WithFile = true)
    {
        // The order of the values must match the columns declared for images at the end of the
        // class. File name and folder below follow from the GUID and "P1" here.
        images.Rows.push_back({Guid, Time, "i", "s", Modality, "st", "P1"});
        if (!WithFile) return;
        const std::string path = files + "/P1/ImageFile_" + Guid + "_1.Tif";
        fs::create_directories(files + "/P1");
        orbenta::testing::TTiffFixture fixture;
        fixture.Width = 30;
        fixture.Height = 20;
        fixture.BitsPerSample = 16;
        fixture.XResolution = fixture.YResolution = 250;
        fixture.ResolutionUnit = RESUNIT_CENTIMETER;
        // The corners get 1000 (top left), 1580 (top right), 2330 (bottom left) and 2910 (bottom
        // right). Four distinct values in a known order reveal an image that was flipped or
        // mirrored on its way to the host.
        fixture.Sample = [](uint32_t x, uint32_t y, uint32_t) { return 1000 + x * 20 + y * 70; };
        orbenta::testing::WriteTiffFixture(path, fixture);
    }
    void RemoveImage(const std::string& Guid)
    {
        std::erase_if(images.Rows, [&](const std::vector<odbc::TOdbcValue>& Row) { return Row[0] == Guid; });
    }
    // Runs the dialog with Body on it once it shows; a dialog Body leaves open is cancelled.
    bool Run(const std::function<void(TScanoraWaitForImagesDlg&)>& Body)
    {
        TScanoraWaitForImagesDlg dialog(*driver, nullptr);
        // The dialog is the timer's context object, so the call is dropped if the dialog is
        // destroyed first. That happens when the first scan fails and Execute returns without
        // entering its event loop.
        QTimer::singleShot(0, &dialog, [&] {
            Body(dialog);
            // Also reached when a failed ASSERT returns early from Body; without it the modal loop
            // would wait for a user.
            if (dialog.isVisible()) dialog.reject();
        });
        return dialog.Execute();
    }
    // The list as the user sees it: "[x] " before a ticked entry.
    static std::vector<std::string> Listed(TScanoraWaitForImagesDlg& Dialog)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < Dialog.ImagesList->count(); ++row) {
            const QListWidgetItem* item = Dialog.ImagesList->item(row);
            texts.push_back((item->checkState() == Qt::Checked ? "[x] " : "[ ] ") + item->text().toStdString());
        }
        return texts;
    }
    static std::string Entry(const std::string& Time, const std::string& Modality)
    {
        // Formats the time with the same pattern and settings as the dialog, so the expected text
        // holds whatever date format is in use.
        return FormatDateTime("c", ScanoraTime(Time), ProgramFormatSettings()) + " (" + Modality + ")";
    }
    size_t ImageQueries() const
    {
        // Counts the image queries by their sort clause and passes over the query for the files
        // root, which is recorded in the same list.
        return static_cast<size_t>(std::count_if(session.Calls.begin(), session.Calls.end(), [](const TRecordedOdbcCall& Call) {
            return Call.Sql.find("order by i.ImageTime desc") != std::string::npos;
        }));
    }

    TOdbcRows images = Rows({"ImageGuid", "ImageTime", "DICOMImageUID", "DICOMSeriesUID", "Modality", "DICOMStudyUID",
                             "MediaSubDirectory"},
                            {});
    std::function<void()> onQuery;
};

TEST_F(ScanoraWaitDialogTest, NewImagesAppearTickedKnownOnesOnlyOnRequestAndGoneOnesLeave)
{
    // Added before the dialog opens, so the first scan makes it a known image. What is added
    // inside Run counts as new.
    AddImage("OLD", "panorama", "2024-05-01 08:00:00");
    std::vector<std::string> first, unfiltered, afterRemoval;
    Run([&](TScanoraWaitForImagesDlg& Dialog) {
        EXPECT_EQ("Scanora", Dialog.windowTitle().toStdString());
        EXPECT_TRUE(Dialog.OnlyNewImagesCk->isChecked());
        EXPECT_TRUE(Dialog.ImportBtn->isDefault());
        EXPECT_TRUE(Listed(Dialog).empty()) << "known when the dialog opened";
        AddImage("PAN", "panorama", "2024-05-06 07:08:09");
        AddImage("VOL", "CBCT_volume", "2024-05-06 07:08:10");
        AddImage("CEPH", "cephalo", "2024-05-06 07:09:00");
        Dialog.ScanImagesBtn->click();
        first = Listed(Dialog);
        // Switching the filter needs no query: the list is rebuilt from the last scan. The old
        // image comes first in the query result but is appended below the two rows already listed,
        // and unticked.
        Dialog.OnlyNewImagesCk->setChecked(false);
        unfiltered = Listed(Dialog);
        RemoveImage("PAN");
        Dialog.ScanImagesBtn->click();
        afterRemoval = Listed(Dialog);
        // Takes the known image out again, while the new one keeps its row and tick.
        Dialog.OnlyNewImagesCk->setChecked(true);
        EXPECT_EQ((std::vector<std::string>{"[x] " + Entry("2024-05-06 07:09:00", "cephalo")}), Listed(Dialog));
    });
    // The rows in the database's order; volumes are never listed.
    EXPECT_EQ((std::vector<std::string>{"[x] " + Entry("2024-05-06 07:08:09", "panorama"),
                                        "[x] " + Entry("2024-05-06 07:09:00", "cephalo")}),
              first);
    EXPECT_EQ((std::vector<std::string>{"[x] " + Entry("2024-05-06 07:08:09", "panorama"),
                                        "[x] " + Entry("2024-05-06 07:09:00", "cephalo"),
                                        "[ ] " + Entry("2024-05-01 08:00:00", "panorama")}),
              unfiltered);
    EXPECT_EQ((std::vector<std::string>{"[x] " + Entry("2024-05-06 07:09:00", "cephalo"),
                                        "[ ] " + Entry("2024-05-01 08:00:00", "panorama")}),
              afterRemoval);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ScanoraWaitDialogTest, ImportHandsOverTheTickedImagesWithAFileStretchedWithTheirPixelSizeAndTime)
{
    AddImage("OLD", "panorama", "2024-05-01 08:00:00");
    bool imported = Run([&](TScanoraWaitForImagesDlg& Dialog) {
        AddImage("CEPH", "cephalo", "2024-05-06 07:09:00");
        AddImage("NOFILE", "panorama", "2024-05-06 07:10:00", false);
        AddImage("PAN", "panorama", "2024-05-06 07:08:09");
        AddImage("SKIPPED", "panorama", "2024-05-06 07:11:00");
        Dialog.ScanImagesBtn->click();
        Dialog.OnlyNewImagesCk->setChecked(false);
        // The four new images fill rows 0 to 3 in the order they were added, and switching the
        // filter off appended OLD as row 4. The two indexes below depend on this.
        ASSERT_EQ(5, Dialog.ImagesList->count());
        // Untick SKIPPED; tick the known one.
        Dialog.ImagesList->item(3)->setCheckState(Qt::Unchecked);
        Dialog.ImagesList->item(4)->setCheckState(Qt::Checked);
        Dialog.ImportBtn->click();
    });
    EXPECT_TRUE(imported);
    EXPECT_TRUE(Errors().empty());
    // In list order; the ticked image without a file is left.
    ASSERT_EQ(3u, patient.images.size());
    // CEPH, PAN and OLD: NOFILE has no file and SKIPPED was unticked. The codes follow from the
    // modalities, so both panoramas give "pan".
    EXPECT_EQ((std::vector<std::string>{"ceph", "pan", "pan"}), patient.toothCodes);
    EXPECT_EQ((std::vector<TDateTime>{ScanoraTime("2024-05-06 07:09:00"), ScanoraTime("2024-05-06 07:08:09"),
                                      ScanoraTime("2024-05-01 08:00:00")}),
              patient.times);
    for (size_t i = 0; i < patient.images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ConfigLinkImageDib, patient.kinds[i]);
        // 250 pixels a centimetre are 10000 µm divided by 250, so 40 µm a pixel. The tolerance
        // allows for rounding in the conversion.
        EXPECT_NEAR(40.0, patient.pixelSizes[i], 0.01);
        const void* dib = patient.images[i].data();
        ASSERT_EQ(8, DibBitCount(dib));
        ASSERT_EQ(30, DibWidth(dib));
        ASSERT_EQ(20, DibHeight(dib));
        const auto* header = static_cast<const TBitmapInfoHeader*>(dib);
        // Upright: the picture's top row is the DIB's last stored row when the rows go bottom up.
        const int top = header->biHeight > 0 ? 19 : 0;
        // The bottom row is the opposite end of the 20 stored rows: 0 when the top is 19, and 19
        // when it is 0.
        const int bottom = 19 - top;
        const uint32_t topLeft = orbenta::testing::DibPixelAt(dib, 0, top);
        const uint32_t topRight = orbenta::testing::DibPixelAt(dib, 29, top);
        const uint32_t bottomLeft = orbenta::testing::DibPixelAt(dib, 0, bottom);
        const uint32_t bottomRight = orbenta::testing::DibPixelAt(dib, 29, bottom);
        EXPECT_LT(topLeft, topRight);
        // The sharpest of the three comparisons: one column adds 20 and one row 70, so the top
        // right (1580) must stay darker than the bottom left (2330). Swapped axes or a flipped
        // picture would break this order.
        EXPECT_LT(topRight, bottomLeft);
        EXPECT_LT(bottomLeft, bottomRight);
        // Stretched over the 8-bit range (the top 8 of 16 bits would lie between 3 and 11).
        EXPECT_GT(bottomRight - topLeft, 150u) << topLeft << " " << bottomRight;
    }
    // The two check boxes as the dialog left them.
    EXPECT_TRUE(driver->Cfg().AutoScanImages);
    EXPECT_FALSE(driver->Cfg().ShowOnlyNewImages);
}

TEST_F(ScanoraWaitDialogTest, CancelHandsNothingOverButKeepsTheCheckBoxes)
{
    EXPECT_FALSE(Run([&](TScanoraWaitForImagesDlg& Dialog) {
        AddImage("PAN", "panorama", "2024-05-06 07:08:09");
        Dialog.ScanImagesBtn->click();
        ASSERT_EQ(1, Dialog.ImagesList->count());
        // Both boxes are changed before Cancel, since the point is that they are stored although
        // nothing is imported. The listed image is ticked at this moment and still must not reach
        // the host.
        Dialog.AutoCheckImagesCk->setChecked(false);
        Dialog.OnlyNewImagesCk->setChecked(false);
        Dialog.CancelBtn->click();
    }));
    EXPECT_TRUE(patient.images.empty());
    TMemIniFile ini("", "");
    driver->SaveSettings(ini);
    // The fallback is true, so the check also fails when the key was not written at all.
    EXPECT_FALSE(ini.ReadBool("Settings", "AutoScanImages", true));
    EXPECT_FALSE(ini.ReadBool("Settings", "ShowOnlyNewImages", true));
    // The next dialog opens with them.
    Run([&](TScanoraWaitForImagesDlg& Dialog) {
        EXPECT_FALSE(Dialog.AutoCheckImagesCk->isChecked());
        EXPECT_FALSE(Dialog.OnlyNewImagesCk->isChecked());
        // With the automatic check off, Execute leaves the timer stopped; it would start when the
        // box is ticked.
        EXPECT_FALSE(Dialog.CheckImagesTimer->isActive());
    });
}

TEST_F(ScanoraWaitDialogTest, TheTimerChecksAtMostOnceASecondAndNothingChecksWhileACheckRuns)
{
    Run([&](TScanoraWaitForImagesDlg& Dialog) {
        EXPECT_TRUE(Dialog.CheckImagesTimer->isActive());
        EXPECT_EQ(1000, Dialog.CheckImagesTimer->interval()) << "no interval set: a second";
        // A tick or a click while the query of the last one still runs is ignored.
        onQuery = [&] {
            onQuery = nullptr;
            Dialog.CheckImagesTimerTimer();
            Dialog.ScanImagesBtn->click();
        };
        // The scan made before the dialog was shown has already been recorded, so the counts below
        // are taken relative to this one.
        const size_t before = ImageQueries();
        Dialog.CheckImagesTimerTimer();
        // One query, although a tick and a click came in while it was running: both were dropped
        // and not queued for later.
        EXPECT_EQ(before + 1, ImageQueries());
        // Within the second after that check: nothing.
        AddImage("PAN", "panorama", "2024-05-06 07:08:09");
        // The previous tick has just ended, so this one falls within the spacing and returns
        // before scanning. The new image is in the database but not yet in the list.
        Dialog.CheckImagesTimerTimer();
        EXPECT_EQ(before + 1, ImageQueries());
        EXPECT_EQ(0, Dialog.ImagesList->count());
        // Switching the automatic check off and on forgets the last check.
        Dialog.AutoCheckImagesCk->setChecked(false);
        EXPECT_FALSE(Dialog.CheckImagesTimer->isActive());
        Dialog.AutoCheckImagesCk->setChecked(true);
        EXPECT_TRUE(Dialog.CheckImagesTimer->isActive());
        // No second has passed, yet the tick scans, because toggling the box reset the time of the
        // last check. The image added above appears now.
        Dialog.CheckImagesTimerTimer();
        EXPECT_EQ(before + 2, ImageQueries());
        EXPECT_EQ(1, Dialog.ImagesList->count());
    });
    // A longer interval from the settings stays.
    driver->Cfg().ScanInterval = 2500;
    Run([&](TScanoraWaitForImagesDlg& Dialog) { EXPECT_EQ(2500, Dialog.CheckImagesTimer->interval()); });
}

TEST_F(ScanoraWaitDialogTest, AFailingScanEndsTheDialogAsCancelled)
{
    // The first scan fails: said so, no dialog.
    session.Fail = [](const TRecordedOdbcCall&) { throw odbc::EOdbcError("server gone", "08S01"); };
    {
        // Calls Execute directly instead of through Run: with the first scan failing, no event
        // loop starts and there is nothing to operate.
        TScanoraWaitForImagesDlg dialog(*driver, nullptr);
        EXPECT_FALSE(dialog.Execute());
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ((std::vector<std::string>{"Scanora3D: server gone"}), Errors());

    // A later one: closed as cancelled, with the image found before not handed over.
    session.Fail = nullptr;
    for (const char* trigger : {"button", "timer"}) {
        SCOPED_TRACE(trigger);
        bool stillOpen = true;
        EXPECT_FALSE(Run([&](TScanoraWaitForImagesDlg& Dialog) {
            AddImage("PAN", "panorama", "2024-05-06 07:08:09");
            Dialog.ScanImagesBtn->click();
            ASSERT_EQ(1, Dialog.ImagesList->count());
            // The failure is set once an image is listed and ticked, so there is something that
            // could wrongly be handed over when the dialog closes.
            session.Fail = [](const TRecordedOdbcCall&) { throw odbc::EOdbcError("server gone", "08S01"); };
            if (std::string(trigger) == "button") {
                Dialog.ScanImagesBtn->click();
            } else {
                // Switching off and on clears the time of the last check, so an earlier tick of
                // the running timer cannot make the next one fall within the spacing and skip its
                // scan.
                Dialog.AutoCheckImagesCk->setChecked(false);
                Dialog.AutoCheckImagesCk->setChecked(true);
                Dialog.CheckImagesTimerTimer();
            }
            // Rejecting hides the dialog at once, while this body still runs inside its event
            // loop. Noted here because Run would otherwise close the dialog itself and hide the
            // difference.
            stillOpen = Dialog.isVisible();
        }));
        EXPECT_FALSE(stillOpen);
        EXPECT_TRUE(patient.images.empty());
        EXPECT_EQ((std::vector<std::string>{"Scanora3D: server gone"}), Errors());
        session.Fail = nullptr;
        // The next round adds the same image again; left in the table, it would be part of the
        // first scan and count as known.
        images.Rows.clear();
    }
}

TEST_F(ScanoraWaitDialogTest, TakingARecordingShowsTheDialogAfterTheProgramStartedWhenSetSo)
{
    const std::string program = Viewer(temp.PathOf("scanora"), "Scanora");
    programs.Allow(program);
    Configure("Scanora3DExe=" + program + "\nDisplayWaitDlg=1\n");
    bool shown = false;
    // Queued before the recording is taken, because TakeRecording does not return until the dialog
    // closes. The object name shows that the open dialog is the image dialog and no other.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        shown = dialog->objectName() == "ScanoraWaitForImagesDlg";
        dialog->reject();
    });
    // The result is true although the dialog was cancelled: it tells that the program was started,
    // not that images were imported.
    EXPECT_TRUE(driver->TakeRecording());
    EXPECT_TRUE(shown);
    EXPECT_EQ(1u, RunsAfterAWhile(1).size());
}

}  // namespace
}  // namespace orbenta::CtPlugin
