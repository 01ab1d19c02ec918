// The Scanora 3D driver of the installation: enabled and set up in its own settings dialog from
// the CT page, its settings read back after a restart, and a new acquisition started for the open
// patient through the Scanora program the administrator listed, with the patient's data as its argument.
// With the image dialog on, the panoramic image the Scanora program adds to its database (an
// SQLite file of the vendor's tables, reached through SQLite's ODBC driver under FreeTDS's name)
// is listed ticked and imported for the open patient. While the image dialog is open the patient is
// held: a practice program's link that would open another is refused with the link's busy answer,
// and images handed over once another patient is open are refused.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>


#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/InstalledDriverFixture.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/tests/TiffTestSupport.h"
#include "storage/odbc/OdbcConnection.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"
#include "plugins/driver_packages/common/tests/PackageDialogDriver.h"

namespace orbenta::window_flow_test {
namespace {

class InstalledScanora3DTest : public InstalledDriverTest {
protected:
    TCtViewPage* ScanoraPage()
    {
        TCtViewPage* page = CtPage(*window);
        EXPECT_NE(nullptr, page);
        if (page == nullptr) return nullptr;
        const int driver = page->CtViewDriverCb->findText("Scanora3D");
        EXPECT_LE(0, driver) << "the page lists the installed driver";
        page->CtViewDriverCb->setCurrentIndex(driver);
        return page;
    }
    // The settings dialog of the page's driver: Body on it, then the button Close.
    bool WithSettings(TCtViewPage& Page, const std::function<void(QDialog&)>& Body, const char* Close)
    {
        return ObDrvAcqBase::testing::WithModalDialog([&] { Page.CtPlugConfigurationItem->trigger(); }, "Scanora3DCfgForm",
                                                      Body, Close);
    }
    std::vector<std::vector<std::string>> RunsAfterAWhile() const
    {
        for (int i = 0; i < 100 && CtPlugin::ct_files::RecordedRuns(record).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return CtPlugin::ct_files::RecordedRuns(record);
    }

    // A copy of the fake viewer as the Scanora program, which records how it was started.
    std::string ScanoraProgram()
    {
        fs::create_directories(temp.PathOf("scanora"));
        const std::string scanora = temp.PathOf("scanora") + "/Scanora";
        fs::copy_file(ProgramLibraryFolder() + "/vendor/ctviewer/ObFakeCtViewer", scanora);
        fs::permissions(scanora, fs::perms(0755));
        return scanora;
    }

    std::string record = temp.PathOf("scanora-record.txt");
};

// The vendor database: the tables the driver reads, its files folder as the default media.
class InstalledScanoraImagesTest : public InstalledScanora3DTest {
protected:
    void SetUp() override
    {
        InstalledScanora3DTest::SetUp();
        if (Delegated()) return;
        fs::create_directories(temp.PathOf("odbc"));
        fs::create_directories(files);
        temp.WriteFile("odbc/odbcinst.ini", std::string("[FreeTDS]\nDriver=") + OB_SQLITE_ODBC_DRIVER + "\n");
        Sql("CREATE TABLE PIDB_Media (MediaGuid TEXT, Directory TEXT)");
        Sql("CREATE TABLE PIDB_PARAM (ParameterType TEXT, ParameterValue TEXT)");
        Sql("CREATE TABLE PIDB_Patient (PatientGUID TEXT, ThirdPartySwID TEXT, MediaSubDirectory TEXT)");
        Sql("CREATE TABLE PIDB_Study (StudyGUID TEXT, PatientGUID TEXT, DICOMStudyUID TEXT)");
        Sql("CREATE TABLE PIDB_ImageSeries (SeriesGUID TEXT, StudyGUID TEXT, DICOMSeriesUID TEXT, Modality TEXT)");
        Sql("CREATE TABLE PIDB_Image (ImageGuid TEXT, SeriesGUID TEXT, ImageTime TEXT, DICOMImageUID TEXT)");
        Sql("INSERT INTO PIDB_Media VALUES ('M1', ?)", {odbc::TOdbcParam(files + "\\")});
        Sql("INSERT INTO PIDB_PARAM VALUES ('DefMedia', 'M1')");
    }
    void Sql(const std::string& Statement, const std::vector<odbc::TOdbcParam>& Params = {})
    {
        odbc::TOdbcConnectParams params;
        params.Driver = OB_SQLITE_ODBC_DRIVER;
        params.Server = "-";
        params.Database = database;
        params.TrustedConnection = true;
        odbc::TOdbcConnection(params).Execute(Statement, Params);
    }
    // What the Scanora program stores for a panoramic exposure of the patient PatientId: the rows
    // and a 70 x 50 16-bit TIFF at 250 pixels a centimetre (40 µm), brighter to the right and much
    // brighter downwards, so that its corners tell any turn.
    void StorePanorama(const std::string& PatientId)
    {
        Sql("INSERT INTO PIDB_Patient VALUES ('P1', ?, 'Patients\\P1')", {odbc::TOdbcParam(PatientId)});
        Sql("INSERT INTO PIDB_Study VALUES ('ST1', 'P1', '1.2.1')");
        Sql("INSERT INTO PIDB_ImageSeries VALUES ('SE1', 'ST1', '1.2.2', 'panorama')");
        Sql("INSERT INTO PIDB_Image VALUES ('G-PAN-1', 'SE1', '2026-12-30 10:11:12.000', '1.2.3')");
        fs::create_directories(files + "/Patients/P1");
        orbenta::testing::TTiffFixture picture;
        picture.Width = 70;
        picture.Height = 50;
        picture.BitsPerSample = 16;
        picture.XResolution = picture.YResolution = 250;
        picture.ResolutionUnit = RESUNIT_CENTIMETER;
        picture.Sample = [](uint32_t x, uint32_t y, uint32_t) { return 1000 + x * 10 + y * 80; };
        orbenta::testing::WriteTiffFixture(files + "/Patients/P1/ImageFile_G-PAN-1_0001.Tif", picture);
    }

