// The components the main window owns, reached as a user reaches them on the real window with a
// real embedded database: the statistics item, the log switches kept in the user's settings,
// the direct-import folder watched once the window has started, the CT page and the
// configuration link, moving and finding images, the help items. isql-fb and Python's ini
// reader judge what was stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QFileDialog>
#include <QProgressBar>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/admin/statistics/StatisticsDlg.h"
#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/DirectImport.h"
#include "app/mainwindow/HelpCommands.h"
#include "app/mainwindow/ImageSelectionDlg.h"
#include "app/mainwindow/MainWindowServices.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowCommandHosts.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/PatientMediaFiles.h"
#include "app/roles/UserRoleMgr.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "app/images/NewImageStore.h"
#include "foundation/settings/ProgramSettingsLoader.h"
#include "model/fields/PocketIndex.h"
#include "model/storage_api/ObDbController.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "viewer/lists/FindImagesDlg.h"
#include "viewer/lists/MoveImagesDlgSql.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/lists/PatientsListViewFrame.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

// Records what the help commands would start.
class TRecordingLauncher : public IDesktopLauncher {
public:
    explicit TRecordingLauncher(std::vector<std::string>& Started) : started_(Started) {}
    bool OpenUrl(const std::string& Url) override
    {
        started_.push_back(Url);
        return true;
    }
    bool StartProgram(const std::string& Program, const std::vector<std::string>&, const std::string& Folder) override
    {
        started_.push_back(Program + " in " + Folder);
        return true;
    }
    bool StartTrustedProgram(const std::string& Program, const std::string& Folder, std::string&) override
    {
        started_.push_back(Program + " in " + Folder);
        return true;
    }

private:
    std::vector<std::string>& started_;
};

class WindowComponentsTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    // The direct-import folder as the user's own settings on this workstation keep it.
    void WriteImportFolder(const std::string& Folder)
    {
        TIniFile user(settings->GetUserIniFileName());
        user.WriteString("ImportExport", "ImportFilesPath", Folder);
        user.UpdateFile();
    }
    std::string StatusText() const { return window->StatusBarManager().StatusPanel()->text().toStdString(); }
    // A key of the ini file as Python's ini reader reads it; "-" when it is missing.
    static std::string PythonIniValue(const std::string& File, const std::string& Section, const std::string& Key)
    {
        const auto result = testing_support::RunToolCapture(
            {"python3", "-c",
             "import configparser,sys\n"
             "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
             "c.read(sys.argv[1])\n"
             "print(c.get(sys.argv[2],sys.argv[3],fallback='-'))",
             File, Section, Key});
        std::string value = result.Output;
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        return value;
    }
};

TEST_F(WindowComponentsTest, TheStatisticsItemShowsTheClinicsPatientsAndImages)
{
    StartWindow();
    OpenNewPatient("K12");
    window->ClosePatient(false);
    OpenNewPatient("K13");
    std::string patients;
    std::string images;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TStatisticsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        shown = true;
        ProcessEventsUntil([&] { return dialog->TotalPatEdit->text() == "2"; }, std::chrono::seconds(5));
        patients = dialog->TotalPatEdit->text().toStdString();
        images = dialog->TotalPhotoEdit->text().toStdString();
        dialog->CloseBtn->click();
    });
    Item("StatisticsItem")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ("2", patients);
    EXPECT_EQ("0", images);
    // The counts are those the database holds.
    const std::vector<std::string> rows = Rows("select count(*) from PATIENT where CLINICID = 1;");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(patients, rows.front());
}

TEST_F(WindowComponentsTest, EachLogItemSwitchesItsTraceAndKeepsItInTheUsersSettings)
{
    // A switch the start-up read is shown checked.
    Gd->LogUtil = true;
    StartWindow();
    EXPECT_TRUE(Item("LogUtilItem")->isChecked());
    const struct {
        const char* Item;
        const char* Key;
        bool TGd::*Switch;
    } cases[] = {{"LogGfxItem", "LogGfx", &TGd::LogGfx},     {"LogLinkItem", "LogLink", &TGd::LogLink},
                 {"LogXrayItem", "LogXray", &TGd::LogXray},  {"LogVideoItem", "LogVideo", &TGd::LogVideo},
                 {"LogDbItem", "LogDB", &TGd::LogDB},        {"LogUtilItem", "LogUtil", &TGd::LogUtil},
                 {"LogReplicationItem", "LogRep", &TGd::LogRep}};
    const std::string userIni = settings->GetUserIniFileName();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        const bool before = (*Gd).*c.Switch;
        Item(c.Item)->trigger();
        EXPECT_EQ(!before, (*Gd).*c.Switch);
        EXPECT_EQ(!before, Item(c.Item)->isChecked());
        EXPECT_EQ(before ? "0" : "1", PythonIniValue(userIni, "Options", c.Key));
    }
    // Read back as the start-up reads the program settings.
    TProgramSettings reread;
    Gd->LogDB = false;
    LoadBasicSettings(reread);
    EXPECT_TRUE(Gd->LogDB);
    EXPECT_FALSE(Gd->LogUtil);
}

