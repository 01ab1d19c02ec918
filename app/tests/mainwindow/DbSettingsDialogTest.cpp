// The database settings dialog as a user reaches it, through the main window's Tools menu on the
// real embedded database: the shared folder's storage configuration loaded anew whenever the
// folder changes, the pages of a window without a database, the compression modes as the program
// reads them back after a restart, the change flags that reopen the database, the workstation
// rows (isql-fb reads what was stored) and a cancel that writes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/roles/directory/AdPluginManager.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "platform/ui/tests/QtTestApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "settings_ui/database/ConfigDbForm.h"
#include "settings_ui/database/WorkstationsEditForm.h"
#include "settings_ui/database/WorkstationsViewFrame.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"
#include "storage/sqlserver/ui/SqlServerCfgFrame.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using orbenta::testing::ProcessEventsUntil;
using window_flow_test::WithModalForm;

// The SHA-256 of a file's bytes; empty for a missing file.
std::string DbCfgTestChecksum(const std::string& FileName)
{
    if (!fs::exists(FileName)) return {};
    const std::string bytes = testing_support::ReadWholeFile(FileName);
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

class DbSettingsDialogTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    std::string Server() const { return temp.PathOf("data") + "/Orbenta/Server"; }
    std::string StorageIni() const { return Server() + "/Config/StorageEngine.ini"; }
    std::string ProgramIni() const { return temp.PathOf("work") + "/Orbenta.ini"; }

    // Runs Body on the database settings dialog the menu item opens; Body closes it (else Cancel).
    void WithDbSettings(const std::function<void(TConfigDbForm&)>& Body)
    {
        const bool shown = WithModalForm<TConfigDbForm>([&] { Item("CfgDbSettingsItem")->trigger(); }, Body,
                                                        "CancelBtn");
        EXPECT_TRUE(shown);
    }
    // The storage configuration dialog from the Configure button, Act on it; Act closes it.
    static void WithStorageDialog(TConfigDbForm& Form, const std::function<void(TSqlStorageCfgForm&)>& Act)
    {
        const bool shown = WithModalForm<TSqlStorageCfgForm>([&] { Form.DbTypeCfgBtn->click(); }, Act, "CancelBtn");
        EXPECT_TRUE(shown);
    }
    // The program ended and started again on a storage configuration that names no backend this
    // program has: the window starts without a database, after the error of the start-up.
    void RestartWithoutDatabase()
    {
        EndProgram();
        TMemIniFile storage(StorageIni());
        storage.WriteString("Dbase", "DentistDbType", "Paradox");
        storage.UpdateFile();
        boxes.clear();
        StartCore();
        window = std::make_unique<TObWindow>(*core);
        window->show();
        // The box is answered at once; the start-up is over when the events after it ran.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(60)));
        ASSERT_EQ("Unknown database type 'Paradox'", boxes.front());
        ASSERT_LT(core->GetStage(), StageDbOpen);
        boxes.clear();
    }
    static std::vector<std::string> VisiblePages(const TConfigDbForm& Form)
    {
        std::vector<std::string> pages;
        for (int i = 0; i < Form.PageControl->count(); ++i)
            if (Form.PageControl->isTabVisible(i)) pages.push_back(Form.PageControl->widget(i)->objectName().toStdString());
        return pages;
    }
};

