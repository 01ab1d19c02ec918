// The scanner driver layer: loading the stand-in library of each version, the scanner
// installation's configuration read from a registry stand-in and a scanner ini file of the test's,
// and the status thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "acquisition/vistascan/VistaScanThread.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

QCoreApplication& App()
{
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
    // static. The application is made by the first test that asks, shared by later ones and not
    // deleted.
    static int argc = 1;
    static char name[] = "acquisition_vistascan_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Gives each test a temporary folder that serves as registry and scanner installation, a cleared
// driver state, and a record in shown_ of the messages the driver would have put on screen.
class VistaScanDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answering mrOk at once keeps a message from waiting for a user. The texts are kept in
        // order, so a test can demand exactly one message or none.
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            shown_.push_back(Request.Text);
            return mrOk;
        });
        // Copied into a string before setenv, which may invalidate the pointer getenv returned. An
        // empty copy makes TearDown remove the variable again.
        const char* registry = std::getenv("ORBENTA_REGISTRY_DIR");
        oldRegistry_ = registry != nullptr ? registry : "";
        ::setenv("ORBENTA_REGISTRY_DIR", folder_.PathOf("registry").c_str(), 1);
        fs::create_directories(folder_.PathOf("registry"));
        // The driver state outlives a single test, so choices left by an earlier one would
        // otherwise count as stored choices here.
        VistaScanState() = {};
    }
    void TearDown() override
    {
        UnloadVistaScan();
        SetVistaScanFolder("");
        // The provider set in SetUp captures this, so it has to be replaced before the fixture is
        // destroyed.
        SetMessageDialogProvider(previous_);
        if (oldRegistry_.empty())
            ::unsetenv("ORBENTA_REGISTRY_DIR");
        else
            ::setenv("ORBENTA_REGISTRY_DIR", oldRegistry_.c_str(), 1);
    }
    // The registry names the scanner software and its ini file, a copy of the fixture.
    std::string InstallScanner(const std::string& Ini = {})
    {
        const std::string ini = folder_.PathOf("VistaScan.ini");
        if (Ini.empty())
            fs::copy_file(OB_VISTASCAN_TEST_INI, ini, fs::copy_options::overwrite_existing);
        else
            std::ofstream(ini) << Ini;
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the driver reads it.
        std::ofstream(folder_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"))
            << "[Software\\Duerr\\VistaScan]\nVistaScanEasyApp= /opt/vistascan/VistaEasy /scan\nIniFile=" << ini << "\n";
        return ini;
    }
    // The chosen section of each kind, in the order intra-oral standard, endo, occlusal,
    // panoramic, ceph. An index counts from 0 while sections count from 1, so 2 means Param_#3; -1
    // means that no section was chosen.
    std::array<int32_t, 5> Indices() const
    {
        std::array<int32_t, 5> result{};
        for (size_t i = 0; i < 5; ++i) result[i] = VistaScanState().ParamSets[i].Index;
        return result;
    }

    testing_support::TTempFolder folder_{"vistascandrv"};
    std::vector<std::string> shown_;
    TMessageDialogProvider previous_;
    std::string oldRegistry_;
};

