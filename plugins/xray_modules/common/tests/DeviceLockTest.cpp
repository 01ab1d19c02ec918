// The device lock between two workstations: two real processes, each with the probe module loaded
// through the program's loader, opening the same device in one lock folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <sstream>

#include "foundation/tests/ChildProcess.h"
#include "plugins/xray_modules/common/tests/ProbeModuleTest.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::MxTest {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TChildProcess;

using DeviceLockTest = TProbeModuleFixture;

// Whether lslocks lists an open-file-description write lock on Path. It names no process and no
// path for such locks, so the file is recognised by its device and inode.
bool LslocksShowsOfdLock(const std::string& Path)
{
    struct stat info {};
    if (::stat(Path.c_str(), &info) != 0) return false;
    const auto lslocks =
        testing_support::RunToolCapture({OB_LSLOCKS, "--noheadings", "--raw", "-o", "TYPE,MODE,INODE,MAJ:MIN"});
    EXPECT_EQ(0, lslocks.ExitCode) << lslocks.Output;
    const std::string device = std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
    // Line by line: another process's lock may leave a column empty, which must not shift the
    // columns of the lines after it.
    std::istringstream lines(lslocks.Output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string type, mode, inode, majmin, more;
        if (!(fields >> type >> mode >> inode >> majmin) || (fields >> more)) continue;
        if (type == "OFDLCK" && mode == "WRITE" && inode == std::to_string(info.st_ino) && majmin == device) return true;
    }
    return false;
}

TEST_F(DeviceLockTest, ASecondWorkstationFindsTheDeviceInUseUntilTheHolderDies)
{
    const std::string lockFile = link_.LockFolder + "/MxProbeSensor.lck";
    TChildProcess holder(OB_MX_LOCK_HOLDER, {libraryPath_, "PROBE", link_.LockFolder, "Reception-PC"});
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ("locked", holder.ReadLine().value_or("<none>"));
    EXPECT_EQ("Reception-PC", ReadWholeFile(lockFile));
    EXPECT_TRUE(LslocksShowsOfdLock(lockFile)) << "lslocks does not list the holder's lock";

    link_.WorkplaceName = "Xray-2";
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBE");
    instance->Activate();
    ASSERT_TRUE(module_->OpenModule());
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    EXPECT_FALSE(connection->OpenConnection());
    EXPECT_EQ(csClosed, connection->GetConnectionState());
    EXPECT_EQ((std::vector<std::string>{"Error locking PROBE because it is already in use on computer [Reception-PC]."}),
              link_.Messages);
    EXPECT_EQ((std::vector<int32_t>{1}), link_.MessageTypes) << "an error box";
    EXPECT_EQ("Reception-PC", ReadWholeFile(lockFile)) << "a busy lock keeps its holder's text";

    // The holder dies without a word: the system drops its lock, and the device opens here.
    holder.Kill();
    EXPECT_FALSE(LslocksShowsOfdLock(lockFile));
    host_.Calls.clear();
    ASSERT_TRUE(connection->OpenConnection());
    EXPECT_EQ(csOpened, connection->GetConnectionState());
    EXPECT_EQ("Xray-2", ReadWholeFile(lockFile));
    EXPECT_TRUE(LslocksShowsOfdLock(lockFile));
    EXPECT_EQ((std::vector<std::string>{"DeviceAppearanceChanged", "UpdateAcquireButtons", "DeviceStateChanged(2)"}),
              host_.Calls)
        << "the button reset, the lock taken, the device ready";
    // Opening again takes no second lock.
    EXPECT_TRUE(connection->OpenConnection());

    TChildProcess second(OB_MX_LOCK_HOLDER, {libraryPath_, "PROBE", link_.LockFolder, "Lab-PC"});
    EXPECT_EQ("busy:Error locking PROBE because it is already in use on computer [Xray-2].",
              second.ReadLine().value_or("<none>"));
    EXPECT_EQ(1, second.Wait());

    // Closing releases the lock and removes the file; the other workstation gets the device.
    host_.Calls.clear();
    connection->CloseConnection(false);
    EXPECT_EQ(csClosed, connection->GetConnectionState());
    EXPECT_FALSE(std::filesystem::exists(lockFile));
    EXPECT_EQ((std::vector<std::string>{"DeviceAppearanceChanged", "RefreshAcquireButtons"}), host_.Calls);
    TChildProcess third(OB_MX_LOCK_HOLDER, {libraryPath_, "PROBE", link_.LockFolder, "Lab-PC"});
    EXPECT_EQ("locked", third.ReadLine().value_or("<none>"));
    third.CloseInput();
    EXPECT_EQ("released", third.ReadLine().value_or("<none>"));
    EXPECT_EQ(0, third.Wait());
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

// The program names another lock folder: the next lock lands there, also when the two names
// differ only in letter case.
TEST_F(DeviceLockTest, TheLockGoesToTheFolderTheProgramNamesNow)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBE");
    ASSERT_TRUE(module_->OpenModule());
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    for (const char* name : {"Locks", "locks", "Locks"}) {
        SCOPED_TRACE(name);
        const std::string folder = folder_.PathOf(std::string("shared/") + name);
        std::filesystem::create_directories(folder);
        link_.LockFolder = folder;
        ASSERT_TRUE(connection->OpenConnection());
        EXPECT_TRUE(LslocksShowsOfdLock(folder + "/MxProbeSensor.lck"));
        connection->CloseConnection(false);
        EXPECT_FALSE(std::filesystem::exists(folder + "/MxProbeSensor.lck"));
    }
}

TEST_F(DeviceLockTest, AConnectionWithoutALockNameOpensWithoutALockFile)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBEPAN");
    ASSERT_TRUE(module_->OpenModule());
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    EXPECT_TRUE(connection->OpenConnection());
    EXPECT_TRUE(std::filesystem::is_empty(link_.LockFolder));
    EXPECT_TRUE(link_.Messages.empty());
    connection->CloseConnection(false);
}

TEST_F(DeviceLockTest, AClosedModuleOpensNoConnection)
{
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBE");
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    EXPECT_FALSE(connection->OpenConnection());
    EXPECT_EQ(csClosed, connection->GetConnectionState());
    EXPECT_EQ("Device connection: Cannot open device Probe intra-oral sensor, because module MxProbe is not opened",
              link_.Log.back());
    EXPECT_TRUE(std::filesystem::is_empty(link_.LockFolder));
}

TEST_F(DeviceLockTest, WithoutALockFolderTheLockIsTheUsersOwnInItsRunTimeFolder)
{
    // The program names no lock folder: the lock lands in the run-time folder, never in "/".
    const testing_support::TScopedEnv runtime("XDG_RUNTIME_DIR", folder_.PathOf("run"));
    std::filesystem::create_directories(folder_.PathOf("run"));
    std::filesystem::permissions(folder_.PathOf("run"), std::filesystem::perms(0700));
    link_.LockFolder.clear();
    const IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance("PROBE");
    ASSERT_TRUE(module_->OpenModule());
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    ASSERT_TRUE(connection->OpenConnection());
    EXPECT_FALSE(std::filesystem::exists("/MxProbeSensor.lck"));
    const std::string lockFile = folder_.PathOf("run/Orbenta/MxProbeSensor.lck");
    EXPECT_TRUE(std::filesystem::exists(lockFile));
    EXPECT_TRUE(LslocksShowsOfdLock(lockFile));
    connection->CloseConnection(false);
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

}  // namespace
}  // namespace orbenta::MxTest
