// The main window's menu and button commands on the real embedded database, driven through their
// menu items as a user drives them: deleting images by role and age, deleting patients with one or
// two questions, the patient status, reopening the database after its settings changed, the role
// unlock and the replication drop-down. The services this version lacks are a double that notes
// what it was asked; isql-fb reads what was stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/LaterServices.h"
#include "app/mainwindow/MainWindowRun.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/StatusPages.h"
#include "app/roles/UserRoleMgr.h"
#include "app/roles/ui/EnableSelectRoleDlg.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"
#include "settings_ui/database/ConfigDbForm.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/tiff/TiffImage.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "model/ui/PatientPropertiesViewSqlDlg.h"
#include "model/tests/storage_api/StorageTestSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "storage/firebird/client/FbQuery.h"
#include "storage/firebird/testing/FbLostBlob.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "viewer/lists/EditPatientSqlDlg.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

// Notes what the commands asked of the services.
struct TServiceLog {
    TDbSettingsAnswer DbAnswer;
    std::function<void()> DuringDbDialog;
    std::vector<std::string> Calls;
    std::vector<std::pair<int32_t, std::string>> Profiles;
    bool WaitingRoomOpen = false;
};

class TServicesDouble : public ILaterServices {
public:
    explicit TServicesDouble(TServiceLog& Log) : log_(Log) {}
    std::vector<std::pair<int32_t, std::string>> PrinterProfileNames() override { return log_.Profiles; }
    void PrintFromProfile(int32_t Id) override { log_.Calls.push_back("profile " + std::to_string(Id)); }
    bool PrintSelectionFormOpen() const override { return false; }
    void TogglePrintSelectionForm() override {}
    void AddPhotoToPrintList(TPhotoData&) override {}
    void RefreshPreparationForms() override {}
    void ForgetPreparedImage(const TPhotoData&) override {}
    void PrintImages(const TPhotoData* Photo, TPrinterKind Printer) override
    {
        log_.Calls.push_back(std::string(Printer == TPrinterKind::Photo ? "photo printer: " : "printer: ") +
                             (Photo != nullptr ? "v" + std::to_string(Photo->VNumber) : "marked"));
    }
    void PrintEntireStatus(int32_t Mode) override { log_.Calls.push_back("status " + std::to_string(Mode)); }
    void PrintStatusView(int32_t Kind, bool Separated, bool Tall) override
    {
        log_.Calls.push_back("status view " + std::to_string(Kind) + (Separated ? " separated" : "") +
                             (Tall ? " tall" : ""));
    }
    void PrinterSetup(TPrinterKind) override {}
    void PrintPhotoPrinterTestPage() override {}
    void ShowPaintPrepSelectionForm() override { log_.Calls.push_back("paint window"); }
    void AddPhotoToPaintList(TPhotoData&) override {}
    void ExportPatient() override {}
    void ShowEPrepSelectionForm() override {}
    void AddPhotoToSendList(TPhotoData&) override {}
    bool IsSending() const override { return false; }
    void ReceiveTransportMail() override {}
    bool RunSettingsDialog(TSettingsDialog) override { return false; }
    TDbSettingsAnswer RunDbSettingsDialog() override
    {
        log_.Calls.push_back("database settings");
        if (log_.DuringDbDialog) log_.DuringDbDialog();
        return log_.DbAnswer;
    }
    void ShowMonitorTest() override {}
    bool WaitingRoomOpen() const override { return log_.WaitingRoomOpen; }
    void BringWaitingRoomForward() override { log_.Calls.push_back("waiting room forward"); }
    void RunWaitingRoom() override
    {
        log_.Calls.push_back(std::string("waiting room, item ") +
                             (ObWindow()->findChild<QAction*>("WaitingRoomItem")->isEnabled() ? "on" : "off"));
    }

private:
    TServiceLog& log_;
};

class MenuCommandsTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    // The double for the later services, unless a test keeps the program's own.
    void PrepareWindow(TObWindow& Window) override
    {
        if (!programServices) Window.SetLaterServices(std::make_unique<TServicesDouble>(services));
    }
    bool programServices = false;
    // Imports a small gray picture (of Size, "<width>x<height>") through the import command's
    // dialog.
    void ImportImage(const std::string& Size = "40x24")
    {
        const std::string jpeg = temp.PathOf(Size == "40x24" ? "g.jpg" : "g" + Size + ".jpg");
        if (!fs::exists(jpeg)) testing_support::RunToolCapture({"convert", "-size", Size, "gradient:", jpeg});
        const int before = window->PhotoList()->Count();
        ImportThroughDialog(jpeg);
        ASSERT_EQ(before + 1, window->PhotoList()->Count()) << (boxes.empty() ? "" : boxes.back());
    }
    TRoleMgr& Roles() { return *core->GetRoleMgr(); }
    void SetAllowed(int32_t Function, bool Allowed)
    {
        uint16_t& bits = Roles().Configuration().FunctionsEnabled[Function].FuncEnabled;
        const auto own = static_cast<uint16_t>(1u << Roles().GetRole());
        bits = Allowed ? static_cast<uint16_t>(bits | own) : static_cast<uint16_t>(bits & ~own);
    }

    TServiceLog services;
};

