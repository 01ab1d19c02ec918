// The main window's clinic, patient and image flows on the real embedded database, driven as a user
// drives them: the first start asks for the clinic, a patient is added and opened, image files are
// imported through the import command's file dialog, turned and deleted from the menus, the
// patient is closed and opened again from the recent patients. isql-fb reads what was stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QToolTip>
#include <QFileDialog>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/admin/RecentPatients.h"
#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/CompareLayout.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/PatientSyncFile.h"
#include "app/roles/UserRoleMgr.h"
#include "app/tests/mainwindow/ClinicDialogAnswer.h"
#include "app/tests/mainwindow/XServerSupport.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/GlobalHotKey.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/tests/TestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/ui/DibDrawing.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/tiff/TiffImage.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"
#include "model/annotations/AnnotItem.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "viewer/tools/ToolBoxForm.h"
#include "capture/cameras/FullScreenForm.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

using window_flow_test::PatientFlowsTest;

TEST_F(PatientFlowsTest, AddImportTurnDeleteCloseAndReopenFromTheRecentPatients)
{
    StartWindow();
    EXPECT_EQ(1, clinicAnswer->Answered);
    EXPECT_EQ("Main practice", window->CurrentClinic().ClinicName);

    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0)) << (boxes.empty() ? "" : boxes.front());
    ASSERT_TRUE(window->IsPatientOpen());
    EXPECT_EQ("K12", window->CurrentPatient().PatientSrcID);
    const std::string patientId = window->CurrentPatient().PatientID;

    // Three files of three formats, made by independent tools.
    const std::string pgm = temp.WriteFile("p.pgm", [] {
        std::string image = "P5\n40 24\n255\n";
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) image += static_cast<char>((x * 5 + y * 3) & 0xFF);
        return image;
    }());
    const std::string jpeg = MakeFile("p.jpg", {"convert", pgm, temp.PathOf("p.jpg")});
    const std::string tiff = MakeFile("p.tif", {"convert", pgm, "-depth", "8", temp.PathOf("p.tif")});
    const std::string bmp24 = MakeFile("p24.bmp", {"convert", pgm, "-type", "TrueColor", "BMP3:" + temp.PathOf("p24.bmp")});
    const std::string dicom = MakeFile("p.dcm", {"img2dcm", "-i", "BMP", bmp24, temp.PathOf("p.dcm")});
    for (const std::string& file : {jpeg, dicom, tiff}) Import(file);
    ASSERT_EQ(3, window->PhotoList()->Count());
    for (int row = 0; row < 3; ++row) EXPECT_NE(nullptr, Photo(row)->Thumbnail) << "thumbnail " << row;

    // Turn the image shown from the list's first row.
    window->PhotoList()->SetItemIndex(0);
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    TPhotoData* turned = Photo(0);
    const int32_t turnedNumber = turned->VNumber;
    const auto before = ShownSize();
    ASSERT_EQ(std::make_pair(40, 24), before);
    Item("Rotate90Item")->trigger();
    EXPECT_EQ(std::make_pair(24, 40), ShownSize());

    // Delete the second row's image, confirming the question.
    const int32_t deletedNumber = Photo(1)->VNumber;
    window->PhotoList()->SetItemIndex(1);
    answer = mrYes;
    Item("DeleteItem")->trigger();
    answer = mrOk;
    EXPECT_EQ(2, window->PhotoList()->Count());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("Delete image v" + std::to_string(deletedNumber) + "?", boxes.back());

    Item("ClosePatientItem")->trigger();
    EXPECT_FALSE(window->IsPatientOpen());
    EXPECT_EQ(0, window->PhotoList()->Count());

    // The newest recent patient stands first in the menu.
    QMenu* recent = window->findChild<QMenu*>("OpenRecentPatientMenu");
    ASSERT_FALSE(recent->actions().isEmpty());
    recent->actions().front()->trigger();
    ASSERT_TRUE(window->IsPatientOpen());
    EXPECT_EQ(patientId, window->CurrentPatient().PatientID);
    ASSERT_EQ(2, window->PhotoList()->Count());
    std::vector<int32_t> numbers;
    for (int row = 0; row < 2; ++row) {
        numbers.push_back(Photo(row)->VNumber);
        if (Photo(row)->VNumber != turnedNumber) continue;
        ASSERT_TRUE(window->OpenPhoto(row, true, true, false));
        EXPECT_EQ(std::make_pair(24, 40), ShownSize());
    }
    EXPECT_NE(numbers.end(), std::find(numbers.begin(), numbers.end(), turnedNumber));
    EXPECT_EQ(numbers.end(), std::find(numbers.begin(), numbers.end(), deletedNumber));

    // isql-fb: three rows of the patient, the deleted one only marked deleted.
    const std::vector<std::string> rows =
        Rows("select VNUMBER, coalesce(IMAGEDELETED, false) from IMAGE where PATIENTID = " + UnpadIdKey(patientId) +
             " order by VNUMBER;");
    ASSERT_EQ(3u, rows.size());
    for (const std::string& row : rows) {
        const bool deleted = row.starts_with(std::to_string(deletedNumber) + "|");
        EXPECT_EQ(deleted, row.ends_with("|TRUE") || row.ends_with("|<true>") || row.ends_with("|true")) << row;
    }
}

TEST_F(PatientFlowsTest, AddingAnIdInUseShowsBothPatientsAndKeepsTheOpenOne)
{
    StartWindow();
    auto first = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*first, true, false, false, 0));
    const std::string openId = window->CurrentPatient().PatientID;
    boxes.clear();
    auto again = NewPatient("K12", "Jan", "de Vries");
    EXPECT_FALSE(window->AddPatient(*again, true, false, false, 0));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Unable to add patient \"K12: Jan de Vries\"\r\nbecause the patient id "
                                               "is already used for this patient:\r\n\"K12: Anna Berg\""))
        << boxes[0];
    EXPECT_EQ(0u, FirstBox().find("Orbenta - Error: ")) << FirstBox();
    EXPECT_EQ(openId, window->CurrentPatient().PatientID);

    // Quiet: no box, and still refused.
    boxes.clear();
    EXPECT_FALSE(window->AddPatient(*again, true, false, true, 0));
    EXPECT_TRUE(boxes.empty());
    // Names and ID are required.
    auto nameless = NewPatient("K13", "", "");
    EXPECT_FALSE(window->AddPatient(*nameless, true, false, false, 0));
    auto idless = NewPatient("", "Piet", "Jansen");
    EXPECT_FALSE(window->AddPatient(*idless, true, false, false, 0));
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("First and last Name cannot both be empty"));
    EXPECT_NE(std::string::npos, boxes[1].find("Patient ID cannot be empty"));
}

TEST_F(PatientFlowsTest, ARoleWithoutFunction2000CannotOpenPatients)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, false, false, false, 0));
    const std::string id = anna->PatientID;
    // A role configuration that refuses opening patients to the current role.
    TRoleMgr& roles = *core->GetRoleMgr();
    roles.SetActive(true);
    roles.Configuration().FunctionsEnabled[2000].FuncEnabled &= static_cast<uint16_t>(~(1u << roles.GetRole()));
    boxes.clear();
    EXPECT_FALSE(window->OpenPatient(id, false, true, true, true, true, true));
    EXPECT_FALSE(window->IsPatientOpen());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Orbenta - Error: Error code #6001: OpenPatient: not allowed by Role", FirstBox());
}

// A backend that keys patients by their padded ID, not by link (as SQL Server and Paradox do),
// answering for patient K12 only.
class TPaddedKeysBackend : public TTestDbBackend {
public:
    using TTestDbBackend::TTestDbBackend;
    bool SelectPatient(int32_t, const std::string& PatientID, TDbPatient& Patient, bool) override
    {
        Asked.push_back(PatientID);
        if (PatientID != PadIdKey30("K12")) return false;
        Patient.Data().PatientID = PatientID;
        return true;
    }
    std::vector<std::string> Asked;
};

TEST_F(PatientFlowsTest, ALinkedIdIsPaddedOnDatabasesThatDoNotKeyByLinkAndShownUnpadded)
{
    StartWindow();
    auto owned = MakeOwned<TPaddedKeysBackend>(Dependencies(), TTestDbProfile::SqlServer);
    TPaddedKeysBackend& backend = *owned;
    TObDbController& controller = *window->Controller();
    controller.SetActive(false);
    controller.CheckDbProperties(std::move(owned));
    controller.SetActive(true);
    boxes.clear();
    EXPECT_TRUE(window->LoadPatient("K12", true, true, false));
    EXPECT_EQ(PadIdKey30("K12"), window->CurrentPatient().PatientID);
    EXPECT_FALSE(window->LoadPatient("K13", true, true, false));
    // An ID as the database keeps it is looked up as it stands.
    EXPECT_FALSE(window->LoadPatient("K12", false, false, false));
    EXPECT_EQ((std::vector<std::string>{PadIdKey30("K12"), PadIdKey30("K13"), "K12"}), backend.Asked);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Orbenta - Error: Unexpected error: unable find patient in database (K13)", FirstBox());
}

