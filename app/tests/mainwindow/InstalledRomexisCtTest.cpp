// The Romexis CT driver in the installed program: the CT page of a fresh installation lists it,
// its settings dialog enables it and names the Romexis database (read back after a restart), the
// patient's volumes are listed from that database (an SQLite file through SQLite's ODBC driver
// registered under the SQL Server driver's name), and opening and taking reach the installed fake
// bridge in order; without the bridge the listing still works and opening is refused.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/ct/CtViewListbox.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta::window_flow_test {
namespace {

class InstalledRomexisCtTest : public InstalledDriverTest {
protected:
    void SetUp() override
    {
        InstalledDriverTest::SetUp();
        if (Delegated()) return;
        // The ODBC driver manager reads odbcinst.ini from the folder in ODBCSYSINI, so a
        // connection asking for "FreeTDS" loads the SQLite driver instead.
        fs::create_directories(temp.PathOf("odbc"));
        temp.WriteFile("odbc/odbcinst.ini", std::string("[FreeTDS]\nDriver=") + OB_SQLITE_ODBC_DRIVER + "\n");
        Sql("CREATE TABLE rrm_person (person_id INTEGER, external_id TEXT)");
        Sql("CREATE TABLE rim_image_info (image_id INTEGER, patient_id INTEGER, image_date TEXT, image_time TEXT, "
            "pixel_size INTEGER, image_type INTEGER)");
        Sql("CREATE TABLE rba_local_setting (skey INTEGER, string_value TEXT)");
        Sql("INSERT INTO rba_local_setting VALUES (47, 'Main clinic')");
    }
    void Sql(const std::string& Statement, const std::vector<odbc::TOdbcParam>& Params = {})
    {
        // Each statement gets its own connection, a temporary that is gone when the line ends, so
        // the fixture keeps no connection open on the file while the program reads it.
        odbc::TOdbcConnectParams params;
        params.Driver = OB_SQLITE_ODBC_DRIVER;
        params.Server = "-";
        params.Database = Database();
        params.TrustedConnection = true;
        odbc::TOdbcConnection(params).Execute(Statement, Params);
    }
    std::string Database() const { return temp.PathOf("romexis.db"); }
    // A CT volume of the Romexis patient ExternalId.
    void Volume(int Person, const std::string& ExternalId, int Image)
    {
        // Each call adds a person row and two image rows, Image and Image + 1, so image numbers of
        // separate calls must lie at least two apart: 31 also uses 32, and 41 also uses 42.
        Sql("INSERT INTO rrm_person VALUES (?, ?)",
            {odbc::TOdbcParam(std::to_string(Person), odbc::TOdbcParamType::Integer), odbc::TOdbcParam(ExternalId)});
        // The time has no leading zero for the hour: '93015123' is 9:30:15.123, whereas
        // '101500000' below has nine digits for 10:15:00.000.
        Sql("INSERT INTO rim_image_info VALUES (?, ?, '20190305', '93015123', 90, 5)",
            {odbc::TOdbcParam(std::to_string(Image), odbc::TOdbcParamType::Integer),
             odbc::TOdbcParam(std::to_string(Person), odbc::TOdbcParamType::Integer)});
        // Another kind of image of the same patient is no CT volume.
        Sql("INSERT INTO rim_image_info VALUES (?, ?, '20190306', '101500000', 90, 1)",
            {odbc::TOdbcParam(std::to_string(Image + 1), odbc::TOdbcParamType::Integer),
             odbc::TOdbcParam(std::to_string(Person), odbc::TOdbcParamType::Integer)});
    }
    TCtViewPage* RomexisPage()
    {
        TCtViewPage* page = CtPage(*window);
        if (page == nullptr) return nullptr;
        // findText gives -1 for an entry that is not there; returning null then lets the caller's
        // assertion report the missing driver.
        const int driver = page->CtViewDriverCb->findText("Romexis");
        if (driver < 0) return nullptr;
        page->CtViewDriverCb->setCurrentIndex(driver);
        return page;
    }
    bool WithSettings(TCtViewPage& Page, const std::function<void(QDialog&)>& Body, const char* Close)
    {
        // Triggering the menu item opens a modal dialog, so Body has to be handed over beforehand
        // to run while that dialog is open.
        return ObDrvAcqBase::testing::WithModalDialog([&] { Page.CtPlugConfigurationItem->trigger(); }, "RomexisCfgForm",
                                                      Body, Close);
    }
    // Enabled on the database file, Windows authentication (no login), the fixed clinic 1.
    void Enable(TCtViewPage& Page)
    {
        ASSERT_TRUE(WithSettings(Page, [&](QDialog& Settings) {
            Settings.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
            Settings.findChild<QLineEdit*>("ServerEdit")->setText("romexis-host");
            Settings.findChild<QLineEdit*>("DatabaseEdit")->setText(QString::fromStdString(Database()));
            Settings.findChild<QCheckBox*>("UseWindowsAuthenticationCk")->setChecked(true);
            Settings.findChild<QRadioButton*>("DentIDLinkFixedRb")->setChecked(true);
        }, "OKBtn")) << FirstBox();
    }
    std::vector<std::string> Calls() const { return FileLines(record); }