TEST_F(MenuCommandsTest, AnImageIsDeletedByAnyAgeRoleOrWhileYoungEnoughAndOnStatusPagesOnlyWhenABoxChoseIt)
{
    StartWindow();
    // A basic user may delete young images only.
    Roles().SetActive(true);
    Roles().SetRole(riBasic, false);
    SetAllowed(3002, false);
    SetAllowed(3000, true);
    OpenNewPatient("K12");
    ImportImage();
    ImportImage();
    TPhotoData* old = window->PhotoList()->GetItem(0);
    old->CreatedTime = Now() - 10;

    // Without deleting any image, the ten days old one may not go: nothing is asked.
    boxes.clear();
    window->PhotoList()->SetItemIndex(0);
    Item("DeleteItem")->trigger();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(2, window->PhotoList()->Count());

    // The new one may, after the question; No keeps it.
    window->PhotoList()->SetItemIndex(1);
    const int32_t young = window->PhotoList()->GetItem(1)->VNumber;
    answers = {mrNo};
    Item("DeleteBtn")->trigger();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Delete image v" + std::to_string(young) + "?", boxes[0]);
    EXPECT_EQ(2, window->PhotoList()->Count());
    answers = {mrYes};
    Item("DeleteBtn")->trigger();
    EXPECT_EQ(1, window->PhotoList()->Count());

    // On the X-ray and colour status pages the list's selection is not what the user sees: only a
    // box chooses there, none did. On page 7 the command does nothing; on the file page it goes
    // to the file list, whose entry is not selected here.
    SetAllowed(3002, true);
    // What the role manager's change notice does: the commands follow the new rights.
    window->UpdateCommandStates(ckAll);
    window->PhotoList()->SetItemIndex(0);
    boxes.clear();
    for (int mode : {1, 2, 7, 6}) {
        window->MainNotebook()->setCurrentIndex(mode);
        answers = {mrYes};
        Item("DeleteItem")->trigger();
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(1, window->PhotoList()->Count());

    // With the right to delete any image the old one goes too.
    window->MainNotebook()->setCurrentIndex(0);
    window->PhotoList()->SetItemIndex(0);
    window->UpdateDeleteCommands();
    answers = {mrYes};
    Item("DeleteItem")->trigger();
    EXPECT_EQ(0, window->PhotoList()->Count());
}

TEST_F(MenuCommandsTest, APatientWithoutImagesIsDeletedAfterOneQuestionOneWithImagesAfterTwo)
{
    StartWindow();
    const std::string empty = UnpadIdKey(OpenNewPatient("E1"));
    answers = {mrYes};
    Item("DeletePatientItem")->trigger();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Delete patient 'E1: Anna Berg'?", boxes[0]);
    EXPECT_FALSE(window->IsPatientOpen());

    const std::string kept = UnpadIdKey(OpenNewPatient("I1"));
    ImportImage();
    ImportImage();
    boxes.clear();
    answers = {mrYes, mrNo};
    Item("DeletePatientItem")->trigger();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Patient ''I1: Anna Berg'' has 2 images.\r\n\r\nAre you sure you want to delete the patient and all "
              "the images?",
              boxes[1]);
    EXPECT_TRUE(window->IsPatientOpen());

    const std::string deleted = UnpadIdKey(OpenNewPatient("I2"));
    ImportImage();
    answers = {mrYes, mrYes};
    Item("DeletePatientItem")->trigger();
    EXPECT_FALSE(window->IsPatientOpen());

    const std::vector<std::string> rows =
        Rows("select PATIENTID from PATIENT where PATIENTID in (" + empty + ", " + kept + ", " + deleted + ");");
    EXPECT_EQ(std::vector<std::string>{kept}, rows);
}

