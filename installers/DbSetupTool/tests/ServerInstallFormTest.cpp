// The database installer's window, offscreen, as an administrator uses it: a new shared folder, a
// read-only one, the kind recorded on closing, the dependencies with their installation through
// stand-ins of the package tools, a Firebird database created on a private server that the main
// program then opens, and the messages of an upgrade's protocol lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "installers/DbSetupTool/CreateDbForms.h"
#include "installers/DbSetupTool/DbSetupApp.h"
#include "installers/DbSetupTool/ServerInstallForm.h"
#include "installers/DbSetupTool/tests/FakePackageTools.h"
#include "installers/DbSetupTool/tests/ProgramUser.h"
#include "installers/common/ScriptOutputStrings.h"
#include "installers/db_setup/DbMsSqlParams.h"
#include "installers/db_setup/tests/FbInstallTestSupport.h"
#include "installers/db_setup/tests/MsSqlFakeServer.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbTestServer.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using orbenta::testing::ProcessEventsUntil;
using testing_support::ReadWholeFile;
using testing_support::TScopedEnv;
using testing_support::TTempFolder;
using testing_support::WriteWholeFile;

// Every file and folder below Folder with its mode and size.
std::map<std::string, std::pair<fs::perms, uintmax_t>> Listing(const fs::path& Folder)
{
    std::map<std::string, std::pair<fs::perms, uintmax_t>> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(Folder))
        entries[e.path().string()] = {fs::symlink_status(e.path()).permissions(), e.is_regular_file() ? e.file_size() : 0};
    return entries;
}

// Makes a folder unwritable for this process, also when it runs as root (through the immutable
// flag, which root too must respect); undone when the guard goes.
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(std::string Folder) : folder_(std::move(Folder))
    {
        ::chmod(folder_.c_str(), 0555);
        if (::geteuid() != 0) {
            ok_ = true;
            return;
        }
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ok_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
    }
    ~TReadOnlyFolder()
    {
        if (::geteuid() == 0) {
            const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        ::chmod(folder_.c_str(), 0755);
    }
    // False when this file system cannot keep root out.
    bool Ok() const { return ok_; }

private:
    std::string folder_;
    bool ok_ = false;
};

class ServerInstallFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orbenta::testing::TestApp();
        // The embedded engine reads its lock folder once; isql-fb inherits it.
        static const TTempFolder locks{"dbsetuptool-fblock"};
        setenv("FIREBIRD_LOCK", locks.Path().c_str(), 1);
        StartDbSetupTool();
    }
    void SetUp() override
    {
        fs::create_directories(temp.PathOf("shared"));
        WriteFakeTools();
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            if (Request.DlgType != TMsgDlgType::mtConfirmation) return TModalResult(mrOk);
            if (answers.empty()) return TModalResult(mrNo);
            const TModalResult next = answers.front();
            answers.pop_front();
            return next;
        });
    }
    void TearDown() override
    {
        LoadSettingKeys(TMemIniFile(temp.PathOf("no-keys.ini")));
        SetMessageDialogProvider(previousDialogs);
    }

    void WriteFakeTools() { setup.Tools = fake.Tools(); }
    void Installed(const std::string& Package) { fake.Installed(Package); }
    std::string Calls() const { return fake.Calls(); }

    std::unique_ptr<TServerInstallForm> NewForm()
    {
        setup.ProgramIni = TDbSetupProgramIni(temp.PathOf("config"));
        setup.FbToolProgram = OB_ISQL_FB;
        auto form = std::make_unique<TServerInstallForm>(setup);
        form->show();
        return form;
    }
    static void LoadFolder(TServerInstallForm& Form, const std::string& Folder)
    {
        Form.FilesRootEdit->setText(QString::fromStdString(Folder));
        emit Form.FilesRootEdit->editingFinished();
    }
    static void ChooseType(TServerInstallForm& Form, const std::string& Caption)
    {
        const int item = Form.DatabaseTypeComboBox->findText(QString::fromStdString(Caption));
        ASSERT_GE(item, 0) << Caption;
        Form.DatabaseTypeComboBox->setCurrentIndex(item);
        emit Form.DatabaseTypeComboBox->activated(item);
    }
    std::string StorageIni() const { return temp.PathOf("shared/Config/StorageEngine.ini"); }
    std::string RecordedType() const { return TMemIniFile(StorageIni()).ReadString("Dbase", "DentistDbType", "<none>"); }

    TTempFolder temp{"dbsetuptool"};
    TScopedEnv config{"XDG_CONFIG_HOME", temp.PathOf("config")};
    TScopedEnv common{"ORBENTA_COMMON_DATA", temp.PathOf("common")};
    testing_support::TFakePackageTools fake{temp.PathOf("tools")};
    TServerInstallSetup setup;
    std::vector<std::string> boxes;
    std::deque<TModalResult> answers;
    TMessageDialogProvider previousDialogs;
};

