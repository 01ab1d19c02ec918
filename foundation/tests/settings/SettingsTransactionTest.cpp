// The writes of a confirmed settings dialog, all or nothing: rows inside one database transaction,
// files last through the safe write, the transaction committed only after every file, and what
// was written put back when a later step fails.
#include "foundation/settings/SettingsTransaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/SessionData.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/DbSettingsTestDouble.h"
#include "foundation/tests/settings/SettingsFolders.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;
namespace fs = std::filesystem;

// Sets up a settings manager on temporary folders with a database double and records the
// transaction's steps in "steps". Tests read that list for the order of events and RowWrites for
// the number of rows that reached the database.
class SettingsTransactionTest : public ::testing::Test {
protected:
    // Records what happens to the database transaction, in the order of the steps.
    struct TRecordedTransaction : ISettingsDbTransaction {
        explicit TRecordedTransaction(SettingsTransactionTest& Test) : test(Test) { test.steps.push_back("begin"); }
        ~TRecordedTransaction() override
        {
            // Runs when the transaction is dropped without a successful Commit, also while an
            // exception unwinds, so a missing commit shows as "rollback" in the list.
            if (!committed) test.steps.push_back("rollback");
        }
        void Commit() override
        {
            // Throws before "committed" is set, so the destructor still records the rollback, as
            // for a database that refused.
            if (test.failCommit) throw Exception("commit refused");
            committed = true;
            test.steps.push_back("commit");
        }
        SettingsTransactionTest& test;
        bool committed = false;
    };

    SettingsTransactionTest()
    {
        fs::create_directories(folders.Path("work"));
        WriteWholeFile(folders.Path("work/Orbenta.ini"), "[Dbase]\r\nDbServerFolder=/old\r\n");
        session.SetComputerName("ws1");
        session.SetUserName("anna");
        mgr = MakeOwned<TObSettingsMgr>("", "Orbenta.ini", &session, folders.Path("work"));
        // The global pointer refers to the object owned by "mgr". The destructor's body clears it
        // before the members are destroyed, so it does not outlive the manager.
        ObSettingsMgr = mgr.get();
        db = MakeIntf<TDbSettingsTestDouble>(&session);
        // The manager calls this for each new transaction. The lambda holds a plain pointer to the
        // fixture, so a transaction must end before the fixture does.
        mgr->SetDbSettingsSource(db, [this](const std::string&) -> std::unique_ptr<ISettingsDbTransaction> {
            return std::make_unique<TRecordedTransaction>(*this);
        });
    }
    ~SettingsTransactionTest() override { ObSettingsMgr = nullptr; }

    size_t RowWrites() const
    {
        size_t count = 0;
        for (const auto& call : db->Calls)
            if (call.Operation == "SetSetting") ++count;
        return count;
    }

    // Declared first, so the redirected folders are in place before the other members are built
    // and are taken away after them.
    testing_support::TSettingsFolders folders;
    TCoreTestDouble core;
    TSessionData session;
    std::unique_ptr<TObSettingsMgr> mgr;
    IntfPtr<TDbSettingsTestDouble> db;
    std::vector<std::string> steps;
    bool failCommit = false;
};

TEST_F(SettingsTransactionTest, RowsAndFilesAreStoredOnlyAtCommitAndTheTransactionEndsLast)
{
    const std::string mainIni = folders.Path("work/Orbenta.ini");
    {
        TSettingsTransaction transaction(*mgr, "test");
        // The database transaction begins with the object itself, before any group or file has
        // been asked for.
        EXPECT_EQ(std::vector<std::string>{"begin"}, steps);
        transaction.Group("obini", GROUP_OBINI_DEFUSER).WriteString("Options", "A", "1");
        transaction.File(mainIni).WriteString("Dbase", "DbServerFolder", "/new");
        // The same file twice is one object: neither write is lost.
        transaction.File(mainIni).WriteString("Options", "B", "2");
        // The callback belongs to this file and runs during Commit, not here: "prepare" appears in
        // the steps after "begin" and before "commit". The call returns the file's object, so the
        // write can follow directly.
        transaction.File(folders.Path("work/new.ini"), [this] { steps.push_back("prepare"); })
            .WriteString("S", "K", "v");
        // Up to here the writes exist in memory only: no row is stored, the old folder still
        // stands in the file, and the new file has not been made.
        EXPECT_EQ(0u, RowWrites());
        EXPECT_EQ("/old", TMemIniFile(mainIni).ReadString("Dbase", "DbServerFolder", ""));
        EXPECT_FALSE(fs::exists(folders.Path("work/new.ini")));
        transaction.Commit();
    }
    EXPECT_EQ((std::vector<std::string>{"begin", "prepare", "commit"}), steps);
    EXPECT_EQ(1u, RowWrites());
    EXPECT_EQ("1", mgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadString("Options", "A", ""));
    const TMemIniFile stored(mainIni);
    EXPECT_EQ("/new", stored.ReadString("Dbase", "DbServerFolder", ""));
    EXPECT_EQ("2", stored.ReadString("Options", "B", ""));
    EXPECT_EQ("v", TMemIniFile(folders.Path("work/new.ini")).ReadString("S", "K", ""));
}

TEST_F(SettingsTransactionTest, ARefusedValueOrAFailedStepLeavesEveryStoreAsItWas)
{
    const std::string mainIni = folders.Path("work/Orbenta.ini");
    const std::string newIni = folders.Path("work/new.ini");
    const std::string before = ReadWholeFile(mainIni);
    struct Case {
        const char* Name;
        bool FailCommit;
        bool FailPrepare;
        bool Refused;
        const char* Message;
    };
    // The cases stop the work at different points. In the last one the files have already been
    // written when the database refuses, since the commit comes after them, so the old file must
    // be restored and both new ones removed. The refused value is "x " with its trailing blank.
    const Case cases[] = {
        {"a value the ini form cannot hold", false, false, true, "a value cannot start or end with a blank"},
        {"a file that cannot be written", false, true, false, "no folder"},
        {"a database that refuses the commit", true, false, false, "commit refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The list and the switch live in the fixture and would otherwise carry over from the case
        // before.
        steps.clear();
        failCommit = c.FailCommit;
        // The transaction lives inside the lambda, so it has been destroyed by the time MessageOf
        // returns, and the checks below see the state after the rollback.
        const std::string error = MessageOf([&] {
            TSettingsTransaction transaction(*mgr, "test");
            transaction.Group("obini", GROUP_OBINI_DEFUSER).WriteString("Options", "A", "1");
            transaction.File(mainIni).WriteString("Dbase", "DbServerFolder", "/new");
            transaction.File(newIni).WriteString("S", "K", "v");
            transaction.File(folders.Path("work/third.ini"), [&] {
                if (c.FailPrepare) throw Exception("no folder");
            }).WriteString("S", "K", c.Refused ? "x " : "x");
            transaction.Commit();
        });
        EXPECT_NE(std::string::npos, error.find(c.Message)) << error;
        EXPECT_EQ("rollback", steps.back());
        // Compares the whole content, byte for byte, so a file written again with the same values
        // but another layout would also fail.
        EXPECT_EQ(before, ReadWholeFile(mainIni)) << "the file written first is put back";
        EXPECT_FALSE(fs::exists(newIni)) << "a file that was not there is taken away again";
        EXPECT_FALSE(fs::exists(folders.Path("work/third.ini")));
    }
}

}  // namespace
}  // namespace orbenta