TEST_F(WindowComponentsTest, TheDirectImportFolderIsWatchedOnceTheWindowHasStarted)
{
    StartWindow();
    // Without a folder the folder item offers the program's own, which it makes; the user takes it
    // and switches to the automatic mode.
    std::string offered;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        offered = dialog->directory().absolutePath().toStdString();
        static_cast<QDialog*>(dialog)->accept();
    });
    Item("ImportFilesSetPathItem")->trigger();
    const std::string folder = temp.PathOf("data") + "/Orbenta/DirectImport";
    EXPECT_EQ(folder, offered);
    EXPECT_TRUE(fs::is_directory(folder));
    Item("ImportFilesAutomaticItem")->trigger();
    const std::string userIni = settings->GetUserIniFileName();
    EXPECT_EQ(folder, PythonIniValue(userIni, "ImportExport", "ImportFilesPath"));
    EXPECT_EQ("1", PythonIniValue(userIni, "ImportExport", "ImportFilesAutomatic"));
    RestartProgram();
    EXPECT_EQ(Format(GetLangStr(1360), folder), Item("DirectImportBtn")->toolTip().toStdString());
    EXPECT_TRUE(Item("DirectImportBtn")->isChecked());
    // No patient: nothing is taken.
    const std::string early = MakeBitmap(folder + "/early.bmp");
    const std::string patientId = OpenNewPatient("K12");
    // The file that waited is imported once the patient is open, and a new one as it comes.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1; }, std::chrono::seconds(20)))
        << (boxes.empty() ? "" : boxes.front()) << boxes.size();
    EXPECT_FALSE(fs::exists(early));
    const std::string late = MakeBitmap(folder + "/late.bmp");
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 2; }, std::chrono::seconds(20)))
        << (boxes.empty() ? "" : boxes.back());
    EXPECT_FALSE(fs::exists(late));
    EXPECT_TRUE(boxes.empty()) << "nothing is asked in the program's own folder: " << FirstBox();
    // A closed patient takes nothing more.
    window->ClosePatient(false);
    const std::string after = MakeBitmap(folder + "/after.bmp");
    QTest::qWait(600);
    EXPECT_TRUE(fs::exists(after));
    EXPECT_EQ(std::vector<std::string>{"2"},
              Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(patientId) + ";"));
}

TEST_F(WindowComponentsTest, InManualModeTheButtonAsksAndNoKeepsTheFiles)
{
    StartWindow();
    const std::string folder = temp.PathOf("manual");
    fs::create_directories(folder);
    WriteImportFolder(folder);
    // The manual item as the user chooses it.
    Item("ImportFilesManualItem")->trigger();
    EXPECT_TRUE(Item("ImportFilesManualItem")->isChecked());
    EXPECT_FALSE(Item("ImportFilesAutomaticItem")->isChecked());
    EXPECT_EQ("0", PythonIniValue(settings->GetUserIniFileName(), "ImportExport", "ImportFilesAutomatic"));
    const std::string patientId = OpenNewPatient("K12");
    const std::string one = MakeBitmap(folder + "/one.bmp");
    QTest::qWait(300);
    EXPECT_EQ(0, window->PhotoList()->Count());

    answer = mrNo;
    Item("DirectImportBtn")->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes.back().find("Import (and delete) 1 images")) << boxes.back();
    EXPECT_TRUE(fs::exists(one));
    EXPECT_EQ(0, window->PhotoList()->Count());

    answer = mrYes;
    Item("DirectImportBtn")->trigger();
    // The batch runs on the window's event loop.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1; }, std::chrono::seconds(20)))
        << FirstBox();
    EXPECT_FALSE(fs::exists(one));
}