// A new shared folder gets its Config folder at once and StorageEngine.ini when a kind is chosen;
// the kind is recorded only when closing, after asking; the folder is remembered for the next start.
TEST_F(ServerInstallFormTest, ANewSharedFolderGetsItsConfigAndClosingAsksBeforeRecordingTheKind)
{
    struct TCase {
        TModalResult Answer;
        std::string Recorded;
    };
    for (const TCase& c : {TCase{mrNo, "<none>"}, TCase{mrYes, "Ob3Firebird"}}) {
        SCOPED_TRACE(c.Recorded);
        fs::remove_all(temp.PathOf("shared/Config"));
        boxes.clear();
        auto form = NewForm();
        LoadFolder(*form, temp.PathOf("shared"));
        EXPECT_TRUE(fs::is_directory(temp.PathOf("shared/Config")));
        EXPECT_FALSE(fs::exists(StorageIni())) << "nothing is chosen yet";
        EXPECT_EQ(nullptr, form->SelectedFactory());
        EXPECT_TRUE(form->FirebirdToolsPanel->isHidden());
        EXPECT_EQ("", form->StatusLabel->text().toStdString());

        ChooseType(*form, "Firebird");
        ASSERT_TRUE(fs::is_regular_file(StorageIni()));
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(StorageIni()).permissions() & fs::perms::all) << "it holds sealed passwords";
        EXPECT_EQ("<none>", RecordedType());
        EXPECT_FALSE(form->FirebirdToolsPanel->isHidden());
        EXPECT_TRUE(form->SqlServerToolsPanel->isHidden());
        EXPECT_FALSE(form->DbTypeCfgBtn->isHidden());

        answers = {c.Answer};
        form->close();
        EXPECT_EQ((std::vector<std::string>{"Change used database type to 'Firebird'?"}), boxes);
        EXPECT_EQ(c.Recorded, RecordedType());
        EXPECT_EQ(temp.PathOf("shared"),
                  TMemIniFile(temp.PathOf("config/Orbenta/DbSetupTool.ini")).ReadString("Dbase", "DbServerFolder", ""));
    }
    // The next start loads the remembered folder with its kind; closing unchanged asks nothing.
    boxes.clear();
    auto form = NewForm();
    EXPECT_EQ(temp.PathOf("shared"), form->FilesRootEdit->text().toStdString());
    ASSERT_NE(nullptr, form->SelectedFactory());
    EXPECT_EQ("Ob3Firebird", form->SelectedFactory()->Name());
    EXPECT_EQ("Firebird", form->DatabaseTypeComboBox->currentText().toStdString());
    form->close();
    EXPECT_TRUE(boxes.empty());
}

// Every kind the practice's programs open is offered, each with its own panel; the Paradox check
// runs on the folder the configuration names.
TEST_F(ServerInstallFormTest, EveryKindTheProgramsOpenIsOfferedWithItsPanel)
{
    auto form = NewForm();
    std::vector<std::string> offered;
    for (int i = 0; i < form->DatabaseTypeComboBox->count(); ++i)
        offered.push_back(form->DatabaseTypeComboBox->itemText(i).toStdString());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ((std::vector<std::string>{"Firebird", "Firebird (external images)", "Paradox", "SQL Server",
                                        "SQL Server (external images)"}),
              offered);

    LoadFolder(*form, temp.PathOf("shared"));
    struct TCase {
        std::string Caption;
        QWidget* Panel;
    };
    for (const TCase& c : {TCase{"SQL Server", form->SqlServerToolsPanel},
                           TCase{"SQL Server (external images)", form->SqlServerToolsPanel},
                           TCase{"Firebird (external images)", form->FirebirdToolsPanel},
                           TCase{"Paradox", form->ParadoxToolsPanel}}) {
        SCOPED_TRACE(c.Caption);
        ChooseType(*form, c.Caption);
        for (QWidget* panel : {form->SqlServerToolsPanel, form->FirebirdToolsPanel, form->ParadoxToolsPanel})
            EXPECT_EQ(panel == c.Panel, !panel->isHidden());
    }
    answers = {mrYes};
    form->close();
    EXPECT_EQ("Ob3DbParadox", RecordedType());

    // A folder with one of the three tables: the check names the first one missing.
    const std::string tables = temp.PathOf("paradox");
    fs::create_directories(tables);
    WriteWholeFile(tables + "/OBDENT.DB", "");
    {
        TMemIniFile ini(StorageIni());
        ini.WriteString("ObDbParadox", "DbPath", tables);
        ini.UpdateFile();
    }
    boxes.clear();
    form = NewForm();
    EXPECT_EQ("Paradox", form->DatabaseTypeComboBox->currentText().toStdString());
    form->UpdateParadoxDbBtn->click();
    EXPECT_EQ((std::vector<std::string>{"Table obpat missing in database '" + tables + "'"}), boxes);
    form->close();
}