    // The settings dialog names the program, the database (the SQLite file) and eight digits.
    void SetUpDatabase(QDialog& Settings, const std::string& Scanora)
    {
        Settings.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
        Settings.findChild<QLineEdit*>("Scanora3DEdit")->setText(QString::fromStdString(Scanora));
        Settings.findChild<QLineEdit*>("ServerEdit")->setText("-");
        Settings.findChild<QLineEdit*>("DatabaseEdit")->setText(QString::fromStdString(database));
        Settings.findChild<QLineEdit*>("FixedSizeEdit")->setText("8");
    }
    // The Scanora program listed and the driver set up with the image dialog on; the program
    // started again, as the driver reads that switch at its start.
    void StartWithImageDialog(const std::string& Scanora)
    {
        StartWindow();
        TCtViewPage* page = ScanoraPage();
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) { SetUpDatabase(Settings, Scanora); }, "OKBtn")) << FirstBox();
        // The dialog has no box for the image dialog: the administrator switches it on in the
        // stored settings, which the driver reads at the next start.
        {
            const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("CtPlugScanora3D", GROUP_CTCONFIGURATIONS);
            ASSERT_NE(nullptr, ini);
            ASSERT_TRUE(ini->ValueExists("Settings", "DisplayWaitDlg")) << "the driver's own settings";
            ini->WriteBool("Settings", "DisplayWaitDlg", true);
            ini->UpdateFile();
        }
        RestartProgram();
    }
    // Acquire on the CT page: Body on the Scanora image dialog once the Scanora program ran and
    // stored its panorama for PatientId and the dialog lists it; then Import.
    bool AcquirePanorama(TCtViewPage& Page, const std::string& PatientId, const std::function<void(QDialog&)>& Body)
    {
        return WithModalForm<QDialog>([&] { Page.AcquireCtBtn->click(); }, [&](QDialog& Dialog) {
            ASSERT_EQ("ScanoraWaitForImagesDlg", Dialog.objectName().toStdString()) << FirstBox();
            ASSERT_TRUE(ProcessEventsUntil([&] { return !CtPlugin::ct_files::RecordedRuns(record).empty(); },
                                           std::chrono::seconds(10)));
            StorePanorama(PatientId);
            auto* list = Dialog.findChild<QListWidget*>("ImagesList");
            ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() > 0; }, std::chrono::seconds(10))) << FirstBox();
            Body(Dialog);
            Dialog.findChild<QPushButton*>("ImportBtn")->click();
        }, "CancelBtn");
    }
    // isql-fb: how many images each patient has, once the program let go of the database.
    std::vector<std::string> ImagesPerPatient(const std::string& Held, const std::string& Other)
    {
        return Rows("select (select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(Held) +
                    ") || '|' || (select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(Other) +
                    ") from RDB$DATABASE;");
    }

    // The open patient's ID as the driver pads it to eight digits.
    std::string PaddedPatientId() const
    {
        std::string id = window->CurrentPatient().GetPatientIDText();
        id.insert(0, id.size() < 8 ? 8 - id.size() : 0, '0');
        return id;
    }

    std::string database = temp.PathOf("scanora.db");
    std::string files = temp.PathOf("scanora-files");
    testing_support::TScopedEnv odbc_{"ODBCSYSINI", temp.PathOf("odbc")};
};