// The user's start layout (Options/StartupSplitMode) is the compare area's layout once the program
// has started, before any patient is open; a stored 0 counts as 1.
TEST_F(PatientFlowsTest, TheCompareAreaStartsInTheUsersStartLayout)
{
    StartWindow();
    EXPECT_EQ(6, window->CompareArea()->ViewLayout());  // the default
    const std::pair<const char*, int32_t> cases[] = {{"11", 11}, {"0", 1}, {"3", 3}};
    for (const auto& [stored, layout] : cases) {
        SCOPED_TRACE(stored);
        {
            const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
            user->WriteString("Options", "StartupSplitMode", stored);
            user->UpdateFile();
        }
        RestartProgram();
        EXPECT_EQ(layout, window->CompareArea()->ViewLayout());
        EXPECT_EQ(static_cast<size_t>(ImageAreaLayoutCount(layout)), window->CompareArea()->Windows().size());
    }
}

TEST_F(PatientFlowsTest, TheCompareLayoutComesBackAndAnOutOfRangeWindowBecomesTheFirst)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    const std::string jpeg = temp.PathOf("p.jpg");
    testing_support::RunToolCapture({"convert", "-size", "32x20", "gradient:", jpeg});
    Import(jpeg);
    Import(jpeg);
    ASSERT_EQ(2, window->PhotoList()->Count());
    // Two windows side by side, each showing one image, the second current.
    Item("View2HorizontalItem")->trigger();
    ASSERT_EQ(2, static_cast<int>(window->CompareArea()->Windows().size()));
    window->SelectCompareWindow(0);
    ASSERT_TRUE(window->OpenPhoto(0, true, true, false));
    window->SelectCompareWindow(1);
    ASSERT_TRUE(window->OpenPhoto(1, true, true, false));
    const int32_t left = window->CompareArea()->Windows()[0]->PhotoData()->VNumber;
    const int32_t right = window->CompareArea()->Windows()[1]->PhotoData()->VNumber;
    ASSERT_TRUE(window->SavePatientRecord(true));
    TImgViewRecord stored = window->CurrentPatient().LastView;
    EXPECT_EQ(2, stored.SplitType);
    EXPECT_EQ(1, stored.SelectedIndex);
    EXPECT_EQ(CompareImageKey(left), stored.ImageIds[0]);
    EXPECT_EQ(CompareImageKey(right), stored.ImageIds[1]);

    // The stored record round-trips through the database; an index beyond the layout's windows
    // restores with the first window current.
    window->CurrentPatient().LastView.SelectedIndex = 9;
    {
        TDbPatient patient;
        patient.SetData(&window->CurrentPatient(), false);
        window->Controller()->GetInterface<IO3DbUpdateConnection>()->UpdatePatient(patient, 1, true);
    }
    const std::string id = window->CurrentPatient().PatientID;
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
    EXPECT_EQ(2, window->CompareArea()->ViewLayout());
    EXPECT_EQ(0, window->CompareWindowIndex());
    ASSERT_NE(nullptr, window->CompareArea()->Windows()[0]->PhotoData());
    ASSERT_NE(nullptr, window->CompareArea()->Windows()[1]->PhotoData());
    EXPECT_EQ(left, window->CompareArea()->Windows()[0]->PhotoData()->VNumber);
    EXPECT_EQ(right, window->CompareArea()->Windows()[1]->PhotoData()->VNumber);
    EXPECT_EQ(0, window->CurrentPatient().LastView.SelectedIndex);
}

TEST_F(PatientFlowsTest, RecentPatientsWithCommasAndQuotesReopenTheirOwnPatient)
{
    StartWindow();
    // The first patient's caption and the second's both hold commas and quote marks; opening the
    // older entry must give the older patient back.
    auto first = NewPatient("A,1", "Anna \"Ann\"", "Berg, van der");
    ASSERT_TRUE(window->AddPatient(*first, true, false, false, 0));
    const std::string firstId = window->CurrentPatient().PatientID;
    auto second = NewPatient("\"B\",2", "Bob", "Smith, Jr");
    ASSERT_TRUE(window->AddPatient(*second, true, false, false, 0));
    QMenu* recent = window->findChild<QMenu*>("OpenRecentPatientMenu");
    ASSERT_EQ(2, recent->actions().size());
    EXPECT_EQ(2, recent->actions()[0]->data().toInt());
    EXPECT_EQ(1, recent->actions()[1]->data().toInt());
    EXPECT_NE(std::string::npos, recent->actions()[1]->text().toStdString().find("Anna \"Ann\" van der Berg"))
        << recent->actions()[1]->text().toStdString();
    recent->actions()[1]->trigger();
    EXPECT_EQ(firstId, window->CurrentPatient().PatientID);
    EXPECT_EQ("A,1", window->CurrentPatient().PatientSrcID);
}

TEST_F(PatientFlowsTest, MaxSavesKeepsTheLastPatientsAndTheMenuListsThemNewestFirst)
{
    StartWindow();
    {
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("recentpatients", GROUP_RECENTPATIENTS);
        ini->WriteInteger(RecentPatientsSection, "MaxSaves", 3);
        ini->UpdateFile();
    }
    std::vector<std::string> ids;
    for (int p = 1; p <= 5; ++p) {
        auto patient = NewPatient("P" + std::to_string(p), "First" + std::to_string(p), "Last");
        ASSERT_TRUE(window->AddPatient(*patient, true, false, false, 0));
        ids.push_back(window->CurrentPatient().PatientID);
    }
    QMenu* recent = window->findChild<QMenu*>("OpenRecentPatientMenu");
    ASSERT_EQ(3, recent->actions().size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(3 - i, recent->actions()[i]->data().toInt());
    const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("recentpatients", GROUP_RECENTPATIENTS);
    const auto entries = ReadRecentPatients(*ini);
    ASSERT_EQ(3u, entries.size());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ids[static_cast<size_t>(i + 2)], entries[static_cast<size_t>(i)].Entry.PatientID);
}

TEST_F(PatientFlowsTest, WorkstationsRecordOpenedPatientsAndTheirButtonsOpenThemAgain)
{
    GdSettings->WorkstationEnabled = true;
    StartWindow();
    // The settings of the open database were read at start-up; this workstation has a name now.
    GdSettings->WorkstationEnabled = true;
    GdSettings->WorkstationFileName = "Front desk";
    {
        TDbWorkstation station;
        station.WorkstationName = "Front desk";
        int32_t id = 0;
        window->Controller()->GetInterface<IO3DbWorkstationsConnection>()->InsertWorkstation(station, id);
    }
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    const std::string annaId = window->CurrentPatient().PatientID;
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));

    window->UpdateWorkstationButton(true);
    window->LoadWorkstations();
    EXPECT_TRUE(window->WorkstationPanel()->isVisibleTo(window.get()));
    const auto buttons = window->WorkstationPanel()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(2, buttons.size());
    EXPECT_EQ("(None)", buttons[0]->text().toStdString());
    EXPECT_EQ("Front desk", buttons[1]->text().toStdString());
    // Reloading never shows a workstation twice.
    window->LoadWorkstations();
    EXPECT_EQ(2, window->WorkstationPanel()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size());

    window->WorkStationSelectBtnClick(1);
    ASSERT_EQ(1, window->WorkstationPopup()->actions().size());
    window->WorkstationPopup()->hide();
    window->WorkstationPopup()->actions()[0]->trigger();
    ASSERT_TRUE(window->IsPatientOpen());
    EXPECT_EQ(annaId, window->CurrentPatient().PatientID);
    // Opened from a workstation's list: no new entry for this one.
    window->WorkStationSelectBtnClick(1);
    EXPECT_EQ(1, window->WorkstationPopup()->actions().size());
    window->WorkstationPopup()->hide();

    // The first button stands for no workstation: it closes the patient.
    window->WorkStationSelectBtnClick(0);
    EXPECT_FALSE(window->IsPatientOpen());
}

TEST_F(PatientFlowsTest, RemoteSupportEntriesStartTheirProgramsWithoutAShell)
{
    const std::string admin = temp.PathOf("etc");
    fs::create_directories(admin);
    testing_support::WriteWholeFile(admin + "/RemoteSupport.ini",
                                    "[Settings]\nRemoteSupportNum=2\n"
                                    "[RemoteSupport 1]\nProviderName=Help desk\nProviderExe=/opt/desk; rm -rf ~\n"
                                    "[RemoteSupport 2]\nProviderName=Tools only\nEmailLink=help@example.org\nRemoteToolNum=1\n"
                                    "[RemoteTool 2-1]\nToolName=Viewer\nToolExe=/opt/view $(id)\n");
    setenv("ORBENTA_ADMIN_CONFIG", admin.c_str(), 1);
    window = std::make_unique<TObWindow>(*core);
    unsetenv("ORBENTA_ADMIN_CONFIG");
    std::vector<std::string> started;
    window->StartRemoteProgram = [&](const std::string& Program) {
        started.push_back(Program);
        return true;
    };
    QMenu* help = window->findChild<QMenu*>("HelpMenu");
    const QList<QAction*> items = help->actions();
    const int separator = static_cast<int>(items.indexOf(window->findChild<QAction*>("RemoteSupportSep")));
    ASSERT_GE(separator, 2);
    EXPECT_EQ("Help desk", items[separator - 2]->text().toStdString());
    EXPECT_EQ("Tools only", items[separator - 1]->text().toStdString());
    items[separator - 2]->trigger();
    items[separator - 1]->trigger();  // no program of its own
    ASSERT_NE(nullptr, items[separator - 1]->menu());
    const QList<QAction*> sub = items[separator - 1]->menu()->actions();
    ASSERT_EQ(2, sub.size());
    EXPECT_EQ("Send e-mail...", sub[0]->text().toStdString());
    sub[1]->trigger();
    // The texts reach the program starter whole, as one program name each: nothing is split or
    // handed to a shell.
    EXPECT_EQ((std::vector<std::string>{"/opt/desk; rm -rf ~", "/opt/view $(id)"}), started);
}