    // Must stay declared before record_, which takes its value: members are initialised in the
    // order of declaration.
    std::string record = temp.PathOf("pmbridge-calls");
    testing_support::TScopedEnv odbc_{"ODBCSYSINI", temp.PathOf("odbc")};
    testing_support::TScopedEnv record_{"OB_FAKE_PMBRIDGE_RECORD", record};
};

TEST_F(InstalledRomexisCtTest, TheVolumesAreListedFromTheRomexisDatabaseAndOpenedAndTakenThroughTheBridge)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugRomexis.so"));
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/vendor/pmbridge/PmBridge.so"));
    StartWindow();
    TCtViewPage* page = RomexisPage();
    ASSERT_NE(nullptr, page) << "the page lists the installed driver";
    Enable(*page);

    RestartProgram();
    // Enabled, the bridge was loaded; the program told it before it closed.
    EXPECT_EQ(std::vector<std::string>{"DxExit"}, Calls());
    // Starts the record afresh without DxExit. The next comparison then covers everything since
    // here, so listing and the settings dialog must not reach the bridge either.
    fs::remove(record);
    OpenNewPatient("ROMEXIS-1");
    // With the fixed clinic 1 the external ID is the clinic, a colon and the patient's ID: patient
    // 7 would be "1:7", and volume 31 is then listed as "1:7:31".
    const std::string id = "1:" + window->CurrentPatient().GetPatientIDText();
    Volume(10, id, 31);
    Volume(11, "2:" + window->CurrentPatient().GetPatientIDText(), 41);  // the patient of another clinic
    page = RomexisPage();
    ASSERT_NE(nullptr, page);
    // The volumes were added after the patient was opened; closing with OK makes the page list
    // again and find them.
    ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) {
        EXPECT_TRUE(Settings.findChild<QCheckBox*>("EnabledCk")->isChecked());
        EXPECT_EQ(Database(), Settings.findChild<QLineEdit*>("DatabaseEdit")->text().toStdString());
        EXPECT_TRUE(Settings.findChild<QRadioButton*>("DentIDLinkFixedRb")->isChecked());
    }, "OKBtn")) << FirstBox();
    // Of the four image rows only 31 may appear: 32 and 42 are of the other image type, and 41
    // belongs to clinic 2.
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox() << " (the page lists anew after the settings)";
    const IntfPtr<ICtRecording> listed = page->CtViewListbox->GetItem(0);
    EXPECT_EQ("Romexis [90µm]", listed->GetDescription());
    EXPECT_EQ(id + ":31", listed->GetFolderName());
    // Date values count in days, so 1e-6 is about 86 ms; losing the 123 ms of the stored time
    // would already fail.
    EXPECT_NEAR(EncodeDate(2019, 3, 5) + EncodeTime(9, 30, 15, 123), listed->GetDateTime(), 1e-6);

    boxes.clear();
    page->CtViewListbox->setCurrentRow(0);
    page->CtViewOpenBtn->click();
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ((std::vector<std::string>{"DxStart", "DxSelectPatient|" + id, "DxSetWindowPlacement|3"}), Calls());

    fs::remove(record);
    ASSERT_TRUE(page->AcquireCtBtn->isEnabled());
    page->AcquireCtBtn->click();
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    const std::vector<std::string> taken = Calls();
    // Stops the test on a different count, as the entries up to index 3 are read below.
    ASSERT_EQ(4u, taken.size());
    EXPECT_EQ("DxSelectPatient|" + id, taken[1]);
    // Position 0 means the call starts with this text; the fields after the first name are left
    // open.
    EXPECT_EQ(0u, taken[2].find("DxUpdatePatient|" + id + "|Berg|Anna|")) << taken[2];
    EXPECT_EQ("DxSetWindowPlacement|3", taken[3]);
}

TEST_F(InstalledRomexisCtTest, WithoutTheBridgeTheVolumesAreListedAndOpeningIsRefused)
{
    if (Delegated()) return;
    // The installed file is shared with the other tests: only this prefix's link goes.
    fs::remove(ProgramLibraryFolder() + "/vendor/pmbridge/PmBridge.so");
    StartWindow();
    OpenNewPatient("ROMEXIS-2");
    // The plain patient ID without a clinic prefix, matching the link setting "none" chosen below.
    Volume(10, window->CurrentPatient().GetPatientIDText(), 31);
    TCtViewPage* page = RomexisPage();
    ASSERT_NE(nullptr, page);
    Enable(*page);
    // Enable has chosen the fixed clinic, which would look for "1:" before the ID. This second
    // pass switches the link off, and its OK lists the volume.
    ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) {
        Settings.findChild<QRadioButton*>("DentIDLinkNoneRb")->setChecked(true);
    }, "OKBtn")) << FirstBox();
    ASSERT_EQ(1, page->CtViewListbox->count()) << FirstBox();
    boxes.clear();
    page->CtViewListbox->setCurrentRow(0);
    page->CtViewOpenBtn->click();
    // Searches all boxes for the text, so other messages shown along with the refusal do not
    // matter.
    EXPECT_TRUE(std::ranges::any_of(boxes, [](const std::string& Box) {
        return Box.find("PmBridge not loaded (not found).") != std::string::npos;
    })) << FirstBox();
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace orbenta::window_flow_test