// "Configure" edits the chosen backend's settings on its own page; OK writes them into the file,
// the password sealed, and the window's description follows.
TEST_F(ServerInstallFormTest, ConfigureWritesTheBackendsSettingsIntoTheFile)
{
    auto form = NewForm();
    LoadFolder(*form, temp.PathOf("shared"));
    ChooseType(*form, "Firebird");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TSqlStorageCfgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        auto* frame = dynamic_cast<TFirebirdDbCfgFrame*>(dialog->Frame());
        ASSERT_NE(nullptr, frame);
        seen = true;
        frame->ServerEdit->setText("db.practice/3050");
        frame->UserNameEdit->setText("Orbenta");
        frame->PasswordEdit->setText("s3cret");
        frame->DbPathEdit->setText("/srv/firebird/practice.fdb");
        dialog->OkBtn->click();
        if (dialog->isVisible()) dialog->reject();
    });
    form->DbTypeCfgBtn->click();
    ASSERT_TRUE(seen);
    TMemIniFile ini(StorageIni());
    EXPECT_EQ("db.practice/3050", ini.ReadString("FirebirdDb", "Server", ""));
    EXPECT_EQ("/srv/firebird/practice.fdb", ini.ReadString("FirebirdDb", "DbFilename", ""));
    EXPECT_EQ("s3cret", DecryptStoredDbPassword(ini.ReadString("FirebirdDb", "PasswordEnc", "")));
    EXPECT_EQ(std::string::npos, ReadWholeFile(StorageIni()).find("s3cret"));
    EXPECT_NE(std::string::npos, form->FirebirdDependenciesForm->toPlainText().toStdString().find(
                                     "[Server db.practice/3050 (/srv/firebird/practice.fdb)]"));
    answers = {mrNo};
    form->close();
}

// The passwords the window writes into the storage configuration are sealed with the key of the
// installation's key file in the machine-wide folder a practice shares, the key the practice's
// programs open them with, never with the built-in key.
TEST_F(ServerInstallFormTest, ThePasswordsAreSealedWithTheInstallationsKeys)
{
    const std::string key = "{1B2C3D4E-5F60-7182-93A4-B5C6D7E8F90A}";
    fs::create_directories(temp.PathOf("common"));
    ASSERT_EQ(0, ::chmod(temp.PathOf("common").c_str(), 02770));
    WriteWholeFile(temp.PathOf("common/SettingKeys.ini"), "[SettingKeys]\r\nDatabasePassword=" + key + "\r\n");
    auto form = NewForm();
    LoadFolder(*form, temp.PathOf("shared"));
    ChooseType(*form, "Firebird");
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TSqlStorageCfgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        auto* frame = dynamic_cast<TFirebirdDbCfgFrame*>(dialog->Frame());
        ASSERT_NE(nullptr, frame);
        frame->PasswordEdit->setText("s3cret");
        dialog->OkBtn->click();
        if (dialog->isVisible()) dialog->reject();
    });
    form->DbTypeCfgBtn->click();
    const std::string sealed = TMemIniFile(StorageIni()).ReadString("FirebirdDb", "PasswordEnc", "");
    ASSERT_EQ("!~", sealed.substr(0, 2)) << sealed;
    EXPECT_EQ("s3cret", OpenSealedSettingString(key, sealed.substr(2)));
    answers = {mrNo};
    form->close();
}

// Choosing a language loads the texts in it (English where it has none of its own) and sets the
// captions again.
TEST_F(ServerInstallFormTest, ChoosingALanguageLoadsItsTextsAndSetsTheCaptionsAgain)
{
    auto form = NewForm();
    const LCID before = GlobalLangManager->GetLocaleId();
    for (const auto& [name, langId] : {std::pair{"Deutsch", LANGID(0x07)}, {"English", LANGID(0x09)}}) {
        SCOPED_TRACE(name);
        const int item = form->LanguageComboBox->findText(QString::fromUtf8(name));
        ASSERT_GE(item, 0);
        form->LanguageComboBox->setCurrentIndex(item);
        emit form->LanguageComboBox->activated(item);
        EXPECT_EQ(langId, LANGID(GlobalLangManager->GetLocaleId() & 0xFFFF));
        EXPECT_TRUE(GlobalLangManager->IsActive());
        EXPECT_EQ("Language:", form->LanguageLabel->text().toStdString());
        EXPECT_EQ("Upgrade database", form->UpdateFirebirdDbBtn->text().toStdString());
    }
    GlobalLangManager->SetActive(false);
    GlobalLangManager->SetLocaleId(before);
    GlobalLangManager->SetActive(true);
}

// The main program's own program ini, when it has one, is where the folder goes: the program then
// opens what the installer set up.
TEST_F(ServerInstallFormTest, TheFolderGoesIntoTheMainProgramsIniWhenItHasOne)
{
    WriteWholeFile((fs::create_directories(temp.PathOf("config/Orbenta")), temp.PathOf("config/Orbenta/Orbenta.ini")),
                   "[Options]\nLanguage=us\n");
    auto form = NewForm();
    LoadFolder(*form, temp.PathOf("shared"));
    TMemIniFile ini(temp.PathOf("config/Orbenta/Orbenta.ini"));
    EXPECT_EQ(temp.PathOf("shared"), ini.ReadString("Dbase", "DbServerFolder", ""));
    EXPECT_EQ("us", ini.ReadString("Options", "Language", "")) << "the program's own settings stay";
    EXPECT_FALSE(fs::exists(temp.PathOf("config/Orbenta/DbSetupTool.ini")));
}

