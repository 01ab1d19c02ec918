// A merge killed (SIGKILL) at a chosen step of its journal, in a process of its own: the next
// start finds the journal and undoes the merge, or completes it once the sources were being
// deleted, with no image lost or doubled (isql-fb counts every image GUID) and every file once.
//
// The killed process is this test program started again (posix_spawn) with a filter that runs
// only MergeCrashChild.MergesUntilKilled and the fixture's database, folders and kill point in
// its environment; the embedded engine gives the database file to one process at a time, so the
// parent's controller steps aside meanwhile.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "exchange/merge/tests/MergeTestSupport.h"
#include "foundation/settings/MemStorage.h"
#include "model/storage_api/ObDbController.h"
#include "platform/tests/ToolRunner.h"

extern char** environ;

namespace orbenta::mergetest {

struct TCrashPoint {
    const char* Name;
    int32_t State;
    bool Deleting;
    int32_t Count;
    bool Completed;  // the next start completes the merge instead of undoing it
    bool BeforeWrite = false;  // killed before that write: the step before it is not journaled
    bool ExistingDestination = false;  // D9 is stored before the merge (then 1 + 2k and 2 + 2k)
};

namespace {

constexpr const char* ChildDbVar = "ORBENTA_MERGE_CHILD_DB";
constexpr const char* ChildFolderVar = "ORBENTA_MERGE_CHILD_FOLDER";
constexpr const char* ChildKillVar = "ORBENTA_MERGE_CHILD_KILL";

// The merge of the child: it dies right after (or just before) the Count-th journal write in
// State (with the sources being deleted or not).
class TMergeKilledAtJournalWrite : public TMergePatientsPersistent {
public:
    using TMergePatientsPersistent::TMergePatientsPersistent;
    int32_t KillState = -1;
    bool KillDeleting = false;
    int32_t KillCount = 0;
    bool KillBeforeWrite = false;

protected:
    void JournalChanged() override
    {
        const bool due = State() == KillState && deleting_ == KillDeleting && --KillCount == 0;
        if (due && KillBeforeWrite) ::raise(SIGKILL);
        TMergePatientsPersistent::JournalChanged();
        if (due) ::raise(SIGKILL);
    }
};

// The journal writes of the database merge: 1 the state, 2 the start, 3 the destination to
// insert, 4 its key, then for image k (from 1) 3 + 2k before its insert and 4 + 2k after.
const TCrashPoint CrashPoints[] = {
    {"LockingTheSecondSource", 1, false, 3, false},
    {"LockingFolders", 2, false, 2, false},
    {"DestinationInsertedButItsKeyNotJournaled", 4, false, 4, false, true},
    {"AfterTheDestinationKeyWasJournaled", 4, false, 4, false},
    {"AfterTheThirdImageWasJournaled", 4, false, 10, false},
    {"ImageInsertedButNotJournaled", 4, false, 10, false, true},
    {"ImageInsertedIntoAnExistingDestinationButNotJournaled", 4, false, 8, false, true, true},
    {"BeforeAnImageInsertOfTheSecondSource", 4, false, 31, false},
    {"BeforeTheCtDriverMoves", 5, false, 2, false},
    {"AfterTheCtMove", 6, false, 1, false},
    {"AmongTheFolderMoves", 6, false, 5, false},
    {"WhenTheDeletesBegin", 6, true, 1, true},
    {"AfterTheFirstDelete", 6, true, 2, true},
};

std::string CrashPointName(const ::testing::TestParamInfo<TCrashPoint>& Info) { return Info.param.Name; }

}  // namespace

class MergeCrashTest : public MergeTest, public ::testing::WithParamInterface<TCrashPoint> {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        // The program's databases write through at every commit; the scratch ones of the tests do
        // not, and a killed process would lose what it committed last.
        controller->SetActive(false);
        const testing_support::TToolResult gfix =
            testing_support::RunToolCapture({OB_GFIX, "-write", "sync", db.Path(), "-user", "SYSDBA"});
        ASSERT_EQ(0, gfix.ExitCode) << gfix.Output;
        controller->SetConnected(true);
    }
    // Runs the child until it is killed; false (with its output) when it ended otherwise.
    void RunChildUntilKilled(const TCrashPoint& Point)
    {
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        const std::string log = (files.Path() / "child.log").string();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("ORBENTA_MERGE_CHILD_")) env.emplace_back(*e);
        env.push_back(std::string(ChildDbVar) + "=" + db.Path());
        env.push_back(std::string(ChildFolderVar) + "=" + files.Path().string());
        env.push_back(std::string(ChildKillVar) + "=" + std::to_string(Point.State) + ":" + (Point.Deleting ? "1" : "0") +
                      ":" + std::to_string(Point.Count) + ":" + std::to_string(clinic) + ":" +
                      (Point.BeforeWrite ? "1" : "0"));
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=MergeCrashChild.MergesUntilKilled";
        std::vector<char*> argv{const_cast<char*>(exe.c_str()), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t child = 0;
        controller->SetActive(false);
        const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(0, spawned);
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        controller->SetConnected(true);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << ReadMergeTestFile(log);
    }
};