// The image commands on the image the compare area shows, each read back from the database after
// the patient was opened again.
// The slave side polls about once a second: ten ticks of the system timer (which also runs by
// itself while events are handled).
void TickASecond(TObWindow& Window)
{
    for (int tick = 0; tick < 10; ++tick) Window.OnSysTimer();
}

TEST_F(PatientFlowsTest, TheSynchronizationFileClosesThePatientOnceAndTheMasterWritesTheOpenOne)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    const std::string patientId = window->CurrentPatient().PatientID;
    const std::string syncFile = temp.PathOf("sync/syncfile.txt");
    fs::create_directories(temp.PathOf("sync"));
    GdSettings->SynchFilepathRead = syncFile;
    TickASecond(*window);  // reading is off, and there is no file yet
    testing_support::WriteWholeFile(syncFile, "%OBCMD%=closepat\r\n");
    fs::permissions(syncFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TickASecond(*window);
    EXPECT_TRUE(window->IsPatientOpen());  // EnableSynchRead is off

    GdSettings->EnableSynchRead = true;
    TickASecond(*window);
    EXPECT_FALSE(window->IsPatientOpen());
    struct stat info {};
    ASSERT_EQ(0, ::stat(syncFile.c_str(), &info));
    EXPECT_EQ(info.st_mtim.tv_sec, GdSettings->LastSyncFileDate);

    // The same file is handled once: the patient opened again stays open.
    ASSERT_TRUE(window->OpenPatient(patientId, false, true, true, true, true, true));
    for (int second = 0; second < 3; ++second) TickASecond(*window);
    EXPECT_TRUE(window->IsPatientOpen());
    // A file others may rewrite is not obeyed.
    fs::permissions(syncFile, fs::perms::others_write, fs::perm_options::add);
    fs::last_write_time(syncFile, fs::last_write_time(syncFile) + std::chrono::seconds(5));
    TickASecond(*window);
    EXPECT_TRUE(window->IsPatientOpen());
    fs::permissions(syncFile, fs::perms::others_write, fs::perm_options::remove);
    fs::last_write_time(syncFile, fs::last_write_time(syncFile) + std::chrono::seconds(5));
    TickASecond(*window);
    EXPECT_FALSE(window->IsPatientOpen());
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The master side writes the open patient and starts the slave in the file's folder.
    ASSERT_TRUE(window->OpenPatient(patientId, false, true, true, true, true, true));
    const std::string masterFile = temp.PathOf("sync/master.txt");
    GdSettings->SynchFilepathWrite = masterFile;
    GdSettings->SyncAutoStartSlave = true;
    std::vector<std::string> started;
    window->Services().StartSlave = [&](const std::string& Folder, std::string&) {
        started.push_back(Folder);
        return true;
    };
    window->Services().WritePatientSyncFile();
    // The slave finds the patient by the practice program's ID, as a link names it.
    EXPECT_EQ("%OBCMD%=newpat|50~1|100~" + window->CurrentPatient().PatientSrcID + "|101~Anna|102~Berg\r\n",
              testing_support::ReadWholeFile(masterFile));
    EXPECT_EQ(std::vector<std::string>{temp.PathOf("sync")}, started);
    window->OpenPatient("", false, true, true, true, true, true);
    GdSettings->SyncAutoStartSlave = false;
    window->Services().WritePatientSyncFile();
    EXPECT_EQ("%OBCMD%=closepat\r\n", testing_support::ReadWholeFile(masterFile));
    EXPECT_EQ(1u, started.size());
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // A name that could carry a command of its own is refused with a message, the file kept; an
    // empty name names no file and is not written anywhere.
    auto bar = NewPatient("K13", "Jan|100~1", "Berg");
    ASSERT_TRUE(window->AddPatient(*bar, true, false, false, 0));
    window->Services().WritePatientSyncFile();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes.front().find("cannot be synchronized")) << boxes.front();
    EXPECT_EQ("%OBCMD%=closepat\r\n", testing_support::ReadWholeFile(masterFile));
    GdSettings->SynchFilepathWrite.clear();
    const fs::path current = fs::current_path();
    fs::current_path(temp.PathOf("sync"));
    window->Services().WritePatientSyncFile();
    fs::current_path(current);
    EXPECT_EQ(2, std::distance(fs::directory_iterator(temp.PathOf("sync")), fs::directory_iterator()));
}

// The slave side: the line the master writes opens the patient it names by the practice
// program's ID; a patient this database does not hold yet is stored with the master's names.
TEST_F(PatientFlowsTest, TheSynchronizationFileOpensThePatientTheMasterNames)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    const std::string annaId = window->CurrentPatient().PatientID;
    window->OpenPatient("", false, true, true, true, true, true);
    ASSERT_FALSE(window->IsPatientOpen());
    fs::create_directories(temp.PathOf("sync"));
    const std::string syncFile = temp.PathOf("sync/syncfile.txt");
    GdSettings->SynchFilepathRead = syncFile;
    GdSettings->EnableSynchRead = true;
    std::string error;
    ASSERT_TRUE(WritePatientSyncFile(syncFile, TSyncPatient{1, "K12", "Anna", "Berg"}, error)) << error;
    TickASecond(*window);
    ASSERT_TRUE(window->IsPatientOpen()) << FirstBox();
    EXPECT_EQ(annaId, window->CurrentPatient().PatientID);

    ASSERT_TRUE(WritePatientSyncFile(syncFile, TSyncPatient{1, "K77", "Bo", "Dahl"}, error)) << error;
    fs::last_write_time(syncFile, fs::last_write_time(syncFile) + std::chrono::seconds(5));
    TickASecond(*window);
    ASSERT_TRUE(window->IsPatientOpen()) << FirstBox();
    EXPECT_EQ("K77", window->CurrentPatient().PatientSrcID);
    EXPECT_EQ("Bo", window->CurrentPatient().FirstName);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    // isql-fb: the new patient is stored.
    EXPECT_EQ(std::vector<std::string>{"Bo|Dahl"},
              Rows("select FIRST_NAME, LAST_NAME from PATIENT where PATIENTLINK = 'K77';"));
}

// A practice program's data that differs from the stored patient's, with the setting that asks
// first: the "Update patient record" dialog shows both, and the new fields are stored when the
// user takes them; the "Field difference" dialog of the notes keeps the stored text when the
// user keeps it.
TEST_F(PatientFlowsTest, APracticeProgramsDifferingDataIsStoredAsTheUserDecides)
{
    StartWindow();
    auto ann = NewPatient("K12", "Ann", "Berg");
    ann->Notes = "stored note";
    ASSERT_TRUE(window->AddPatient(*ann, true, false, false, 0));
    window->OpenPatient("", false, true, true, true, true, true);
    GdSettings->AutoUpdModPatData = false;
    std::vector<std::string> seen;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        const auto text = [&](const char* Name) {
            if (auto* edit = modal->findChild<QLineEdit*>(Name)) return edit->text().toStdString();
            return modal->findChild<QPlainTextEdit*>(Name)->toPlainText().toStdString();
        };
        if (modal->objectName() == "updatepatdlg") {
            seen.push_back(modal->windowTitle().toStdString() + ": " + text("cFirstNameEdit") + " -> " +
                           text("nFirstNameEdit") + ", " + text("cLastNameEdit") + " -> " + text("nLastNameEdit"));
            modal->findChild<QPushButton*>("keepnewbtn")->click();
        } else if (modal->objectName() == "AskMemoDiffForm") {
            seen.push_back(modal->windowTitle().toStdString() + ": " + text("DstMemo") + " -> " + text("SrcMemo"));
            modal->findChild<QPushButton*>("KeepCurrentBtn")->click();
        }
    });
    answerer.start();
    const std::string link = temp.WriteFile("patinfo.txt", "PN=K12\r\nFN=Anna\r\nPT=new note\r\n");
    window->PostCommandLine({"-link:" + link});
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsPatientOpen() && seen.size() == 2; }, std::chrono::seconds(30)))
        << FirstBox();
    EXPECT_EQ((std::vector<std::string>{"Update new patient record: Ann -> Anna, Berg -> Berg",
                                        "There are differences in field 'Notes': stored note -> new note"}),
              seen);
    EXPECT_EQ("Anna", window->CurrentPatient().FirstName);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    // isql-fb: the new name is stored, the notes are kept.
    EXPECT_EQ(std::vector<std::string>{"Anna|Berg|stored note"},
              Rows("select FIRST_NAME, LAST_NAME, cast(NOTES as varchar(100)) from PATIENT where PATIENTLINK = 'K12';"));
}