// After a crash of the database server an image row may point at another patient's picture. The
// program refuses to show it, and the database check of the Database menu names the image.
TEST_F(MenuCommandsTest, AnImageWhoseStoredDataIsNotItsOwnIsRefusedAndNamedByTheDatabaseCheck)
{
    StartWindow();
    const std::string first = OpenNewPatient("K12");
    ImportImage();
    const std::string firstImage = IdKeyToStr(window->PhotoList()->GetItem(0)->ImageId);
    OpenNewPatient("K13");
    ImportImage("64x48");
    const std::string secondImage = IdKeyToStr(window->PhotoList()->GetItem(0)->ImageId);
    QAction* check = Item("DatabaseHealthCheckitem");
    ASSERT_NE(nullptr, check);
    EXPECT_TRUE(check->isVisible());
    EXPECT_TRUE(check->isEnabled());
    boxes.clear();
    check->trigger();
    EXPECT_EQ(std::vector<std::string>{"The stored data and thumbnails of every image can be read and match their "
                                       "checksums."},
              boxes);

    // What the crash leaves, written by an independent client while the program is closed.
    StopWindow();
    EXPECT_EQ("", fbtest::IsqlExecute(DatabaseFile(), "update IMAGE set IMAGEDATA = (select IMAGEDATA from IMAGE "
                                                      "where IMAGEID=" + secondImage + ") where IMAGEID=" +
                                                          firstImage + ";"));
    RestartProgram();
    boxes.clear();
    Item("DatabaseHealthCheckitem")->trigger();
    EXPECT_EQ(std::vector<std::string>{"The stored data or thumbnails of these images are lost or do not match their "
                                       "checksums: the database is damaged, and they are not shown.\r\nClinic 1, "
                                       "patient " +
                                       UnpadIdKey(first) + ", image " + firstImage},
              boxes);

    ASSERT_TRUE(window->OpenPatient(first, false, true, true, true, true, true));
    ASSERT_EQ(1, window->PhotoList()->Count());
    boxes.clear();
    window->OpenPhoto(0, true, false, false);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("The stored data of image " + firstImage + " of patient " +
                                               UnpadIdKey(first) + " does not match its checksum"))
        << boxes[0];
    TO3BitmapWindow* shown = window->CompareArea()->CurrentWindow();
    EXPECT_TRUE(shown == nullptr || shown->GetOrgDibHandle() == nullptr) << "nothing shown, never the other picture";
}

// A crash of the server can leave rows whose blobs the engine lost. The database check names each
// such image, of its data or its thumbnail, and checks the images after it; opening one says why
// it is not shown.
TEST_F(MenuCommandsTest, ImagesWhoseBlobsTheServerLostAreNamedByTheDatabaseCheckWhichGoesOn)
{
    StartWindow();
    const std::string first = OpenNewPatient("K21");
    ImportImage("40x24");
    const std::string firstImage = IdKeyToStr(window->PhotoList()->GetItem(0)->ImageId);
    const std::string second = OpenNewPatient("K22");
    ImportImage("64x48");
    const std::string secondImage = IdKeyToStr(window->PhotoList()->GetItem(0)->ImageId);
    OpenNewPatient("K23");
    ImportImage("48x32");

    // What the crash leaves, made while the program is closed: the first image's data and the
    // second one's thumbnail are gone.
    StopWindow();
    auto stored = [&](const std::string& Column, const std::string& Image) {
        fb::TFbDatabase other;
        other.Params.Database = DatabaseFile();
        other.Params.User = "SYSDBA";
        other.Connect();
        other.StartTransaction();
        fb::TFbQuery query(other);
        query.SetSQL("select " + Column + " from IMAGE where IMAGEID=" + Image);
        query.Open();
        std::string bytes = query.AsBlob(0);
        query.Close();
        other.Commit();
        return bytes;
    };
    const std::string data = stored("IMAGEDATA", firstImage);
    const std::string thumbnail = stored("THUMB", secondImage);
    fbtest::LoseStoredBlob(DatabaseFile(), data);
    fbtest::LoseStoredBlob(DatabaseFile(), thumbnail);
    RestartProgram();

    boxes.clear();
    Item("DatabaseHealthCheckitem")->trigger();
    EXPECT_EQ(std::vector<std::string>{"The stored data or thumbnails of these images are lost or do not match their "
                                       "checksums: the database is damaged, and they are not shown.\r\nClinic 1, "
                                       "patient " + UnpadIdKey(first) + ", image " + firstImage +
                                       "\r\nClinic 1, patient " + UnpadIdKey(second) + ", image " + secondImage},
              boxes);

    ASSERT_TRUE(window->OpenPatient(first, false, true, true, true, true, true));
    ASSERT_EQ(1, window->PhotoList()->Count());
    boxes.clear();
    window->OpenPhoto(0, true, false, false);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("The stored data of image " + firstImage + " of patient " +
                                               UnpadIdKey(first) + " cannot be read: the database is damaged"))
        << boxes[0];
    boxes.clear();
    window->OpenPatient(second, false, true, true, true, true, true);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(std::string::npos, boxes[0].find("The stored thumbnail of image " + secondImage + " of patient " +
                                               UnpadIdKey(second) + " cannot be read: the database is damaged"))
        << boxes[0];
}