// A shared folder this user cannot write: the status says so and why, and neither loading nor
// choosing a kind changes anything in it.
TEST_F(ServerInstallFormTest, AReadOnlySharedFolderGivesAClearMessageAndChangesNothing)
{
    WriteWholeFile((fs::create_directories(temp.PathOf("shared/Config")), StorageIni()),
                   "[Dbase]\r\nDentistDbType=Ob3Firebird\r\n");
    const auto before = Listing(temp.PathOf("shared"));
    const TReadOnlyFolder readOnly(temp.PathOf("shared"));
    if (!readOnly.Ok()) GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    auto form = NewForm();
    LoadFolder(*form, temp.PathOf("shared"));
    const std::string status = form->StatusLabel->text().toStdString();
    EXPECT_EQ(0u, status.find("Server folder is not writable: " + temp.PathOf("shared") + ", ")) << status;
    EXPECT_GT(status.size(), ("Server folder is not writable: " + temp.PathOf("shared") + ", ").size()) << "the reason";
    EXPECT_TRUE(form->DbTypeCfgBtn->isHidden());
    EXPECT_EQ(nullptr, form->SelectedFactory());

    ChooseType(*form, "Firebird");
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find("Server folder is not writable: ")) << boxes[0];
    EXPECT_EQ(nullptr, form->SelectedFactory());
    EXPECT_EQ(-1, form->DatabaseTypeComboBox->currentIndex());
    form->close();
    EXPECT_EQ(before, Listing(temp.PathOf("shared")));
}

// The dependency box lists what the kind needs with an "Install" link for what is missing; a link
// installs through apt-get (through pkexec for a user who is not the administrator) after asking,
// or shows the command to run where that cannot be.
TEST_F(ServerInstallFormTest, MissingDependenciesAreInstalledThroughThePackageManagerOrTheCommandIsShown)
{
    struct TCase {
        const char* Name;
        bool Administrator;
        bool WithPkexec;
        bool AptFails;
        TModalResult Answer;
        std::string ExpectedCalls;
        bool ExpectInstalled;
        std::string Box;  // the box after the question, empty for none
    };
    const std::vector<TCase> cases = {
        {"administrator", true, true, false, mrYes, "apt-get install -y firebird3.0-server\n", true, ""},
        {"user through pkexec", false, true, false, mrYes,
         "pkexec " + fake.PathOf("apt-get") + " install -y firebird3.0-server\napt-get install -y firebird3.0-server\n", true,
         ""},
        {"declined", false, true, false, mrNo, "", false, ""},
        {"failing apt-get", true, true, true, mrYes, "apt-get install -y firebird3.0-server\n", false,
         "Failed to install Firebird server 3.0. An administrator installs it with:\r\n\r\n"
         "sudo apt-get install firebird3.0-server"},
        {"no pkexec", false, false, false, mrYes, "", false,
         "Firebird server 3.0 is not installed. An administrator installs it with:\r\n\r\n"
         "sudo apt-get install firebird3.0-server"},
    };
    Installed("firebird3.0-utils");
    WriteWholeFile((fs::create_directories(temp.PathOf("shared/Config")), StorageIni()),
                   "[Dbase]\r\nDentistDbType=Ob3Firebird\r\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fake.Uninstalled("firebird3.0-server");
        fake.ClearCalls();
        fake.AptFails(c.AptFails);
        setup.Tools = fake.Tools(c.Administrator);
        if (!c.WithPkexec) setup.Tools.Pkexec = temp.PathOf("no-pkexec");
        auto form = NewForm();
        LoadFolder(*form, temp.PathOf("shared"));
        ASSERT_NE(nullptr, form->ShownDependencies());
        ASSERT_EQ(2u, form->ShownDependencies()->size());
        EXPECT_FALSE((*form->ShownDependencies())[0]->Installed());
        EXPECT_TRUE((*form->ShownDependencies())[1]->Installed());
        const std::string html = form->FirebirdDependenciesForm->toHtml().toStdString();
        EXPECT_NE(std::string::npos, html.find("Firebird server 3.0"));
        EXPECT_NE(std::string::npos, html.find("Firebird command-line tools"));
        EXPECT_NE(std::string::npos, html.find("href=\"0\"")) << html;
        EXPECT_EQ(std::string::npos, html.find("href=\"1\"")) << "an installed one has no link";

        boxes.clear();
        answers = {c.Answer};
        emit form->FirebirdDependenciesForm->anchorClicked(QUrl("0"));
        std::vector<std::string> expected;
        if (c.WithPkexec || c.Administrator)
            expected.push_back("Do you want to launch \"apt-get install firebird3.0-server\"?");
        if (!c.Box.empty()) expected.push_back(c.Box);
        EXPECT_EQ(expected, boxes);
        EXPECT_EQ(c.ExpectedCalls, Calls());
        EXPECT_EQ(c.ExpectInstalled, (*form->ShownDependencies())[0]->Installed());
        const std::string after = form->FirebirdDependenciesForm->toHtml().toStdString();
        EXPECT_EQ(!c.ExpectInstalled, after.find("href=\"0\"") != std::string::npos);
        if (c.AptFails) {
            EXPECT_FALSE(form->LogMemo->isHidden());
            EXPECT_NE(std::string::npos, form->LogMemo->toPlainText().toStdString().find("E: Unable to locate package"));
        }
        answers.clear();
        form->close();
    }
}