// A second start's command line that arrives while the start-up still runs waits for the
// start-up's clinic choice (which goes to the start clinic with no patient open), and then opens
// its patient, which stays open.
TEST_F(PatientFlowsTest, ACommandLineHandedOverDuringTheStartUpOpensItsPatientAfterTheClinicChoice)
{
    StartWindow();
    OpenNewPatient("K12");
    window.reset();
    core->StageDown(StageNothing);
    core.reset();
    ObSettingsMgr = nullptr;
    settings.reset();
    StartCore();
    const std::string link = temp.WriteFile("patinfo.txt", "XX=openpat\r\nPN=K12\r\n");
    window = std::make_unique<TObWindow>(*core);
    window->show();
    window->PostCommandLine({"-link:" + link});
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsReady() && window->IsPatientOpen(); }, std::chrono::seconds(60)))
        << FirstBox();
    // Whatever the start-up still had to do has run: the patient stays open.
    ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(window->IsPatientOpen());
    EXPECT_EQ("K12", window->CurrentPatient().PatientSrcID);
    EXPECT_EQ(1, window->CurrentClinic().ClinicID);
}

TEST_F(PatientFlowsTest, AdminRequestsGoToTheAutomationClientWhenOneIsThere)
{
    StartWindow();
    EXPECT_EQ(1, window->Services().SendAdminNotification("please call"));
    std::vector<std::string> sent;
    bool attached = false;
    window->Services().AutomationRequest = [&](const std::string& Text) {
        if (attached) sent.push_back(Text);
        return attached;
    };
    // The automation object without a client: nobody to send it to.
    EXPECT_EQ(1, window->Services().SendAdminNotification("please call"));
    attached = true;
    EXPECT_EQ(0, window->Services().SendAdminNotification("please call"));
    EXPECT_EQ(std::vector<std::string>{"please call"}, sent);
}

// The command of "Send notes to admin..." asks for a tooth position, a code and a note in its dialog and sends
// them with the clinic and the open patient's link ID to the practice program as they stand;
// Cancel sends nothing.
TEST_F(PatientFlowsTest, TheAdminNotesGoToThePracticeProgramAsTyped)
{
    StartWindow();
    OpenNewPatient("K12");
    std::vector<std::string> sent;
    window->Services().AutomationRequest = [&](const std::string& Text) {
        sent.push_back(Text);
        return true;
    };
    bool send = true;
    std::vector<std::string> seen;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != "SendToDlg") return;
        seen.push_back(dialog->windowTitle().toStdString() + " / " +
                       dialog->findChild<QLabel*>("ToothLabel")->text().toStdString() + " / " +
                       dialog->findChild<QPushButton*>("sendbtn")->text().toStdString());
        // The dialog's own focus: the window may not be active yet on a busy machine.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("toothposedit"), dialog->focusWidget());
        dialog->findChild<QLineEdit*>("toothposedit")->setText("36 37");
        dialog->findChild<QLineEdit*>("codeedit")->setText("D1");
        dialog->findChild<QLineEdit*>("notesedit")->setText(" call back ");
        dialog->findChild<QPushButton*>(send ? "sendbtn" : "cancelbtn")->click();
    });
    answerer.start();
    // The start-up hides the menu item; its command runs the dialog.
    EXPECT_FALSE(Item("SendNotesToAdminItem")->isVisible());
    window->SendNotesToAdminItemClick();
    send = false;
    window->SendNotesToAdminItemClick();
    EXPECT_EQ((std::vector<std::string>{"Enter admin notes / Tooth positions: / &Send",
                                        "Enter admin notes / Tooth positions: / &Send"}),
              seen);
    EXPECT_EQ(std::vector<std::string>{"adminnotes|1|K12|36 37|D1| call back "}, sent);
}

TEST(WaitForSyncReplyTest, TheReplyWrittenWhileWaitingIsReadAndAStaleOneIsDeletedFirst)
{
    orbenta::testing::TestApp();
    testing_support::TTempFolder temp{"sync-reply"};
    const std::string reply = temp.PathOf("reply.txt");
    testing_support::WriteWholeFile(reply, "stale");
    EXPECT_EQ(std::nullopt, WaitForSyncReply(reply, std::chrono::milliseconds(200)));
    EXPECT_FALSE(fs::exists(reply));
    QTimer::singleShot(150, [&] { testing_support::WriteWholeFile(reply, "20250826 1230"); });
    EXPECT_EQ(std::optional<std::string>("20250826 1230"), WaitForSyncReply(reply, std::chrono::seconds(5)));
}

class ImageCommandsFlowTest : public PatientFlowsTest {
protected:
    // A patient with one imported gray image, shown in the compare area's current window.
    TO3BitmapWindow& OpenImportedImage()
    {
        StartWindow();
        auto anna = NewPatient("K12", "Anna", "Berg");
        EXPECT_TRUE(window->AddPatient(*anna, true, false, false, 0));
        const std::string jpeg = temp.PathOf("g.jpg");
        testing_support::RunToolCapture({"convert", "-size", "200x120", "gradient:", jpeg});
        Import(jpeg);
        EXPECT_TRUE(window->OpenPhoto(0, true, false, false));
        TO3BitmapWindow* shown = window->GetActiveImageWindow();
        EXPECT_NE(nullptr, shown);
        return *shown;
    }
    // The open patient's record of VNumber after the patient was closed and opened again.
    TPhotoData* Reopened(int32_t VNumber)
    {
        const std::string id = window->CurrentPatient().PatientID;
        EXPECT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
        EXPECT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
        for (int32_t i = 0; i < window->CurrentPatient().Photos.Count(); ++i)
            if (window->CurrentPatient().Photos.GetPhotoData(i)->VNumber == VNumber)
                return window->CurrentPatient().Photos.GetPhotoData(i);
        return nullptr;
    }
};

TEST_F(ImageCommandsFlowTest, TheDeleteAndWhitenerCommandsFollowTheShownAndSelectedImage)
{
    OpenImportedImage();
    // A grey image cannot be whitened; with no image shown the role alone decides.
    EXPECT_FALSE(Item("ToothWhitenerItem")->isEnabled());
    EXPECT_FALSE(Item("SmileBtn")->isEnabled());
    const char* const deletes[] = {"DeleteItem", "DeleteBtn"};
    for (const char* name : deletes) EXPECT_TRUE(Item(name)->isEnabled()) << name;
    GdSettings->EnableDeletePhotos = false;
    window->UpdateDeleteCommands();
    for (const char* name : deletes) EXPECT_FALSE(Item(name)->isEnabled()) << name;
    GdSettings->EnableDeletePhotos = true;
    window->UpdateDeleteCommands();
    for (const char* name : deletes) EXPECT_TRUE(Item(name)->isEnabled()) << name;
    // Nothing selected in the list: nothing to delete.
    window->PhotoList()->SetItemIndex(-1);
    window->UpdateDeleteCommands();
    for (const char* name : deletes) EXPECT_FALSE(Item(name)->isEnabled()) << name;
    window->PhotoList()->SetItemIndex(0);
    window->UpdateCommandStates(ckImage);
    for (const char* name : deletes) EXPECT_TRUE(Item(name)->isEnabled()) << name;
    window->CloseShownImages(true);
    EXPECT_TRUE(Item("ToothWhitenerItem")->isEnabled());
    Item("ClosePatientItem")->trigger();
    for (const char* name : deletes) EXPECT_FALSE(Item(name)->isEnabled()) << name;
}

// The layout chosen for a patient is the patient's: after the program was closed and started
// again on the same settings, opening the patient shows the single image layout again; a
// patient never laid out starts with the layout of the settings.
TEST_F(ImageCommandsFlowTest, ThePatientsSingleImageLayoutIsKeptOverARestart)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    const std::string annaId = window->CurrentPatient().PatientID;
    const int32_t startLayout = window->CompareArea()->ViewLayout();
    ASSERT_NE(1, startLayout);
    Item("ViewSingleItem")->trigger();
    ASSERT_EQ(1, window->CompareArea()->ViewLayout());
    ASSERT_TRUE(window->close());
    RestartProgram();
    EXPECT_EQ(startLayout, window->CompareArea()->ViewLayout());
    ASSERT_TRUE(window->OpenPatient(annaId, false, true, true, true, true, true));
    EXPECT_EQ(1, window->CompareArea()->ViewLayout());
}

