// The server manager's windows, offscreen, against the service manager's stand-in on a private
// bus, with the units' drop-ins and the instances' settings in the test's folder: the proposals
// for a new instance, refusals, the state column, the settings dialog's fields and what it
// writes into the instance's settings and the shared folder's storage settings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "platform/rtl/IniFiles.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/ui/DialogSupport.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "replication/ObReplicationServerCfg/NewObServiceForm.h"
#include "replication/ObReplicationServerCfg/ObServiceCfgDlg.h"
#include "replication/ObReplicationServerCfg/ServerMgrMainForm.h"
#include "replication/admin/tests/FakeSystemd.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"
#include "storage/firebird/FirebirdDbSettings.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;
using testing_support::ReadWholeFile;
using testing_support::TFakeSystemd;
using testing_support::TTempFolder;
using testing_support::WriteWholeFile;
namespace fs = std::filesystem;

class ServerManagerWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made.
        orbenta::testing::TestApp();
        manager.emplace(temp.PathOf(""));
        // An empty bus address means the system bus, so the test has to stop here rather than go
        // on against the computer's own service manager.
        ASSERT_FALSE(manager->Address().empty());
        setup.Paths.UnitConfigFolder = temp.PathOf("etc");
        setup.Paths.SettingsRoot = temp.PathOf("state");
        setup.BusAddress = manager->Address();
        setup.ServerProgram = OB_REPLICATION_SERVER;
        fs::create_directories(setup.Paths.UnitConfigFolder);
        fs::create_directories(temp.PathOf("shared"));
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            // Without a queued answer a question gets No, so an unexpected one neither starts nor
            // uninstalls a service.
            if (answers.empty()) return TModalResult(mrNo);
            const TModalResult next = answers.front();
            answers.pop_front();
            return next;
        });
    }
    void TearDown() override
    {
        // The keys a window has loaded outlive it. Loading from a file that does not exist keeps
        // one test's key out of the next.
        LoadSettingKeys(TMemIniFile(temp.PathOf("no-keys.ini")));
        // The installed provider captures this fixture, so the earlier one must be back before the
        // fixture goes away.
        SetMessageDialogProvider(previousDialogs);
        GlobalLangManager->SetActive(false);
    }

    // Creates an instance through the new-instance dialog as a user does, answering the question
    // to start it with No; Check looks at the proposals first.
    void CreateThroughDialog(TServerMgrMainForm& Form, const std::string& Name,
                             const std::function<void(TNewObServiceForm&)>& Check = {})
    {
        // Queued before the click below, because that click does not return until the dialog
        // closes; the lambda runs inside the dialog's own event loop. For the same reason its
        // captures by reference still refer to live variables.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TNewObServiceForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            if (Check) Check(*dialog);
            dialog->InstanceNameEdit->setText(QString::fromStdString(Name));
            dialog->SharedFolderEdit->setText(QString::fromStdString(temp.PathOf("shared")));
            dialog->OkBtn->click();
            // After a refusal the dialog is still open, and without this the click on NewBtn would
            // not return.
            if (dialog->isVisible()) dialog->reject();
        });
        Form.NewBtn->click();
        // The question to start it comes once the dialog has closed.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.empty(); })) << Name;
    }

    // Makes the same search as Proposals, but apart from it, so that the expected ports also hold
    // on a computer where some are taken. From 31000 with 31000 in Used, it gives 31001 if that
    // port is free, else the next free one.
    static int32_t FirstFreePort(int32_t From, const std::vector<int32_t>& Used)
    {
        int32_t port = From;
        while (std::find(Used.begin(), Used.end(), port) != Used.end() || !IsPortFree(port)) ++port;
        return port;
    }

    TTempFolder temp{"server-manager"};
    // The machine-wide folder and the user's configuration folder, where the installation's keys are.
    testing_support::TScopedEnv common{"ORBENTA_COMMON_DATA", temp.PathOf("common")};
    // Set as members so that both variables are in place before a window's constructor looks for
    // the keys.
    testing_support::TScopedEnv config{"XDG_CONFIG_HOME", temp.PathOf("config")};
    std::optional<TFakeSystemd> manager;
    TServerManagerSetup setup;
    std::vector<std::string> boxes;
    std::deque<TModalResult> answers;
    TMessageDialogProvider previousDialogs;
};