// dpkg-query itself tells an installed package from one that is not there.
TEST(DebianPackagesTest, DpkgQueryTellsInstalledPackagesFromMissingOnes)
{
    const TPackageTools tools = SystemPackageTools();
    if (::access(tools.DpkgQuery.c_str(), X_OK) != 0) GTEST_SKIP() << "no dpkg-query";
    EXPECT_TRUE(DebianPackageInstalled(tools, "firebird3.0-utils")) << "isql-fb, which the tests use, comes from it";
    EXPECT_FALSE(DebianPackageInstalled(tools, "orbenta-no-such-package"));
}

// The protocol lines of an upgrade become the window's messages; a failure shows the log.
TEST_F(ServerInstallFormTest, TheUpgradesProtocolLinesBecomeItsMessages)
{
    struct TCase {
        std::vector<std::string> Lines;
        std::string Message;
        bool LogShown;
    };
    const std::string noUpgrade = "Upgrade finished successfully.\r\nNo upgrade was performed, because the database was "
                                  "already the newest version (version 1.6).";
    const std::vector<TCase> cases = {
        {{"OLDVER=1.6", "NEWVER=1.6", "ERRORSTR=disk full"}, "Upgrade failed: disk full", true},
        {{"OLDVER=1.3", "NEWVER=1.5"}, "Upgrade failed: see log for more information", true},
        {{"Cannot determine version of database"}, "Upgrade failed: see log for more information", true},
        {{"OLDVER=1.3", "NEWVER=1.6"}, "Upgrade finished successfully.", false},
        {{"OLDVER=1.6", "NEWVER=1.6"}, noUpgrade, false},
        // Keys in any letter case, the later line winning, a value with "=" in it.
        {{"newver=1.2", "OldVer=1.6", "NEWVER=1.6"}, noUpgrade, false},
        {{"OLDVER=1.6", "errorstr=a=b", "NEWVER=1.6"}, "Upgrade failed: a=b", true},
    };
    WriteWholeFile((fs::create_directories(temp.PathOf("shared/Config")), StorageIni()),
                   "[Dbase]\r\nDentistDbType=Ob3Firebird\r\n[FirebirdDb]\r\nDbFilename=/srv/practice.fdb\r\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        auto form = NewForm();
        LoadFolder(*form, temp.PathOf("shared"));
        form->RunUpgrade = [&](const std::string& Key, TScriptOutputStrings& Lines) {
            EXPECT_EQ("Ob3Firebird", Key);
            for (const std::string& line : c.Lines) Lines.AddLine(line);
            return true;
        };
        boxes.clear();
        answers = {mrYes};
        form->UpdateFirebirdDbBtn->click();
        ASSERT_EQ(2u, boxes.size());
        EXPECT_EQ("Are you sure you want to upgrade the database?\r\n\r\nServer  (/srv/practice.fdb)\r\n\r\n"
                  "Warning: always first make a backup.",
                  boxes[0]);
        EXPECT_EQ(c.Message, boxes[1]);
        EXPECT_EQ(c.LogShown, !form->LogMemo->isHidden());
        EXPECT_NE(std::string::npos, form->LogMemo->toPlainText().toStdString().find(c.Lines.back()));
        form->close();
    }
    // Answering No runs nothing.
    auto form = NewForm();
    LoadFolder(*form, temp.PathOf("shared"));
    bool ran = false;
    form->RunUpgrade = [&](const std::string&, TScriptOutputStrings&) { return ran = true; };
    boxes.clear();
    answers = {mrNo};
    form->UpdateFirebirdDbBtn->click();
    EXPECT_EQ(1u, boxes.size());
    EXPECT_FALSE(ran);
}

// The real upgrade of a database of an older schema, through the window: upgraded first, then
// already the newest.
TEST_F(ServerInstallFormTest, AnOlderDatabaseIsUpgradedThenFoundCurrent)
{
    const std::string database = temp.PathOf("practice.fdb");
    dbsetuptest::CreateFbDatabaseOfVersion(database, "1.3");
    WriteWholeFile((fs::create_directories(temp.PathOf("shared/Config")), StorageIni()),
                   "[Dbase]\r\nDentistDbType=Ob3Firebird\r\n[FirebirdDb]\r\nDbFilename=" + database + "\r\n");
    auto form = NewForm();
    LoadFolder(*form, temp.PathOf("shared"));
    for (const std::string& expected :
         {std::string("Upgrade finished successfully."),
          std::string("Upgrade finished successfully.\r\nNo upgrade was performed, because the database was already the "
                      "newest version (version 1.6).")}) {
        boxes.clear();
        answers = {mrYes};
        form->UpdateFirebirdDbBtn->click();
        ASSERT_EQ(2u, boxes.size()) << form->LogMemo->toPlainText().toStdString();
        EXPECT_EQ(expected, boxes[1]) << form->LogMemo->toPlainText().toStdString();
    }
    EXPECT_EQ("1.6", dbsetuptest::StoredFbVersion(dbsetuptest::TIsqlLogin(database)));
}