TEST_F(ImageCommandsFlowTest, ALineDrawnWithTheMouseIsStoredWithTheImage)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    const int32_t number = shown.PhotoData()->VNumber;
    window->resize(1000, 700);
    WaitUntilShown(shown);
    // The measuring tool's line, as the tool box chooses it.
    shown.SetCursorMode(TCursorMode::inMeasure, true);
    shown.SetDrawItem(DrawItemLine);
    const QRect image = [&] {
        const TRect r = shown.GetDestRect();
        return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
    }();
    ASSERT_GT(image.width(), 60);
    const QPoint from = image.topLeft() + QPoint(10, 10);
    const QPoint to = image.center() + QPoint(20, 10);
    QTest::mousePress(&shown, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 5; ++step) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * step / 5, shown.mapToGlobal(from + (to - from) * step / 5),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shown, &move);
    }
    QTest::mouseRelease(&shown, Qt::LeftButton, {}, to);
    ASSERT_EQ(1, shown.PhotoData()->GetAnnotations()->GetCount());

    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    ASSERT_NE(nullptr, stored->GetAnnotations());
    ASSERT_EQ(1, stored->GetAnnotations()->GetCount());
    EXPECT_EQ(AnnotKindLine, stored->GetAnnotations()->GetItem(0)->GetKind());
}

// Delete with an annotation selected in the image window takes the annotation, asks nothing and
// keeps the image; without a selection it asks once whether to delete the image.
TEST_F(ImageCommandsFlowTest, DeleteTakesTheSelectedAnnotationAndAsksForTheImageOncePerKey)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    const int32_t number = shown.PhotoData()->VNumber;
    window->resize(1000, 700);
    WaitUntilShown(shown);
    const TRect image = shown.GetDestRect();
    const QPoint from(image.Left + 10, image.Top + 10);
    const QPoint to((image.Left + image.Right) / 2, (image.Top + image.Bottom) / 2);
    auto drag = [&](const QPoint& From, const QPoint& To) {
        QTest::mousePress(&shown, Qt::LeftButton, {}, From);
        QMouseEvent move(QEvent::MouseMove, To, shown.mapToGlobal(To), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&shown, &move);
        QTest::mouseRelease(&shown, Qt::LeftButton, {}, To);
    };
    shown.SetCursorMode(TCursorMode::inMeasure, true);
    shown.SetDrawItem(DrawItemLine);
    drag(from, to);
    ASSERT_EQ(1, shown.PhotoData()->GetAnnotations()->GetCount());
    // The user selects the line with a click on it, then presses Delete where the focus is.
    const QPoint middle = (from + to) / 2;
    QTest::mouseClick(&shown, Qt::LeftButton, {}, middle);
    ASSERT_NE(nullptr, shown.AnnotEditor()->Selected());
    window->activateWindow();
    window->PhotoList()->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == window->PhotoList(); }, std::chrono::seconds(5)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(std::vector<std::string>{}, boxes);
    EXPECT_EQ(0, shown.PhotoData()->GetAnnotations()->GetCount());
    ASSERT_EQ(1, window->PhotoList()->Count());

    // Nothing selected any more: the key asks for the image, once, although the box took the
    // keyboard focus meanwhile, and No keeps the image.
    answer = mrNo;
    whileBoxShows = [] {
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(std::vector<std::string>{"Delete image v" + std::to_string(number) + "?"}, boxes);
    EXPECT_EQ(1, window->PhotoList()->Count());
    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(0, stored->GetAnnotations()->GetCount());
}

TEST_F(ImageCommandsFlowTest, ContrastStepsAndFiltersAreStoredWithTheImage)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    TPhotoData& photo = *shown.PhotoData();
    const int32_t number = photo.VNumber;
    const uint32_t before = photo.Flags;
    // The default contrastfactor and brightnessfactor, 0.08.
    photo.Display.Shadow = 0.2;
    photo.Display.Highlight = 0.8;
    window->StepWindowLevel(-1, 0);
    EXPECT_NEAR(0.24, photo.Display.Shadow, 1e-9);
    EXPECT_NEAR(0.76, photo.Display.Highlight, 1e-9);
    // Brightness moves the window; gamma goes up by the delta.
    window->StepWindowLevel(0, 1);
    window->AddContrast(0.5);
    Item("NegativeItem")->trigger();
    Item("SharpenBtn")->trigger();
    EXPECT_TRUE(Item("NegativeItem")->isChecked());
    EXPECT_TRUE(Item("SharpenItem")->isChecked());
    // Smoothen takes sharpen away.
    Item("SmoothenItem")->trigger();
    EXPECT_FALSE(Item("SharpenBtn")->isChecked());
    EXPECT_TRUE(Item("SmoothenBtn")->isChecked());
    const uint32_t expected = ((before ^ 0x1u) & ~0x380020u) | 0x40u;
    EXPECT_EQ(expected, photo.Flags);

    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    EXPECT_NEAR(0.24 + 0.08, stored->Display.Shadow, 1e-6);
    EXPECT_NEAR(0.76 + 0.08, stored->Display.Highlight, 1e-6);
    EXPECT_NEAR(0.5, stored->Display.Gamma, 1e-6);
    EXPECT_EQ(1, stored->Display.EnhanceType);
    EXPECT_EQ(expected, stored->Flags);
}

// Each pixel filter switched on changes the shown picture at once to what the image shows when it
// is opened again with that filter; switched off, the picture is the unfiltered one again.
TEST_F(ImageCommandsFlowTest, TheShownImageFollowsEachPixelFilterSwitch)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    // A picture with fine detail, which every filter changes.
    const std::string plasma = MakeFile("plasma.png", {"convert", "-size", "160x120", "-seed", "7", "plasma:fractal",
                                                       "-colorspace", "Gray", "-depth", "8", temp.PathOf("plasma.png")});
    Import(plasma);
    // Shown as stored, as it is each time it is opened again below.
    auto reopen = [&] {
        window->CloseShownImages(true);
        ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
        ASSERT_NE(nullptr, window->GetActiveImageWindow());
    };
    reopen();
    // The image as the window shows it, without the caption strip above it.
    auto picture = [&] {
        TO3BitmapWindow* current = window->CompareArea()->CurrentWindow();
        const TRect dest = current->GetDestRect();
        return current->grab(QRect(dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top)).toImage();
    };
    const QImage unfiltered = picture();
    const char* const switches[] = {"SharpenBtn", "SmoothenBtn", "CompMfBtn", "CompSf1Btn",
                                    "CompSf2Btn", "CompSf3Btn", "CompSf4Btn", "CompEmbBtn"};
    for (const char* name : switches) {
        SCOPED_TRACE(name);
        Item(name)->trigger();
        const QImage filtered = picture();
        EXPECT_TRUE(unfiltered != filtered) << "the filter does not show";
        reopen();
        EXPECT_TRUE(filtered == picture()) << "the image opened again shows another picture";
        Item(name)->trigger();
        EXPECT_TRUE(unfiltered == picture()) << "the filter still shows";
    }
}

// The practice program opens another patient while an image is shown full screen: the window that
// showed it goes with the new patient's single-window layout, and takes its full-screen form along.
TEST_F(ImageCommandsFlowTest, AnotherPatientOpenedDuringTheFullScreenTakesItAlong)
{
    StartWindow();
    auto other = NewPatient("K13", "Bo", "Dahl");
    ASSERT_TRUE(window->AddPatient(*other, true, false, false, 0));
    Item("ViewSingleItem")->trigger();
    window->SavePatientRecord(false);
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    Item("View2x2SplitItem")->trigger();
    const std::string jpeg = MakeFile("g.jpg", {"convert", "-size", "200x120", "gradient:", temp.PathOf("g.jpg")});
    Import(jpeg);
    // The image moves into the second window.
    window->SelectCompareWindow(1);
    ASSERT_TRUE(window->OpenPhoto(0, false, true, false));
    TO3BitmapWindow* shown = window->GetActiveImageWindow();
    ASSERT_EQ(window->CompareArea()->Windows()[1], shown);

    bool fullScreenShown = false;
    QTimer::singleShot(0, [&] {
        fullScreenShown = shown->FullScreenWindow() != nullptr && shown->FullScreenWindow()->isVisible();
        int32_t result = 0;
        std::string answer;
        window->ExecuteLinkCommand("%OBCMD%=openpat|100~K13", false, result, answer);
    });
    Item("ZoomToFullScreenItem")->trigger();
    EXPECT_TRUE(fullScreenShown);
    EXPECT_EQ("K13", window->CurrentPatient().PatientSrcID);
    EXPECT_EQ(1, window->CompareArea()->ViewLayout());
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

// "Rotate 90°" turns the image a quarter anticlockwise, as its icon shows, and "Rotate 270°"
// clockwise; ImageMagick turns the same file to judge the stored and shown result.
TEST_F(ImageCommandsFlowTest, TheQuarterTurnsGoTheWayTheirIconsShow)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    // Four grey quadrants: black, white above; dark and light grey below. The sides are whole
    // JPEG blocks, which a lossless turn needs.
    const std::string quadrants =
        MakeFile("quadrants.png", {"convert", "-size", "32x24", "xc:black", "-size", "32x24", "xc:white", "+append", "(",
                                   "-size", "32x24", "xc:gray33", "-size", "32x24", "xc:gray67", "+append", ")",
                                   "-append", "+repage", "-colorspace", "Gray", "-depth", "8", temp.PathOf("quadrants.png")});
    Import(quadrants);
    const struct {
        const char* Item;
        const char* Icon;
        const char* Turn;  // ImageMagick's angle: positive is clockwise
    } turns[] = {{"Rotate90Item", "object-rotate-left", "-90"}, {"Rotate270Item", "object-rotate-right", "90"}};
    std::string source = quadrants;
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.Item);
        EXPECT_EQ(turn.Icon, Item(turn.Item)->icon().name().toStdString());
        ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
        Item(turn.Item)->trigger();
        const std::string expectedName = std::string(turn.Item) + "-expected.png";
        const std::string expected =
            MakeFile(expectedName, {"convert", source, "-rotate", turn.Turn, temp.PathOf(expectedName)});
        const std::string shown = temp.PathOf(std::string(turn.Item) + "-shown.png");
        ASSERT_TRUE(DibHandleToBitmap(window->GetActiveImageWindow()->GetOrgDibHandle()).save(QString::fromStdString(shown)));
        const auto compared = testing_support::RunToolCapture({"compare", "-metric", "AE", "-fuzz", "10%", expected, shown, "null:"});
        EXPECT_EQ("0", compared.Output) << "pixels that differ";
        source = shown;
    }
}