TEST_F(VistaScanDriverTest, OnlyALibraryOfVersion5010OrLaterIsKept)
{
    const std::string versions = OB_VISTASCAN_VERSIONS_DIR;
    const struct {
        std::string Folder;
        bool Kept;
    } cases[] = {
        {versions + "/v5009", false},
        {versions + "/unversioned", false},
        {versions + "/vendor/vistascan", true},
        {versions + "/v5100", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        shown_.clear();
        SetVistaScanFolder(c.Folder);
        EXPECT_EQ(c.Kept, LoadVistaScan());
        EXPECT_EQ(c.Kept, VistaScanLoaded());
        // A refused library must leave no entry point behind, so the function table is checked as
        // well as the loaded flag.
        EXPECT_EQ(c.Kept, VistaScan().Get_Status != nullptr);
        if (c.Kept) {
            EXPECT_TRUE(shown_.empty()) << shown_.front();
            EXPECT_NE(nullptr, VistaScan().Get_ScannerFeatures);
        } else {
            EXPECT_EQ(std::vector<std::string>{"VistaScan driver is too old version (min 5.0.1.0 required):\r\n\r\n" +
                                               c.Folder + "/libVistaScan.so"},
                      shown_);
        }
        UnloadVistaScan();
        EXPECT_FALSE(VistaScanLoaded());
    }
}

TEST_F(VistaScanDriverTest, VersionTextsReadAsTheFourPartsOfTheFileVersion)
{
    const struct {
        const char* Text;
        uint64_t Number;
    } cases[] = {
        {"5.0.1.0", 0x0005'0000'0001'0000},
        {"5.1.0.0", 0x0005'0001'0000'0000},
        {"", 0},
        {"5.0.1", 0},
        {"5.0.1.0x", 0},
        {"70000.0.0.0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Number, VistaScanVersionNumber(c.Text)) << c.Text;
}

TEST_F(VistaScanDriverTest, AMissingLibraryIsNamedByItsPath)
{
    SetVistaScanFolder(folder_.PathOf("none"));
    EXPECT_FALSE(LoadVistaScan());
    ASSERT_EQ(1u, shown_.size());
    // rfind from position 0 finds the text only at the very start, so this compares the beginning
    // of the message and leaves the rest open.
    EXPECT_EQ(0u, shown_[0].rfind("Error loading DLL: " + folder_.PathOf("none") + "/libVistaScan.so\r\n\r\n", 0))
        << shown_[0];
}

// Section 1 a standard intra-oral set, section 2 a standard panoramic one, neither endo nor
// occlusal: both are added as copies of section 1 and every kind gets its set.
TEST_F(VistaScanDriverTest, TheMissingIntraOralSetsAreAddedAndEveryKindChosen)
{
    const std::string ini = InstallScanner();
    bool changed = false;
    ASSERT_TRUE(VistaScanLoadCfg(changed)) << ::testing::PrintToString(shown_);
    EXPECT_TRUE(changed);
    // The panoramic set was already section 2 (index 1). The added endo and occlusal sections
    // become Param_#3 and Param_#4, indices 2 and 3, and ceph stays at -1 because no section is
    // added for it.
    EXPECT_EQ((std::array<int32_t, 5>{0, 2, 3, 1, -1}), Indices());
    EXPECT_EQ("Param_#", VistaScanState().ParamPrefix);
    EXPECT_EQ("/var/lib/vistascan/images/", VistaScanState().ImagePath);
    // Opened afresh from disk, so the checks below see what the driver wrote and not what it holds
    // in memory.
    const TMemIniFile written(ini);
    EXPECT_EQ("INTRA Endo (100um)", written.ReadString("Param_#3", "ParamName", ""));
    EXPECT_EQ("100", written.ReadString("Param_#3", "Res_X", ""));
    EXPECT_EQ("100", written.ReadString("Param_#3", "Res_Y", ""));
    EXPECT_EQ("INTRA Occlusal (75um)", written.ReadString("Param_#4", "ParamName", ""));
    EXPECT_EQ("75", written.ReadString("Param_#4", "Res_Y", ""));
    // Name and resolution differ between the two added sections; Gain and Binning must be the same
    // in both, carried over from the section they copy.
    for (const char* section : {"Param_#3", "Param_#4"}) {
        EXPECT_EQ("12", written.ReadString(section, "Gain", "")) << section;
        EXPECT_EQ("0", written.ReadString(section, "Binning", "")) << section;
    }
    EXPECT_EQ("Panoramic Standard", written.ReadString("Param_#2", "ParamName", ""));
    EXPECT_TRUE(shown_.empty());

    // Read again, nothing is missing any more and nothing changes.
    VistaScanState().ParamSets = {};
    // The choices were just cleared, so the same indices must be found again from the file.
    // changed still holds true from the first call, which shows that the driver sets it to false
    // itself.
    ASSERT_TRUE(VistaScanLoadCfg(changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ((std::array<int32_t, 5>{0, 2, 3, 1, -1}), Indices());
}

TEST_F(VistaScanDriverTest, AStoredEndoChoiceOnAPanoramicSectionIsDroppedAndFoundAgain)
{
    InstallScanner(
        "[Param_#1]\nParamName=Intra Standard\n[Param_#2]\nParamName=Pan Standard\n[Param_#3]\nParamName=Intra Endo\n"
        "[Param_#4]\nParamName=Intra Occlusal\n[Param_#5]\nParamName=Ceph Standard\n");
    // Index 1 is Param_#2, a panoramic section: right for the panoramic kind, wrong for endo. Only
    // the endo choice has to move, to Param_#3 (index 2), and that alone makes changed true, since
    // no section is missing.
    VistaScanState().ParamSets[vpEndo].Index = 1;
    VistaScanState().ParamSets[vpPanoramic].Index = 1;
    bool changed = false;
    ASSERT_TRUE(VistaScanLoadCfg(changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ((std::array<int32_t, 5>{0, 2, 3, 1, 4}), Indices());
}

TEST_F(VistaScanDriverTest, APerioScanUsesItsOwnSections)
{
    InstallScanner("[Scanner]\nScannerType=perioscan\n[PerioParam_#1]\nParamName=Intra Standard\n"
                   "[PerioParam_#2]\nParamName=Intra Endo\n[PerioParam_#3]\nParamName=Intra Occlusal\n");
    // Starts as true so that the check for false proves the driver wrote it. The panoramic and
    // ceph kinds end at -1 here without counting as a change.
    bool changed = true;
    ASSERT_TRUE(VistaScanLoadCfg(changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(VistaScanState().IsPerioScan);
    EXPECT_EQ((std::array<int32_t, 5>{0, 1, 2, -1, -1}), Indices());
}

TEST_F(VistaScanDriverTest, AScannerSoftwareThatIsNotInstalledIsSaidOnce)
{
    // Two stages are told apart by their messages: first the registry has no entry at all, then it
    // has one whose ini file does not exist.
    bool changed = true;
    EXPECT_FALSE(VistaScanLoadCfg(changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(std::vector<std::string>{"Unable to locate VistaScan in registry. VistaScan is not installed."}, shown_);

    shown_.clear();
    std::ofstream(folder_.PathOf("registry/HKEY_LOCAL_MACHINE.ini"))
        << "[Software\\Duerr\\VistaScan]\nVistaScanEasyApp=/opt/x\nIniFile=" << folder_.PathOf("none.ini") << "\n";
    EXPECT_FALSE(VistaScanLoadCfg(changed));
    EXPECT_EQ(std::vector<std::string>{"VistaScan is not installed."}, shown_);
}

// A link in the ini file's place is not read (nor rewritten through).
TEST_F(VistaScanDriverTest, ALinkInTheIniFilesPlaceIsRefused)
{
    const std::string ini = InstallScanner();
    const std::string target = folder_.PathOf("target.ini");
    // The link leads to the same valid file that loads in the other tests, so the refusal can only
    // come from the link itself.
    fs::rename(ini, target);
    fs::create_symlink(target, ini);
    bool changed = false;
    EXPECT_FALSE(VistaScanLoadCfg(changed));
    ASSERT_EQ(1u, shown_.size());
    EXPECT_EQ(0u, shown_[0].rfind("Error reading registry when initializing VistaScan driver:\r\n\r\n", 0)) << shown_[0];
    // Param_#3 is what a successful load would have added, so its absence shows that the target
    // was not written through the link.
    EXPECT_FALSE(TMemIniFile(target).SectionExists("Param_#3"));
}

// The scanner installation's file is rewritten only when it is root's or this user's: one of
// another user is left as it is, and only the sets it holds are chosen.
TEST_F(VistaScanDriverTest, AnIniFileOfAnotherUserIsNotRewritten)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string ini = InstallScanner();
    // The test runs as root here and could write the file whoever owns it, so what holds the
    // driver back is its look at the owner, not a failed write.
    ASSERT_EQ(0, ::chown(ini.c_str(), 4242, 4242));
    bool changed = false;
    ASSERT_TRUE(VistaScanLoadCfg(changed));
    // changed is true although nothing reaches the file. Endo and occlusal stay at -1, where a
    // rewritten file would have given them 2 and 3.
    EXPECT_TRUE(changed);
    EXPECT_EQ((std::array<int32_t, 5>{0, -1, -1, 1, -1}), Indices());
    EXPECT_FALSE(TMemIniFile(ini).SectionExists("Param_#3"));
}

TEST(VistaScanThreadTest, BitTwentyEightEndsThePollAndTheOwnerHearsOfIt)
{
    App();
    // Static, because the status function is passed as a plain function pointer and its lambda may
    // capture nothing. It is set to 0 again in case the test is repeated in one process.
    static std::atomic<int32_t> polls{0};
    polls = 0;
    // Polls 1 to 4 give a good status and poll 5 adds bit 28, hence the 4 handled and 4 counted
    // statuses below.
    auto status = []() -> int32_t { return ++polls < 5 ? 0x04000000 : (0x04000000 | VistaScanStatusErrorBit); };
    QObject owner;
    int handled = 0;
    bool onMain = true, ended = false;
    const std::thread::id main = std::this_thread::get_id();
    TVistaScanThread thread(&owner, status, [&] {
        ++handled;
        onMain = onMain && std::this_thread::get_id() == main;
    }, [&] { ended = true; });
    // Three times the default pause, long enough for a thread that ignored its inactive state to
    // have polled.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    QCoreApplication::processEvents();
    EXPECT_EQ(0, polls.load()) << "polled before it was activated";
    thread.Activate();
    // Each status blocks the poll thread until events are processed here, so the loop drives the
    // poll forward. The deadline turns a lost end into a failure instead of a hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(4, handled);
    EXPECT_EQ(4, thread.GetPollCount());
    EXPECT_TRUE(onMain);
    EXPECT_NE(0, thread.Status() & VistaScanStatusErrorBit);
}

TEST(VistaScanThreadTest, ADeactivatedThreadStopsPollingAndEndsWhenTerminated)
{
    App();
    static std::atomic<int32_t> polls{0};
    polls = 0;
    QObject owner;
    // The status callback needs the thread object before it is constructed, so it goes through
    // this pointer. It is filled before Activate, and no callback runs earlier.
    TVistaScanThread* thread = nullptr;
    bool ended = false;
    auto holder = std::make_unique<TVistaScanThread>(
        &owner, [] { return ++polls, int32_t{0}; }, [&] { thread->Deactivate(); }, [&] { ended = true; });
    thread = holder.get();
    thread->Activate();
    // Leaves once a poll is counted, perhaps before its status has been handled; in that case the
    // processEvents after the sleep runs the callback that deactivates the thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (polls == 0 && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_LE(polls.load(), 2);
    holder.reset();
    // An end report would arrive as a queued call, so the queue is emptied before ended is
    // checked; otherwise a wrongly sent report would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "a termination the owner asked for is not reported";
}

}  // namespace
}  // namespace orbenta