// Whether the child Pid has ended (a zombie not yet waited for), without reaping it.
bool Ended(pid_t Pid)
{
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// The main program's log says its main window is ready; false when it ended or stalled first.
bool ReachesMainWindow(const std::string& LogFile, pid_t Pid, std::string& Log)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(LogFile);
        std::stringstream text;
        text << in.rdbuf();
        Log = text.str();
        if (Log.find("Main window ready") != std::string::npos) return true;
        int status = 0;
        if (::waitpid(Pid, &status, WNOHANG) == Pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// An administrator creates the practice's Firebird database on its server through the window and
// selects it; the main program of a workstation user then opens it.
TEST_F(ServerInstallFormTest, AFirebirdDatabaseCreatedOnTheServerIsOpenedByTheMainProgram)
{
    if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
    fbtest::TFbTestServer server;
    server.Start();
    // The workstation's program ini, as the main program's first start makes it from the default.
    fs::create_directories(temp.PathOf("config/Orbenta"));
    fs::copy_file(fs::path(OB_ORBENTA_EXE).parent_path() / "Orbenta.ini", temp.PathOf("config/Orbenta/Orbenta.ini"));
    const std::string database = server.DataFolder() + "/practice.fdb";

    auto form = NewForm();
    LoadFolder(*form, temp.PathOf("shared"));
    ChooseType(*form, "Firebird");
    form->cbEnableSecureMode->setChecked(true);
    bool dialogSeen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TCreateDbFirebirdForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        dialogSeen = true;
        // A server without a port gets the standard one; this one has its own.
        dialog->ServerEdit->setText(QString::fromStdString(server.Server()));
        dialog->AdminPasswordEdit->setText(QString::fromStdString(server.Password()));
        dialog->DatabaseFileEdit->setText(QString::fromStdString(database));
        dialog->CreateBtn->click();
        if (dialog->isVisible()) dialog->reject();
    });
    answers = {mrYes};
    form->CreateFirebirdDbBtn->click();
    ASSERT_TRUE(dialogSeen);
    ASSERT_EQ(2u, boxes.size()) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ("The new database is created successfully in " + server.DataFolder() + "/.", boxes[0]);
    EXPECT_EQ("Should the created database be selected for use?", boxes[1]);
    EXPECT_EQ("1", TMemIniFile(temp.PathOf("shared/Config/CommonSettings.ini")).ReadString("Options", "eam", ""));
    TMemIniFile storage(StorageIni());
    EXPECT_EQ(database, storage.ReadString("FirebirdDb", "DbFilename", ""));
    EXPECT_EQ(server.Server(), storage.ReadString("FirebirdDb", "Server", ""));
    EXPECT_EQ("Orbenta", storage.ReadString("FirebirdDb", "User", ""));
    EXPECT_EQ("", storage.ReadString("FirebirdDb", "Password", "")) << "no password in the clear";
    EXPECT_NE(std::string::npos, ReadWholeFile(StorageIni()).find("PasswordEnc="));
    EXPECT_EQ(std::string::npos, ReadWholeFile(StorageIni()).find(server.Password())) << "the administrator's is kept nowhere";
    // Both users' passwords are sealed with the installation's keys, which the workstation's
    // program loads from the same key file.
    for (const char* sealedKey : {"PasswordEnc", "BackupPasswordEnc"})
        EXPECT_EQ("!~", storage.ReadString("FirebirdDb", sealedKey, "").substr(0, 2)) << sealedKey;
    EXPECT_TRUE(fs::is_regular_file(temp.PathOf("config/Orbenta/SettingKeys.ini")));

    // An upgrade on the server asks for the administrator's password for its run; cancelled, it
    // runs nothing; given, it finds the new database current.
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "password given" : "cancelled");
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            asked = true;
            EXPECT_EQ(QLineEdit::Password, dialog->textEchoMode());
            if (!given) return dialog->reject();
            dialog->setTextValue(QString::fromStdString(server.Password()));
            dialog->accept();
        });
        boxes.clear();
        answers = {mrYes};
        form->UpdateFirebirdDbBtn->click();
        EXPECT_TRUE(asked);
        ASSERT_EQ(given ? 2u : 1u, boxes.size()) << form->LogMemo->toPlainText().toStdString();
        if (given) {
            EXPECT_EQ("Upgrade finished successfully.\r\nNo upgrade was performed, because the database was already "
                      "the newest version (version 1.6).",
                      boxes[1]) << form->LogMemo->toPlainText().toStdString();
        }
    }
    EXPECT_EQ(std::string::npos, ReadWholeFile(StorageIni()).find(server.Password()));
    boxes.clear();
    answers = {mrYes};
    form->close();
    EXPECT_EQ((std::vector<std::string>{"Change used database type to 'Firebird'?"}), boxes);
    EXPECT_EQ("Ob3Firebird", RecordedType());
    EXPECT_EQ(temp.PathOf("shared"),
              TMemIniFile(temp.PathOf("config/Orbenta/Orbenta.ini")).ReadString("Dbase", "DbServerFolder", ""));
    form.reset();

    // The workstation user's main program, on the home the installer wrote into.
    for (const char* folder : {"home", "data", "cache", "run", "fblock", "tmp"}) fs::create_directories(temp.PathOf(folder));
    ::chmod(temp.PathOf("run").c_str(), 0700);
    ::chmod(temp.Path().c_str(), 0755);
    std::vector<std::string> folders;
    for (const char* folder : {"home", "data", "config", "cache", "run", "fblock", "tmp", "shared", "common"})
        folders.push_back(temp.PathOf(folder));
    std::vector<std::string> command = testing_support::AsInstallerProgramUser(folders);
    for (const std::string& a :
         {std::string("/usr/bin/env"), "HOME=" + temp.PathOf("home"), "XDG_CONFIG_HOME=" + temp.PathOf("config"),
          "XDG_DATA_HOME=" + temp.PathOf("data"), "XDG_CACHE_HOME=" + temp.PathOf("cache"),
          "XDG_RUNTIME_DIR=" + temp.PathOf("run"), "FIREBIRD_LOCK=" + temp.PathOf("fblock"), "TMPDIR=" + temp.PathOf("tmp"),
          "ORBENTA_COMMON_DATA=" + temp.PathOf("common"), std::string("QT_QPA_PLATFORM=offscreen"),
          std::string(OB_ORBENTA_EXE)})
        command.push_back(a);
    testing_support::TChildProcess program(command.front(), std::vector<std::string>(command.begin() + 1, command.end()));
    ASSERT_TRUE(program.Started());
    std::string log;
    const bool ready = ReachesMainWindow(temp.PathOf("data/Orbenta/Logs/Orbenta.log"), program.Pid(), log);
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(0, program.Wait());
    ASSERT_TRUE(ready) << log;
    EXPECT_EQ(std::string::npos, log.find("failure")) << log;
    // It opened the shared folder's database, of the current schema.
    EXPECT_NE(std::string::npos, log.find("LoadDBCfg: '" + temp.PathOf("shared") + "'")) << log;
    EXPECT_NE(std::string::npos, log.find("DbVersion: 1.6")) << log;

    // The program worked on the installer's database as its application user.
    TMemIniFile written(StorageIni());
    const std::string password = DecryptStoredDbPassword(written.ReadString("FirebirdDb", "PasswordEnc", ""));
    const testing_support::TToolResult stored = testing_support::RunToolCapture(
        {OB_ISQL_FB, "-q", "-bail"},
        "CONNECT '" + server.Server() + ":" + database + "' USER 'Orbenta' PASSWORD '" + password +
            "';\nSET LIST ON;\nSELECT SETTINGSVALUE FROM SETTING WHERE SETTINGSNAME = 'ObDataVersion';\n");
    EXPECT_EQ(0, stored.ExitCode) << stored.Output;
    EXPECT_TRUE(std::regex_search(stored.Output, std::regex(R"(SETTINGSVALUE +\d+\s)"))) << stored.Output;
}

