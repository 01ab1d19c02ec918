#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "foundation/system/LockFiles.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/TextUtils.h"

namespace orbenta {
namespace {

using testing_support::FoundationTestHelper;
using testing_support::MessageOf;
using testing_support::ReadWholeFile;
using testing_support::TChildProcess;
using testing_support::TTempFolder;

class LockFilesTest : public ::testing::Test {
protected:
    TTempFolder folder{"locks"};
    std::string path = folder.PathOf("job.lck");
};

TEST_F(LockFilesTest, SecondHolderInTheSameProcessGetsTheFirstOwnersText)
{
    TFileLockHandle first, second;
    std::string owner;
    ASSERT_TRUE(OpenLockFile(path, "Anna@Pc01", first, false, true, owner));
    EXPECT_EQ("Anna@Pc01", ReadWholeFile(path));

    EXPECT_FALSE(OpenLockFile(path, "Ben@Pc02", second, false, true, owner));
    EXPECT_EQ("Anna@Pc01", owner);
    EXPECT_EQ(-1, second.Handle);
    EXPECT_EQ("Anna@Pc01", ReadWholeFile(path)) << "a busy lock keeps its holder's text";

    EXPECT_TRUE(ReleaseLockFile(first));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(first.FileName.empty());
    EXPECT_EQ(-1, first.Handle);
    EXPECT_TRUE(OpenLockFile(path, "Ben@Pc02", second, false, true, owner));
    EXPECT_TRUE(ReleaseLockFile(second));
}

TEST_F(LockFilesTest, AnotherProcessHoldsTheLockUntilItIsKilled)
{
    // A lock file left by an earlier holder: its content is replaced by whoever takes it.
    folder.WriteFile("job.lck", "Old@Crashed-workstation with a long text");
    TChildProcess holder(FoundationTestHelper(), {"hold-lock", path, "Carla@Reception"});
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ("locked", holder.ReadLine().value_or("<none>"));
    EXPECT_EQ("Carla@Reception", ReadWholeFile(path));

    TFileLockHandle rec;
    std::string owner;
    EXPECT_FALSE(OpenLockFile(path, "Dan@Xray", rec, false, true, owner));
    EXPECT_EQ("Carla@Reception", owner);
    std::string read;
    EXPECT_TRUE(ReadLockFileOwner(path, true, read));
    EXPECT_EQ("Carla@Reception", read);
    EXPECT_TRUE(ReadHeldLockOwner(path, true, read));
    EXPECT_EQ("Carla@Reception", read);

    // A holder that dies releases the lock; its file stays and is taken over at once. Its text
    // names nobody who holds the lock any more.
    holder.Kill();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(ReadHeldLockOwner(path, true, read));
    EXPECT_EQ("", read);
    ASSERT_TRUE(OpenLockFile(path, "Dan@Xray", rec, false, true, owner));
    EXPECT_EQ("Dan@Xray", ReadWholeFile(path));

    // Now the other process finds it busy.
    TChildProcess second(FoundationTestHelper(), {"hold-lock", path, "Eve@Lab"});
    EXPECT_EQ("busy:Dan@Xray", second.ReadLine().value_or("<none>"));
    EXPECT_EQ(1, second.Wait());
    EXPECT_TRUE(ReleaseLockFile(rec));
}

TEST_F(LockFilesTest, AFileDeletedByItsReleaserIsNotTakenAsTheLock)
{
    // A waiter that opened the file just before the holder released it must not count a lock on
    // that deleted file as the lock: the next holder creates a new file under the same name.
    TChildProcess holder(FoundationTestHelper(), {"hold-lock", path, "Carla@Reception"});
    ASSERT_EQ("locked", holder.ReadLine().value_or("<none>"));
    const int waiter = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(waiter, 0);
    EXPECT_EQ(lockfile_detail::TLockAttempt::Busy, lockfile_detail::LockIfCurrent(waiter, path));

    holder.CloseInput();
    EXPECT_EQ("released", holder.ReadLine().value_or("<none>"));
    EXPECT_EQ(0, holder.Wait());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(lockfile_detail::TLockAttempt::Replaced, lockfile_detail::LockIfCurrent(waiter, path));

    TFileLockHandle next;
    std::string owner;
    ASSERT_TRUE(OpenLockFile(path, "Dan@Xray", next, false, true, owner));
    EXPECT_EQ(lockfile_detail::TLockAttempt::Replaced, lockfile_detail::LockIfCurrent(waiter, path));
    // The waiter holds nothing, so a third process finds the real holder.
    TChildProcess third(FoundationTestHelper(), {"hold-lock", path, "Eve@Lab"});
    EXPECT_EQ("busy:Dan@Xray", third.ReadLine().value_or("<none>"));
    ::close(waiter);
    EXPECT_TRUE(ReleaseLockFile(next));
}

TEST_F(LockFilesTest, ALockWhoseOwnerTextCannotBeWrittenIsReleased)
{
    // Files may grow to 4 bytes only: the owner text cannot be written.
    rlimit before{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    TFileLockHandle rec;
    std::string owner;
    TMessageBoxRecorder boxes;
    const bool taken = OpenLockFile(path, "A rather long owner text", rec, true, true, owner);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(taken);
    EXPECT_EQ(-1, rec.Handle);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Error writing file \"" + path + "\": File too large", boxes.Boxes()[0].Text);
    // Nobody holds it: another process takes it at once.
    TChildProcess other(FoundationTestHelper(), {"hold-lock", path, "Eve@Lab"});
    EXPECT_EQ("locked", other.ReadLine().value_or("<none>"));
}

TEST_F(LockFilesTest, ReleasingARecordThatHoldsNothingDeletesNothing)
{
    folder.WriteFile("job.lck", "someone");
    TFileLockHandle rec;
    rec.FileName = path;
    EXPECT_TRUE(ReleaseLockFile(rec));
    EXPECT_TRUE(std::filesystem::exists(path));
    InitLockFileRec(rec);
    EXPECT_TRUE(rec.FileName.empty());
}

TEST_F(LockFilesTest, WaitingGivesUpAfterTheTimeout)
{
    TFileLockHandle held, rec;
    std::string owner;
    ASSERT_TRUE(OpenLockFile(path, "Anna@Pc01", held, false, true, owner));
    TMessageBoxRecorder boxes;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenLockFileWait(path, "Ben@Pc02", rec, 300, 50, true, true, owner));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ("Anna@Pc01", owner);
    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("Could not get exclusive lock for file '" + path + "'", boxes.Boxes()[0].Text);
    EXPECT_EQ(TMsgDlgType::mtError, boxes.Boxes()[0].DlgType);