TEST_F(MenuCommandsTest, ThePatientStatusChosenInItsMenuIsStored)
{
    StartWindow();
    const std::string id = UnpadIdKey(OpenNewPatient("S1"));
    QMenu* statuses = Item("PatientStatusItem")->menu();
    ASSERT_NE(nullptr, statuses);
    std::vector<int> codes;
    QAction* diagnosed = nullptr;
    for (QAction* status : statuses->actions()) {
        codes.push_back(status->data().toInt());
        if (status->data().toInt() == 400) diagnosed = status;
    }
    EXPECT_EQ((std::vector<int>{-999, 300, 350, 400, 500, 600, 700}), codes);
    EXPECT_EQ("Diagnosed", diagnosed->text().toStdString());
    diagnosed->trigger();
    EXPECT_EQ(400, window->CurrentPatient().StatusIndex);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(std::vector<std::string>{"400"}, Rows("select STATUSINDEX from PATIENT where PATIENTID = " + id + ";"));
}

TEST_F(MenuCommandsTest, ChangedDatabaseSettingsReopenTheDatabaseAndACancelledDialogKeepsItOpen)
{
    StartWindow();
    const std::string id = UnpadIdKey(OpenNewPatient("D1"));
    const uint8_t stage = core->GetStage();
    const std::string images = temp.PathOf("images2");
    fs::create_directories(images);
    // The dialog moves the images folder in the storage settings.
    services.DuringDbDialog = [&] {
        EXPECT_GE(core->GetStage(), StageRolesAndLocation);
        TMemIniFile storage(temp.PathOf("data") + "/Orbenta/Server/Config/StorageEngine.ini");
        storage.WriteString("Dbase", "DentistImgPth", images);
        storage.UpdateFile();
    };

    services.DbAnswer = {false, true};
    Item("CfgDbSettingsItem")->trigger();
    EXPECT_TRUE(window->IsPatientOpen());
    EXPECT_NE(images, Gd->ImagesFolder);

    // Accepted: the stages are walked down to the configured database and up again, which reads
    // the storage settings anew and opens the database and the start clinic again.
    services.DbAnswer = {true, true};
    Item("CfgDbSettingsItem")->trigger();
    EXPECT_EQ(stage, core->GetStage());
    EXPECT_EQ(images, Gd->ImagesFolder);
    ASSERT_NE(nullptr, window->Controller());
    EXPECT_FALSE(window->IsPatientOpen());
    EXPECT_EQ(1, window->CurrentClinic().ClinicID);
    EXPECT_TRUE(Item("SelectPatItem")->isEnabled());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(window->OpenPatient(PadIdKey30(id), false, true, true, true, true, true) ||
                window->OpenPatient(id, false, true, true, true, true, true));
    EXPECT_EQ("D1", window->CurrentPatient().PatientSrcID);
}