TEST_F(DbSettingsDialogTest, TheSharedFolderIsLoadedAnewWheneverItChanges)
{
    StartWindow();
    const std::string other = temp.PathOf("other");
    fs::create_directories(other + "/Config");
    testing_support::WriteWholeFile(other + "/Config/StorageEngine.ini",
                                    "[Dbase]\r\nDentistDbType=Nope\r\nDentistFDbAlias=/srv/files\r\n"
                                    "LockDbPath=/srv/locks\r\n[ImplantSettings]\r\nLastFilePath=/srv/implants\r\n");
    WithDbSettings([&](TConfigDbForm& Form) {
        EXPECT_EQ(Server(), Form.FilesRootEdit->text().toStdString());
        EXPECT_TRUE(Form.DbControlsPanel->isVisibleTo(&Form));
        EXPECT_EQ("Firebird", Form.DatabaseTypeValueLabel->text().toStdString());
        EXPECT_EQ("[Server  (" + DatabaseFile() + ")]", Form.DbParametersView->toPlainText().toStdString());
        EXPECT_EQ("Default: " + Server() + "/Images", Form.ImagesPathSqlEdit->placeholderText().toStdString());
        Form.FdbPathSqlEdit->setText("/typed/but/not/kept");
        EXPECT_TRUE(Form.FdbPathChanged());

        // A folder that does not exist: no backend, no paths, no copy of a configuration.
        Form.FilesRootEdit->setText(QString::fromStdString(temp.PathOf("missing")));
        EXPECT_FALSE(Form.DbControlsPanel->isVisibleTo(&Form));
        EXPECT_EQ(nullptr, Form.MemStorage());
        EXPECT_EQ(nullptr, Form.SelectedFactory());
        EXPECT_TRUE(Form.FdbPathSqlEdit->text().isEmpty());

        // Another practice's folder naming a backend this program lacks.
        Form.FilesRootEdit->setText(QString::fromStdString(other));
        EXPECT_TRUE(Form.DbControlsPanel->isVisibleTo(&Form));
        EXPECT_EQ("None", Form.DatabaseTypeValueLabel->text().toStdString());
        EXPECT_TRUE(Form.DbParametersView->toPlainText().isEmpty());
        EXPECT_EQ("/srv/files", Form.FdbPathSqlEdit->text().toStdString());
        EXPECT_EQ("/srv/locks", Form.LocksPathSqlEdit->text().toStdString());
        EXPECT_EQ("/srv/implants", Form.ImplantsPathSqlEdit->text().toStdString());
        EXPECT_FALSE(Form.FdbPathChanged());

        // Back to the first folder: read from its file again, the typed path gone.
        Form.FilesRootEdit->setText(QString::fromStdString(Server()));
        EXPECT_EQ("Firebird", Form.DatabaseTypeValueLabel->text().toStdString());
        EXPECT_TRUE(Form.FdbPathSqlEdit->text().isEmpty());
        EXPECT_FALSE(Form.AnyChange());
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// With the database open every page of the embedded backend shows; the dialog opens again on
// the page it was left on.
TEST_F(DbSettingsDialogTest, TheOpenDatabasesPagesShowAndTheDialogOpensOnThePageLastShown)
{
    StartWindow();
    WithDbSettings([&](TConfigDbForm& Form) {
        EXPECT_EQ((std::vector<std::string>{"DatabaseSqlPage", "GeneralPage", "CompressionPage", "WorkstationsPage",
                                            "synchronizepage", "ReplicationPage", "ActiveDirectoryPage"}),
                  VisiblePages(Form));
        EXPECT_EQ(Form.DatabaseSqlPage, Form.PageControl->currentWidget());
        EXPECT_EQ("Database settings", Form.windowTitle().toStdString());
        Form.PageControl->setCurrentWidget(Form.CompressionPage);
        Form.CancelBtn->click();
    });
    WithDbSettings([&](TConfigDbForm& Form) { EXPECT_EQ(Form.CompressionPage, Form.PageControl->currentWidget()); });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// The storage dialog offers the SQL Server backend with its own page; what is typed there is
// stored in its section (the password sealed) and the program then opens that server, here one
// that does not answer, and says so.
TEST_F(DbSettingsDialogTest, TheSqlServerPageIsOfferedAndItsSettingsAreStored)
{
    // The driver's configuration as a practice keeps it: it names the certificate authorities, so
    // the connection whose server certificate must be checked is tried.
    testing_support::TScopedEnv driverConfiguration(
        "FREETDSCONF", temp.WriteFile("freetds.conf", "[global]\n\tca file = system\n"));
    StartWindow();
    RestartWithoutDatabase();
    WithDbSettings([&](TConfigDbForm& Form) {
        WithStorageDialog(Form, [&](TSqlStorageCfgForm& Storage) {
            Storage.DatabaseTypeComboBox->setCurrentIndex(Storage.DatabaseTypeComboBox->findText("SQL Server"));
            Storage.DatabaseTypeComboBoxSelect();
            auto* page = dynamic_cast<TSqlServerDacCfgFrame*>(Storage.Frame());
            ASSERT_NE(nullptr, page);
            EXPECT_TRUE(page->TestConnectionBtn->isVisibleTo(&Storage));
            EXPECT_EQ("Mandatory", page->EncryptComboBox->currentText().toStdString());
            EXPECT_FALSE(page->TrustServerCertificateCk->isChecked());
            page->ServerEdit->setText("127.0.0.1");
            page->DatabaseEdit->setText("Orbenta");
            page->AuthenticationComboBox->setCurrentIndex(1);
            page->UserNameEdit->setText("clinic");
            page->PasswordEdit->setText("secret");
            Storage.OkBtn->click();
        });
        EXPECT_EQ("SQL Server", Form.DatabaseTypeValueLabel->text().toStdString());
        ASSERT_NE(nullptr, Form.MemStorage());
        EXPECT_EQ("127.0.0.1", Form.MemStorage()->ReadString("SqlServerDac", "DataSource", ""));
        Form.OkBtn->click();
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(60)));
    EXPECT_NE(std::string::npos, boxes.front().find("Error connectting to SQL server DB: ")) << boxes.front();
    EXPECT_LT(core->GetStage(), StageDbOpen);
    TMemIniFile stored(StorageIni());
    EXPECT_EQ("Ob3DbSqlServer", stored.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ("127.0.0.1", stored.ReadString("SqlServerDac", "DataSource", ""));
    EXPECT_EQ("Orbenta", stored.ReadString("SqlServerDac", "InitialCatalog", ""));
    EXPECT_EQ(0, stored.ReadInteger("SqlServerDac", "Authentication", -1));
    EXPECT_EQ(1, stored.ReadInteger("SqlServerDac", "Encrypt", -1));
    EXPECT_FALSE(stored.ValueExists("SqlServerDac", "Password"));
    const std::string sealed = stored.ReadString("SqlServerDac", "PasswordEnc", "");
    EXPECT_EQ(std::string::npos, sealed.find("secret"));
    EXPECT_EQ("secret", DecryptStoredDbPassword(sealed));
    // The Firebird settings of the file are still there for a switch back.
    EXPECT_EQ(DatabaseFile(), stored.ReadString("FirebirdDb", "DbFilename", ""));
}

// The SQL Server backend with external images is offered with the SQL Server page; its settings
// go to a section of their own, apart from the plain backend's, and the program then opens that
// server (here one that does not answer, and says so).
TEST_F(DbSettingsDialogTest, TheSqlServerWithExternalImagesKeepsItsOwnSettings)
{
    testing_support::TScopedEnv driverConfiguration(
        "FREETDSCONF", temp.WriteFile("freetds.conf", "[global]\n\tca file = system\n"));
    StartWindow();
    RestartWithoutDatabase();
    WithDbSettings([&](TConfigDbForm& Form) {
        WithStorageDialog(Form, [&](TSqlStorageCfgForm& Storage) {
            const int index = Storage.DatabaseTypeComboBox->findText("SQL Server (external images)");
            ASSERT_GE(index, 0);
            Storage.DatabaseTypeComboBox->setCurrentIndex(index);
            Storage.DatabaseTypeComboBoxSelect();
            auto* page = dynamic_cast<TSqlServerDacCfgFrame*>(Storage.Frame());
            ASSERT_NE(nullptr, page);
            page->ServerEdit->setText("127.0.0.2");
            page->DatabaseEdit->setText("OrbentaFiles");
            Storage.OkBtn->click();
        });
        EXPECT_EQ("SQL Server (external images)", Form.DatabaseTypeValueLabel->text().toStdString());
        Form.OkBtn->click();
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); }, std::chrono::seconds(60)));
    EXPECT_NE(std::string::npos, boxes.front().find("Error connectting to SQL server DB: ")) << boxes.front();
    TMemIniFile stored(StorageIni());
    EXPECT_EQ("Ob3DbSqlServerExtImgs", stored.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ("127.0.0.2", stored.ReadString("SqlServerDacExtImgs", "DataSource", ""));
    EXPECT_EQ("OrbentaFiles", stored.ReadString("SqlServerDacExtImgs", "InitialCatalog", ""));
    EXPECT_FALSE(stored.ValueExists("SqlServerDac", "DataSource"));
}

// Opened before a database is open, the dialog shows the database page only; OK writes the
// storage configuration and the shared folder, none of the other pages' keys, and the database
// opens on the configured backend.
TEST_F(DbSettingsDialogTest, WithoutADatabaseOnlyTheDatabaseKeysAreWrittenAndTheDatabaseOpens)
{
    StartWindow();
    RestartWithoutDatabase();
    // Values of the other pages that an OK in this mode must not store.
    GdSettings->ReplicationHost = "sentinel.invalid";
    GdSettings->WorkstationName = "sentinel";
    WithDbSettings([&](TConfigDbForm& Form) {
        EXPECT_EQ(std::vector<std::string>{"DatabaseSqlPage"}, VisiblePages(Form));
        EXPECT_EQ("None", Form.DatabaseTypeValueLabel->text().toStdString());
        WithStorageDialog(Form, [&](TSqlStorageCfgForm& Storage) {
            Storage.DatabaseTypeComboBox->setCurrentIndex(Storage.DatabaseTypeComboBox->findText("Firebird"));
            Storage.DatabaseTypeComboBoxSelect();
            auto* page = dynamic_cast<TOb3FirebirdDbCfgFrame*>(Storage.Frame());
            ASSERT_NE(nullptr, page);
            // The backend's own section of the file, from the in-memory copy.
            EXPECT_EQ(DatabaseFile(), page->DbPathEdit->text().toStdString());
            Storage.OkBtn->click();
        });
        EXPECT_EQ("Firebird", Form.DatabaseTypeValueLabel->text().toStdString());
        EXPECT_TRUE(Form.StorageChanged());
        Form.OkBtn->click();
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_GE(core->GetStage(), StageDbOpen);
    ASSERT_NE(nullptr, window->Controller());
    EXPECT_TRUE(window->Controller()->IsConnected());
    TMemIniFile stored(StorageIni());
    EXPECT_EQ("Ob3Firebird", stored.ReadString("Dbase", "DentistDbType", ""));
    EXPECT_EQ(DatabaseFile(), stored.ReadString("FirebirdDb", "DbFilename", ""));
    EXPECT_EQ(Server(), TMemIniFile(ProgramIni()).ReadString("Dbase", "DbServerFolder", ""));
    const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
    EXPECT_NE("sentinel.invalid", computer->ReadString("Options", "ReplicationHost", ""));
    const std::unique_ptr<TCustomIniFile> workplace = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_WORKPLACE);
    EXPECT_NE("sentinel", workplace->ReadString("Options", "WorkstationName", ""));
}

// The compression lists show "JPEG2000" for the stored mode 3 and "ZIP" for 2; what is chosen is
// what the program reads after a restart, and confirming again stores it unchanged.
TEST_F(DbSettingsDialogTest, CompressionModesAreStoredByTheirCodesAndReadBackAfterARestart)
{
    struct TCompressionCase {
        TConfigDbForm::TCompressionControls TConfigDbForm::*Group;
        const char* Item;
        int32_t TSharedImageSettings::*Mode;
        int32_t Code;
        int32_t TSharedImageSettings::*Factor;
        int32_t FactorValue;
    };
    const TCompressionCase cases[] = {
        {&TConfigDbForm::XrCompression, "JPEG2000 (little loss, high compression)",
         &TSharedImageSettings::XRImageCompressMode, 3, &TSharedImageSettings::XRImageCompressFact, 55},
        {&TConfigDbForm::IoCompression, "ZIP (lossless, low compression)", &TSharedImageSettings::IOImageCompressMode,
         2, &TSharedImageSettings::IOImageCompressFact, 70},
        {&TConfigDbForm::IoTCompression, "No compression", &TSharedImageSettings::IOLargeThumbCompressMode, 0,
         &TSharedImageSettings::IOLargeThumbCompressFact, 35},
        {&TConfigDbForm::DocCompression, "JPEG (lossy, high compression)", &TSharedImageSettings::DocCompressMode, 1,
         &TSharedImageSettings::DocCompressFact, 95},
    };
    StartWindow();
    WithDbSettings([&](TConfigDbForm& Form) {
        for (const TCompressionCase& c : cases) {
            const TConfigDbForm::TCompressionControls& group = Form.*c.Group;
            group.Mode->setCurrentIndex(group.Mode->findText(c.Item));
            ASSERT_GE(group.Mode->currentIndex(), 0) << c.Item;
            group.Factor->setValue(c.FactorValue);
        }
        Form.OkBtn->click();
    });
    for (int round = 0; round < 2; ++round) {
        RestartProgram();
        for (const TCompressionCase& c : cases) {
            EXPECT_EQ(c.Code, (*GdGlobal).*c.Mode) << c.Item << ", round " << round;
            EXPECT_EQ(c.FactorValue, (*GdGlobal).*c.Factor) << c.Item << ", round " << round;
        }
        WithDbSettings([&](TConfigDbForm& Form) {
            for (const TCompressionCase& c : cases) {
                EXPECT_EQ(c.Item, (Form.*c.Group).Mode->currentText().toStdString()) << round;
                EXPECT_EQ(c.FactorValue, (Form.*c.Group).Factor->value()) << c.Item;
            }
            Form.OkBtn->click();
        });
    }
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// Each path edit and a confirmed backend configuration set their flag, and an OK with a flag set
// opens the database again on the new configuration (the open patient closes); an OK without one
// keeps it open.
TEST_F(DbSettingsDialogTest, TheChangeFlagsDecideWhetherTheDatabaseIsOpenedAgain)
{
    struct TFlagCase {
        const char* What;
        std::function<void(TConfigDbForm&)> Edit;
        bool (TConfigDbForm::*Flag)() const;
    };
    auto setPath = [this](QLineEdit* TConfigDbForm::*Edit, const std::string& Name) {
        return [this, Edit, Name](TConfigDbForm& Form) {
            fs::create_directories(temp.PathOf(Name));
            (Form.*Edit)->setText(QString::fromStdString(temp.PathOf(Name)));
        };
    };
    auto configure = [](bool Confirm) {
        return [Confirm](TConfigDbForm& Form) {
            WithStorageDialog(Form, [Confirm](TSqlStorageCfgForm& Storage) {
                (Confirm ? Storage.OkBtn : Storage.CancelBtn)->click();
            });
        };
    };
    const TFlagCase cases[] = {
        {"nothing", [](TConfigDbForm&) {}, nullptr},
        {"cancelled backend", configure(false), nullptr},
        {"files path", setPath(&TConfigDbForm::FdbPathSqlEdit, "files2"), &TConfigDbForm::FdbPathChanged},
        {"images path", setPath(&TConfigDbForm::ImagesPathSqlEdit, "images2"), &TConfigDbForm::ImagesPathChanged},
        {"locks path", setPath(&TConfigDbForm::LocksPathSqlEdit, "locks2"), &TConfigDbForm::LocksPathChanged},
        {"implants path", setPath(&TConfigDbForm::ImplantsPathSqlEdit, "implants2"),
         &TConfigDbForm::ImplantsPathChanged},
        {"confirmed backend", configure(true), &TConfigDbForm::StorageChanged},
    };
    StartWindow();
    int patient = 0;
    for (const TFlagCase& c : cases) {
        OpenNewPatient("F" + std::to_string(++patient));
        ASSERT_TRUE(window->IsPatientOpen()) << c.What;
        WithDbSettings([&](TConfigDbForm& Form) {
            c.Edit(Form);
            using TFlag = bool (TConfigDbForm::*)() const;
            for (TFlag flag : {&TConfigDbForm::StorageChanged, &TConfigDbForm::FdbPathChanged,
                               &TConfigDbForm::ImagesPathChanged, &TConfigDbForm::LocksPathChanged,
                               &TConfigDbForm::ImplantsPathChanged})
                EXPECT_EQ(flag == c.Flag, (Form.*flag)()) << c.What;
            Form.OkBtn->click();
        });
        EXPECT_EQ(c.Flag == nullptr, window->IsPatientOpen()) << c.What;
        EXPECT_TRUE(boxes.empty()) << c.What << ": " << FirstBox();
    }
    // The reopened database took the folders from the file.
    EXPECT_EQ(temp.PathOf("images2"), Gd->ImagesFolder);
    EXPECT_EQ(temp.PathOf("files2"), Gd->FilesFolder);
    EXPECT_EQ(temp.PathOf("implants2"), Gd->ImplantsFolder);
    EXPECT_EQ(temp.PathOf("locks2"), Gd->LockFolder);
    EXPECT_EQ(temp.PathOf("images2"), TMemIniFile(StorageIni()).ReadString("Dbase", "DentistImgPth", ""));
}

// The workstation rows change in the database at once, also when the dialog is then cancelled.
// The database keeps names of up to 40 characters: a longer one gets the database's error and the
// edit dialog stays open with what was typed, so that it can be shortened. Edit and Delete
// without a selected row do nothing.
TEST_F(DbSettingsDialogTest, WorkstationRowsAreWrittenAtOnceAndATooLongNameKeepsTheEditDialogOpen)
{
    StartWindow();
    // 60 characters; its first 40 end among the non-ASCII ones.
    const QString name = QString::fromStdString("Behandlungsraum Süd-Ost, Röntgen und Äußeres Büro Nr. 7 abcd");
    ASSERT_EQ(60, name.size());
    const std::string fitting = name.left(40).toStdString();
    WithDbSettings([&](TConfigDbForm& Form) {
        EXPECT_TRUE(Form.PageControl->isTabVisible(Form.PageControl->indexOf(Form.WorkstationsPage)));
        TWorkstationsViewFrame& frame = *Form.WorkstationsFrame;
        ASSERT_TRUE(frame.AddBtn->isEnabled());
        QTreeWidget& list = *frame.VtWorkstations;
        EXPECT_EQ("Name", list.headerItem()->text(0).toStdString());
        const bool added = WithModalForm<TWorkstationsEditForm>(
            [&] { frame.AddBtn->click(); },
            [&](TWorkstationsEditForm& Edit) {
                EXPECT_TRUE(Edit.WorkstationNameEdit->text().isEmpty());
                Edit.WorkstationNameEdit->setText(name);
                Edit.WorkstationDescriptionEdit->setText("Second floor");
                Edit.OKBtn->click();
                EXPECT_TRUE(Edit.isVisible());
                ASSERT_EQ(1u, boxes.size());
                EXPECT_NE(std::string::npos, boxes.front().find("string truncation")) << boxes.front();
                EXPECT_EQ(name, Edit.WorkstationNameEdit->text());
                boxes.clear();
                Edit.WorkstationNameEdit->setText(QString::fromStdString(fitting));
                Edit.OKBtn->click();
                EXPECT_FALSE(Edit.isVisible());
            },
            "CancelBtn");
        EXPECT_TRUE(added);
        const bool spare = WithModalForm<TWorkstationsEditForm>(
            [&] { frame.AddBtn->click(); },
            [&](TWorkstationsEditForm& Edit) {
                Edit.WorkstationNameEdit->setText("Spare");
                Edit.OKBtn->click();
            },
            "CancelBtn");
        EXPECT_TRUE(spare);
        ASSERT_EQ(2, list.topLevelItemCount());
        EXPECT_EQ(fitting, list.topLevelItem(0)->text(0).toStdString());
        EXPECT_EQ("Second floor", list.topLevelItem(0)->text(1).toStdString());

        // Without a selected row: no edit dialog, no deletion. A dialog that showed is noted and
        // closed, so that the test goes on.
        list.clearSelection();
        bool editShown = false;
        QTimer::singleShot(0, [&] {
            if (auto* edit = dynamic_cast<TWorkstationsEditForm*>(QApplication::activeModalWidget())) {
                editShown = true;
                edit->reject();
            }
        });
        frame.EditBtn->click();
        frame.DelBtn->click();
        QApplication::processEvents();
        EXPECT_FALSE(editShown);
        EXPECT_EQ(2, list.topLevelItemCount());

        // The selected row goes at once, without a question.
        list.setCurrentItem(list.topLevelItem(1));
        frame.DelBtn->click();
        EXPECT_EQ(1, list.topLevelItemCount());

        // Editing shows the stored texts and writes the changed ones.
        list.setCurrentItem(list.topLevelItem(0));
        const bool edited = WithModalForm<TWorkstationsEditForm>(
            [&] { frame.EditBtn->click(); },
            [&](TWorkstationsEditForm& Edit) {
                EXPECT_EQ(fitting, Edit.WorkstationNameEdit->text().toStdString());
                EXPECT_EQ("Second floor", Edit.WorkstationDescriptionEdit->text().toStdString());
                Edit.WorkstationDescriptionEdit->setText("Ground floor");
                Edit.OKBtn->click();
            },
            "CancelBtn");
        EXPECT_TRUE(edited);
        EXPECT_EQ("Ground floor", list.topLevelItem(0)->text(1).toStdString());
        Form.CancelBtn->click();
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ(std::vector<std::string>{fitting + "|Ground floor"},
              Rows("select WORKSTATIONNAME || '|' || coalesce(DESCRIPTION, '') from WORKSTATION;"));
}

// Cancel after edits on every kind of page, including a confirmed backend configuration, leaves
// every file as it was and the program's records too.
TEST_F(DbSettingsDialogTest, CancelWritesNothing)
{
    StartWindow();
    OpenNewPatient("C1");
    const std::string storageBefore = DbCfgTestChecksum(StorageIni());
    const std::string programBefore = DbCfgTestChecksum(ProgramIni());
    ASSERT_FALSE(storageBefore.empty());
    const int32_t xrMode = GdGlobal->XRImageCompressMode;
    const std::string images = Gd->ImagesFolder;
    const std::string workstation = GdSettings->WorkstationName;
    WithDbSettings([&](TConfigDbForm& Form) {
        Form.ImagesPathSqlEdit->setText(QString::fromStdString(temp.PathOf("images3")));
        Form.XrCompression.Mode->setCurrentIndex(3);
        Form.WorkstationNameEdit->setText("Elsewhere");
        WithStorageDialog(Form, [](TSqlStorageCfgForm& Storage) {
            auto* page = dynamic_cast<TOb3FirebirdDbCfgFrame*>(Storage.Frame());
            ASSERT_NE(nullptr, page);
            page->ServerEdit->setText("db.invalid");
            Storage.OkBtn->click();
        });
        EXPECT_TRUE(Form.AnyChange());
        Form.CancelBtn->click();
    });
    EXPECT_EQ(storageBefore, DbCfgTestChecksum(StorageIni()));
    EXPECT_EQ(programBefore, DbCfgTestChecksum(ProgramIni()));
    EXPECT_EQ(xrMode, GdGlobal->XRImageCompressMode);
    EXPECT_EQ(images, Gd->ImagesFolder);
    EXPECT_EQ(workstation, GdSettings->WorkstationName);
    EXPECT_TRUE(window->IsPatientOpen());
    RestartProgram();
    EXPECT_EQ(xrMode, GdGlobal->XRImageCompressMode);
    EXPECT_EQ(workstation, GdSettings->WorkstationName);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// A poll interval that is no whole number is reported before anything is stored; the dialog stays
// open with every value.
TEST_F(DbSettingsDialogTest, AnIntervalThatIsNoNumberKeepsTheDialogOpenAndStoresNothing)
{
    StartWindow();
    const int32_t interval = GdSettings->CheckPatInterval;
    WithDbSettings([&](TConfigDbForm& Form) {
        Form.AutoOpenPatListCk->setChecked(!GdSettings->AutoOpenPatientList);
        Form.CheckImagesIntervalEdit->setText("1.5");
        Form.OkBtn->click();
        EXPECT_TRUE(Form.isVisible());
        EXPECT_EQ(Form.GeneralPage, Form.PageControl->currentWidget());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("'1.5' is not a valid integer value", boxes.front());
        // Nothing of the other pages reached the records yet.
        EXPECT_NE(Form.AutoOpenPatListCk->isChecked(), GdSettings->AutoOpenPatientList);
        Form.CheckImagesIntervalEdit->setText("90");
        Form.OkBtn->click();
        EXPECT_FALSE(Form.isVisible());
    });
    EXPECT_EQ(90000, GdSettings->CheckPatInterval);
    EXPECT_NE(interval, GdSettings->CheckPatInterval);
    RestartProgram();
    EXPECT_EQ(90000, GdSettings->CheckPatInterval);
}

// What the option pages show and store is what the program reads after a restart: the photo
// switch stands the other way round, a port that is no number becomes the default port, and the
// workstation's name for files has the characters files cannot carry replaced. A value the
// settings cannot keep (a blank at its end) is reported and the dialog stays open, the program's
// records untouched.
TEST_F(DbSettingsDialogTest, TheOptionPagesStoreWhatTheProgramReadsAfterARestart)
{
    StartWindow();
    ASSERT_TRUE(GdSettings->EnableDeletePhotos);
    WithDbSettings([&](TConfigDbForm& Form) {
        EXPECT_FALSE(Form.PhotosCannotBeDeletedCk->isChecked());
        EXPECT_EQ("31000", Form.ReplicationPortEdit->text().toStdString());
        Form.PhotosCannotBeDeletedCk->setChecked(true);
        Form.ReplicationCk->setChecked(true);
        Form.ReplicationHostEdit->setText("replica.invalid");
        Form.ReplicationPortEdit->setText("4711");
        Form.WorkstationNameEdit->setText("Room*7/B ");
        Form.WorkstationsEnabledCk->setChecked(true);
        Form.SyncReceiveRemoteCk->setChecked(true);
        Form.SyncReceiveRemoteEdit->setText(QString::fromStdString(temp.PathOf("sync.txt")));
        Form.OkBtn->click();
        EXPECT_TRUE(Form.isVisible());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Workstation name: a value cannot start or end with a blank", boxes.front());
        EXPECT_TRUE(GdSettings->EnableDeletePhotos);
        EXPECT_EQ("", GdSettings->ReplicationHost);
        boxes.clear();
        Form.WorkstationNameEdit->setText("Room*7/B");
        Form.OkBtn->click();
    });
    EXPECT_EQ("Room_7_B", GdSettings->WorkstationFileName);
    RestartProgram();
    EXPECT_FALSE(GdSettings->EnableDeletePhotos);
    EXPECT_TRUE(GdSettings->PatReplicationClient);
    EXPECT_EQ("replica.invalid", GdSettings->ReplicationHost);
    EXPECT_EQ(4711, GdSettings->ReplicationPort);
    EXPECT_EQ("Room*7/B", GdSettings->WorkstationName);
    EXPECT_EQ("Room_7_B", GdSettings->WorkstationFileName);
    EXPECT_TRUE(GdSettings->WorkstationEnabled);
    EXPECT_TRUE(GdSettings->EnableSynchRead);
    EXPECT_EQ(temp.PathOf("sync.txt"), GdSettings->SynchFilepathRead);
    // The synchronisation keys name files this program writes and reads: they stay in this
    // computer's program ini, out of reach of a database row; the file the other side reads was
    // left at its default in the folder all users of the computer share.
    EXPECT_EQ(temp.PathOf("sync.txt"), TMemIniFile(ProgramIni()).ReadString("Settings", "SynchFilepathRead", ""));
    {
        const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        EXPECT_FALSE(computer->ValueExists("Settings", "SynchFilepathRead"));
    }
    EXPECT_EQ(temp.PathOf("common") + "/syncfile.txt", GdSettings->SynchFilepathWrite);
    WithDbSettings([&](TConfigDbForm& Form) {
        EXPECT_TRUE(Form.PhotosCannotBeDeletedCk->isChecked());
        EXPECT_EQ("4711", Form.ReplicationPortEdit->text().toStdString());
        Form.ReplicationPortEdit->setText("47a");
        Form.OkBtn->click();
    });
    RestartProgram();
    EXPECT_EQ(31000, GdSettings->ReplicationPort);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// The Active Directory page lists the directory plug-ins of the program's folder; choosing one
// loads it at once (a failing one says why), its own dialog's configuration is stored at once,
// and after OK the next start loads it and takes the workstation's location from it. Cancel puts
// the configured plug-in back. Outside a domain the domain cannot be browsed.
TEST_F(DbSettingsDialogTest, TheDirectoryPlugInChosenIsLoadedConfiguredAndUsedAtTheNextStart)
{
    StartWindow();
    auto choose = [](TConfigDbForm& Form, const char* Name) {
        const int item = Form.AdPluginComboBox->findText(Name);
        ASSERT_GE(item, 0) << Name;
        Form.AdPluginComboBox->setCurrentIndex(item);
        emit Form.AdPluginComboBox->activated(item);
    };
    WithDbSettings([&](TConfigDbForm& Form) {
        std::vector<std::string> items;
        for (int i = 0; i < Form.AdPluginComboBox->count(); ++i)
            items.push_back(Form.AdPluginComboBox->itemText(i).toStdString());
        EXPECT_EQ((std::vector<std::string>{"- None -", "AdTestRooms1001", "AdTestRooms1003"}), items);
        EXPECT_EQ(0, Form.AdPluginComboBox->currentIndex());
        // A computer outside any domain has no domain name to show, and nothing to warn of.
        EXPECT_EQ("", Form.AdDomainEdit->text().toStdString());
        EXPECT_FALSE(Form.AdDomainEdit->isEnabled());
        EXPECT_TRUE(boxes.empty()) << FirstBox();

        choose(Form, "AdTestRooms1003");
        ASSERT_EQ(1u, boxes.size());
        EXPECT_NE(std::string::npos, boxes[0].find("1003")) << boxes[0];
        EXPECT_EQ(0, ProgramDirectoryPlugins().PluginNumber());
        boxes.clear();
        choose(Form, "AdTestRooms1001");
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        EXPECT_EQ(1001, ProgramDirectoryPlugins().PluginNumber());
        Form.ConfigureAdPluginBtn->click();
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        auto* stored = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ("room=R2;password=s3cret", ReadAdPluginConfig(*stored, 1001));

        Form.AdBrowseDomainBtn->click();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Error code #3004: This computer is not a domain client: session binding cannot be used for X-ray "
                  "configuration",
                  boxes[0]);
        boxes.clear();
        Form.OkBtn->click();
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();

    RestartProgram();
    EXPECT_EQ(1001, GdSettings->ADirPluginID);
    EXPECT_EQ(1001, ProgramDirectoryPlugins().PluginNumber());
    // The plug-in's location: its configured room and the program's text it was given.
    EXPECT_EQ("R2 OK:", core->GetSessionData()->GetLocationId());
    WithDbSettings([&](TConfigDbForm& Form) {
        EXPECT_EQ("AdTestRooms1001", Form.AdPluginComboBox->currentText().toStdString());
        choose(Form, "- None -");
        EXPECT_EQ(0, ProgramDirectoryPlugins().PluginNumber());
        Form.CancelBtn->click();
    });
    EXPECT_EQ(1001, ProgramDirectoryPlugins().PluginNumber());
    EXPECT_EQ(1001, GdSettings->ADirPluginID);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

}  // namespace
}  // namespace orbenta