// The installation (cmake --install, component dbsetup, into a prefix of the test) holds the
// program with its desktop entry and icon, and the workstations' setup program; the installed program, started by a user who is not root,
// loads the shared folder it remembers and makes its Config folder there.
TEST(InstalledDbSetupToolTest, TheInstalledProgramWithItsDesktopEntryStartsOnTheRememberedFolder)
{
    TTempFolder root("dbsetuptool-installed");
    ::chmod(root.Path().c_str(), 0755);
    const std::string prefix = root.PathOf("prefix");
    const testing_support::TToolResult install = testing_support::RunToolCapture(
        {OB_CMAKE_COMMAND, "--install", OB_BUILD_TREE, "--prefix", prefix, "--component", "dbsetup"});
    ASSERT_EQ(0, install.ExitCode) << install.Output;
    const std::string desktop = prefix + "/share/applications/orbenta-dbsetup.desktop";
    for (const std::string& file : {prefix + "/bin/DbSetupTool", prefix + "/bin/DbDriverSetupTool", desktop,
                                    prefix + "/share/icons/hicolor/scalable/apps/orbenta.svg"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
        const testing_support::TToolResult valid = testing_support::RunToolCapture({"/usr/bin/desktop-file-validate", desktop});
        EXPECT_EQ(0, valid.ExitCode) << valid.Output;
        EXPECT_EQ("", valid.Output);
    }
    EXPECT_NE(std::string::npos, ReadWholeFile(desktop).find("Exec=\"" + prefix + "/bin/DbSetupTool\"\n"));

    // The administrator's home, with the folder a former run remembered.
    for (const char* folder : {"home", "config/Orbenta", "shared", "run", "common"}) fs::create_directories(root.PathOf(folder));
    ::chmod(root.PathOf("run").c_str(), 0700);
    WriteWholeFile(root.PathOf("config/Orbenta/DbSetupTool.ini"), "[Dbase]\nDbServerFolder=" + root.PathOf("shared") + "\n");
    std::vector<std::string> command = testing_support::AsInstallerProgramUser(
        {root.PathOf("home"), root.PathOf("config"), root.PathOf("shared"), root.PathOf("run"), root.PathOf("common")});
    for (const std::string& a : {std::string("/usr/bin/env"), "HOME=" + root.PathOf("home"),
                                 "XDG_CONFIG_HOME=" + root.PathOf("config"), "XDG_RUNTIME_DIR=" + root.PathOf("run"),
                                 "ORBENTA_COMMON_DATA=" + root.PathOf("common"),
                                 std::string("QT_QPA_PLATFORM=offscreen"), prefix + "/bin/DbSetupTool"})
        command.push_back(a);
    testing_support::TChildProcess program(command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
                                           true);
    ASSERT_TRUE(program.Started());
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::is_directory(root.PathOf("shared/Config")) && !Ended(program.Pid()) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::is_directory(root.PathOf("shared/Config")));
    // Its start loaded the installation's keys: the user's own key file, the common folder being
    // no folder a group shares.
    EXPECT_TRUE(fs::is_regular_file(root.PathOf("config/Orbenta/SettingKeys.ini")));
    EXPECT_FALSE(Ended(program.Pid())) << "the program ended by itself";
    program.Kill();
}