// The storage settings the manager writes hold the database password: sealed with the key of the
// installation's key file in the machine-wide folder a practice shares, as the main program seals
// it, never with the built-in key.
TEST_F(ServerManagerWindowsTest, TheManagerSealsSecretsWithTheInstallationsKeys)
{
    const std::string key = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    fs::create_directories(temp.PathOf("common"));
    // Owner and group get full access and others none; the leading 2 is the set-group-ID bit, by
    // which new files in the folder take over its group.
    ASSERT_EQ(0, ::chmod(temp.PathOf("common").c_str(), 02770));
    WriteWholeFile(temp.PathOf("common/SettingKeys.ini"), "[SettingKeys]\r\nDatabasePassword=" + key + "\r\n");
    // The constructor loads the keys, so the password has to be sealed after this line.
    TServerMgrMainForm form(setup);
    const std::string sealed = EncryptStoredDbPassword("masterkey");
    // The stored form is the mark !~ followed by the sealed text. The assertion stops the test
    // before substr(2) is applied to something without the mark.
    ASSERT_EQ("!~", sealed.substr(0, 2));
    // Opened with the key given explicitly, not with the loaded one, so this passes only if the
    // file's key did the sealing.
    EXPECT_EQ("masterkey", OpenSealedSettingString(key, sealed.substr(2)));
}

TEST_F(ServerManagerWindowsTest, ProposalsFollowTheInstancesAndASecondDefaultInstanceIsRefused)
{
    TServerMgrMainForm form(setup);
    EXPECT_EQ("Orbenta Replication Server Manager - " + ServerManagerVersionText(), form.windowTitle().toStdString());
    EXPECT_EQ(0, form.ServerInstancesTreeView->topLevelItemCount());
    EXPECT_FALSE(form.EditBtn->isEnabled());

    // Worked out before the dialog opens, while no instance has a port yet.
    const int32_t first = FirstFreePort(31000, {});
    CreateThroughDialog(form, "", [&](TNewObServiceForm& dialog) {
        EXPECT_EQ(std::to_string(first), dialog.PortEdit->text().toStdString());
        EXPECT_EQ("", dialog.InstanceNameEdit->text().toStdString());
        EXPECT_EQ("Orbenta Replication Server", dialog.DescriptionEdit->text().toStdString());
    });
    // Exactly one box: the question to start the service. A refusal by the dialog would have put
    // its own text here.
    EXPECT_EQ((std::vector<std::string>{"Would you like to start the replication service?"}), boxes);
    ASSERT_EQ(1u, form.Instances().size());
    EXPECT_EQ("orbenta-replication.service", form.Instances()[0].ServiceName);
    EXPECT_TRUE(form.EditBtn->isEnabled());  // the new row is selected
    boxes.clear();

    const int32_t second = FirstFreePort(31000, {first});
    // The default instance has an empty name, so numbering for the second one still begins at 0.
    CreateThroughDialog(form, "instance_0", [&](TNewObServiceForm& dialog) {
        EXPECT_EQ(std::to_string(second), dialog.PortEdit->text().toStdString());
        EXPECT_EQ("instance_0", dialog.InstanceNameEdit->text().toStdString());
        EXPECT_EQ("Orbenta Service 0", dialog.DescriptionEdit->text().toStdString());
    });
    boxes.clear();
    // Asked directly, without a dialog: instance_0 is now taken, so the number moves on to 1, and
    // both used ports are passed over.
    const TNewInstanceEntry third = form.Proposals();
    EXPECT_EQ("instance_1", third.InstanceName);
    EXPECT_EQ("Orbenta Service 1", third.Description);
    EXPECT_EQ(FirstFreePort(31000, {first, second}), third.Port);

    // A second default instance, and a port in use: the dialog stays, nothing is installed.
    struct TCase {
        std::string Name;
        int32_t Port;
        std::string Message;
    };
    // Each case breaks one rule only. The first has a free port but the default instance's empty
    // name, the second a new name but the first instance's port. In the third, -1 stands for the
    // text 31x; InstallNewInstance receives a number, so the dialog itself has to refuse that
    // text.
    for (const TCase& c : {TCase{"", third.Port, "Configuration instance Orbenta Replication Server already exists"},
                           TCase{"other", first, "Port " + std::to_string(first) + " is already used for 'Orbenta Replication Server'"},
                           TCase{"other", -1, "Port must be a valid integer value"}}) {
        SCOPED_TRACE(c.Message);
        boxes.clear();
        // Stays false if the lambda does not find the dialog, so the expectation below fails then
        // too.
        bool stayed = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TNewObServiceForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialog->InstanceNameEdit->setText(QString::fromStdString(c.Name));
            dialog->SharedFolderEdit->setText(QString::fromStdString(temp.PathOf("shared")));
            dialog->PortEdit->setText(c.Port < 0 ? "31x" : QString::number(c.Port));
            dialog->OkBtn->click();
            // Read before reject, which hides the dialog in any case.
            stayed = dialog->isVisible();
            dialog->reject();
        });
        form.NewBtn->click();
        EXPECT_TRUE(stayed);
        // One message and no question to start a service, which would follow an installation.
        EXPECT_EQ(std::vector<std::string>{c.Message}, boxes);
    }
    EXPECT_EQ(2u, form.Instances().size());
    // The units' folder holds one entry for each installed instance, so two entries mean that the
    // refused ones left nothing on disk.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(setup.Paths.UnitConfigFolder), fs::directory_iterator()));
}

