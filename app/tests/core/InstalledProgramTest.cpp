// The program as an installation gives it (cmake --install into a temporary prefix), started
// offscreen by users who are not root on empty homes: it runs, writes only into the users'
// folders (the installation stays as it was) and ends on SIGTERM; the program of the build tree
// finds the same X-ray modules beside it. Two users of a practice share the machine-wide folder;
// a user outside the practice group still starts, on a folder of their own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/core/ProgramLogFollower.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/UserCommand.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/PluginNote.h"

// The build tree's helper programs, as the test programs know them (BuildTreeHelpers.cpp).
extern "C" const char* ObBuildTreeHelperProgram(const char* Name);

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::TChildProcess;

// Users and the practice group the test acts as when it runs as root (ids nobody else uses).
constexpr uid_t FirstUser = 61201;
constexpr uid_t SecondUser = 61202;
constexpr uid_t OutsideUser = 61203;
constexpr uid_t SingleUser = 61204;
constexpr uid_t BuildTreeUser = 61205;
constexpr gid_t PracticeGroup = 61200;

struct TEntry {
    fs::perms Perms;
    uintmax_t Size;
    fs::file_time_type Time;
    bool operator==(const TEntry&) const = default;
};

// Every file and folder below Folder with its mode, size and time.
std::map<std::string, TEntry> Listing(const fs::path& Folder)
{
    std::map<std::string, TEntry> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(Folder)) {
        const fs::file_status st = fs::symlink_status(e.path());
        entries[e.path().string()] = {st.permissions(), e.is_regular_file() ? e.file_size() : 0,
                                      fs::last_write_time(e.path())};
    }
    return entries;
}