// The program's own database settings command: the database settings dialog, whose Configure
// button opens the storage configuration dialog on the embedded database's settings; a cancel of
// either leaves them as they were and an OK of both writes them and opens the database again.
TEST_F(MenuCommandsTest, TheDatabaseSettingsCommandOpensTheStorageDialogOnTheEmbeddedDatabase)
{
    programServices = true;
    StartWindow();
    const std::string ini = temp.PathOf("data") + "/Orbenta/Server/Config/StorageEngine.ini";
    const std::string before = testing_support::ReadWholeFile(ini);
    // Configure on the database settings dialog, Act on the storage dialog, then Close there.
    auto configure = [&](const std::function<void(TSqlStorageCfgForm&, TOb3FirebirdDbCfgFrame&)>& Act,
                         const char* Close) {
        const bool shown = window_flow_test::WithModalForm<TConfigDbForm>(
            [&] { Item("CfgDbSettingsItem")->trigger(); },
            [&](TConfigDbForm& Settings) {
                const bool inner = window_flow_test::WithModalForm<TSqlStorageCfgForm>(
                    [&] { Settings.DbTypeCfgBtn->click(); },
                    [&](TSqlStorageCfgForm& Form) {
                        auto* page = dynamic_cast<TOb3FirebirdDbCfgFrame*>(Form.Frame());
                        ASSERT_NE(nullptr, page);
                        Act(Form, *page);
                    },
                    "CancelBtn");
                EXPECT_TRUE(inner);
                Settings.findChild<QPushButton*>(Close)->click();
            },
            "CancelBtn");
        EXPECT_TRUE(shown);
    };
    configure(
        [&](TSqlStorageCfgForm& Form, TOb3FirebirdDbCfgFrame& Page) {
            EXPECT_EQ("Firebird", Form.DatabaseTypeComboBox->currentText().toStdString());
            EXPECT_EQ(DatabaseFile(), Page.DbPathEdit->text().toStdString());
            Page.ServerEdit->setText("elsewhere");
            Form.CancelBtn->click();
        },
        "CancelBtn");
    EXPECT_EQ(before, testing_support::ReadWholeFile(ini));
    // Confirmed in the storage dialog, but the settings dialog is cancelled.
    configure(
        [&](TSqlStorageCfgForm& Form, TOb3FirebirdDbCfgFrame& Page) {
            Page.ServerEdit->setText("elsewhere");
            Form.OkBtn->click();
        },
        "CancelBtn");
    EXPECT_EQ(before, testing_support::ReadWholeFile(ini));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const uint8_t stage = core->GetStage();
    configure(
        [&](TSqlStorageCfgForm& Form, TOb3FirebirdDbCfgFrame& Page) {
            Page.UserNameEdit->setText("SYSDBA");
            Form.OkBtn->click();
        },
        "OkBtn");
    TMemIniFile stored(ini);
    EXPECT_EQ("Ob3Firebird", stored.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ("SYSDBA", stored.ReadString("FirebirdDb", "User", ""));
    EXPECT_EQ(DatabaseFile(), stored.ReadString("FirebirdDb", "DbFilename", ""));
    // Opened again on the same database.
    EXPECT_EQ(stage, core->GetStage());
    EXPECT_EQ(1, window->CurrentClinic().ClinicID);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The core as the program's start makes it offers the Firebird backend's page for the database
// settings, holding the backend's settings.
TEST_F(MenuCommandsTest, TheProgramsCoreOffersTheFirebirdSettingsPage)
{
    core->StageDown(StageNothing);
    core.reset();
    std::unique_ptr<TObAppCore> programCore = MainWindowProgramRun().MakeCore();
    TSettingsObjectFactory* firebird = programCore->GetFactoryList()->FindByName("Ob3Firebird");
    ASSERT_NE(nullptr, firebird);
    std::unique_ptr<TObjectSettingsFrame> page(firebird->CreateFrame(nullptr));
    EXPECT_NE(nullptr, dynamic_cast<TOb3FirebirdDbCfgFrame*>(page.get()));
    EXPECT_NE(nullptr, page ? dynamic_cast<TFirebirdDbSettings*>(page->Settings()) : nullptr);
    page.reset();
    programCore.reset();
}

TEST_F(MenuCommandsTest, TheRolesPasswordIsTheMd5OfTheTrimmedEntryInAnyLetterCase)
{
    StartWindow();
    Roles().SetActive(true);
    Roles().SetRole(riBasic, false);
    const QByteArray digest = QCryptographicHash::hash("Open Sesame", QCryptographicHash::Md5).toHex().toUpper();
    Roles().SetPasswordMD5(digest.toStdString());
    const TRoleID before = Roles().GetRole();
    ASSERT_NE(riAdmin, before);

    EXPECT_FALSE(window->CheckRolesPassword("   "));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(window->CheckRolesPassword("open sesame"));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Invalid password")) << boxes[0];
    EXPECT_EQ(before, Roles().GetRole());

    // Through the short cut's dialog, as typed with blanks around it.
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TEnableSelectRoleForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        form->PasswordEdit()->setText("  Open Sesame ");
        form->accept();
    });
    Item("UserRolesHotkeyItem")->trigger();
    EXPECT_EQ(riAdmin, Roles().GetRole());
    for (const char* name : {"CfgAppSettingsItem", "UserSecuritySettingsItem", "SelectUserRoleItem"})
        EXPECT_TRUE(Item(name)->isEnabled()) << name;
    EXPECT_EQ(QKeySequence(Qt::SHIFT | Qt::Key_F8), Item("UserRolesHotkeyItem")->shortcut());
}

