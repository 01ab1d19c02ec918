// The Romexis CT driver: its settings (the passwords of earlier versions still read), the volumes
// listed from the database as the recording session records the statements, the date and time
// texts of a row, and opening and taking through the fake bridge in the vendor folder beside the
// test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/ct/CtRecordings.h"
#include "acquisition/loader/DummyConfigLink.h"
#include "acquisition/loader/VendorLibrary.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "plugins/ct_drivers/CtPlugRomexis/PmBridge.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisDriver.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisRecords.h"
#include "plugins/ct_drivers/CtPlugRomexis/tests/FakePmBridge.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "storage/odbc/testing/RecordingOdbcSession.h"

namespace orbenta::CtPlugin {
namespace {

namespace fs = std::filesystem;
using odbc::TOdbcRows;
using odbc::TRecordedOdbcCall;
using odbc::TRecordingOdbcSession;
using testing_support::MessageOf;

// The open patient, the clinic and the host's boxes and log.
class TRomexisHost final : public TDummyConfigLink, public IConfigLink3, public IConfigLink7 {
public:
    TRomexisHost() : TDummyConfigLink(nullptr, nullptr) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        // PatientId asks the link for IConfigLink3 and OpenPatient asks for IConfigLink7, so both
        // must be found through this one object.
        return QueryInterfaceOf<IConfigLink, IConfigLink3, IConfigLink7>(this, iid, obj);
    }
    // The host is a member of the fixture and not counted: releasing a reference must never delete
    // it.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    // Differs from the fixed clinic IDs used in the tests, 1 and 12, so the prefix of a patient ID
    // tells which mode produced it.
    int32_t GetClinicID() override { return 7; }
    void GetPatientIdText(std::string& Text) override { Text = "4711"; }
    void GetFirstName(std::string& Text) override { Text = "Anna"; }
    void GetLastName(std::string& Text) override { Text = "Berg"; }
    // Day and month are both below ten and differ, so the expected "19800307" shows a lost zero or
    // a swapped order.
    TDateTime GetBirthDate() override { return EncodeDate(1980, 3, 7); }
    void GetGender(std::string& Text) override { Text.clear(); }
    void GetSsn(std::string& Text) override { Text.clear(); }
    int32_t GetSsnFlag() override { return 0; }
    int32_t MessageDialog(const std::string& Text, int32_t, int32_t, TConfigLinkButtons) override
    {
        // Kept and answered at once, so no message box waits for a user during the tests.
        boxes.push_back(Text);
        return mrOk;
    }
    bool LogMessage(const std::string& Text, int32_t) override
    {
        logs.push_back(Text);
        return true;
    }
    bool Logged(const std::string& Text) const { return std::ranges::find(logs, Text) != logs.end(); }