// The SQL Server creation dialog against a SQL Server of the tests' own: a field that is no number
// is refused before the server is reached, empty number fields take their defaults, and an
// Express edition is created on only after the user agrees.
TEST_F(ServerInstallFormTest, TheSqlServerDialogChecksItsNumbersAndAsksBeforeCreatingOnAnExpressEdition)
{
    struct TCase {
        const char* Name;
        std::string DataSize;  // typed into "Database size (GB)"
        std::string Edition;
        std::deque<TModalResult> Answers;
        std::vector<std::string> Boxes;
        bool Created;
    };
    const std::string express = "The specified SQL server 'db\\main' is an express version and has therefore limited "
                                "storage.\r\n\r\nAre you sure you want to create the database on this server?";
    const std::string created = "The new database is created successfully in D:\\Data.";
    const std::vector<TCase> cases = {
        {"no number", "2x", "Standard Edition", {}, {"Value '2x' of 'Database size (GB)' is not a number"}, false},
        {"express declined", "", "Express Edition (64-bit)", {mrNo}, {express}, false},
        {"express agreed", "5", "Express Edition (64-bit)", {mrYes}, {express, created}, true},
        {"standard", "", "Standard Edition (64-bit)", {}, {created}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        dbsetuptest::TFakeMsSqlServer server;
        server.Edition = c.Edition;
        server.OnVersion = [&](const std::string&) { server.Columns.insert("Settings.ScopeID:int"); };
        TDbMsSqlParams params(*GlobalLangManager);
        params.OpenSession = [&](const odbc::TOdbcConnectParams&) { return server.Open(); };
        TCreateDbMsSqlForm form(nullptr, params);
        form.ServerEdit->setText("db\\main");
        form.DatabaseFolderEdit->setText("D:\\Data");
        form.DataSizeEdit->setText(QString::fromStdString(c.DataSize));
        form.WindowsAuthenticationCk->setChecked(false);
        EXPECT_TRUE(form.LoginEdit->isEnabled());
        form.WindowsAuthenticationCk->setChecked(true);
        EXPECT_FALSE(form.LoginEdit->isEnabled()) << "Windows authentication needs no login";
        boxes.clear();
        answers = c.Answers;
        form.CreateBtn->click();
        EXPECT_EQ(c.Boxes, boxes);
        EXPECT_EQ(c.Created ? QDialog::Accepted : 0, form.result());
        const std::vector<std::string> statements = server.Session.Statements();
        const bool create = std::any_of(statements.begin(), statements.end(),
                                        [](const std::string& s) { return s.find("create database") != std::string::npos; });
        EXPECT_EQ(c.Created, create);
        if (c.DataSize == "2x") {
            EXPECT_EQ(0, server.Opened);
        }
        if (!c.Created) continue;
        EXPECT_EQ(c.DataSize.empty() ? 1 : 5, params.DataFileSize);
        EXPECT_EQ(100, params.LogSize);
        EXPECT_EQ(-1, params.DataFileMaximum);
        EXPECT_EQ(1, params.NumberOfDataFiles);
    }
}

TEST(CreateDbFormsTest, AFirebirdServerWithoutAPortGetsTheStandardOne)
{
    const std::pair<std::string, std::string> cases[] = {
        {"db.practice", "db.practice/3050"}, {"db.practice/30500", "db.practice/30500"}, {"", ""}, {"10.0.0.5", "10.0.0.5/3050"}};
    for (const auto& [typed, used] : cases) EXPECT_EQ(used, FbServerWithPort(typed)) << typed;
}

}  // namespace
}  // namespace orbenta