TEST_F(ImageCommandsFlowTest, ADuplicateIsANewImageOneSecondYoungerWithTheSameSettings)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    TPhotoData& original = *shown.PhotoData();
    original.Flags |= 0x100 | 0x1;
    original.Display.Gamma = 1.5;
    window->SaveImageChanges(original);
    const int32_t number = original.VNumber;
    const TDateTime created = original.CreatedTime;
    Item("DuplicateItem")->trigger();
    ASSERT_EQ(2, window->PhotoList()->Count()) << (boxes.empty() ? "" : boxes.back());

    const std::string patient = UnpadIdKey(window->CurrentPatient().PatientID);
    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    TPhotoData* copy = nullptr;
    for (int32_t i = 0; i < window->CurrentPatient().Photos.Count(); ++i)
        if (window->CurrentPatient().Photos.GetPhotoData(i)->VNumber != number) copy = window->CurrentPatient().Photos.GetPhotoData(i);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(stored->ImageId, copy->ImageId);
    EXPECT_NEAR(created + 1.0 / 86400, copy->CreatedTime, 0.1 / 86400);
    EXPECT_EQ(stored->Flags & 0x301u, copy->Flags & 0x301u);
    EXPECT_NEAR(1.5, copy->Display.Gamma, 1e-6);
    // The newest first: the copy heads the list.
    EXPECT_EQ(copy, window->PhotoList()->GetItem(0));

    // isql-fb: two rows, one second apart.
    const std::vector<std::string> rows =
        Rows("select cast(datediff(millisecond from min(CREATEDTIME) to max(CREATEDTIME)) as integer), count(*) from IMAGE where PATIENTID = " +
             patient + ";");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("1000|2", rows[0]);
}


TEST_F(ImageCommandsFlowTest, KeysOfTheThumbnailListReachTheImageCommandsAndEditFieldsKeepTheirs)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    Import(temp.PathOf("g.jpg"));
    ASSERT_EQ(2, window->PhotoList()->Count());
    ASSERT_NE(nullptr, shown.PhotoData());
    TPhotoData& active = *shown.PhotoData();
    TPhotoData* other = window->PhotoList()->GetItem(0) == &active ? window->PhotoList()->GetItem(1) : window->PhotoList()->GetItem(0);
    window->activateWindow();
    TO3PhotoListBox* list = window->PhotoList();
    list->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == list; }, std::chrono::seconds(5)));
    ASSERT_EQ(&shown, window->GetActiveImageWindow());

    // Ctrl with the right arrow: more contrast on the active image.
    active.Display.Shadow = 0.2;
    active.Display.Highlight = 0.8;
    QTest::keyClick(list, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(0.24, active.Display.Shadow, 1e-9);
    EXPECT_NEAR(0.76, active.Display.Highlight, 1e-9);
    QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_NEAR(0.16, active.Display.Shadow, 1e-9);

    // "p" marks the active image, "P" every image, and "P" again clears them all.
    const uint32_t mark = 0x100;
    active.Flags &= ~mark;
    other->Flags &= ~mark;
    QTest::keyClick(list, 'p');
    EXPECT_EQ(mark, active.Flags & mark);
    EXPECT_EQ(0u, other->Flags & mark);
    QTest::keyClick(list, 'p');
    QTest::keyClick(list, 'P');
    EXPECT_EQ(mark, active.Flags & mark);
    EXPECT_EQ(mark, other->Flags & mark);
    QTest::keyClick(list, 'P');
    EXPECT_EQ(0u, active.Flags & mark);
    EXPECT_EQ(0u, other->Flags & mark);

    // In an edit field the letters and Ctrl keys keep their ordinary meaning; in a read-only one
    // the Ctrl keys stop at the window.
    auto* edit = new QLineEdit(window->centralWidget());
    edit->show();
    edit->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == edit; }, std::chrono::seconds(5)));
    QTest::keyClicks(edit, "zx");
    EXPECT_EQ("zx", edit->text().toStdString());
    EXPECT_FALSE(shown.IsMaximised());
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ("zx", edit->selectedText().toStdString());
    edit->deselect();
    edit->setReadOnly(true);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ("", edit->selectedText().toStdString());
    // Read-only, the letters are the window's again: Z enlarges the active image window.
    QTest::keyClick(edit, Qt::Key_Z, Qt::NoModifier);
    EXPECT_TRUE(shown.IsMaximised());
    QTest::keyClick(edit, Qt::Key_Z, Qt::NoModifier);
    EXPECT_FALSE(shown.IsMaximised());
}

TEST_F(ImageCommandsFlowTest, SideButtonsSwitchTheWheelModeAndTheWheelPicksTheWindowUnderThePointer)
{
    OpenImportedImage();
    TO3PhotoListBox* list = window->PhotoList();
    EXPECT_EQ(1, window->MouseWheelMode());
    const struct {
        Qt::MouseButton Button;
        int32_t Mode;
    } presses[] = {{Qt::BackButton, 2}, {Qt::BackButton, 1}, {Qt::ForwardButton, 3}, {Qt::BackButton, 2},
                   {Qt::ForwardButton, 3}, {Qt::ForwardButton, 1}};
    for (const auto& press : presses) {
        QTest::mouseClick(list->viewport(), press.Button, {}, QPoint(5, 5));
        EXPECT_EQ(press.Mode, window->MouseWheelMode()) << int(press.Button);
    }

    Item("View2HorizontalItem")->trigger();
    ASSERT_EQ(2u, window->CompareArea()->Windows().size());
    window->SelectCompareWindow(0);
    TO3BitmapWindow* second = window->CompareArea()->Windows()[1];
    const QPoint centre = second->rect().center();
    QWheelEvent wheel(centre, second->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(second, &wheel);
    EXPECT_EQ(second, window->CompareArea()->CurrentWindow());
}


TEST_F(ImageCommandsFlowTest, TheImageStatusIsStoredAndTheHistogramKeyOpensAndClosesItsWindow)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    TPhotoData& photo = *shown.PhotoData();
    const int32_t number = photo.VNumber;
    Item("ImgStatAttentionItem")->trigger();
    EXPECT_EQ(500, photo.ImageStatus);
    EXPECT_TRUE(Item("ImgStatAttentionItem")->isChecked());

    // H opens the transformations window on the active image; again it closes.
    window->activateWindow();
    window->PhotoList()->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == window->PhotoList(); }, std::chrono::seconds(5)));
    QTest::keyClick(window->PhotoList(), Qt::Key_H);
    auto* histogram = window->findChild<QDialog*>("ImgTransformationsForm");
    ASSERT_NE(nullptr, histogram);
    EXPECT_TRUE(histogram->isVisible());
    QTest::keyClick(window->PhotoList(), Qt::Key_H);
    EXPECT_TRUE(ProcessEventsUntil([&] { return window->findChild<QDialog*>("ImgTransformationsForm") == nullptr; },
                                   std::chrono::seconds(5)));

    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(500, stored->ImageStatus);
    // A status none of the items carries shows the undefined item checked.
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    window->GetActiveImageWindow()->PhotoData()->ImageStatus = 450;
    window->UpdateFilterChecks();
    EXPECT_TRUE(Item("ImgStatUndefinedItem")->isChecked());
    EXPECT_FALSE(Item("ImgStatAttentionItem")->isChecked());
}

TEST_F(ImageCommandsFlowTest, TheAnnotationSwitchesAreWrittenToTheUsersSettings)
{
    StartWindow();
    const bool before = GdSettings->ViewMeasurements;
    Item("ViewMeasurementsItem")->trigger();
    EXPECT_EQ(!before, GdSettings->ViewMeasurements);
    EXPECT_EQ(!before, Item("ViewMeasurementsItem")->isChecked());
    EXPECT_EQ(!before, ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadBool("Options", "ViewMeasurements", before));
}


