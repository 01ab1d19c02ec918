// A fixture for tests of the program as an installation holds it: the build tree's installation
// (the program's components and the test component "testfakes", which brings the test packages
// and the fake vendor libraries) is linked into a prefix of the test's own, this test program is
// linked into the prefix's bin folder beside the installed program and runs the current test there, so that it
// finds the packages in the installation's lib/orbenta/Drivers, the modules and the vendor
// libraries in lib/orbenta, as the program does. A test body starts with
// `if (Delegated()) return;`: the first run only hands the test to the installed copy.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/packages/DriverManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/UserCommand.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/ProgramFiles.h"
#include "settings_ui/devices/ConfigDevForm.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {

// The main window's CT page as it is now (opening a patient builds it anew). The page has no
// meta-object of its own: findChild would take any widget for it.
inline TCtViewPage* CtPage(QWidget& Window)
{
    for (QWidget* widget : Window.findChildren<QWidget*>())
        if (auto* page = dynamic_cast<TCtViewPage*>(widget)) return page;
    return nullptr;
}

// The lines of a text file (a stand-in's record of its calls); none when it cannot be read.
inline std::vector<std::string> FileLines(const std::string& Path)
{
    std::vector<std::string> lines;
    std::ifstream in(Path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A package's dialog named Name, once it is the modal window (the package's classes are its own:
// its dialogs are known by their names).
inline QWidget* ModalNamed(const char* Name)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->objectName() == Name ? modal : nullptr;
}

// Whether this program runs from an installation (<prefix>/bin beside <prefix>/lib/orbenta).
inline bool RunsInstalled()
{
    return fs::is_directory(fs::path(ExecutableFolder()).parent_path() / "lib" / "orbenta");
}

class InstalledDriverTest : public WindowOnDatabaseTest {
protected:
    void SetUp() override
    {
        if (!RunsInstalled()) {
            delegated_ = true;
            RunInstalled();
            return;
        }
        // The program under test runs as a user who is not root, whoever runs the tests.
        ASSERT_FALSE(testing_support::TestRunsAsRoot()) << "the installed copy runs as root";
        WindowOnDatabaseTest::SetUp();
    }
    void TearDown() override
    {
        if (delegated_) return;
        WindowOnDatabaseTest::TearDown();
    }

    // Whether this run only handed the test to the installed copy.
    bool Delegated() const { return delegated_; }

    // Links the build tree's installation into a prefix of the test's own, links this program
    // beside the installed one and runs the current test there; its output is passed on.
    static void RunInstalled()
    {
        const fs::path runs = fs::path(OB_BUILD_TREE) / "installed-tests";
        fs::create_directories(runs);
        testing_support::TTempFolder installation("run", runs);
        const fs::path prefix = installation.Path() / "prefix";
        LinkSharedInstallation(runs, prefix);
        if (::testing::Test::HasFatalFailure()) return;
        const fs::path copy = prefix / "bin" / fs::path(ExecutablePath()).filename();
        LinkOrCopy(ExecutablePath(), copy);
        testing_support::TTempFolder root("installed-drivers");
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The engine's lock files of the run are its own: a stopped engine of another test on the
        // machine cannot hold it up.
        const std::string locks = root.PathOf("fblock");
        fs::create_directories(locks);
        testing_support::TCommandLine command{
            copy.string(), {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()}};
        if (testing_support::TestRunsAsRoot()) {
            const std::string home = root.PathOf("home");
            const std::string tmp = root.PathOf("tmp");
            fs::create_directories(tmp);
            GiveTo(installation.Path(), false);
            GiveTo(prefix / "share", true);
            GiveTo(root.Path(), true);
            ASSERT_TRUE(testing_support::MakeHomeOf(InstalledTestUser, home)) << home;
            if (::testing::Test::HasFatalFailure()) return;
            command = testing_support::CommandAsUser({InstalledTestUser, std::nullopt, home, tmp, {}}, command.Program,
                                                     command.Arguments);
        }
        ::setenv("FIREBIRD_LOCK", locks.c_str(), 1);
        testing_support::TChildProcess run(command.Program, command.Arguments, true);
        ASSERT_TRUE(run.Started());
        std::string output;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const std::optional<std::string> line = left.count() > 0 ? run.ReadLine(left) : std::nullopt;
            if (!line) break;
            std::printf("  | %s\n", line->c_str());
            std::fflush(stdout);
            output += *line + "\n";
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            run.Kill();
            ::unsetenv("FIREBIRD_LOCK");
            FAIL() << "the test stalled in the installation";
        }
        const int exitCode = run.Wait();
        ::unsetenv("FIREBIRD_LOCK");
        EXPECT_EQ(0, exitCode) << "the test failed in the installation";
        EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << "the test did not run there";
    }

    // The user the installed copy runs as when the tests run as root (an id nobody else uses).
    static constexpr uid_t InstalledTestUser = 61206;

    // Folder and the folders below it become the test user's, with Files its files too. The
    // prefix's folders are the run's own, but its files outside the copied data folder (share)
    // are links of the shared installation: changing one would change the shared file.
    static void GiveTo(const fs::path& Folder, bool Files)
    {
        const auto give = [](const fs::path& Path) {
            ASSERT_EQ(0, ::lchown(Path.c_str(), InstalledTestUser, InstalledTestUser)) << Path << ": " << std::strerror(errno);
        };
        give(Folder);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Folder)) {
            if (Files || entry.symlink_status().type() == fs::file_type::directory) give(entry.path());
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    // One installation of the build tree (the program's components and the test component) is
    // kept in Runs and brought up to date under a lock, which costs little once it is: cmake
    // copies only what changed, replacing a file rather than writing into it. Each test gets hard
    // links of it, so that a run holds one copy of the installation whatever the number of tests
    // running at once, and a test may still take files away from its own prefix.
    static void LinkSharedInstallation(const fs::path& Runs, const fs::path& Prefix)
    {
        const int lock = ::open((Runs / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_LE(0, lock) << std::strerror(errno);
        ASSERT_EQ(0, ::flock(lock, LOCK_EX)) << std::strerror(errno);
        const std::string shared = (Runs / "shared").string();
        for (const std::vector<std::string>& component :
             {std::vector<std::string>{}, std::vector<std::string>{"--component", "testfakes"}}) {
            std::vector<std::string> args = {"--install", OB_BUILD_TREE, "--prefix", shared};
            args.insert(args.end(), component.begin(), component.end());
            testing_support::TChildProcess install(OB_CMAKE_COMMAND, args, true);
            std::string output;
            while (const std::optional<std::string> line = install.ReadLine(std::chrono::seconds(120))) output += *line + "\n";
            const int status = install.Wait();
            if (status != 0) ::close(lock);
            ASSERT_EQ(0, status) << output;
        }
        std::error_code error;
        fs::create_directories(Prefix, error);
        for (const fs::directory_entry& top : fs::directory_iterator(shared, error)) {
            const fs::path to = Prefix / top.path().filename();
            if (top.path().filename() == "share")
                CopyRelocated(top.path(), to, shared, Prefix.string(), error);
            else
                fs::copy(top.path(), to,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::create_hard_links,
                         error);
            if (error) break;
        }
        ::close(lock);
        ASSERT_FALSE(error) << "cannot link " << shared << " into " << Prefix << ": " << error.message();
    }

    // The data folder is small and is what names the prefix it was installed into (desktop files,
    // the registry stand-ins) or is written by the fake vendor programs (their ini files): it is
    // copied, with the shared prefix's path replaced by the test's own.
    static void CopyRelocated(const fs::path& From, const fs::path& To, const std::string& SharedPrefix,
                              const std::string& Prefix, std::error_code& Error)
    {
        fs::copy(From, To, fs::copy_options::recursive | fs::copy_options::copy_symlinks, Error);
        if (Error) return;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(To, Error)) {
            if (!file.is_regular_file() || file.is_symlink()) continue;
            std::string text = testing_support::ReadWholeFile(file.path());
            bool changed = false;
            for (std::size_t at = text.find(SharedPrefix); at != std::string::npos; at = text.find(SharedPrefix, at + Prefix.size())) {
                text.replace(at, SharedPrefix.size(), Prefix);
                changed = true;
            }
            if (changed) std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << text;
        }
    }

    // A hard link of From at To, or a copy where the two lie on different file systems.
    static void LinkOrCopy(const fs::path& From, const fs::path& To)
    {
        std::error_code error;
        fs::create_hard_link(From, To, error);
        if (error) fs::copy_file(From, To);
    }

    // isql-fb: the one stored image's pixel size across and down, in micrometres.
    void ExpectStoredPixelSize(double Across, double Down)
    {
        const std::vector<std::string> rows = Rows("select XMUPERD, YMUPERD from IMAGE;");
        ASSERT_EQ(1u, rows.size());
        std::istringstream values(rows[0]);
        double width = 0, height = 0;
        char bar = 0;
        values >> width >> bar >> height;
        EXPECT_NEAR(Across, width, 0.001) << rows[0];
        EXPECT_NEAR(Down, height, 0.001) << rows[0];
    }

    std::vector<std::unique_ptr<TDriverSettings>> StoredXrayConfigurations()
    {
        std::vector<std::unique_ptr<TDriverSettings>> list;
        core->GetDriverConfigurations(DriverTypeBit(dtImageAcquire), dcsCommon, list);
        return list;
    }

    // In the device dialog's X-ray drivers page: adds a configuration of the driver listed as
    // Listed; Settings runs on the driver's own settings dialog (named SettingsName), then its
    // button OkButton. Without SettingsName the driver shows no settings dialog.
    void AddConfiguration(const std::string& Listed, const char* SettingsName,
                          const std::function<void(QDialog&)>& Settings, const char* OkButton = "OKBtn")
    {
        ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); }, [&](TConfigDevForm& Form) {
            Form.OptionsNb->setCurrentWidget(Form.findChild<QWidget*>("XrayDriversPage"));
            const QList<QListWidgetItem*> found =
                Form.XrayDriversLb->findItems(QString::fromStdString(Listed), Qt::MatchExactly);
            ASSERT_EQ(1, found.size()) << Listed;
            Form.XrayDriversLb->setCurrentItem(found.front());
            if (SettingsName == nullptr) {
                Form.XrayCfgAddBtn->click();
                return;
            }
            ASSERT_TRUE(WithModalForm<QDialog>([&] { Form.XrayCfgAddBtn->click(); },
                                               [&](QDialog& Dialog) {
                                                   ASSERT_EQ(SettingsName, Dialog.objectName().toStdString());
                                                   Settings(Dialog);
                                               },
                                               OkButton));
        }, "CancelBtn"));
    }

    // The three-step sequence "Three images" in the sequence box; its steps name no tooth, whose
    // default turn would turn the stored picture.
    static void StoreThreeStepSequence()
    {
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("ImageSeq", 20);
        ASSERT_NE(nullptr, ini);
        ini->WriteInteger("Three images", "NumberOf", 3);
        for (int n = 1; n <= 3; ++n) ini->WriteString("Three images", "ToothPos" + std::to_string(n), "");
        ini->UpdateFile();
    }

    // From the input form: the sequence chosen, the driver source named Source acquires all steps.
    void AcquireSequence(const std::string& Source, int Saved)
    {
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            int index = -1;
            for (int i = 0; Form.findChild<QAction*>(QString("DriverSourceItem%1").arg(i)) != nullptr; ++i)
                if (Form.findChild<QAction*>(QString("DriverSourceItem%1").arg(i))->text().toStdString() == Source) index = i;
            ASSERT_LE(0, index) << Source;
            auto* box = Form.findChild<QComboBox*>("ImgSeqCb");
            ASSERT_EQ(2, box->count());
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);
            ASSERT_NE(nullptr, Form.Sequence().Current());
            ASSERT_TRUE(Form.DriverSourceItemClick(index)) << FirstBox();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.SavedCount() + (Form.IsImageShown() ? 1 : 0) >= Saved; },
                                           std::chrono::seconds(30)))
                << Form.SavedCount() << " stored, shown " << Form.IsImageShown() << "; " << AllBoxes();
            if (Form.SavedCount() < Saved) Form.findChild<QPushButton*>("InsertBtn")->click();
            EXPECT_EQ(Saved, Form.SavedCount()) << FirstBox();
        });
        ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();
    }

    // The user switches the X-ray simulation on in the device settings.
    void SwitchOnXraySimulation()
    {
        ASSERT_TRUE(WithModalForm<TConfigDevForm>([&] { Item("CfgDevSettingsItem")->trigger(); },
                                                  [&](TConfigDevForm& Form) {
                                                      if (!Form.SimulateDigitalXrayCk->isChecked())
                                                          Form.SimulateDigitalXrayCk->click();
                                                      Form.OKBtn->click();
                                                  },
                                                  "OKBtn"));
    }

    // From the input form: the first driver source, listed as Source, takes one picture, which is
    // stored. Expose is run once, as soon as Armed tells that the sensor waits for the exposure.
    void AcquireOneImage(const std::string& Source, const std::function<bool()>& Armed,
                         const std::function<void()>& Expose)
    {
        QTimer exposure;
        bool exposed = false;
        QObject::connect(&exposure, &QTimer::timeout, [&] {
            if (exposed || !Armed()) return;
            exposed = true;
            Expose();
        });
        exposure.start(20);
        AcquireOneImage(Source);
        exposure.stop();
        EXPECT_TRUE(exposed);
    }

    // The same for a source whose picture comes without an exposure (a plate, a program's file).
    void AcquireOneImage(const std::string& Source)
    {
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            QAction* source = Form.findChild<QAction*>("DriverSourceItem0");
            ASSERT_NE(nullptr, source) << FirstBox();
            EXPECT_EQ(Source, source->text().toStdString());
            ASSERT_TRUE(Form.DriverSourceItemClick(0)) << AllBoxes();
            ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << AllBoxes();
            Form.findChild<QPushButton*>("InsertBtn")->click();
            EXPECT_EQ(1, Form.SavedCount()) << AllBoxes();
        });
        ASSERT_TRUE(shown) << "no form was shown; " << FirstBox();
    }

    // From the input form: the first driver source's dialog, named Dialog, opens but takes no
    // picture; once a message box was shown it is closed by its "CloseBtn". Its status line then
    // (empty when it has none).
    std::string AcquireRefused(const char* Dialog)
    {
        std::string status;
        QTimer close;
        QObject::connect(&close, &QTimer::timeout, [&] {
            if (QWidget* dialog = ModalNamed(Dialog); dialog != nullptr && !boxes.empty()) {
                if (auto* panel = dialog->findChild<QLabel*>("StatusPanel")) status = panel->text().toStdString();
                dialog->findChild<QToolButton*>("CloseBtn")->click();
            }
        });
        close.start(50);
        const bool shown = WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, [&](TInputFormMx& Form) {
            Form.DriverSourceItemClick(0);
            EXPECT_FALSE(Form.IsImageShown());
        });
        close.stop();
        EXPECT_TRUE(shown);
        return status;
    }

    // The stored picture of the patient's image Index as djpeg shows it, with its corners: Order
    // 1 when it grows in reading order (upright), -1 when it falls (upright and inverted).
    void ExpectStoredUpright(int Index, int Width, int Height, int Order)
    {
        int32_t kind = 0;
        const std::string bytes = StoredBytes(*window->PhotoList()->GetItem(Index), kind);
        ASSERT_GE(bytes.size(), 2u);
        ASSERT_EQ('\xFF', bytes[0]) << "stored kind " << kind;
        const orbenta::testing::TPnm picture = Djpeg(bytes);
        ASSERT_EQ(Width, picture.Width);
        ASSERT_EQ(Height, picture.Height);
        SCOPED_TRACE(std::to_string(picture.At(0, 0, 0)) + " " + std::to_string(picture.At(Width - 1, 0, 0)) + " " +
                     std::to_string(picture.At(0, Height - 1, 0)) + " " +
                     std::to_string(picture.At(Width - 1, Height - 1, 0)) + " mid " +
                     std::to_string(picture.At(Width / 2, Height / 2, 0)));
        const int topLeft = Order * picture.At(0, 0, 0);
        const int topRight = Order * picture.At(Width - 1, 0, 0);
        const int bottomLeft = Order * picture.At(0, Height - 1, 0);
        const int bottomRight = Order * picture.At(Width - 1, Height - 1, 0);
        EXPECT_LT(topLeft, topRight);
        EXPECT_LT(topRight, bottomLeft);
        EXPECT_LT(bottomLeft, bottomRight);
        EXPECT_GT(bottomLeft - topRight, 100);
    }

    std::string AllBoxes() const
    {
        std::string all;
        for (const std::string& box : boxes) all += box + " | ";
        return all;
    }

    bool delegated_ = false;
};

}  // namespace orbenta::window_flow_test