TEST_F(WindowComponentsTest, TheCtPageStandsAtItsViewModeAndTheLinkAnswersForTheWindow)
{
    StartWindow();
    auto* page = dynamic_cast<TCtViewPage*>(window->findChild<QWidget*>("CtViewPage"));
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(window->MainNotebook()->widget(8)->isAncestorOf(page));
    EXPECT_EQ(GetLangStr(141) + "...", page->CtViewOpenBtn->text().toStdString());
    EXPECT_EQ(GetLangStr(1671), page->CtViewPackNewCk->text().toStdString());
    // The CT drivers in the program's folder are listed, the first chosen; without a recording
    // nothing can be packed, without a patient nothing taken.
    ASSERT_EQ(2, page->CtViewDriverCb->count());
    EXPECT_EQ("Probe CT", page->CtViewDriverCb->itemText(0).toStdString());
    EXPECT_EQ("Probe import CT", page->CtViewDriverCb->itemText(1).toStdString());
    EXPECT_EQ(0, page->CtViewDriverCb->currentIndex());
    EXPECT_FALSE(page->CtViewPackNewCk->isEnabled());
    EXPECT_FALSE(page->AcquireCtBtn->isEnabled());

    IConfigLink* link = window->Components().ConfigLink();
    ASSERT_NE(nullptr, link);
    IConfigLink2* link2 = nullptr;
    ASSERT_EQ(S_OK, link->QueryInterface(IConfigLink2::IID, reinterpret_cast<void**>(&link2)));
    std::string folder;
    link2->GetPatientFolder(folder);
    EXPECT_EQ("", folder);
    const std::string patientId = OpenNewPatient("K12");
    link2->GetPatientFolder(folder);
    EXPECT_TRUE(folder.ends_with("/1/" + window->CurrentPatient().PatientID) ||
                folder.ends_with("\\1\\" + window->CurrentPatient().PatientID))
        << folder;
    link2->_Release();
    EXPECT_TRUE(page->Manager().IsPatientSelected());
    EXPECT_EQ(IncludeTrailingPathDelimiter(folder), page->Manager().PatientFolder());
    EXPECT_TRUE(page->AcquireCtBtn->isEnabled());
    window->ClosePatient(false);
    EXPECT_FALSE(page->Manager().IsPatientSelected());

    // Plug-ins show their hints and progress in the window and switch its pages.
    link->ShowHint("Reading the volume");
    EXPECT_EQ("Reading the volume", StatusText());
    link->StartProgress(0, 10, 4);
    EXPECT_EQ(4, window->StatusBarManager().ProgressPanel()->value());
    link->EndProgress();
    EXPECT_EQ(0, window->StatusBarManager().ProgressPanel()->value());
    IConfigLink5* link5 = nullptr;
    ASSERT_EQ(S_OK, link->QueryInterface(IConfigLink5::IID, reinterpret_cast<void**>(&link5)));
    EXPECT_EQ(1, link5->SelectStatusView(8));
    EXPECT_EQ(8, window->MainNotebook()->currentIndex());
    EXPECT_EQ(0, link5->SelectStatusView(7));
    EXPECT_EQ(8, window->MainNotebook()->currentIndex());
    link5->_Release();
    EXPECT_EQ(static_cast<QWidget*>(window.get()), link->GetMainWindowHandle());
}

TEST_F(WindowComponentsTest, MoveAndFindImagesOpenTheirWindows)
{
    StartWindow();
    OpenNewPatient("K12");
    QAction* move = Item("MoveToPatientItem");
    move->trigger();
    QWidget* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && dynamic_cast<TMoveImagesSqlForm*>(widget) != nullptr) form = widget;
    ASSERT_NE(nullptr, form) << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(move->isChecked());
    // The item closes the window again, and so does the window's own close.
    move->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !move->isChecked(); }));
    move->trigger();
    ASSERT_TRUE(move->isChecked());
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = dynamic_cast<TMoveImagesSqlForm*>(widget)) open->close();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !move->isChecked(); }));

    bool found = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        found = dialog != nullptr && dynamic_cast<TFindImagesForm*>(dialog) != nullptr;
        if (dialog != nullptr) dialog->close();
    });
    Item("SearchImagesItem")->trigger();
    EXPECT_TRUE(found);
}