TEST_P(MergeCrashTest, TheNextStartUndoesOrCompletesTheMerge)
{
    const TCrashPoint& point = GetParam();
    if (point.ExistingDestination) AddPatient(clinic, "Dora", "Dunn", "D9");
    const std::vector<std::string> patientsBefore = PatientsAndImageCounts();
    const std::vector<std::string> guidsBefore = GuidCounts();
    ASSERT_EQ(20u, guidsBefore.size());
    RunChildUntilKilled(point);
    ASSERT_TRUE(fs::exists(locks / MergeJournalFileName)) << "the killed run left its journal";
    SCOPED_TRACE("journal left:\n" + ReadMergeTestFile(locks / MergeJournalFileName));
    SCOPED_TRACE("rows left:\n" + [&] {
        std::string rows;
        for (const std::string& row : PatientsAndImageCounts()) rows += row + "\n";
        return rows;
    }());

    EXPECT_EQ(fdb.string(), TMergePatientsPersistent::InterruptedMergeFdbPath(locks.string()));
    auto next = NewMerge("Workstation-2");
    EXPECT_TRUE(next->RecoverInterruptedMerge());
    EXPECT_FALSE(fs::exists(locks / MergeJournalFileName));
    EXPECT_FALSE(NewMerge()->RecoverInterruptedMerge()) << "nothing left to finish";
    EXPECT_EQ(guidsBefore, GuidCounts()) << "every image stored once";
    EXPECT_EQ(0, StoredState()->ReadInteger("mergepat", "State", -1));
    EXPECT_EQ(0, StoredState()->ReadInteger("DbMergeLocks", "LockCount", 0));
    EXPECT_EQ(0, StoredState()->ReadInteger("FdbMergeLocks", "LockCount", 0));
    if (!point.Completed) {
        EXPECT_EQ(patientsBefore, PatientsAndImageCounts());
        EXPECT_EQ(UnmergedFiles, Files());
        EXPECT_FALSE(fs::exists(Folder("D9")));
    } else {
        EXPECT_EQ((std::vector<std::string>{"D9|Ann|20"}), PatientsAndImageCounts());
        std::set<std::string> names;
        for (const std::string& file : Files()) names.insert(file.substr(file.rfind('=') + 1));
        EXPECT_EQ((std::set<std::string>{"ann a", "ann notes", "ann x", "ann ct", "ben a", "ben y"}), names);
    }
    // The patients can be merged again from here.
    std::string key;
    NewMerge()->MergePatients(clinic, "E5", key, {"A1", "B2", "D9"});
    EXPECT_EQ((std::vector<std::string>{"E5|Ann|20"}), PatientsAndImageCounts());
    EXPECT_EQ(guidsBefore, GuidCounts());
}

INSTANTIATE_TEST_SUITE_P(KilledAt, MergeCrashTest, ::testing::ValuesIn(CrashPoints), CrashPointName);

// The killed process of MergeCrashTest; does nothing when run otherwise.
class MergeCrashChild : public fbtest::FbBackendTest {};

TEST_F(MergeCrashChild, MergesUntilKilled)
{
    const char* database = std::getenv(ChildDbVar);
    const char* folder = std::getenv(ChildFolderVar);
    const char* kill = std::getenv(ChildKillVar);
    if (!database || !folder || !kill) GTEST_SKIP() << "run by MergeCrashTest only";
    int32_t state = 0, deleting = 0, count = 0, clinic = 0, before = 0;
    ASSERT_EQ(5, std::sscanf(kill, "%d:%d:%d:%d:%d", &state, &deleting, &count, &clinic, &before));
    InstallDbImageRecordHooks();
    auto storage = MakeOwned<TMemStorage>();
    storage->WriteString("FirebirdDb", "DbFilename", database);
    storage->WriteString("FirebirdDb", "User", "SYSDBA");
    auto controller = MakeOwned<TObDbController>(&factories->Dependencies());
    controller->CheckDbProperties(CreateDbConnection(*factories, "Ob3Firebird", *storage));
    controller->SetConnected(true);
    const fs::path root(folder);
    TSettingsMgrTestDouble settings((root / "settings").string());
    TMergeKilledAtJournalWrite merge(GlobalLangManager.get(), "Workstation-1",
                                     TMergeCtDrivers{std::make_shared<TFolderCtDriver>()}, (root / "locks").string(),
                                     (root / "fdb").string(), *controller, settings);
    merge.KillState = state;
    merge.KillDeleting = deleting != 0;
    merge.KillCount = count;
    merge.KillBeforeWrite = before != 0;
    std::string key;
    merge.MergePatients(clinic, "D9", key, {"A1", "B2"});
    FAIL() << "the merge ended without reaching its kill point";
}

}  // namespace orbenta::mergetest