TEST_F(InstalledScanora3DTest, TheDriverIsSetUpInItsDialogAndStartsTheListedScanoraProgramForTheOpenPatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(fs::is_regular_file(ProgramLibraryFolder() + "/CtPlugScanora3D.so"));
    const std::string scanora = ScanoraProgram();
    testing_support::TScopedEnv recorded("OB_FAKE_CT_VIEWER_RECORD", record);
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    StartWindow();
    TCtViewPage* page = ScanoraPage();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) {
        Settings.findChild<QCheckBox*>("EnabledCk")->setChecked(true);
        Settings.findChild<QLineEdit*>("Scanora3DEdit")->setText(QString::fromStdString(scanora));
        Settings.findChild<QLineEdit*>("DatabaseEdit")->setText("PIDB");
        Settings.findChild<QLineEdit*>("FixedSizeEdit")->setText("8");
    }, "OKBtn")) << FirstBox();

    RestartProgram();
    OpenNewPatient("1234");
    page = ScanoraPage();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) {
        EXPECT_TRUE(Settings.findChild<QCheckBox*>("EnabledCk")->isChecked());
        EXPECT_EQ(scanora, Settings.findChild<QLineEdit*>("Scanora3DEdit")->text().toStdString());
        EXPECT_EQ("PIDB", Settings.findChild<QLineEdit*>("DatabaseEdit")->text().toStdString());
        EXPECT_EQ("8", Settings.findChild<QLineEdit*>("FixedSizeEdit")->text().toStdString());
    }, "CancelBtn")) << FirstBox();

    // Not on the administrator's list: refused, nothing started.
    boxes.clear();
    ASSERT_TRUE(page->AcquireCtBtn->isEnabled());
    page->AcquireCtBtn->click();
    // The page then looks for the driver's 2D images: without server nothing can be listed.
    const std::string unconfigured = "Scanora3D: server or database not configured";
    EXPECT_EQ((std::vector<std::string>{"Error linking to Scanora program: Scanora program not found", unconfigured}), boxes);
    EXPECT_TRUE(CtPlugin::ct_files::RecordedRuns(record).empty());

    programs.Allow(scanora);
    boxes.clear();
    page->AcquireCtBtn->click();
    EXPECT_EQ((std::vector<std::string>{unconfigured}), boxes);
    const auto runs = RunsAfterAWhile();
    ASSERT_EQ(1u, runs.size());
    ASSERT_EQ(2u, runs[0].size());
    EXPECT_EQ(scanora, runs[0][0]);
    // The patient's ID as the host hands it to drivers, padded to the eight digits set; no birth date.
    std::string id = window->CurrentPatient().GetPatientIDText();
    id.insert(0, id.size() < 8 ? 8 - id.size() : 0, '0');
    EXPECT_EQ("-" + id + ";Anna;Berg;;", runs[0][1]);
}