TEST_F(ServerManagerWindowsTest, TheStateColumnFollowsTheServiceAndDeletingUninstalls)
{
    {
        // Installed through a separate administration object that is gone before the window opens,
        // so the window can know the instance only by enumerating it.
        TServiceInstanceAdmin admin(setup.Paths, setup.BusAddress);
        TReplicationSvrInst instance;
        instance.InstanceName = "Main";
        instance.ServiceName = InstanceUnitName("Main");
        instance.DisplayName = "Orbenta Service (Main)";
        instance.Port = 31555;
        instance.SharedFolder = temp.PathOf("shared");
        std::string error;
        ASSERT_TRUE(admin.InstallInstance(instance, error)) << error;
    }
    TServerMgrMainForm form(setup);
    ASSERT_EQ(1, form.ServerInstancesTreeView->topLevelItemCount());
    // The pointer stays good while the timer runs, since a pass rewrites the item's texts and does
    // not replace the item. It must not be used after the deletion below.
    QTreeWidgetItem* row = form.ServerInstancesTreeView->topLevelItem(0);
    EXPECT_EQ("Orbenta Service (Main)", row->text(0).toStdString());
    EXPECT_EQ("Stopped", row->text(1).toStdString());
    EXPECT_EQ("31555", row->text(2).toStdString());
    EXPECT_EQ(temp.PathOf("shared"), row->text(3).toStdString());
    EXPECT_TRUE(form.Timer->isActive());

    std::string error;
    // Started past the window's buttons, so nothing sets the row directly; the text can change
    // only through a timer pass. The wait of 30 seconds leaves ample room for the one-second
    // interval.
    ASSERT_TRUE(form.Admin().StartInstanceService("orbenta-replication@Main.service", error)) << error;
    EXPECT_TRUE(ProcessEventsUntil([&] { return row->text(1) == "Running"; }, std::chrono::seconds(30)));

    // Delete is enabled only with a selected row, and click on a disabled button does nothing.
    form.ServerInstancesTreeView->setCurrentItem(row);
    answers = {mrYes};
    form.DeleteBtn->click();
    // The confirmation is the only box; a failed uninstall would have added its message.
    EXPECT_EQ((std::vector<std::string>{"Are you sure you want to uninstall service 'Orbenta Service (Main)'"}), boxes);
    EXPECT_EQ(0, form.ServerInstancesTreeView->topLevelItemCount());
    EXPECT_FALSE(fs::exists(setup.Paths.UnitConfigFolder + "/orbenta-replication@Main.service.d"));
    EXPECT_FALSE(form.DeleteBtn->isEnabled());
}