TEST_F(ImageCommandsFlowTest, ResettingTheImageClearsFiltersAndLevelsAndKeepsTheMarks)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    TPhotoData& photo = *shown.PhotoData();
    const int32_t number = photo.VNumber;
    photo.Flags |= 0x1 | 0x2 | 0x40 | 0x180000 | 0x400000 | 0x100;
    photo.Display = {photo.Display.XMuPerD, photo.Display.YMuPerD, photo.Display.ZoomFactor, 1, 0.3, 0.6, 0.2, 1.5};
    shown.SetCursorMode(TCursorMode::InZoomP, true);
    Item("ResetImgItem")->trigger();
    EXPECT_EQ(TCursorMode::InArrow, shown.CursorMode());

    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    // Every filter and smoothing go; the super-filter level bits and the print mark stay.
    EXPECT_EQ(0u, stored->Flags & (0x1u | 0x2u | 0x40u | 0x80000u | 0x400000u));
    EXPECT_EQ(0x100u, stored->Flags & 0x100u);
    EXPECT_EQ(0, stored->Display.EnhanceType);
    EXPECT_EQ(0.0, stored->Display.Shadow);
    EXPECT_EQ(1.0, stored->Display.Highlight);
    EXPECT_EQ(0.0, stored->Display.ParmC);
    EXPECT_EQ(0.0, stored->Display.Gamma);
}

// ---- the compare page: saved views, enhancement buttons, overlays, pop-up menus ----

class ComparePageTest : public ImageCommandsFlowTest {
protected:
    QComboBox& Views() const { return *window->SavedViewsBox(); }
    QStringList Entries() const
    {
        QStringList entries;
        for (int i = 0; i < Views().count(); ++i) entries << Views().itemText(i);
        return entries;
    }
    // Types the name into the box as the user does, then presses Enter in it.
    void EnterName(const QString& Name)
    {
        Views().lineEdit()->selectAll();
        QTest::keyClicks(Views().lineEdit(), Name);
        QTest::keyClick(Views().lineEdit(), Qt::Key_Return);
    }
    void TypeName(const QString& Name)
    {
        Views().lineEdit()->selectAll();
        QTest::keyClicks(Views().lineEdit(), Name);
    }
    void Choose(int Entry)
    {
        Views().setCurrentIndex(Entry);
        emit Views().activated(Entry);
    }
    int32_t Shown(int Window) const
    {
        const TPhotoData* photo = window->CompareArea()->Windows()[size_t(Window)]->PhotoData();
        return photo != nullptr ? photo->VNumber : -1;
    }
    bool DrawnChanged() const { return Views().palette().color(QPalette::Base) == QColor(182, 222, 224); }
};

TEST_F(ComparePageTest, SavedViewsAreStoredWithThePatientAndShowTheirImagesAgain)
{
    OpenImportedImage();
    Import(temp.PathOf("g.jpg"));
    ASSERT_EQ(2, window->PhotoList()->Count());
    // Two windows side by side, each showing one image.
    Item("View2HorizontalItem")->trigger();
    window->SelectCompareWindow(0);
    ASSERT_TRUE(window->OpenPhoto(0, true, true, false));
    window->SelectCompareWindow(1);
    ASSERT_TRUE(window->OpenPhoto(1, true, true, false));
    const int32_t left = Shown(0);
    const int32_t right = Shown(1);
    ASSERT_NE(left, right);

    EnterName("Both");
    EXPECT_EQ((QStringList{"", "Both"}), Entries());
    EXPECT_EQ(0, window->CurrentPatient().LastViewIx);
    // Another layout is no longer the saved view: its name goes from the box.
    Item("ViewSingleItem")->trigger();
    EXPECT_EQ("", Views().currentText());
    window->SelectCompareWindow(0);
    ASSERT_TRUE(window->OpenPhoto(1, true, true, false));
    TypeName("Single");
    Item("CompLeftTopSaveIVBtn")->trigger();
    EXPECT_EQ((QStringList{"", "Both", "Single"}), Entries());

    // Choosing a view shows its layout and images.
    Choose(1);
    EXPECT_EQ(2, window->CompareArea()->ViewLayout());
    EXPECT_EQ(left, Shown(0));
    EXPECT_EQ(right, Shown(1));
    EXPECT_EQ("Both", Views().currentText());
    EXPECT_FALSE(DrawnChanged());
    // Another image in one of its windows: the view shows as changed.
    window->SelectCompareWindow(1);
    ASSERT_TRUE(window->OpenPhoto(window->PhotoList()->GetItem(0)->VNumber == left ? 0 : 1, true, true, false));
    EXPECT_TRUE(DrawnChanged());
    Choose(1);
    EXPECT_FALSE(DrawnChanged());
    EXPECT_EQ(right, Shown(1));

    // Saving under a name of another letter case overwrites that view.
    Item("ViewSingleItem")->trigger();
    TypeName("SINGLE");
    Item("CompLeftTopSaveIVBtn")->trigger();
    EXPECT_EQ((QStringList{"", "Both", "Single"}), Entries());
    EXPECT_EQ(1, window->CurrentPatient().SavedViews.Item(1).View.SplitType);

    // The views come back with the patient.
    const std::string id = window->CurrentPatient().PatientID;
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
    EXPECT_EQ((QStringList{""}), Entries());
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
    EXPECT_EQ((QStringList{"", "Both", "Single"}), Entries());
    Choose(1);
    EXPECT_EQ(2, window->CompareArea()->ViewLayout());
    EXPECT_EQ(left, Shown(0));
    EXPECT_EQ(right, Shown(1));

    // Deleting goes by name without regard to case; deleting the last empties the box.
    TypeName("single");
    Item("CompLeftTopDelIVBtn")->trigger();
    EXPECT_EQ((QStringList{"", "Both"}), Entries());
    TypeName("Nothing");
    Item("CompLeftTopDelIVBtn")->trigger();
    EXPECT_EQ((QStringList{"", "Both"}), Entries());
    TypeName("BOTH");
    Item("CompLeftTopDelIVBtn")->trigger();
    EXPECT_EQ((QStringList{""}), Entries());
    EXPECT_EQ("", Views().currentText());
    EXPECT_EQ(-1, window->CurrentPatient().LastViewIx);
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
    EXPECT_EQ(0, window->CurrentPatient().SavedViews.Count());
}

TEST_F(ComparePageTest, EqualiseStretchAndColourBandingAreStoredWithTheImage)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    // Gray images whose levels end at a known top: the stretch's white point.
    struct Case {
        int Top;
    } const cases[] = {{200}, {120}, {250}};
    for (const Case& c : cases) {
        const std::string png = temp.PathOf("top" + std::to_string(c.Top) + ".png");
        testing_support::RunToolCapture({"convert", "-size", "64x256", "gradient:black-rgb(" + std::to_string(c.Top) + "," +
                                                                            std::to_string(c.Top) + "," + std::to_string(c.Top) + ")",
                                         "-colorspace", "Gray", "-depth", "8", png});
        Import(png);
        ASSERT_TRUE(window->OpenPhoto(0, true, true, false));
        TO3BitmapWindow* shown = window->GetActiveImageWindow();
        ASSERT_NE(nullptr, shown);
        TPhotoData& photo = *shown->PhotoData();
        const int32_t number = photo.VNumber;

        Item("CompHsContrastBtn")->trigger();
        // The levels are 1/256 steps less the brightness offset (0.03); the gamma is the setting's.
        EXPECT_EQ(1, photo.Display.EnhanceType) << c.Top;
        EXPECT_NEAR(-0.03, photo.Display.Shadow, 1e-9) << c.Top;
        EXPECT_NEAR(c.Top / 256.0 - 0.03, photo.Display.Highlight, 3.0 / 256) << c.Top;
        EXPECT_NEAR(-0.5, photo.Display.Gamma, 1e-9) << c.Top;
        const double highlight = photo.Display.Highlight;
        TPhotoData* stored = Reopened(number);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(1, stored->Display.EnhanceType);
        EXPECT_NEAR(highlight, stored->Display.Highlight, 1e-6);

        ASSERT_TRUE(window->OpenPhoto(0, true, true, false));
        TPhotoData& again = *window->GetActiveImageWindow()->PhotoData();
        again.Display.ParmC = 0.4;
        Item("CompHeContrastBtn")->trigger();
        EXPECT_EQ(2, again.Display.EnhanceType);
        stored = Reopened(number);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(2, stored->Display.EnhanceType);
        EXPECT_EQ(0.0, stored->Display.Shadow);
        EXPECT_EQ(1.0, stored->Display.Highlight);
        EXPECT_EQ(0.0, stored->Display.ParmC);
        EXPECT_EQ(0.0, stored->Display.Gamma);
    }

    // Colour banding keeps C and gamma and starts the interactive contrast; differencing does not.
    ASSERT_TRUE(window->OpenPhoto(0, true, true, false));
    TO3BitmapWindow* shown = window->GetActiveImageWindow();
    TPhotoData& photo = *shown->PhotoData();
    const int32_t number = photo.VNumber;
    photo.Display.ParmC = 0.25;
    photo.Display.Gamma = 0.75;
    photo.Display.Shadow = 0.3;
    Item("BwColorDifferencingItem")->trigger();
    EXPECT_EQ(9, photo.Display.EnhanceType);
    EXPECT_EQ(TCursorMode::InArrow, shown->CursorMode());
    Item("BwColorBandingItem")->trigger();
    EXPECT_EQ(TCursorMode::InContrast, shown->CursorMode());
    EXPECT_TRUE(Item("AdjustContrastBtn")->isChecked());
    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(8, stored->Display.EnhanceType);
    EXPECT_EQ(0.0, stored->Display.Shadow);
    EXPECT_EQ(1.0, stored->Display.Highlight);
    EXPECT_NEAR(0.25, stored->Display.ParmC, 1e-6);
    EXPECT_NEAR(0.75, stored->Display.Gamma, 1e-6);
}