mode_t ModeOf(const std::string& Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t GroupOf(const std::string& Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

class InstalledProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = std::make_unique<testing_support::TTempFolder>("installed");
        // The users must pass through to their homes and the installation.
        fs::permissions(root_->Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                           fs::perms::group_read | fs::perms::others_read);
        TChildProcess install(OB_CMAKE_COMMAND, {"--install", OB_BUILD_TREE, "--prefix", Prefix()});
        while (install.ReadLine(std::chrono::seconds(120))) {
        }
        installed_ = install.Wait() == 0;
    }
    static void TearDownTestSuite() { root_.reset(); }

    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

    static std::string Prefix() { return root_->PathOf("prefix"); }
    static bool AsRoot() { return testing_support::TestRunsAsRoot(); }

    // A user's empty home with its own XDG folders below it.
    std::string Home(uid_t User) const { return root_->PathOf("home-" + std::to_string(User)); }

    // Starts the installed program (or Program) as User (as this process's user when not root) on
    // an empty home, without XDG_RUNTIME_DIR, on the machine-wide folder Common.
    std::unique_ptr<TChildProcess> Start(uid_t User, bool InPractice, const std::string& Common,
                                         const std::string& Program = {})
    {
        const std::string home = Home(User);
        EXPECT_TRUE(testing_support::MakeHomeOf(User, home)) << home;
        const std::string tmp = root_->PathOf("tmp");
        fs::create_directories(tmp);
        fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
        testing_support::TUserRun run{User, std::nullopt, home, tmp,
                                      {"ORBENTA_COMMON_DATA=" + Common, "ORBENTA_ADMIN_CONFIG=" + root_->PathOf("etc"),
                                       "QT_QPA_PLATFORM=offscreen"}};
        if (InPractice) run.Group = PracticeGroup;
        const testing_support::TCommandLine command =
            testing_support::CommandAsUser(run, Program.empty() ? Prefix() + "/bin/Orbenta" : Program);
        auto follower = std::make_unique<testing_support::TProgramLogFollower>(
            testing_support::TProgramLogFollower::LogFileIn(home + "/data"));
        auto program_ = std::make_unique<TChildProcess>(command.Program, command.Arguments);
        EXPECT_TRUE(program_->Started());
        logs_[program_.get()] = std::move(follower);
        return program_;
    }

    // The program's log file says its main window is ready.
    bool ReachesMainWindow(TChildProcess& Program)
    {
        for (;;) {
            const std::optional<std::string> line =
                logs_.at(&Program)->ReadLine(std::chrono::seconds(60), Program.Pid());
            if (!line) return false;
            if (*line == "Main window ready") return true;
        }
    }

    // Started as User on an empty home until its main window is ready, then ended: the X-ray
    // modules of ModuleFolder that its start described in the user's module cache (one folder of
    // descriptions per module folder, which its info.txt names), each with the count of its
    // connection types, which the hardware dialog offers a first device of each from.
    std::map<std::string, int> ModulesDescribedAtStart(uid_t User, const std::string& Common,
                                                       const std::string& ModuleFolder, const std::string& Program = {})
    {
        auto program = Start(User, false, Common, Program);
        if (!ReachesMainWindow(*program)) {
            ADD_FAILURE() << "the program ended or stalled before its main window was ready";
            return {};
        }
        ::kill(program->Pid(), SIGTERM);
        EXPECT_EQ(0, program->Wait());
        const std::string caches = Home(User) + "/cache/Orbenta/MxModulesCache";
        std::map<std::string, int> connectionTypes;
        std::error_code ec;
        for (const fs::directory_entry& folder : fs::directory_iterator(caches, ec)) {
            if (!folder.is_directory()) continue;
            std::ifstream info(folder.path() / "info.txt");
            std::string described;
            std::getline(info, described);
            if (described != "Folder: " + ModuleFolder + "\r") continue;
            for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
                if (file.path().extension() != ".ini") continue;
                std::ifstream in(file.path());
                std::string name;
                int count = 0;
                for (std::string line; std::getline(in, line);) {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    if (line.starts_with("ModuleName=") && name.empty()) name = line.substr(11);
                    if (line.starts_with("DriverCount=")) count = std::stoi(line.substr(12));
                }
                if (!name.empty()) connectionTypes[name] = count;
            }
        }
        return connectionTypes;
    }

    static void ExpectTheModules(const std::map<std::string, int>& ConnectionTypes)
    {
        // Each module with the connection types it offers (0: at least one).
        const std::map<std::string, int> modules = {{"Remote Xray", 0}, {"Digora", 0},    {"Cygnus MPS", 0},
                                                    {"Progeny Mps4", 0}, {"RSV", 2},       {"Hamamatsu", 2},
                                                    {"VistaScan (Direct)", 0}, {"Ion", 3}, {"Ajat", 0},
                                                    {"NewTom", 0}, {"MPDX (Suni)", 0}, {"Duerr", 1}};
        EXPECT_EQ(modules.size(), ConnectionTypes.size());
        for (const auto& [module, types] : modules) {
            const auto found = ConnectionTypes.find(module);
            ASSERT_NE(ConnectionTypes.end(), found) << module;
            if (types == 0) {
                EXPECT_LT(0, found->second) << module;
            } else {
                EXPECT_EQ(types, found->second) << module;
            }
        }
    }

    std::map<const TChildProcess*, std::unique_ptr<testing_support::TProgramLogFollower>> logs_;

    static inline std::unique_ptr<testing_support::TTempFolder> root_;
    static inline bool installed_ = false;
};