// A CT recording dragged from the CT list onto the move window goes, after the confirmation, to
// the destination patient's folder through its driver; dropped on the open patient itself it
// stays, with the error the images get.
TEST_F(WindowComponentsTest, ACtRecordingDroppedOnTheMoveWindowMovesToTheDestinationPatientsFolder)
{
    StartWindow();
    const std::string destination = OpenNewPatient("K13");
    OpenNewPatient("K12");
    auto* page = dynamic_cast<TCtViewPage*>(window->findChild<QWidget*>("CtViewPage"));
    ASSERT_NE(nullptr, page);
    const std::string source = page->Manager().PatientFolder();
    ASSERT_FALSE(source.empty());
    fs::create_directories(source);
    std::ofstream(source + "recordings.txt") << "CT1\tJaw scan\t2048\t46000\n";
    page->Manager().ScanRecordings();
    ASSERT_EQ(1, page->CtViewListbox->count());

    Item("MoveToPatientItem")->trigger();
    TMoveImagesSqlForm* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = dynamic_cast<TMoveImagesSqlForm*>(widget); open != nullptr && open->isVisible()) form = open;
    ASSERT_NE(nullptr, form) << (boxes.empty() ? "" : boxes.back());
    auto focus = [&](const std::string& PatientID) {
        TPatientsListViewFrame& list = *form->PatientList;
        for (int row = 0; row < list.Model().rowCount(); ++row)
            if (list.Model().Info(row)->PatientID == PatientID)
                list.Tree()->setCurrentIndex(list.Model().index(row, 0));
        const TPatientInfo* focused = list.GetFocusedInfo();
        return focused != nullptr && focused->PatientID == PatientID;
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return focus(destination); }));
    // The CT list's own drag, dropped on the panel.
    auto drop = [&] {
        QAbstractItemModel* rows = page->CtViewListbox->model();
        std::unique_ptr<QMimeData> data(rows->mimeData({rows->index(0, 0)}));
        ASSERT_NE(nullptr, data);
        const QPoint at = form->DropPanel->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->DropPanel, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->DropPanel, &dropped);
    };

    boxes.clear();
    answers = {mrCancel};
    drop();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Jaw scan")) << boxes[0];
    EXPECT_EQ(1, page->CtViewListbox->count()) << "cancelled: nothing moved";

    drop();
    ASSERT_EQ(2u, boxes.size()) << boxes.back();
    const std::string target = PatientFolderOf(window->CurrentFilesFolder(), 1, UnpadIdKey(destination));
    std::ifstream moved(target + "/recordings.txt");
    std::string line;
    ASSERT_TRUE(std::getline(moved, line)) << target;
    EXPECT_TRUE(line.starts_with("{") && line.ends_with("}\tJaw scan\t2048\t46000")) << line;
    EXPECT_EQ(0, page->CtViewListbox->count()) << "the page was scanned again";

    // The open patient as the destination: the error, and the driver is not asked.
    std::ofstream(source + "recordings.txt") << "CT2\tSecond\t0\t46001\n";
    page->Manager().ScanRecordings();
    ASSERT_TRUE(focus(window->CurrentPatient().PatientID));
    boxes.clear();
    drop();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(GetLangStr(639), boxes[0]);
    EXPECT_EQ(1, page->CtViewListbox->count());
    form->close();
}

// The help's places come from the administrator's program ini: what the database's computer
// settings say (anyone who can write the database can change them) starts and opens nothing, and
// only an https page goes to the desktop.
TEST_F(WindowComponentsTest, HelpItemsOpenTheInstallationsAddresses)
{
    const std::string admin = temp.PathOf("etc");
    fs::create_directories(admin);
    testing_support::WriteWholeFile(admin + "/Orbenta.ini",
                                    "[Internet]\r\nDefaultManualUrl=https://manual.example/x\r\n"
                                    "DefaultOrbentaUrl=file:///etc/passwd\r\n[VideoHelp]\r\nRootPath=C:\\VideoHelp\r\n");
    const testing_support::TScopedEnv adminConfig("ORBENTA_ADMIN_CONFIG", admin);
    StartWindow();
    EXPECT_TRUE(Item("OpenVideoHelpItem")->isVisible());
    std::vector<std::string> started;
    window->Components().Commands().SetLauncher(std::make_unique<TRecordingLauncher>(started));
    {
        const auto computer = settings->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        computer->WriteString("Internet", "DefaultManualUrl", "https://elsewhere.example/");
        computer->WriteString("Internet", "DefaultOrbentaUrl", "https://elsewhere.example/");
        computer->WriteString("VideoHelp", "RootPath", temp.PathOf("planted"));
        computer->UpdateFile();
    }
    Item("OrbentaOnTheWebItem")->trigger();
    Item("OrbentaManualOnTheWebItem")->trigger();
    Item("OpenVideoHelpItem")->trigger();
    EXPECT_EQ((std::vector<std::string>{"https://manual.example/x",
                                        "C:/VideoHelp/Player/HvxFilmView in C:/VideoHelp/Player"}),
              started);
}