// Without a server, or without the site's CA file and secret, the button and its drop-down say
// what is missing and replicate nothing.
TEST_F(MenuCommandsTest, TheReplicationCommandsNameTheMissingSettingAndDoNothing)
{
    GdSettings->PatReplicationClient = true;
    StartWindow();
    // The settings of the open database were read at start-up.
    GdSettings->PatReplicationClient = true;
    GdSettings->ReplicationHost = "";
    OpenNewPatient("R1");
    QMenu* dropDown = window->findChild<QMenu*>("ReplicateBtnDropDownMenu");
    ASSERT_NE(nullptr, dropDown);
    struct Case {
        std::string host, caFile, secret, message;
    };
    const Case cases[] = {
        {"", "/etc/orbenta/ca.pem", "s", "Replication settings are not configured."},
        {"main.example", "", "s", "Replication needs the site's CA file: the setting ReplicationCaFile is not set."},
        {"main.example", "/etc/orbenta/ca.pem", "",
         "Replication needs the site secret: the setting ReplicationSiteSecret is not set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        GdSettings->ReplicationHost = c.host;
        GdSettings->ReplicationCaFile = c.caFile;
        GdSettings->ReplicationSiteSecret = c.secret;
        boxes.clear();
        emit dropDown->aboutToShow();
        Item("ReplicateBtn")->trigger();
        EXPECT_EQ((std::vector<std::string>{c.message, c.message}), boxes);
        EXPECT_TRUE(dropDown->actions().isEmpty());
        EXPECT_EQ(nullptr, window->ReplicationManager());
    }
}

TEST_F(MenuCommandsTest, ThePatientMenuKeepsTheDentitionReadsThePatientAgainAndClosesByRole)
{
    StartWindow();
    const std::string id = UnpadIdKey(OpenNewPatient("M1"));
    const std::string padded = window->CurrentPatient().PatientID;
    ImportImage();

    Item("PatientDentitionPrimaryItem")->trigger();
    EXPECT_TRUE(Item("PatientDentitionPrimaryItem")->isChecked());
    EXPECT_FALSE(Item("PatientDentitionPermanentItem")->isChecked());
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
    ASSERT_TRUE(window->OpenPatient(padded, false, true, true, true, true, true));
    EXPECT_TRUE(window->CurrentPatient().ShowChildStatus);

    // Another workstation renames the patient; the refresh shows it, with the patient's images.
    {
        TDbPatient stored;
        ASSERT_TRUE(window->Controller()->GetInterface<IO3DbReadConnection>()->SelectPatient(1, padded, stored, false));
        stored.Data().LastName = "Lund";
        window->Controller()->GetInterface<IO3DbUpdateConnection>()->UpdatePatient(stored, 1, true);
    }
    Item("RefreshPatItem")->trigger();
    EXPECT_EQ("Lund", window->CurrentPatient().LastName);
    EXPECT_EQ(1, window->PhotoList()->Count());

    // Closing ends a full-access session, unless the role may not close patients.
    Roles().SetActive(true);
    Roles().SetRole(riBasic, false);
    ASSERT_TRUE(window->OpenPatient(padded, false, true, true, true, true, true));
    SetAllowed(2011, false);
    Gd->FullAccess = true;
    Item("ClosePatientItem")->trigger();
    EXPECT_TRUE(window->IsPatientOpen());
    SetAllowed(2011, true);
    window->UpdateCommandStates(ckRoles);
    Item("ClosePatientItem")->trigger();
    EXPECT_FALSE(window->IsPatientOpen());
    EXPECT_FALSE(Gd->FullAccess);
}

TEST_F(MenuCommandsTest, ImagePropertiesAreStoredWithTheImageAndTheNotesSwitchWithTheUser)
{
    StartWindow();
    const std::string id = UnpadIdKey(OpenNewPatient("N1"));
    ImportImage();
    ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
    const int32_t number = window->ActiveImagePhoto()->VNumber;
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TImagePropertiesForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        form->NotesMemo->setPlainText("caries distal");
        form->AutoOpenCk->setChecked(true);
        form->OKBtn->click();
    });
    Item("PhotoPropItem")->trigger();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(ObSettingsMgr->OpenDbIni("obcontrols", GROUP_OBINI_DEFUSER)->ReadBool("Settings", "AutoOpenNewNotes", false));
    EXPECT_EQ(std::vector<std::string>{"caries distal"},
              Rows("select cast(NOTES as varchar(200)) from IMAGE where PATIENTID = " + id + " and VNUMBER = " +
                   std::to_string(number) + ";"));
}

TEST_F(MenuCommandsTest, TheWaitingRoomOpensOnceAndTheSynchronisationFileNamesTheOpenPatient)
{
    StartWindow();
    GdSettings->WaitingRoomInterface = 0;
    window->UpdateCommandStates(ckAll);
    Item("WaitingRoomItem")->setEnabled(true);
    Item("WaitingRoomItem")->trigger();
    EXPECT_TRUE(services.Calls.empty());
    GdSettings->WaitingRoomInterface = 1;
    window->UpdateCommandStates(ckAll);
    ASSERT_TRUE(Item("WaitingRoomItem")->isEnabled());
    Item("WaitingRoomItem")->trigger();
    services.WaitingRoomOpen = true;
    Item("WaitingRoomItem")->trigger();
    EXPECT_EQ((std::vector<std::string>{"waiting room, item off", "waiting room forward"}), services.Calls);
    EXPECT_TRUE(Item("WaitingRoomItem")->isEnabled());

    const std::string file = temp.PathOf("sync.txt");
    GdSettings->EnableSynchWrite = true;
    GdSettings->SynchFilepathWrite = file;
    OpenNewPatient("Y1");
    Item("SynchronizeItem")->trigger();
    EXPECT_EQ("%OBCMD%=newpat|50~1|100~Y1|101~Anna|102~Berg", testing_support::ReadWholeFile(file).substr(0, 44));
}