// The program of the default preset looks for its helper programs in its library folder alone:
// the build tree's places are linked into the test programs only, never into the program.
TEST(ProgramBuildTest, TheProgramHoldsNoPathIntoTheBuildTree)
{
    // The sanitizer build's program is hundreds of megabytes.
    std::ifstream file(OB_ORBENTA_EXE, std::ios::binary | std::ios::ate);
    std::string program(static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    file.read(program.data(), static_cast<std::streamsize>(program.size()));
    ASSERT_TRUE(file && !program.empty());
    for (const char* helper : {"ObHdPhotoDecoder", "ObEmfToSvg", "libObQtSound.so", "libObQtNetwork.so"}) {
        const char* built = ObBuildTreeHelperProgram(helper);
        ASSERT_NE(nullptr, built) << helper;
        // memmem: the test's own code is not optimised, and its string search took seconds.
        EXPECT_EQ(nullptr, ::memmem(program.data(), program.size(), built, std::strlen(built))) << built;
    }
}

TEST_F(InstalledProgramTest, TheInstallationHoldsTheProgramItsHelpersLibrariesAndData)
{
    for (const char* file : {"bin/Orbenta", "lib/orbenta/ObHdPhotoDecoder", "lib/orbenta/ObEmfToSvg",
                             "lib/orbenta/libHvxImgLibV2.so", "lib/orbenta/libAdaptHistEqualize.so",
                             "lib/orbenta/libObQtSound.so", "lib/orbenta/libObQtNetwork.so",
                             "lib/orbenta/libObPluginBoundary.so",
                             "lib/orbenta/MxSensRemote.so", "lib/orbenta/MxSensDigora.so",
                             "lib/orbenta/MxSensCygnus3.so", "lib/orbenta/MxSensCygnus4.so", "lib/orbenta/MxSensRsv.so",
                             "lib/orbenta/MxSensHamamatsu.so", "lib/orbenta/MxSensVistaScanD.so",
                             "lib/orbenta/MxSensIon.so", "lib/orbenta/MxSensAjat.so",
                             "lib/orbenta/MxSensNewTom.so", "lib/orbenta/MxSensMpdx.so", "lib/orbenta/MxSensDuerr.so",
                             "lib/orbenta/CtPlugPalodexNci.so",
                             "lib/orbenta/Drivers/ObDrvAcqProgeny.so",
                             "lib/orbenta/Drivers/ObDrvAcqActeon.so",
                             "lib/orbenta/Drivers/ObDrvAcqDigora.so",
                             "lib/orbenta/Drivers/ObDrvAcqKodak.so",
                             "lib/orbenta/Drivers/ObDrvAcqVideo.so",
                             "lib/orbenta/Drivers/ObDrvAcqKavo.so",
                             "lib/orbenta/CtPlugKodak.so",
                             "lib/orbenta/CtPlugRomexis.so",
                             "lib/orbenta/Drivers/ObDrvAcqVatech.so",
                             "lib/orbenta/Drivers/ObDrvAcqCruxell.so",
                             "lib/orbenta/Drivers/ObDrvAcqSamsung.so",
                             "lib/orbenta/Drivers/ObDrvAcqDuerr.so", "lib/orbenta/Drivers/VistaScanNetDef.ini",
                             "lib/orbenta/CtPlugOwandy.so", "lib/orbenta/CtPlugSamsung.so", "lib/orbenta/CtPlugScanora3D.so",
                             "lib/orbenta/Drivers/ObDrvAcqSirona.so",
                             "lib/orbenta/Drivers/ObDrvAcqGendex.so",
                             "lib/orbenta/Drivers/ObDrvAcqMoritaCtp.so",
                             "share/orbenta/Orbenta.ini", "share/orbenta/orbenta.svg", "share/applications/orbenta.desktop",
                             "share/icons/hicolor/scalable/apps/orbenta.svg",
                             "share/orbenta/help/Orbenta_enu/index.html",
                             "share/orbenta/help/Orbenta_enu/contexts.ini"})
        EXPECT_TRUE(fs::is_regular_file(Prefix() + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(Prefix() + "/bin/Orbenta.ini"));
}

// The test package on the package base and its fake vendor library come only with the test
// component, into the installation's driver folder and the folder of the fake SDK.
TEST_F(InstalledProgramTest, OnlyTheTestComponentInstallsTheProbePackageAndItsFakeVendorLibrary)
{
    const std::string package = "lib/orbenta/Drivers/ObDrvAcqBaseProbe.so";
    const std::string vendor = "lib/orbenta/vendor/ObFakeSdk/libObFakeSdk.so";
    // The modules' and packages' fake vendor libraries, in their SDKs' folders.
    const std::vector<std::string> boxes = {"lib/orbenta/vendor/rsvhd/librsvhd.so", "lib/orbenta/vendor/rsvusb/librsvusb.so",
                                            "lib/orbenta/vendor/hamamatsu-dcam/libDCamLIB.so",
                                            "lib/orbenta/vendor/hamamatsu-dcam/libDCamImg.so",
                                            "lib/orbenta/vendor/hamamatsu-cmos/libCMOS_USB.so",
                                            "lib/orbenta/vendor/newtom/ob_fake_nnt_bridge",
                                            "lib/orbenta/vendor/mpdx/libMPDxUSB.so",
                                            "lib/orbenta/vendor/duerr/ob_fake_vistasoft",
                                            "lib/orbenta/vendor/mps4/MPS4Protocol.so",
                                            "lib/orbenta/vendor/ccd38if/libccd38if.so",
                                            "lib/orbenta/vendor/map2w/MAP2W",
                                            "lib/orbenta/vendor/sidiin/sidiin",
                                            "lib/orbenta/vendor/jwsdx/jwsdx.so",
                                            "lib/orbenta/vendor/sidexis/Sidexis",
                                            "lib/orbenta/vendor/trophy/acquisition.so",
                                            "lib/orbenta/vendor/trophy/TaskQueue.so",
                                            "lib/orbenta/vendor/trophy/processings2D.so",
                                            "lib/orbenta/vendor/trophy/presets.so",
                                            "lib/orbenta/vendor/pmbridge/PmBridge.so",
                                            "lib/orbenta/vendor/gip/GIP_SDK.so",
                                            "lib/orbenta/vendor/dsd/DsdBridge.so",
                                            "lib/orbenta/vendor/vsp/VSP_sdk.so",
                                            "lib/orbenta/vendor/cruxcan/cruxcan_sdk.so",
                                            "lib/orbenta/vendor/rayscan/RayScanS",
                                            "lib/orbenta/vendor/vatech/VatechAcquisition",
                                            "lib/orbenta/vendor/vadav/EzSensorEnuM.so",
                                            "lib/orbenta/vendor/vadav/EzSensor.so",
                                            "lib/orbenta/vendor/vistascaneasy/VistaScanConfig",
                                            "lib/orbenta/vendor/ddconfig/ddconfig.so",
                                            "lib/orbenta/vendor/gxpicture/GxPicture.so",
                                            "lib/orbenta/vendor/demedi/Medigate.exe",
                                            "lib/orbenta/CtPlugFileDbProbe.so",
                                            "lib/orbenta/vendor/ctviewer/ObFakeCtViewer"};
    EXPECT_FALSE(fs::exists(Prefix() + "/" + package));
    EXPECT_FALSE(fs::exists(Prefix() + "/" + vendor));
    for (const std::string& box : boxes) EXPECT_FALSE(fs::exists(Prefix() + "/" + box)) << box;
    const std::string fakes = root_->PathOf("testfakes");
    TChildProcess install(OB_CMAKE_COMMAND, {"--install", OB_BUILD_TREE, "--prefix", fakes, "--component", "testfakes"});
    while (install.ReadLine(std::chrono::seconds(120))) {
    }
    ASSERT_EQ(0, install.Wait());
    EXPECT_TRUE(fs::is_regular_file(fakes + "/" + package));
    EXPECT_TRUE(fs::is_regular_file(fakes + "/" + vendor));
    for (const std::string& box : boxes) EXPECT_TRUE(fs::is_regular_file(fakes + "/" + box)) << box;
    EXPECT_FALSE(fs::exists(fakes + "/bin/Orbenta"));
    std::string error;
    const std::optional<TPluginNote> note = ReadPluginNote(fakes + "/" + package, error);
    ASSERT_TRUE(note) << error;
    EXPECT_EQ("ObDrvAcqBaseProbe", note->Name);
}

// The scanner library's stand-in comes with the test component too, in the installation's vendor
// folder of the scanner, with a registry stand-in that names the scanner ini file installed
// beside it.
TEST_F(InstalledProgramTest, TheTestComponentInstallsTheScannerStandInWithItsRegistryAndIniFile)
{
    EXPECT_FALSE(fs::exists(Prefix() + "/lib/orbenta/vendor/vistascan"));
    const std::string fakes = root_->PathOf("scannerfakes");
    TChildProcess install(OB_CMAKE_COMMAND, {"--install", OB_BUILD_TREE, "--prefix", fakes, "--component", "testfakes"});
    while (install.ReadLine(std::chrono::seconds(120))) {
    }
    ASSERT_EQ(0, install.Wait());
    const std::string library = fakes + "/lib/orbenta/vendor/vistascan/libVistaScan.so";
    ASSERT_TRUE(fs::is_regular_file(library));
    std::string error;
    const std::optional<TPluginNote> note = ReadPluginNote(library, error);
    ASSERT_TRUE(note) << error;
    EXPECT_EQ("5.0.1.0", note->Version);
    const std::string folder = fakes + "/share/orbenta/testfakes/vistascan";
    std::ifstream registry(folder + "/registry/HKEY_LOCAL_MACHINE.ini");
    const std::string text((std::istreambuf_iterator<char>(registry)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("IniFile=" + folder + "/VistaScan.ini")) << text;
    EXPECT_TRUE(fs::is_regular_file(folder + "/VistaScan.ini"));
}

TEST_F(InstalledProgramTest, AUserWhoIsNotRootStartsTheInstalledProgramOnAnEmptyHome)
{
    const auto before = Listing(Prefix());
    const uid_t user = AsRoot() ? SingleUser : ::geteuid();
    const std::string common = root_->PathOf("no-common-folder/orbenta");  // none can be made
    auto program = Start(user, false, common);
    ASSERT_TRUE(ReachesMainWindow(*program)) << "the program ended or stalled before its main window was ready";
    ::kill(program->Pid(), SIGTERM);
    EXPECT_EQ(0, program->Wait());

    const std::string home = Home(user);
    EXPECT_TRUE(fs::is_regular_file(home + "/config/Orbenta/Orbenta.ini"));
    // The database engine's lock files lie in the user's private run-time folder (made in the
    // temporary folder, as there is no XDG_RUNTIME_DIR), not in the machine's shared one.
    const std::string engineLocks = root_->PathOf("tmp/Orbenta-" + std::to_string(user) + "/firebird");
    EXPECT_TRUE(fs::is_directory(engineLocks) && !fs::is_empty(engineLocks)) << engineLocks;
    EXPECT_TRUE(fs::is_directory(home + "/data/Orbenta/Common/O3")) << "the single user's common folder";
    const std::string storageIni = home + "/data/Orbenta/Server/Config/StorageEngine.ini";
    ASSERT_TRUE(fs::is_regular_file(storageIni));
    EXPECT_EQ(0600u, ModeOf(storageIni)) << "it holds the database password";
    EXPECT_EQ(before, Listing(Prefix())) << "the installation was written to";
}

// The installed program finds the installation's X-ray modules by itself, and the description
// each leaves in the user's module cache names its connection types: the hardware dialog offers
// a first device of each from these.
TEST_F(InstalledProgramTest, TheInstalledProgramDescribesItsModulesWithTheirConnectionTypes)
{
    const uid_t user = AsRoot() ? SingleUser : ::geteuid();
    ExpectTheModules(ModulesDescribedAtStart(user, root_->PathOf("modules-common/orbenta"), Prefix() + "/lib/orbenta"));
}

// The program started where the build made it finds the same modules, in its own folder, as the
// installed one finds in its library folder.
TEST_F(InstalledProgramTest, TheProgramOfTheBuildTreeDescribesTheSameModules)
{
    const uid_t user = AsRoot() ? BuildTreeUser : ::geteuid();
    ExpectTheModules(ModulesDescribedAtStart(user, root_->PathOf("build-tree-common/orbenta"),
                                                 fs::path(OB_ORBENTA_EXE).parent_path().string(), OB_ORBENTA_EXE));
}

TEST_F(InstalledProgramTest, TwoUsersOfAPracticeShareTheMachineWideFolderAtOnce)
{
    if (!AsRoot()) GTEST_SKIP() << "acting as several users needs root";
    const auto before = Listing(Prefix());
    // As the administrator makes it: a group of its own, group-writable, setgid and sticky.
    const std::string common = root_->PathOf("var-lib-orbenta");
    fs::create_directories(common);
    ASSERT_EQ(0, ::chown(common.c_str(), 0, PracticeGroup));
    ASSERT_EQ(0, ::chmod(common.c_str(), 03770));

    auto first = Start(FirstUser, true, common);
    auto second = Start(SecondUser, true, common);
    auto outside = Start(OutsideUser, false, common);
    EXPECT_TRUE(ReachesMainWindow(*first));
    EXPECT_TRUE(ReachesMainWindow(*second));
    EXPECT_TRUE(ReachesMainWindow(*outside)) << "a user outside the practice still starts";
    for (auto* program : {first.get(), second.get(), outside.get()}) {
        ::kill(program->Pid(), SIGTERM);
        EXPECT_EQ(0, program->Wait());
    }

    const std::string settings = common + "/O3";
    EXPECT_EQ(03770u, ModeOf(settings));
    EXPECT_EQ(PracticeGroup, GroupOf(settings));
    const std::string ini = settings + "/Orbenta.ini";
    ASSERT_TRUE(fs::is_regular_file(ini));
    EXPECT_EQ(0660u, ModeOf(ini)) << "the other users of the practice update it too";
    EXPECT_EQ(PracticeGroup, GroupOf(ini));
    EXPECT_TRUE(fs::is_directory(Home(OutsideUser) + "/data/Orbenta/Common/O3"));
    EXPECT_FALSE(fs::exists(Home(FirstUser) + "/data/Orbenta/Common"));
    EXPECT_EQ(before, Listing(Prefix())) << "the installation was written to";
}

}  // namespace
}  // namespace orbenta