TEST_F(InstalledScanoraImagesTest, ThePanoramaTheScanoraProgramStoresIsListedTickedAndImportedForTheOpenPatient)
{
    if (Delegated()) return;
    const std::string scanora = ScanoraProgram();
    testing_support::TScopedEnv recorded("OB_FAKE_CT_VIEWER_RECORD", record);
    testing_support::TScopedProgramList programs(temp.PathOf("admin"), {});
    programs.Allow(scanora);
    StartWithImageDialog(scanora);
    if (HasFatalFailure()) return;
    OpenNewPatient("1234");
    const std::string id = PaddedPatientId();
    TCtViewPage* page = ScanoraPage();
    ASSERT_NE(nullptr, page);
    boxes.clear();
    std::vector<std::string> listed;
    ASSERT_TRUE(WithModalForm<QDialog>([&] { page->AcquireCtBtn->click(); }, [&](QDialog& Dialog) {
        ASSERT_EQ("ScanoraWaitForImagesDlg", Dialog.objectName().toStdString()) << FirstBox();
        auto* list = Dialog.findChild<QListWidget*>("ImagesList");
        EXPECT_EQ(0, list->count());
        // The Scanora program runs for the patient and stores its exposure; the dialog's check finds it.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !CtPlugin::ct_files::RecordedRuns(record).empty(); },
                                       std::chrono::seconds(10)));
        StorePanorama(id);
        ASSERT_TRUE(ProcessEventsUntil([&] { return list->count() > 0; }, std::chrono::seconds(10))) << FirstBox();
        for (int row = 0; row < list->count(); ++row)
            listed.push_back((list->item(row)->checkState() == Qt::Checked ? "[x] " : "[ ] ") +
                             list->item(row)->text().toStdString());
        Dialog.findChild<QPushButton*>("ImportBtn")->click();
    }, "CancelBtn")) << FirstBox();
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ(0u, listed[0].find("[x] ")) << listed[0];
    EXPECT_NE(std::string::npos, listed[0].find("(panorama)")) << listed[0];
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    const auto runs = CtPlugin::ct_files::RecordedRuns(record);
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ((std::vector<std::string>{scanora, "-" + id + ";Anna;Berg;;"}), runs[0]);

    // Stored for the open patient, upright, with the TIFF's pixel size, the database's time and
    // the panoramic position.
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 70, 50, 1);
    ExpectStoredPixelSize(40, 40);
    EXPECT_EQ((std::vector<std::string>{"2026-12-30 10:11:12|pan"}),
              Rows("select substring(cast(CREATEDTIME as varchar(24)) from 1 for 19) || '|' || trim(TOOTHCODES) from IMAGE;"));
}

// Two patients, the one opened last on the CT page with the Scanora driver chosen; Acquire there
// opens the image dialog.
class InstalledScanoraHoldTest : public InstalledScanoraImagesTest {
protected:
    void SetUp() override
    {
        InstalledScanoraImagesTest::SetUp();
        if (Delegated()) return;
        const std::string scanora = ScanoraProgram();
        recorded_.emplace("OB_FAKE_CT_VIEWER_RECORD", record);
        programs_.emplace(temp.PathOf("admin"), std::vector<std::pair<std::string, std::string>>{});
        programs_->Allow(scanora);
        StartWithImageDialog(scanora);
        if (HasFatalFailure()) return;
        other = OpenNewPatient("5678");
        held = OpenNewPatient("1234");
        page = ScanoraPage();
        ASSERT_NE(nullptr, page);
        boxes.clear();
    }

    std::string other;
    std::string held;
    TCtViewPage* page = nullptr;

private:
    std::optional<testing_support::TScopedEnv> recorded_;
    std::optional<testing_support::TScopedProgramList> programs_;
};

// The practice program asks for the other patient while the Scanora program works on the held
// one: refused, and the panorama is stored to the held patient. Once the image dialog is closed the
// link opens the other patient again.
TEST_F(InstalledScanoraHoldTest, WhileTheImageDialogIsOpenTheLinkCannotOpenAnotherPatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(AcquirePanorama(*page, PaddedPatientId(), [&](QDialog&) {
        for (const std::string command : {"openpat|100~5678", "closepat", "newpat|100~4711|101~Eva|102~Lund"}) {
            SCOPED_TRACE(command);
            const auto [handled, answer] = Link("%OBCMD%=" + command);
            EXPECT_FALSE(handled);
            EXPECT_EQ("The open patient is in use", answer);
            const std::string line = window->StatusBarManager().StatusPanel()->text().toStdString();
            const std::string name = command.substr(0, command.find('|'));
            EXPECT_NE(std::string::npos, line.find("\"" + name + "\" was refused")) << line;
            EXPECT_NE(std::string::npos, line.find("(Scanora3D)")) << line;
            ASSERT_TRUE(window->IsPatientOpen());
            EXPECT_EQ(held, window->CurrentPatient().PatientID);
        }
    })) << FirstBox();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(1, window->PhotoList()->Count()) << "stored to the held patient";
    EXPECT_FALSE(window->PatientHolds().Any()) << window->PatientHolds().Holders();
    EXPECT_TRUE(Link("%OBCMD%=openpat|100~5678").first);
    EXPECT_EQ(other, window->CurrentPatient().PatientID);
    EXPECT_EQ(std::vector<std::string>{"1|0"}, ImagesPerPatient(held, other));
    EXPECT_EQ(std::vector<std::string>{"0"},
              fbtest::IsqlRows(DatabaseFile(), "select count(*) from PATIENT where PATIENTLINK = '4711';"));
}