// A birth date typed as six digits, as the practice types it, is the date it says.
TEST_F(MenuCommandsTest, ABirthDateTypedWithoutSeparatorsIsStored)
{
    StartWindow();
    Roles().SetActive(true);
    Roles().SetRole(riBasic, false);
    SetAllowed(2007, true);
    const std::string id = UnpadIdKey(OpenNewPatient("E8"));
    boxes.clear();
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TEditPatientSqlForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        form->BirthDateEdit->setText("311224");
        form->OkBtn->click();
        if (form->isVisible()) form->reject();
    });
    Item("PatientPropItem")->trigger();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(EncodeDate(2024, 12, 31), window->CurrentPatient().BirthDate);
    EXPECT_EQ(std::vector<std::string>{"31.12.2024"},
              Rows("select extract(day from DATEOFBIRTH) || '.' || extract(month from DATEOFBIRTH) || '.' || "
                   "extract(year from DATEOFBIRTH) from PATIENT where PATIENTID = " + id + ";"));
}

TEST_F(MenuCommandsTest, PatientPropertiesAreEditedWithTheRightToEditAndOnlyShownWithTheRightToView)
{
    StartWindow();
    Roles().SetActive(true);
    Roles().SetRole(riBasic, false);
    SetAllowed(2007, true);
    const std::string id = UnpadIdKey(OpenNewPatient("E7"));
    QTimer::singleShot(0, [] {
        auto* form = dynamic_cast<TEditPatientSqlForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        form->LastNameEdit->setText("Lindqvist");
        form->OkBtn->click();
    });
    Item("PatientPropItem")->trigger();
    EXPECT_EQ("Lindqvist", window->CurrentPatient().LastName);
    EXPECT_NE(std::string::npos, window->windowTitle().toStdString().find("Lindqvist"))
        << window->windowTitle().toStdString();

    // Without the right to edit, the properties are only shown.
    SetAllowed(2007, false);
    SetAllowed(2013, true);
    std::string shown;
    QTimer::singleShot(0, [&shown] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* view = dynamic_cast<TPatientPropertiesSqlForm*>(modal);
        ASSERT_NE(nullptr, view) << (modal != nullptr ? modal->objectName().toStdString() : "none");
        shown = view->FirstLastValueLabel->text().toStdString();
        view->CloseBtn->click();
    });
    Item("PatientPropItem")->trigger();
    EXPECT_NE(std::string::npos, shown.find("Lindqvist")) << shown;
    EXPECT_EQ(std::vector<std::string>{"Lindqvist"},
              Rows("select LAST_NAME from PATIENT where PATIENTID = " + id + ";"));
}