TEST_F(ComparePageTest, ThePageFilterButtonsSetTheImagesFilterBits)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    TPhotoData& photo = *shown.PhotoData();
    const int32_t number = photo.VNumber;
    photo.Flags |= 0x20 | 0x40;
    Item("CompSf2Btn")->trigger();  // "B"
    EXPECT_EQ(0x180000u, photo.Flags & 0x3800E0u);
    EXPECT_TRUE(Item("CompSf2Btn")->isChecked());
    Item("CompSf2Btn")->trigger();  // released: no super filter
    EXPECT_EQ(0u, photo.Flags & 0x380000u);
    Item("CompMfBtn")->trigger();
    Item("CompEmbBtn")->trigger();
    EXPECT_TRUE(Item("CompMfBtn")->isChecked());
    EXPECT_TRUE(Item("CompEmbBtn")->isChecked());
    const uint32_t flags = photo.Flags;
    EXPECT_EQ(0xC00000u, flags & 0xC00000u);
    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(flags, stored->Flags);
    // The page's buttons and the saved-view controls show language texts, never their names.
    for (QAction* action : window->findChildren<QAction*>(QRegularExpression("^Comp.*Btn$")))
        EXPECT_NE(action->objectName(), action->text()) << action->objectName().toStdString();
}

TEST_F(ComparePageTest, TheOverlaySwitchesAreCheckedWrittenAndReachTheImageWindows)
{
    StartWindow();
    GdSettings->ViewSoAnnotations = true;
    GdSettings->ViewBoiAnnotations = false;
    const auto user = [] { return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER); };
    const auto flags = [&] { return window->CompareArea()->Windows().front()->WindowSettings().AnalysisAnnotationFlags; };
    struct Step {
        const char* Item;
        bool Inference;
        bool Cloud;
        bool AiChecked;
    } const steps[] = {
        {"AiAnnotationsItem", true, true, true},       // not both on: both go on
        {"ViewSoAnnotationsItem", true, false, false},  // the cloud findings alone
        {"ViewSoAnnotationsItem", true, true, true},
        {"AiAnnotationsItem", false, false, false},    // both on: both go off
    };
    for (const Step& step : steps) {
        Item(step.Item)->trigger();
        EXPECT_EQ(step.Inference, GdSettings->ViewBoiAnnotations) << step.Item;
        EXPECT_EQ(step.Cloud, GdSettings->ViewSoAnnotations) << step.Item;
        EXPECT_EQ(step.Cloud, Item("ViewSoAnnotationsItem")->isChecked()) << step.Item;
        EXPECT_EQ(step.AiChecked, Item("AiAnnotationsItem")->isChecked()) << step.Item;
        EXPECT_EQ(step.Cloud, user()->ReadBool("Options", "ViewSoAnnotations", !step.Cloud)) << step.Item;
        EXPECT_EQ((step.Inference ? 1 : 0) | (step.Cloud ? 2 : 0), flags()) << step.Item;
    }
    EXPECT_FALSE(user()->ReadBool("Options", "ViewBoiAnnotations", true));
}

TEST_F(ComparePageTest, TheThumbnailListShowsCreationTimesAndItsPopupMarksTheImage)
{
    TO3BitmapWindow& shown = OpenImportedImage();
    TPhotoData& photo = *shown.PhotoData();
    TO3PhotoListBox* list = window->PhotoList();
    window->resize(1000, 700);
    const QRect item = list->visualRect(list->model()->index(0, 0));
    ASSERT_TRUE(item.isValid());
    QHelpEvent help(QEvent::ToolTip, item.center(), list->viewport()->mapToGlobal(item.center()));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ("Image created time: " + FormatDateTime("c", photo.CreatedTime), QToolTip::text().toStdString());

    // The right button on a thumbnail opens it and pops up the list's menu.
    window->CloseShownImages(true);
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, item.center());
    auto* menu = window->findChild<QMenu*>("PhotoLbPopupMenu");
    ASSERT_NE(nullptr, menu);
    EXPECT_TRUE(ProcessEventsUntil([&] { return menu->isVisible(); }, std::chrono::seconds(5)));
    ASSERT_NE(nullptr, window->GetActiveImageWindow());
    EXPECT_EQ(&photo, window->GetActiveImageWindow()->PhotoData());
    EXPECT_FALSE(Item("FlbBatchPrintItem")->isChecked());
    Item("FlbBatchPrintItem")->trigger();
    Item("FlbPrintWideItem")->trigger();
    menu->hide();
    EXPECT_EQ(0x300u, photo.Flags & 0x300u);
    const int32_t number = photo.VNumber;
    TPhotoData* stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(0x300u, stored->Flags & 0x300u);
    Item("FlbSetAllOffItem")->trigger();
    stored = Reopened(number);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(0x200u, stored->Flags & 0x300u);

    // The context menu of an image window is the window pop-up; its reset item resets the levels.
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    TO3BitmapWindow* image = window->GetActiveImageWindow();
    ASSERT_NE(nullptr, image);
    image->PhotoData()->Display.Shadow = 0.4;
    const QPoint inside = image->rect().center();
    QContextMenuEvent context(QContextMenuEvent::Mouse, inside, image->mapToGlobal(inside));
    QApplication::sendEvent(image, &context);
    auto* imageMenu = window->findChild<QMenu*>("BwPopupMenu");
    ASSERT_NE(nullptr, imageMenu);
    EXPECT_TRUE(ProcessEventsUntil([&] { return imageMenu->isVisible(); }, std::chrono::seconds(5)));
    Item("BwResetContrastItem")->trigger();
    imageMenu->hide();
    EXPECT_EQ(0.0, image->PhotoData()->Display.Shadow);
}

TEST_F(ComparePageTest, TheWaitingRoomHotKeyRunsItsCommandFromAnywhereOnTheXServer)
{
    orbenta::testing::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const char* previous = std::getenv("DISPLAY");
    const std::string restore = previous != nullptr ? previous : "";
    setenv("DISPLAY", server.Display().c_str(), 1);
    StartWindow();
    // What the waiting-room settings set.
    GdSettings->WaitingRoomInterface = 1;
    GdSettings->WaitingRoomGHEnabled = true;
    GdSettings->WaitingRoomGHotKey = "Ctrl+Shift+F9";
    window->UpdateCommandStates(ckAll);
    window->ApplyGlobalHotKey();
    if (restore.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", restore.c_str(), 1);
    ASSERT_NE(nullptr, window->GlobalHotKey());
    EXPECT_TRUE(window->GlobalHotKey()->IsActive());
    int runs = 0;
    QObject::connect(Item("WaitingRoomItem"), &QAction::triggered, [&] { ++runs; });
    // The waiting room shows modally; it is closed as soon as it stands.
    int shown = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* form = dynamic_cast<TFullScreenForm*>(QApplication::activeModalWidget()); form && form->isVisible()) {
            ++shown;
            form->accept();
        }
    });
    closer.start(20);
    orbenta::testing::Keyboard keyboard(server.Display());
    keyboard.Press({orbenta::testing::ControlL, orbenta::testing::ShiftL, 0xffc6});
    EXPECT_TRUE(ProcessEventsUntil([&] { return runs == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(1, shown);

    // Switched off, the key is let go.
    GdSettings->WaitingRoomGHEnabled = false;
    window->ApplyGlobalHotKey();
    EXPECT_EQ(nullptr, window->GlobalHotKey());
}

// A practice program's link file holds one command, whatever line breaks it uses (CR, LF, CR LF):
// a CR inside a value no longer starts a second command that opens another patient, and a value
// holding a control character refuses the file.
TEST_F(PatientFlowsTest, ALinkFileIsOneCommandWhateverItsLineBreaks)
{
    StartWindow();
    OpenNewPatient("K12");
    OpenNewPatient("K13");
    OpenNewPatient("K14");
    const struct {
        const char* File;
        const char* Open;  // the patient open afterwards
    } cases[] = {
        {"PN=K14\r\nPT=note\r%OBCMD%=openpat|100~K13\r\n", "K14"},
        {"XX=openpat\rPN=K12\r", "K12"},
        {"XX=openpat\nPN=K13\nPT=a\x01z\n", "K12"},
        {"XX=openpat\r\nPN=K13\r\n", "K13"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string file = temp.PathOf("link" + std::to_string(++n) + ".txt");
        testing_support::WriteWholeFile(file, c.File);
        window->PostCommandLine({"-link:" + file});
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(c.Open, window->CurrentPatient().PatientSrcID);
    }
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

}  // namespace
}  // namespace orbenta