    std::vector<std::string> boxes;
    std::vector<std::string> logs;
};

TOdbcRows Rows(std::vector<std::string> Columns, std::vector<std::vector<odbc::TOdbcValue>> Values)
{
    return TOdbcRows{std::move(Columns), std::move(Values)};
}

class RomexisDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets and the busy cursor need a running application object, so it comes first.
        orbenta::testing::TestApp();
        // Must precede any use of the driver, which gets its clinic, patient and log through this
        // host.
        MxModuleBase::InitPluginHost(nullptr, &host, {"glob"});
        // The tests compare messages word for word, so the language has to be fixed.
        testing_support::ActivateEnglishGlobTexts();
        // A bridge left by an aborted run would otherwise be loaded by tests that expect none.
        fs::remove_all(VendorSdkFolder(PmBridgeSdkFolder));
        driver = IntfPtr<TRomexisDriver>(new TRomexisDriver);
        // Each scan destroys the session it gets, so it receives a forwarding wrapper while the
        // recording session lives on. The size of connections is thus the number of sessions
        // opened.
        driver->SetSessionFactory([this](const odbc::TOdbcConnectParams& Params) {
            connections.push_back(Params);
            return std::make_unique<odbc::TForwardingOdbcSession>(session);
        });
    }
    void TearDown() override
    {
        // The recordings were added with the driver as their source, so they go before it.
        recordings.Clear();
        // The driver goes while the host is still registered and before its bridge file is
        // deleted. After a test that has already released it, this does nothing.
        driver = {};
        fs::remove_all(VendorSdkFolder(PmBridgeSdkFolder));
        MxModuleBase::DonePluginHost();
    }
    // The fake bridge in the vendor folder: a new file each time, never one a loaded copy maps.
    static void InstallBridge(const char* Built = OB_FAKE_PMBRIDGE)
    {
        const fs::path folder = VendorSdkFolder(PmBridgeSdkFolder);
        fs::create_directories(folder);
        // copy_file without an overwrite option fails on an existing target, so the old file has
        // to go first.
        fs::remove(folder / PmBridgeFile);
        fs::copy_file(Built, folder / PmBridgeFile);
    }
    void Load(const std::string& Ini)
    {
        TMemIniFile ini("", Ini);
        // Loading the settings of an enabled driver also tries the bridge, so InstallBridge has to
        // be called before Load or Enable.
        driver->LoadSettings(ini);
    }
    void Enable(const std::string& General = "")
    {
        // General lands right behind Enabled=1 and so still in the [General] section; each of its
        // lines must bring its own line end.
        Load("[General]\nEnabled=1\n" + General +
             "[Connection]\nServer=romexis-host\\ROMEXISSQL\nDatabase=Romexis_db\nUseWinAuthentication=0\nUserName=reader\n"
             "Password=se;cret\n");
    }
    std::vector<std::string> Calls() const
    {
        // A record file that does not exist yields an empty list, by which tests show that no
        // entry was called.
        std::ifstream in(record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Replaces the whole script, so statuses of an earlier case do not linger.
    void Statuses(const std::string& Text) { std::ofstream(script) << Text; }

    // Members are built in this order: the paths need the folder and the variables need the paths.
    // Destruction runs in reverse, so the variables are reset before the folder goes.
    testing_support::TTempFolder temp{"ct-romexis"};
    std::string record = temp.PathOf("bridge-calls");
    std::string script = temp.PathOf("bridge-script");
    testing_support::TScopedEnv recordEnv{FakePmBridgeRecordVariable, record};
    testing_support::TScopedEnv scriptEnv{FakePmBridgeScriptVariable, script};
    // Declared ahead of the driver, and therefore destroyed after it, since the driver may still
    // log through the host. The session below likewise outlives the driver that uses it.
    TRomexisHost host;
    TRecordingOdbcSession session;
    std::vector<odbc::TOdbcConnectParams> connections;
    IntfPtr<TRomexisDriver> driver;
    TCtRecordings recordings;
};

TEST_F(RomexisDriverTest, TheDriverNamesItselfAndOffersOnlyTakingRecordings)
{
    EXPECT_EQ(301, driver->GetInterfaceVersion());
    EXPECT_EQ("RomexisCT", driver->GetCtId());
    EXPECT_EQ("Romexis", driver->GetName());
    EXPECT_EQ("", driver->GetRootFolder());
    // The value of CtCanTakeRecording, with no other capability bit set.
    EXPECT_EQ(0x20u, driver->GetCapabilities());
    EXPECT_FALSE(Supports<ICt2DScanner>(static_cast<ICtDriver*>(driver.get()))) << "no 2D images to import";
    EXPECT_TRUE(Supports<ICtDriver>(static_cast<ICtDriver*>(driver.get())));
    EXPECT_FALSE(driver->IsPacked(nullptr));
    EXPECT_FALSE(driver->ImportRecording(nullptr, "/tmp/x", true, false));
    EXPECT_FALSE(driver->GetSettingsLoaded());
    // Even an empty settings text counts as loaded; after that the flag falls through
    // ResetSettingsLoaded.
    Load("");
    EXPECT_TRUE(driver->GetSettingsLoaded());
    driver->ResetSettingsLoaded();
    EXPECT_FALSE(driver->GetSettingsLoaded());
}

TEST_F(RomexisDriverTest, SettingsReadTheirDefaultsAndAnOutOfRangeModeAsNone)
{
    // The stored modes 0 to 2 are valid, so 3 and -1 are the nearest values outside on either
    // side.
    const struct {
        const char* Stored;
        TRomexisClinicIdMode Mode;
    } cases[] = {{"", TRomexisClinicIdMode::None},      {"ClinicIDLinkMode=1\n", TRomexisClinicIdMode::Current},
                 {"ClinicIDLinkMode=2\n", TRomexisClinicIdMode::Fixed}, {"ClinicIDLinkMode=3\n", TRomexisClinicIdMode::None},
                 {"ClinicIDLinkMode=-1\n", TRomexisClinicIdMode::None}};
    for (const auto& c : cases) {
        TRomexisCfg cfg;
        cfg.Load(TMemIniFile("", std::string("[General]\n") + c.Stored));
        EXPECT_EQ(c.Mode, cfg.ClinicIDLinkMode) << c.Stored;
        EXPECT_FALSE(cfg.Enabled);
        EXPECT_EQ(1, cfg.ClinicIDFixed);
        // Windows authentication is on unless the settings say otherwise, which other tests rely
        // on when they leave the entry out.
        EXPECT_TRUE(cfg.UseWinAuthentication);
        EXPECT_EQ("", cfg.Server);
        EXPECT_EQ("", cfg.PmBridgeDir) << "no Romexis installation registered here";
    }
}

TEST_F(RomexisDriverTest, PasswordsOfEarlierVersionsReadAndTheNextSaveSealsThem)
{
    const std::string connection = "[Connection]\nServer=s1\nDatabase=d1\n";
    // The first case has the password in clear text, the second encrypted with the legacy key. In
    // the second the clear entry is present too and must lose.
    const struct {
        std::string Stored;
        const char* Password;
    } cases[] = {
        {connection + "Password=plain;pw\n", "plain;pw"},
        {connection + "PasswordEnc=" + EncryptSettingString(RomexisLegacyPasswordKey, "old secret") + "\nPassword=ignored\n",
         "old secret"},
    };
    for (const auto& c : cases) {
        TMemIniFile ini("", c.Stored);
        TRomexisCfg cfg;
        cfg.Load(ini);
        EXPECT_EQ(c.Password, cfg.Password) << c.Stored;
        cfg.Save(ini);
        // Saving has to remove the clear entry, or the password would remain readable beside its
        // sealed form.
        EXPECT_FALSE(ini.ValueExists("Connection", "Password"));
        const std::string sealed = ini.ReadString("Connection", "PasswordEnc", "");
        EXPECT_EQ('!', sealed.front()) << sealed;
        EXPECT_EQ(std::string::npos, sealed.find(c.Password));
        // Read into a fresh object, so the password can come from the file alone and not from what
        // cfg still holds.
        TRomexisCfg back;
        back.Load(ini);
        EXPECT_EQ(c.Password, back.Password);
        // Sealed for its server: a row pointing elsewhere must have it typed again.
        ini.WriteString("Connection", "Server", "elsewhere");
        TRomexisCfg moved;
        moved.Load(ini);
        // A seal that does not fit the server gives an empty password and no exception.
        EXPECT_EQ("", moved.Password);
    }
}

TEST_F(RomexisDriverTest, ADisabledDriverTouchesNoDatabaseAndAnUnconfiguredOneOnlyLogs)
{
    // Server and database are both given, so the missing Enabled is the one thing that stops this
    // scan.
    Load("[Connection]\nServer=s\nDatabase=d\n");
    driver->ScanRecordings("P", &recordings);
    EXPECT_TRUE(connections.empty());
    // Now enabled but without a database: one missing name is enough to keep the driver from
    // connecting.
    Load("[General]\nEnabled=1\n[Connection]\nServer=s\n");
    driver->ScanRecordings("P", &recordings);
    EXPECT_TRUE(connections.empty());
    EXPECT_TRUE(host.Logged("Romexis: server or database not configured"));
    EXPECT_EQ(0, recordings.GetCount());
}

TEST_F(RomexisDriverTest, TheVolumesOfThePatientAreListedUnderItsRomexisId)
{
    // Mode 2 takes the fixed clinic 1 and not the host's 7, hence "1:4711" below.
    Enable("ClinicIDLinkMode=2\nClinicIDFixed=1\n");
    // The clinic statement is told by its table name; any other statement gets the two volumes.
    session.Answer = [](const TRecordedOdbcCall& Call) {
        if (Call.Sql.find("rba_local_setting") != std::string::npos) return Rows({"string_value"}, {{"Main clinic"}});
        return Rows({"image_id", "image_date", "image_time", "pixel_size"},
                    {{"31", "20190305", "93015123", "90"}, {"32", "20201231", "235959999", "200.0"}});
    };
    driver->ScanRecordings("P", &recordings);
    ASSERT_EQ(1u, connections.size());
    EXPECT_EQ("FreeTDS", connections[0].Driver);
    EXPECT_EQ("romexis-host\\ROMEXISSQL", connections[0].Server);
    EXPECT_EQ("Romexis_db", connections[0].Database);
    // With UseWinAuthentication=0 the stored login has to reach the connection.
    EXPECT_FALSE(connections[0].TrustedConnection);
    EXPECT_EQ("reader", connections[0].User);
    // The semicolon separates entries in an ODBC connection string, so a password holding one has
    // to come through whole.
    EXPECT_EQ("se;cret", connections[0].Password);
    EXPECT_EQ((std::vector<std::string>{RomexisClinicSql, RomexisVolumesSql}), session.Statements());
    ASSERT_EQ(2u, session.Calls.size());
    // The patient ID is the one parameter, given with its clinic prefix.
    EXPECT_EQ((std::vector<odbc::TOdbcValue>{"1:4711"}), session.Calls[1].Params);
    EXPECT_TRUE(host.Logged("Romexis: Clinic = Main clinic"));
    EXPECT_TRUE(host.Logged("Romexis: PatID: 1:4711"));
    ASSERT_EQ(2, recordings.GetCount());
    ICtRecording& first = *recordings.Items()[0];
    EXPECT_EQ("Romexis [90µm]", first.GetDescription());
    EXPECT_EQ("1:4711:31", first.GetFolderName());
    EXPECT_EQ("P", first.GetPatientId());
    // The unit is days: one millisecond is about 1.2e-8, so this tolerance absorbs rounding but
    // still catches an error of a single millisecond.
    EXPECT_NEAR(EncodeDate(2019, 3, 5) + EncodeTime(9, 30, 15, 123), first.GetDateTime(), 1e-9);
    // The stored "200.0" loses its fraction.
    EXPECT_EQ("Romexis [200µm]", recordings.Items()[1]->GetDescription());
    EXPECT_EQ("1:4711:32", recordings.Items()[1]->GetFolderName());
    // Starts filled, so that the empty result proves the driver cleared it.
    std::string folder = "x";
    driver->GetRecordingFolder(&first, folder);
    EXPECT_EQ("", folder);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
}

TEST_F(RomexisDriverTest, WithoutRowsNothingIsListedAndWindowsAuthenticationSendsNoLogin)
{
    // UserName is stored but UseWinAuthentication is left out and defaults to on, so the name must
    // not be sent.
    Load("[General]\nEnabled=1\n[Connection]\nServer=s\nDatabase=d\nUserName=left\n");
    driver->ScanRecordings("P", &recordings);
    ASSERT_EQ(1u, connections.size());
    EXPECT_TRUE(connections[0].TrustedConnection);
    EXPECT_EQ("", connections[0].User);
    EXPECT_EQ(0, recordings.GetCount());
    // The session has no Answer set, so the clinic statement returns no row either and the scan
    // still runs to its end.
    EXPECT_TRUE(host.Logged("Romexis: no recordings found"));
}

TEST_F(RomexisDriverTest, TheRomexisPatientIdCarriesTheClinicAsSet)
{
    const struct {
        TRomexisClinicIdMode Mode;
        const char* Id;
    } cases[] = {{TRomexisClinicIdMode::None, "4711"}, {TRomexisClinicIdMode::Current, "7:4711"}, {TRomexisClinicIdMode::Fixed, "12:4711"}};
    // The current clinic 7 and the fixed 12 differ, so a mix-up of the two arguments would show.
    for (const auto& c : cases) EXPECT_EQ(c.Id, RomexisPatientId(c.Mode, 7, 12, "4711"));
    Enable("ClinicIDLinkMode=1\n");
    // This time through the driver, which fetches clinic and number from the host itself.
    EXPECT_EQ("7:4711", driver->PatientId()) << "the host's current clinic";
}

TEST_F(RomexisDriverTest, DateAndTimeTextsAreReadWithinTheirPlaces)
{
    const TDateTime day = EncodeDate(2019, 3, 5);
    // The time comes with eight characters, with its blank, and with nine digits. Of "20190230"
    // just the time remains, of hour 25 just the day, each with its warning; in "2019030599" the
    // characters after the eighth are ignored.
    const struct {
        const char* Date;
        const char* Time;
        TDateTime Value;
        std::vector<std::string> Warnings;
    } cases[] = {
        {"20190305", "93015123", day + EncodeTime(9, 30, 15, 123), {}},
        {"20190305", " 93015123", day + EncodeTime(9, 30, 15, 123), {}},
        {"20190305", "000000000", day, {}},
        {"20190230", "93015123", EncodeTime(9, 30, 15, 123), {"Warning: date of Romexis CT recording invalid: 20190230"}},
        {"20190305", "250000000", day, {"Warning: time of Romexis CT recording invalid: 250000000"}},
        {"2019030599", "93015123", day + EncodeTime(9, 30, 15, 123), {}},
    };
    for (const auto& c : cases) {
        const TRomexisDateTime read = ReadRomexisDateTime(c.Date, c.Time);
        EXPECT_NEAR(c.Value, read.Value, 1e-9) << c.Date << " " << c.Time;
        EXPECT_EQ(c.Warnings, read.Warnings) << c.Date << " " << c.Time;
    }
    // "201903" lacks the day and "-0190305" has a sign where a digit belongs. The time "5" is
    // padded to nine characters and has a blank hour, as has the empty time. These raise, in
    // contrast to the impossible values above, which warn.
    const std::pair<const char*, const char*> refused[] = {{"2019ab01", "93015123"}, {"201903", "93015123"},
                                                           {"", "93015123"},         {"20190305", ""},
                                                           {"20190305", "9301512x"}, {"-0190305", "93015123"},
                                                           {"20190305", "5"}};
    for (const auto& [date, time] : refused) {
        // The lambda captures these plain pointers, since not every compiler lets a lambda capture
        // structured bindings.
        const char* dateText = date;
        const char* timeText = time;
        EXPECT_EQ(std::string("Romexis: Error reading image date+time: ") + date + ", " + time,
                  MessageOf([&] { ReadRomexisDateTime(dateText, timeText); }));
    }
}

TEST_F(RomexisDriverTest, AnOddRowIsWarnedOfOrRefusedAsTheHostReports)
{
    Enable();
    // February 30 is made of digits but is no date, and "x" is no pixel size: both are tolerated
    // and the row is listed.
    TOdbcRows rows = Rows({"image_id", "image_date", "image_time", "pixel_size"}, {{"1", "20190230", "93015123", "x"}});
    // Captured by reference, so the change to rows further down alters the next answer. The clinic
    // statement gets the same rows, which have no string_value column, and the scan goes on
    // regardless.
    session.Answer = [&rows](const TRecordedOdbcCall&) { return rows; };
    driver->ScanRecordings("P", &recordings);
    EXPECT_EQ((std::vector<std::string>{"Warning: date of Romexis CT recording invalid: 20190230"}), host.boxes);
    ASSERT_EQ(1, recordings.GetCount());
    EXPECT_EQ("Romexis [0µm]", recordings.Items()[0]->GetDescription());
    // Letters in the date cannot be read as parts at all, so the second scan raises where the
    // first one warned.
    rows.Rows[0][1] = "2019ab01";
    recordings.Clear();
    EXPECT_EQ("Romexis: Error reading image date+time: 2019ab01, 93015123",
              MessageOf([&] { driver->ScanRecordings("P", &recordings); }));
}

TEST_F(RomexisDriverTest, WithoutTheBridgeListingWorksAndOpeningFails)
{
    Enable();
    EXPECT_TRUE(host.Logged("Romexis: PmBridge not installed"));
    // Listing goes to the database alone, so it works without the bridge.
    driver->ScanRecordings("P", &recordings);
    EXPECT_EQ(1u, connections.size());
    EXPECT_EQ("PmBridge not loaded (not found).", MessageOf([&] { driver->OpenRecording(nullptr); }));
    EXPECT_EQ("PmBridge not loaded (not found).", MessageOf([&] { driver->TakeRecording(); }));
    // The check for a loaded bridge comes before any call to it, so nothing was recorded.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RomexisDriverTest, OpeningSelectsThePatientInRomexisAndBringsItsWindowUp)
{
    InstallBridge();
    // ClinicIDFixed is left out and defaults to 1, hence the ID "1:4711" below.
    Enable("ClinicIDLinkMode=2\n");
    EXPECT_TRUE(host.Logged("Romexis: PmBridge found: " + VendorSdkFolder(PmBridgeSdkFolder) + "/PmBridge.so"));
    EXPECT_EQ(0, driver->OpenRecording(nullptr));
    // The order matters: Romexis is started, then the patient selected, and the window is placed
    // last.
    EXPECT_EQ((std::vector<std::string>{"DxStart", "DxSelectPatient|1:4711", "DxSetWindowPlacement|3"}), Calls());
    EXPECT_TRUE(host.Logged("Romexis: Opening existing recording"));
    // A patient Romexis does not know is no recording to open.
    Statuses("DxSelectPatient 3\n");
    // Status 3 is an error here, while TakeRecording answers the same status with an insert.
    EXPECT_EQ("Romexis: Specified patient not found in the DB", MessageOf([&] { driver->OpenRecording(nullptr); }));
    // Drops the one reference the test holds; the driver goes and its bridge with it, which leaves
    // DxExit as the last line.
    driver = {};
    EXPECT_EQ("DxExit", Calls().back()) << "the bridge is told before it is unloaded";
}

TEST_F(RomexisDriverTest, TakingInsertsAPatientRomexisLacksAndUpdatesOneItKnows)
{
    InstallBridge();
    Enable();
    // Status 3 leads to the insert. Status 0 and also 8 lead to the update, so a selection status
    // other than "not found" does not stop the taking.
    const struct {
        const char* Script;
        const char* Call;
    } cases[] = {{"DxSelectPatient 3\n", "DxInsertPatient|4711|Berg|Anna|19800307|0"},
                 {"DxSelectPatient 0\n", "DxUpdatePatient|4711|Berg|Anna|19800307|0"},
                 {"DxSelectPatient 8\n", "DxUpdatePatient|4711|Berg|Anna|19800307|0"}};
    for (const auto& c : cases) {
        // The fake appends to its record, so without this the calls of the previous case would be
        // compared as well.
        fs::remove(record);
        Statuses(c.Script);
        EXPECT_TRUE(driver->TakeRecording()) << c.Script;
        // DxStart appears in each case although the driver stays the same: every taking starts
        // Romexis anew before selecting.
        EXPECT_EQ((std::vector<std::string>{"DxStart", "DxSelectPatient|4711", c.Call, "DxSetWindowPlacement|3"}), Calls());
    }
    EXPECT_TRUE(host.Logged("Romexis: Inserting new patient"));
    EXPECT_TRUE(host.Logged("Romexis: Updating existing patient"));
}

TEST_F(RomexisDriverTest, ABridgeStatusOtherThanSuccessIsRaisedWithItsText)
{
    InstallBridge();
    Enable();
    // The expected calls show where each sequence breaks off. A failed start is not followed by a
    // selection, and a failed insert or update not by the window placement.
    const struct {
        const char* Script;
        const char* Message;
        std::vector<std::string> Calls;
    } cases[] = {
        {"DxStart 1\n", "Romexis: Dimaxis has not been successfully started", {"DxStart"}},
        {"DxStart 42\n", "Romexis: Unknown error: 42", {"DxStart"}},
        {"DxSelectPatient 3\nDxInsertPatient 4\n", "Romexis: Failed to insert the patient. Dubl.prim. key?",
         {"DxStart", "DxSelectPatient|4711", "DxInsertPatient|4711|Berg|Anna|19800307|0"}},
        {"DxUpdatePatient 5\n", "Romexis: Failed to update the patient",
         {"DxStart", "DxSelectPatient|4711", "DxUpdatePatient|4711|Berg|Anna|19800307|0"}},
    };
    for (const auto& c : cases) {
        fs::remove(record);
        Statuses(c.Script);
        EXPECT_EQ(c.Message, MessageOf([&] { driver->TakeRecording(); })) << c.Script;
        EXPECT_EQ(c.Calls, Calls()) << c.Script;
    }
    // The log keeps the bare number, which the raised text for status 1 does not show.
    EXPECT_TRUE(host.Logged("Romexis: PmBridge.PmStart error: 1"));
    // Asked directly, as the driver calls above do not produce these statuses. 10 and -1 have no
    // text of their own and come back with their number.
    const std::pair<int32_t, const char*> texts[] = {{2, "Romexis: Dimaxis has not been able to login to DB"},
                                                     {6, "Romexis: Failed to delete the patient"},
                                                     {7, "Romexis: Can't delete the patient because [s]he has images in the database"},
                                                     {9, "Romexis: Dimaxis is busy; can't exit"},
                                                     {10, "Romexis: Unknown error: 10"},
                                                     {-1, "Romexis: Unknown error: -1"}};
    for (const auto& [status, text] : texts) EXPECT_EQ(text, PmBridgeStatusText(status));
    // MessageOf answers this text when nothing was thrown: status 0 passes silently.
    EXPECT_EQ("<no exception>", MessageOf([] { CheckPmBridgeStatus(0); }));
}

TEST_F(RomexisDriverTest, ABridgeWithoutDxGetDBStatusIsRefusedAndTheDriverStaysUsable)
{
    InstallBridge(OB_FAKE_PMBRIDGE_NO_DBSTATUS);
    Enable();
    const std::string path = VendorSdkFolder(PmBridgeSdkFolder) + "/PmBridge.so";
    // The missing entry raises inside LoadBridge, and the handler in LoadSettings turns that into
    // this one box.
    EXPECT_EQ((std::vector<std::string>{"Error loading Romexis Ct configuration: " + path + " is missing entry points. "}),
              host.boxes);
    EXPECT_EQ("PmBridge not loaded (not found).", MessageOf([&] { driver->OpenRecording(nullptr); }));
    EXPECT_TRUE(Calls().empty()) << "not even DxExit: it was never started";
    // The settings had been read before the bridge failed, so the database can still be reached.
    driver->ScanRecordings("P", &recordings);
    EXPECT_EQ(1u, connections.size());
}

TEST_F(RomexisDriverTest, ABridgeThatDoesNotLoadIsLoggedAndLeavesTheDriverWithoutIt)
{
    const fs::path folder = VendorSdkFolder(PmBridgeSdkFolder);
    fs::create_directories(folder);
    // A plain text under the bridge's name: the file counts as installed, but the system's loader
    // rejects it.
    std::ofstream(folder / PmBridgeFile) << "no library";
    Enable();
    const std::string start = "Romexis: Error loading " + (folder / PmBridgeFile).string() + ": ";
    // The start of the line is compared alone, because the rest is the loader's own wording and
    // differs between systems.
    EXPECT_TRUE(std::ranges::any_of(host.logs, [&](const std::string& Line) { return Line.rfind(start, 0) == 0; }))
        << ::testing::PrintToString(host.logs);
    // A library that cannot be loaded is logged without a box, unlike one that loads but lacks an
    // entry point.
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_EQ("PmBridge not loaded (not found).", MessageOf([&] { driver->TakeRecording(); }));
}

// The driver's dialog on its settings: Body on it, then OK or Cancel; the dialog's answer.
bool Configure(TRomexisDriver& Driver, const std::function<void(QDialog&)>& Body, const char* Close)
{
    // Queued before the dialog exists: exec() blocks in its own event loop, and that loop runs
    // this lambda. Body may be captured by reference because Configure returns after the dialog
    // has closed.
    QTimer::singleShot(0, [&Body, Close] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // ASSERT_NE returns from the lambda alone, not from the test.
        ASSERT_NE(nullptr, dialog);
        Body(*dialog);
        // Close is the button's object name, "OKBtn" or "CancelBtn".
        dialog->findChild<QPushButton*>(Close)->click();
        // A refused OK leaves it open: closed here so that the test goes on.
        if (dialog->isVisible()) dialog->reject();
    });
    return Driver.Configure(nullptr);
}

TEST_F(RomexisDriverTest, TheDialogTakesItsValuesOnlyOnOkAndRefusesAFixedClinicIdThatIsNoNumber)
{
    Enable();
    EXPECT_FALSE(Configure(*driver, [](QDialog& Form) {
        EXPECT_EQ("Romexis CT configuration", Form.windowTitle().toStdString());
        EXPECT_TRUE(Form.findChild<QCheckBox*>("EnabledCk")->isChecked());
        EXPECT_TRUE(Form.findChild<QRadioButton*>("DentIDLinkNoneRb")->isChecked());
        EXPECT_EQ("1", Form.findChild<QLineEdit*>("FixedClinicIDEdit")->text().toStdString());
        auto* windows = Form.findChild<QCheckBox*>("UseWindowsAuthenticationCk");
        auto* user = Form.findChild<QLineEdit*>("SqlUserNameEdit");
        auto* password = Form.findChild<QLineEdit*>("SqlPasswordEdit");
        EXPECT_FALSE(windows->isChecked());
        EXPECT_TRUE(user->isEnabled());
        EXPECT_EQ(QLineEdit::Password, password->echoMode());
        // The login fields have to follow the check box at once, while the dialog is still open.
        windows->setChecked(true);
        EXPECT_FALSE(user->isEnabled());
        EXPECT_FALSE(password->isEnabled());
        Form.findChild<QLineEdit*>("ServerEdit")->setText("other");
    }, "CancelBtn"));
    // The server was changed to "other" in the dialog before Cancel, so the old name shows that
    // edits stay in the form until they are accepted.
    EXPECT_EQ("romexis-host\\ROMEXISSQL", driver->Cfg().Server) << "Cancel keeps the settings";

    EXPECT_FALSE(Configure(*driver, [this](QDialog& Form) {
        Form.findChild<QRadioButton*>("DentIDLinkFixedRb")->setChecked(true);
        Form.findChild<QLineEdit*>("FixedClinicIDEdit")->setText("12a");
        // OK is pressed here within Body, so that the refusal can be examined while the dialog is
        // open; the helper's Cancel then ends it, hence the false answer.
        Form.findChild<QPushButton*>("OKBtn")->click();
        EXPECT_TRUE(Form.isVisible()) << "the dialog stays open";
        EXPECT_EQ((std::vector<std::string>{"'12a' is not a valid integer value"}), host.boxes);
    }, "CancelBtn"));
    // The choice of the fixed mode was valid by itself, but a refused clinic ID keeps it from
    // being taken over too.
    EXPECT_EQ(TRomexisClinicIdMode::None, driver->Cfg().ClinicIDLinkMode);

    EXPECT_TRUE(Configure(*driver, [](QDialog& Form) {
        Form.findChild<QRadioButton*>("DentIDLinkFixedRb")->setChecked(true);
        // Blanks around the number are accepted: 12 is stored.
        Form.findChild<QLineEdit*>("FixedClinicIDEdit")->setText(" 12 ");
        Form.findChild<QLineEdit*>("DatabaseEdit")->setText("Romexis_2");
        Form.findChild<QCheckBox*>("UseWindowsAuthenticationCk")->setChecked(true);
        Form.findChild<QLineEdit*>("PmBridgeDirEdit")->setText("C:\\Romexis\\Program");
    }, "OKBtn"));
    // Saved into an empty file, so each value read below was written by this save.
    TMemIniFile saved("");
    driver->SaveSettings(saved);
    EXPECT_EQ(2, saved.ReadInteger("General", "ClinicIDLinkMode", -1));
    EXPECT_EQ(12, saved.ReadInteger("General", "ClinicIDFixed", -1));
    EXPECT_EQ("Romexis_2", saved.ReadString("Connection", "Database", ""));
    EXPECT_EQ("1", saved.ReadString("Connection", "UseWinAuthentication", ""));
    EXPECT_EQ("C:\\Romexis\\Program", saved.ReadString("General", "PmBridgeDir", ""));
    // The accepted settings hold at once, without being saved and loaded again.
    EXPECT_EQ("12:4711", driver->PatientId());
}

TEST_F(RomexisDriverTest, EnablingInTheDialogLoadsTheInstalledBridge)
{
    InstallBridge();
    // The bridge is installed but the driver is disabled by default, so this load leaves it alone;
    // the accepted dialog is what loads it.
    Load("");
    EXPECT_TRUE(Configure(*driver, [](QDialog& Form) { Form.findChild<QCheckBox*>("EnabledCk")->setChecked(true); }, "OKBtn"));
    EXPECT_EQ(0, driver->OpenRecording(nullptr));
    // Loading calls none of the recorded entries, so the first line comes from OpenRecording.
    EXPECT_EQ("DxStart", Calls().front());
}

}  // namespace
}  // namespace orbenta::CtPlugin