// Adds an installed default instance to the fixture, for tests that open its settings dialog
// without the main window.
class ServiceCfgDlgTest : public ServerManagerWindowsTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the administration object below needs the paths and the
        // bus address it sets.
        ServerManagerWindowsTest::SetUp();
        admin.emplace(setup.Paths, setup.BusAddress);
        TReplicationSvrInst instance;
        instance.ServiceName = InstanceUnitName("");
        instance.DisplayName = "Orbenta Replication Server";
        instance.Port = 31000;
        instance.SharedFolder = temp.PathOf("shared");
        std::string error;
        ASSERT_TRUE(admin->InstallInstance(instance, error)) << error;
        // The main window's constructor makes this call otherwise. These tests have no main
        // window, so the dialog's texts and backends are set up here.
        StartServerManager();
    }
    // The dialog of the default instance, loaded; Act runs while it shows, then it closes.
    void RunDialog(const std::function<void(TObServiceCfgDlg&)>& Act)
    {
        // Queued ahead of the modal call, as in CreateThroughDialog. Closing the dialog saves the
        // settings, so a test can check the stored values as soon as RunDialog returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TObServiceCfgDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            Act(*dialog);
            dialog->bnClose->click();
        });
        ShowServiceCfgDlg(nullptr, setup, *admin, InstanceUnitName(""), "", "Orbenta Replication Server");
    }
    // The default instance's settings as stored.
    std::unique_ptr<TReplicationSrvSettings> Stored()
    {
        // A fresh object each time, so that the values come from storage and not from what a
        // dialog still held.
        auto settings = MakeOwned<TReplicationSrvSettings>();
        settings->Load(temp.PathOf("state/ObReplicationServer"));
        return settings;
    }

    std::optional<TServiceInstanceAdmin> admin;
};

// The database button offers every kind the service serves, each with its own page; the chosen
// one is recorded in the shared folder's storage settings.
TEST_F(ServiceCfgDlgTest, TheDatabaseDialogOffersEveryKindTheServiceServes)
{
    std::vector<std::string> offered;
    bool pageShown = false;
    RunDialog([&](TObServiceCfgDlg& dialog) {
        // The database button opens a second modal dialog on top of the first, so its handling is
        // queued from within Act before the button is clicked.
        QTimer::singleShot(0, [&] {
            auto* storage = dynamic_cast<TSqlStorageCfgForm*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, storage);
            for (int i = 0; i < storage->DatabaseTypeComboBox->count(); ++i)
                offered.push_back(storage->DatabaseTypeComboBox->itemText(i).toStdString());
            const int paradox = storage->DatabaseTypeComboBox->findText("Paradox");
            ASSERT_GE(paradox, 0);
            storage->DatabaseTypeComboBox->setCurrentIndex(paradox);
            // setCurrentIndex does not send activated, which Qt keeps for a choice made by the
            // user, so the signal is sent by hand.
            emit storage->DatabaseTypeComboBox->activated(paradox);
            pageShown = storage->Frame() != nullptr;
            storage->OkBtn->click();
            // If OK was refused, the dialog is closed here so that the click on DbTypeCfgBtn can
            // return.
            if (storage->isVisible()) storage->reject();
        });
        dialog.DbTypeCfgBtn->click();
        EXPECT_EQ("Paradox", dialog.DatabaseTypeValueLabel->text().toStdString());
    });
    // Sorted because the order in the combo box is not what is tested.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ((std::vector<std::string>{"Firebird", "Firebird (external images)", "Paradox", "SQL Server",
                                        "SQL Server (external images)"}),
              offered);
    EXPECT_TRUE(pageShown);
    // The file holds the backend's identifier, not the Paradox shown in the list.
    EXPECT_EQ("Ob3DbParadox",
              TMemIniFile(temp.PathOf("shared/Config/StorageEngine.ini")).ReadString("Dbase", "DentistDbType", ""));
}

TEST_F(ServiceCfgDlgTest, TimeOutsThatAreNoNumbersStoreTheDefaults)
{
    RunDialog([](TObServiceCfgDlg& dialog) {
        EXPECT_EQ("Replication settings \"Orbenta Replication Server\" - " + ServerManagerVersionText(),
                  dialog.windowTitle().toStdString());
        EXPECT_TRUE(dialog.ServiceGroupBox->isEnabled());
        EXPECT_EQ("31000", dialog.edPort->text().toStdString());
        // The dialog shows seconds while the settings hold milliseconds: 300 here stands for
        // 300000, and the 12 entered below is stored as 12000.
        EXPECT_EQ("300", dialog.seResponseTimeOut->text().toStdString());
        dialog.edPort->setText("31017");
        dialog.seReadTimeout->setText("abc");
        dialog.seWriteTimeOut->setText("");
        dialog.seResponseTimeOut->setText("12");
    });
    const std::unique_ptr<TReplicationSrvSettings> stored = Stored();
    EXPECT_EQ(31017, stored->GetPort());
    // Neither abc nor an empty text is a number, so both time-outs become the default of 60000 ms,
    // which the second dialog shows as 60.
    EXPECT_EQ(60000, stored->GetReadTimeOut());
    EXPECT_EQ(60000, stored->GetWriteTimeOut());
    EXPECT_EQ(12000, stored->GetWaitForDataTimeOut());
    EXPECT_EQ(temp.PathOf("state/ObReplicationServer/Logs"), stored->GetLogDirectory());
    RunDialog([](TObServiceCfgDlg& dialog) {
        EXPECT_EQ("60", dialog.seReadTimeout->text().toStdString());
        dialog.edPort->setText("port");
    });
    // The port stored before was 31017, so 31000 shows that a text that is no number brings the
    // default and does not keep the earlier value.
    EXPECT_EQ(31000, Stored()->GetPort());
}