TEST_F(MenuCommandsTest, ThePrintMenuFollowsTheViewModeAndItsFileMenuTwinFollowsIt)
{
    StartWindow();
    OpenNewPatient("P1");
    ImportImage();
    QMenu* print = window->findChild<QMenu*>("PrintPopupMenu");
    const char* const items[] = {"PrintCurrentImageItem", "PrintCurrentOnPhotoPrinterItem", "PrintMarkedPhotosItem",
                                 "PrintEntireStatusItem", "PrintFrontTeethStatusItem"};
    auto states = [&] {
        emit print->aboutToShow();
        std::string text;
        for (const char* item : items) {
            text += Item(item)->isEnabled() ? "1" : "0";
            EXPECT_EQ(Item(item)->isEnabled(), Item(("Main" + std::string(item)).c_str())->isEnabled()) << item;
        }
        return text;
    };
    const struct {
        int Mode;
        bool Shown;
        const char* Expected;
    } cases[] = {{1, false, "00011"}, {2, false, "00010"}, {5, false, "00100"}, {0, false, "00100"},
                 {0, true, "11100"},  {3, true, "11100"},  {4, false, "00100"}, {5, true, "10100"}};
    for (const auto& c : cases) {
        window->MainNotebook()->setCurrentIndex(c.Mode);
        // The implant and document pages show images of their own class: the image becomes one.
        if (c.Shown && ToothClassOfMode(c.Mode) >= 20000) {
            window->StatusPages()->ChangeToothClass(*window->PhotoList()->GetItem(0), ToothClassOfMode(c.Mode), false);
            window->StatusPages()->ReloadShownPage();
        }
        if (c.Shown)
            ASSERT_TRUE(window->OpenPhoto(0, true, false, false));
        else
            window->CloseShownImages(true);
        EXPECT_EQ(c.Expected, states()) << "mode " << c.Mode << (c.Shown ? " with an image" : "");
    }

    // The items hand their work to the printing service; the states are those of the menu's last
    // opening.
    const int32_t shown = window->ActiveImagePhoto()->VNumber;
    window->MainNotebook()->setCurrentIndex(1);
    Item("PrintEntireStatusItem")->trigger();
    EXPECT_TRUE(services.Calls.empty());
    window->MainNotebook()->setCurrentIndex(0);
    EXPECT_EQ("11100", states());
    Item("MainPrintCurrentOnPhotoPrinterItem")->trigger();
    Item("PrintMarkedPhotosItem")->trigger();
    Item("PrintBitewingsTallItem")->trigger();
    Item("MainPrintBitewingStatusItem")->trigger();
    window->MainNotebook()->setCurrentIndex(1);
    EXPECT_EQ("00011", states());
    Item("PrintEntireStatusItem")->trigger();
    EXPECT_EQ((std::vector<std::string>{"photo printer: v" + std::to_string(shown), "printer: marked",
                                        "status view 2 tall", "status 1"}),
              services.Calls);
    EXPECT_TRUE(Item("MainPrintBitewingsTallItem")->isChecked());
    EXPECT_TRUE(ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadBool("Settings", "DefaultBwTall", false));

    // The profile button shows only with profiles; a profile prints and the button waits.
    EXPECT_FALSE(Item("PrintProfBtn")->isVisible());
    services.Profiles = {{7, "Panoramic A4"}, {3, "Two bitewings"}};
    emit window->findChild<QMenu*>("MainPrintMenu")->aboutToShow();
    EXPECT_TRUE(Item("PrintProfBtn")->isVisible());
    const QList<QAction*> profiles = window->findChild<QMenu*>("PrintProfPopupMenu")->actions();
    ASSERT_EQ(2, profiles.size());
    EXPECT_EQ("Two bitewings", profiles[1]->text().toStdString());
    profiles[1]->trigger();
    EXPECT_EQ("profile 3", services.Calls.back());
    EXPECT_FALSE(Item("PrintProfBtn")->isEnabled());
}

TEST_F(MenuCommandsTest, WithoutTheServicesOfLaterVersionsTheStatusBarSaysSo)
{
    window = std::make_unique<TObWindow>(*core);
    window->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->IsReady() && window->CurrentClinic().ClinicID == 1; },
                                   std::chrono::seconds(60)));
    // Printing (PrintCommandsTest) and the transport packages (TransportImportTest) are this
    // version's. Receiving directly, the mail settings' first choice, says at once which server
    // is still to be set.
    boxes.clear();
    Item("FromInternetItem")->trigger();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("No incoming mail server is set: \"Incoming mail server (POP3)\" of the \"POP/SMTP configuration\" is "
              "empty.",
              boxes[0]);
    // The database settings are this version's: the database settings dialog opens (tested above);
    // so is the monitor test (ToolWindowsTest).
    EXPECT_TRUE(window->Controller() != nullptr);
}

// The acquisition entries open the X-ray input form of a later version: with a patient open they
// are offered, and each says in the status bar that it is not part of this version yet.
TEST_F(MenuCommandsTest, TheAcquisitionEntriesOpenTheXrayInputFormOnce)
{
    StartWindow();
    OpenNewPatient("K12");
    for (const char* name : {"NewPhoto1Btn", "Acquire1Item"}) {
        SCOPED_TRACE(name);
        QAction* entry = Item(name);
        ASSERT_NE(nullptr, entry);
        EXPECT_TRUE(entry->isVisible());
        ASSERT_TRUE(entry->isEnabled());
        // Every form shown is closed with its Close button; one click shows one form.
        int shown = 0;
        QPointer<QWidget> last;  // null again once the form shown before is gone
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* form = QApplication::activeModalWidget();
            if (form == nullptr || !form->isVisible() || form->objectName() != "InputFormMx1") return;
            if (form != last) ++shown;
            last = form;
            if (auto* close = form->findChild<QPushButton*>("CloseBtn")) close->click();
        });
        closer.start(20);
        entry->trigger();
        closer.stop();
        EXPECT_EQ(1, shown);
    }
}

}  // namespace
}  // namespace orbenta