// The open patient changed another way than through a link while the dialog lists the held
// patient's panorama: its import stores nothing to the patient open now, and a box says why.
TEST_F(InstalledScanoraHoldTest, ThePanoramaOfTheHeldPatientIsNotStoredToAnotherOpenPatient)
{
    if (Delegated()) return;
    ASSERT_TRUE(AcquirePanorama(*page, PaddedPatientId(), [&](QDialog& Dialog) {
        // No check of the dialog's own may list the other patient's images before Import.
        Dialog.findChild<QCheckBox*>("AutoCheckImagesCk")->setChecked(false);
        ASSERT_TRUE(window->OpenPatient(other, false, true, true, false, true, true));
    })) << FirstBox();
    ASSERT_EQ(1u, boxes.size()) << AllBoxes();
    EXPECT_NE(std::string::npos, boxes[0].find("no longer the open patient")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find("Scanora3D")) << boxes[0];
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_EQ(std::vector<std::string>{"0|0"}, ImagesPerPatient(held, other));
}

TEST_F(InstalledScanoraImagesTest, TheInputFormsCtImportTakesThePanoramaWithThePanSetsValues)
{
    if (Delegated()) return;
    const std::string scanora = ScanoraProgram();
    StartWindow();
    TCtViewPage* page = ScanoraPage();
    ASSERT_NE(nullptr, page);
    // The "Pan" set made negative in the filter dialog: a value only that set carries.
    ASSERT_TRUE(WithSettings(*page, [&](QDialog& Settings) {
        SetUpDatabase(Settings, scanora);
        ASSERT_TRUE(WithModalForm<QDialog>([&] { Settings.findChild<QPushButton*>("FiltersBtn")->click(); },
                                           [&](QDialog& Filters) {
                                               ASSERT_EQ("PreFiltersDlg", Filters.objectName().toStdString());
                                               QWidget* pan = Filters.findChild<QWidget*>("PreFiltersCfgView_0");
                                               ASSERT_NE(nullptr, pan);
                                               pan->findChild<QCheckBox*>("NegativeCk")->setChecked(true);
                                               Filters.findChild<QPushButton*>("OkBtn")->click();
                                           },
                                           "CancelBtn"));
    }, "OKBtn")) << FirstBox();

    RestartProgram();
    OpenNewPatient("1234");
    StorePanorama(PaddedPatientId());
    boxes.clear();
    ASSERT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
        QMenu* drivers = Form.findChild<QMenu*>("CtImagesMenu");
        ASSERT_NE(nullptr, drivers);
        QAction* scanoraItem = nullptr;
        for (QAction* item : drivers->actions())
            if (item->text() == "Scanora3D") scanoraItem = item;
        ASSERT_NE(nullptr, scanoraItem) << "the enabled driver offers its 2D images";
        scanoraItem->trigger();
        ASSERT_EQ(1, Form.MultiImageCount()) << AllBoxes();
        if (!Form.IsImageShown()) Form.findChild<TO3PhotoListBox*>("MultiImgLb")->SetItemIndex(0);
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << AllBoxes();
    })) << FirstBox();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // Upright and inverted by the set's negative, at the pan position, whose scale factor (the
    // magnification of a panoramic image, 1.3) divides the TIFF's 40 µm.
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    ExpectStoredUpright(0, 70, 50, -1);
    ExpectStoredPixelSize(40 / 1.3, 40 / 1.3);
    EXPECT_EQ((std::vector<std::string>{"G-PAN-1|pan"}), Rows("select trim(SOURCEID) || '|' || trim(TOOTHCODES) from IMAGE;"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