TEST_F(ServiceCfgDlgTest, ChangingTheImagesFolderWritesOnlyThatEntry)
{
    const std::string ini = temp.PathOf("shared/Config/StorageEngine.ini");
    fs::create_directories(temp.PathOf("shared/Config"));
    // The type, the images folder and the backend's own section are all filled, so that a change
    // to any other entry would show in the comparison.
    const std::string before = "[Dbase]\nDentistDbType=Ob3FirebirdExtImgs\nDentistImgPth=/srv/old images\n"
                               "[FirebirdDbExtImgs]\nServer=db.example\nDbFilename=/srv/orbenta/ORBENTA.FDB\n";
    WriteWholeFile(ini, before);
    RunDialog([&](TObServiceCfgDlg& dialog) {
        EXPECT_EQ(temp.PathOf("shared"), dialog.SharedFolderEdit->text().toStdString());
        EXPECT_EQ("Firebird (external images)", dialog.DatabaseTypeValueLabel->text().toStdString());
        EXPECT_EQ("[Server db.example (/srv/orbenta/ORBENTA.FDB)]", dialog.DbParametersView->toPlainText().toStdString());
        EXPECT_TRUE(dialog.ImagesFolderEdit->isEnabled());
        EXPECT_EQ("/srv/old images", dialog.ImagesFolderEdit->text().toStdString());
        // Called directly, in place of a choice in the folder dialog.
        dialog.ImagesFolderChosen("/srv/new images");
    });
    std::string expected = before;
    // 15 is the length of the old path, /srv/old images, so only the path is replaced and the rest
    // of the line stays.
    expected.replace(expected.find("/srv/old images"), 15, "/srv/new images");
    // The ini writer's line ends and blank lines apart, the file is as it was.
    std::string after = ReadWholeFile(ini);
    // Carriage returns go first, so that blank lines appear as two line feeds in a row and the
    // loop below can find them. The text written at the start has no blank lines itself, so
    // nothing it contains is lost.
    std::erase(after, '\r');
    while (after.find("\n\n") != std::string::npos) after.erase(after.find("\n\n"), 1);
    EXPECT_EQ(expected, after);
}

TEST_F(ServiceCfgDlgTest, TheDatabasePartReportsWhatIsWrongWithTheSharedFolder)
{
    const std::string ini = temp.PathOf("shared/Config/StorageEngine.ini");
    fs::create_directories(temp.PathOf("shared/Config"));
    // No backend has this identifier, so the dialog has a shared folder but no database type to
    // show.
    WriteWholeFile(ini, "[Dbase]\nDentistDbType=Ob3Nothing\n");
    RunDialog([&](TObServiceCfgDlg& dialog) {
        EXPECT_EQ(GetLangStr(277), dialog.DatabaseTypeValueLabel->text().toStdString());
        // Without a backend there is none that keeps images outside the database, so the images
        // folder cannot be edited.
        EXPECT_FALSE(dialog.ImagesFolderEdit->isEnabled());
        // As the folder button runs it.
        EXPECT_FALSE(RunStep([&] { dialog.SharedFolderChosen(temp.PathOf("missing")); }));
        // The chosen path stays in the field although loading its database part failed.
        EXPECT_EQ(temp.PathOf("missing"), dialog.SharedFolderEdit->text().toStdString());
    });
    // The first message comes from opening the dialog, the second from changing the folder.
    // Neither keeps the dialog from being used and closed, and closing adds no third.
    EXPECT_EQ((std::vector<std::string>{"Unknown database type 'Ob3Nothing'",
                                        "Orbenta shared folder does not exist: " + temp.PathOf("missing")}),
              boxes);
}

}  // namespace
}  // namespace orbenta