// The bitewing command with separate bitewings: of three "bwl1" images the newest shows in window 2
// and the second newest in window 6 of the eight-window layout, the "bwr2" image in window 0; the
// compare view is shown.
TEST_F(WindowComponentsTest, TheBitewingCommandShowsTheNewestBitewingsOfEachGroup)
{
    StartWindow();
    const std::string patientId = OpenNewPatient("K12");
    TPatientData stored;
    stored.DentistID = 1;
    stored.PatientID = patientId;
    {
        imagetest::TRecordingHost host(*window->Controller(), stored);
        const std::pair<const char*, TDateTime> images[] = {{"bwl1", EncodeDate(2024, 3, 1)},
                                                            {"bwl1", EncodeDate(2024, 5, 1)},
                                                            {"bwl1", EncodeDate(2024, 4, 1)},
                                                            {"bwr2", EncodeDate(2024, 1, 1)}};
        for (const auto& [codes, created] : images) {
            HGLOBAL dib = imagetest::GrayDib(48, 32);
            ASSERT_TRUE(InsertPhotoFromDib(host, dib, StoredFormatDib2, PocketIndexNotComputed, created, codes, ""));
        }
        stored.Photos.Clear();
    }
    window->PostPatientImagesChanged(1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 4; }));
    GdSettings->DefaultBWSeperated = true;
    window->MainNotebook()->setCurrentIndex(1);
    Item("BitewingStatusItem")->trigger();
    EXPECT_EQ(0, window->MainNotebook()->currentIndex());
    TO3ImageArea& area = *window->CompareArea();
    EXPECT_EQ(8, area.ViewLayout());
    std::vector<int32_t> shown;
    for (const TO3BitmapWindow* image : area.Windows()) shown.push_back(image->PhotoData() ? image->PhotoData()->VNumber : 0);
    EXPECT_EQ((std::vector<int32_t>{4, 0, 2, 0, 0, 0, 3, 0}), shown);
    EXPECT_EQ(area.Windows().front(), area.CurrentWindow());
}

// selectimages opens "Select images" with the practice program's message; images dragged from the
// thumbnail list join it once (a second drop of the same image only beeps), Delete takes the
// selected one out, and the select button sends them, stamped as the setting says, with the
// command's number, the clinic and the patient, and closes the dialog. A second selectimages while
// it is open changes nothing.
TEST_F(WindowComponentsTest, TheImageSelectionDialogSendsTheImagesDraggedIntoIt)
{
    StartWindow();
    const std::string patientId = OpenNewPatient("K12");
    TPatientData stored;
    stored.DentistID = 1;
    stored.PatientID = patientId;
    {
        imagetest::TRecordingHost host(*window->Controller(), stored);
        const std::pair<const char*, TDateTime> images[] = {{"36", EncodeDate(2024, 3, 1) + EncodeTime(10, 0, 0, 0)},
                                                            {"bwl1", EncodeDate(2024, 5, 2) + EncodeTime(8, 30, 5, 0)}};
        for (const auto& [codes, created] : images) {
            HGLOBAL dib = imagetest::GrayDib(48, 32);
            ASSERT_TRUE(InsertPhotoFromDib(host, dib, StoredFormatDib2, PocketIndexNotComputed, created, codes, ""));
        }
        stored.Photos.Clear();
    }
    window->PostPatientImagesChanged(1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 2; }));
    std::vector<std::string> sent;
    window->Services().AutomationRequest = [&](const std::string& Text) {
        sent.push_back(Text);
        return true;
    };
    int32_t result = -9;
    std::string answer;
    ASSERT_TRUE(window->ExecuteLinkCommand("%OBCMD%=selectimages|100~K12|12~77|13~Pick the X-rays", true, result, answer));
    EXPECT_EQ(0, result);
    auto* dialog = window->findChild<Timageselectiondlg*>("imageselectiondlg");
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ("Select images", dialog->windowTitle().toStdString());
    ASSERT_TRUE(window->ExecuteLinkCommand("%OBCMD%=selectimages|100~K12|12~5|13~Other", true, result, answer));
    EXPECT_EQ(1u, window->findChildren<Timageselectiondlg*>("imageselectiondlg").size());
    EXPECT_EQ("Pick the X-rays", dialog->MsgLabel->text().toStdString());
    EXPECT_EQ(77, dialog->Number());

    // A drop follows the drag it ends: the list must take the drag first.
    const auto drop = [&](int Item) {
        TPhotoDragData data(*window->PhotoList()->GetItem(Item), *window->PhotoList());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(dialog->PhotoListBox->viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(dialog->PhotoListBox->viewport(), &event);
        return event.isAccepted();
    };
    // The list shows the newest first: item 0 is the "bwl1" image (v2), item 1 the "36" one (v1).
    EXPECT_TRUE(drop(1));
    EXPECT_TRUE(drop(0));
    EXPECT_FALSE(drop(1));
    ASSERT_EQ(2, dialog->PhotoListBox->Count());
    QTest::keyClick(dialog, Qt::Key_Delete);
    ASSERT_EQ(1, dialog->PhotoListBox->Count());
    EXPECT_TRUE(drop(0));
    QPointer<Timageselectiondlg> alive(dialog);
    dialog->DoSelectBtn->click();
    EXPECT_EQ(std::vector<std::string>{"photoselection|0|77|1|K12|v1\\b~2024-03-01 10:00:00~36,v2\\b~2024-05-02 "
                                       "08:30:05~bwl1"},
              sent);
    ASSERT_TRUE(ProcessEventsUntil([&] { return alive.isNull(); }));
    // Closed, it may be opened again.
    ASSERT_TRUE(window->ExecuteLinkCommand("%OBCMD%=selectimages|100~K12|12~78", true, result, answer));
    EXPECT_NE(nullptr, window->findChild<Timageselectiondlg*>("imageselectiondlg"));
}