    ReleaseLockFile(held);
    EXPECT_TRUE(OpenLockFileWait(path, "Ben@Pc02", rec, 300, 50, true, true, owner));
    EXPECT_TRUE(ReleaseLockFile(rec));
}

// Another user of a shared lock folder can leave a huge (sparse) file in the lock's place: only
// the start of it is read as the owner's text.
TEST_F(LockFilesTest, AHugeLockFileGivesOnlyTheStartOfItsText)
{
    folder.WriteFile("job.lck", "Anna@Reception");
    ASSERT_EQ(0, ::truncate(path.c_str(), int64_t{256} << 20));
    std::string owner;
    ASSERT_TRUE(ReadLockFileOwner(path, true, owner));
    EXPECT_EQ(LockOwnerTextLimit, owner.size());
    EXPECT_EQ(0u, owner.rfind("Anna@Reception", 0));
}

TEST_F(LockFilesTest, NamesAreRelativeToTheLockFolder)
{
    TCoreTestDouble core;
    SetLockFolder(folder.PathOf("shared/locks/"));
    EXPECT_EQ(folder.PathOf("shared/locks"), GetLockFolder());
    EXPECT_TRUE(std::filesystem::is_directory(folder.PathOf("shared/locks")));
    EXPECT_EQ("Setting lock path: " + folder.PathOf("shared/locks/"), core.Logs().at(0).Text);

    TFileLockHandle rec;
    std::string owner;
    ASSERT_TRUE(OpenLockFile("SaveLastImage.lck", "me", rec, false, false, owner));
    EXPECT_EQ(folder.PathOf("shared/locks/SaveLastImage.lck"), rec.FileName);
    EXPECT_TRUE(ReadLockFileOwner("SaveLastImage.lck", false, owner));
    EXPECT_EQ("me", owner);
    EXPECT_FALSE(ReadLockFileOwner("", false, owner));
    EXPECT_TRUE(ReleaseLockFile(rec));
    SetLockFolder("");
}

TEST_F(LockFilesTest, LockerReportsMisuseAndNamesTheHolder)
{
    TCoreTestDouble core;
    TFileLocker locker;
    EXPECT_FALSE(locker.Init("mergepat.lck", "merge patients"));
    EXPECT_EQ(std::vector<std::string>{"Lock folder is not set"}, core.LogsAt(3));
    EXPECT_EQ("Error locking merge patients: File locking is not initialized.", MessageOf([&] { locker.Lock(); }));

    locker.FolderSetting = folder.PathOf("locks") + "/";
    ASSERT_TRUE(locker.Init("mergepat.lck", "merge patients"));
    locker.OwnerOverride = "Anna@Pc01";
    ASSERT_TRUE(locker.Lock());

    TFileLocker other;
    other.FolderSetting = folder.PathOf("locks");
    ASSERT_TRUE(other.Init("mergepat.lck", "merge patients"));
    EXPECT_FALSE(other.Lock());
    EXPECT_EQ("Anna@Pc01", other.GetHolder());

    locker.Unlock();
    EXPECT_TRUE(other.Lock());
    EXPECT_EQ(DefaultLockOwner(), ReadWholeFile(folder.PathOf("locks/mergepat.lck")));
}

TEST(LockOwnerTest, DefaultOwnerNamesTheSystemsUserNotTheEnvironments)
{
    ::setenv("USER", "intruder", 1);
    ::setenv("LOGNAME", "intruder", 1);
    const std::string owner = DefaultLockOwner();
    EXPECT_EQ(std::string::npos, owner.find("Intruder"));
    EXPECT_EQ(owner.substr(0, owner.find('@')), CapitalizeFirst(SystemUserName()));
}

}  // namespace
}  // namespace orbenta