TEST_F(WindowComponentsTest, ImagesStoredElsewhereJoinTheListAndAnInhibitedEndOnlyClosesThePatient)
{
    StartWindow();
    const std::string patientId = OpenNewPatient("K12");
    // Another workstation stores an image of the open patient.
    TPatientData elsewhere;
    elsewhere.DentistID = 1;
    elsewhere.PatientID = patientId;
    {
        imagetest::TRecordingHost host(*window->Controller(), elsewhere);
        HGLOBAL dib = imagetest::GrayDib(48, 32);
        ASSERT_TRUE(InsertPhotoFromDib(host, dib, StoredFormatDib2, PocketIndexNotComputed, 0, "", ""));
        elsewhere.Photos.Clear();
    }
    EXPECT_EQ(0, window->PhotoList()->Count());
    window->PostPatientImagesChanged(0);
    QTest::qWait(100);
    EXPECT_EQ(0, window->PhotoList()->Count());
    window->PostPatientImagesChanged(1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->PhotoList()->Count() == 1; }));

    // A practice program that may not end this program only closes the patient.
    GdSettings->InhibitLinkExit = true;
    window->PostTerminateRequest();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window->IsPatientOpen(); }));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowComponentsTest, TheRemoteSupportEntriesFollowTheRole)
{
    const std::string admin = temp.PathOf("etc");
    fs::create_directories(admin);
    testing_support::WriteWholeFile(admin + "/RemoteSupport.ini",
                                    "[Settings]\nRemoteSupportNum=1\n[RemoteSupport 1]\nProviderName=Help desk\n"
                                    "ProviderExe=/opt/desk\n");
    setenv("ORBENTA_ADMIN_CONFIG", admin.c_str(), 1);
    StartWindow();
    unsetenv("ORBENTA_ADMIN_CONFIG");
    QAction* entry = window->findChild<QAction*>("RemoteSupport0");
    ASSERT_NE(nullptr, entry);
    EXPECT_TRUE(entry->isEnabled());
    TRoleMgr& roles = *core->GetRoleMgr();
    roles.SetActive(true);
    const uint16_t roleBit = static_cast<uint16_t>(1u << roles.GetRole());
    roles.Configuration().FunctionsEnabled[6003].FuncEnabled &= static_cast<uint16_t>(~roleBit);
    core->RoleChanged(false);
    EXPECT_FALSE(entry->isEnabled());
    roles.Configuration().FunctionsEnabled[6003].FuncEnabled |= roleBit;
    core->RoleChanged(false);
    EXPECT_TRUE(entry->isEnabled());
}

}  // namespace
}  // namespace orbenta
