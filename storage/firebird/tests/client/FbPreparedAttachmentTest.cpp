// An attachment prepared in the background (PrepareAttachment) is the one the next Connect to the
// same database uses; a Connect to another database leaves it waiting; dropping ends it; a
// prepared attach that fails changes nothing of how Connect fails; and the statements it is given
// are prepared on it before it is taken over.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "storage/firebird/client/FbQuery.h"
#include "storage/firebird/tests/FbTestSupport.h"

namespace orbenta::fb {
namespace {

class FbPreparedAttachmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"one.fdb", "two.fdb"}) fbtest::CreateEmptyDatabase(folder_.PathOf(name));
    }
    void TearDown() override { DropPreparedAttachment(); }
    TFbConnectParams ParamsOf(const std::string& name)
    {
        TFbConnectParams params;
        params.Database = folder_.PathOf(name);
        params.User = "SYSDBA";
        return params;
    }
    // The user attachments to db's database other than db's own.
    static int64_t OtherAttachments(TFbDatabase& db)
    {
        db.StartTransaction();
        TFbQuery q(db);
        q.SetSQL("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                 "AND MON$SYSTEM_FLAG = 0");
        q.Open();
        const int64_t count = q.AsInteger(q.FieldByName("N"));
        q.Close();
        db.Commit();
        return count;
    }
    // OtherAttachments once it is Expected, waiting up to ten seconds for a background attach.
    static int64_t OtherAttachmentsOnceAt(TFbDatabase& db, int64_t Expected)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int64_t count = OtherAttachments(db);
        while (count != Expected && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            count = OtherAttachments(db);
        }
        return count;
    }
    testing_support::TTempFolder folder_{"fbprepared"};
};

TEST_F(FbPreparedAttachmentTest, TheNextConnectToTheSameDatabaseTakesThePreparedAttachmentOver)
{
    PrepareAttachment(ParamsOf("one.fdb"));
    TFbDatabase db;
    db.Params = ParamsOf("one.fdb");
    db.Connect();
    EXPECT_EQ(0, OtherAttachments(db)) << "a second attachment was made beside the prepared one";
    DropPreparedAttachment();  // nothing left to drop: the connection stays
    EXPECT_EQ(0, OtherAttachments(db));
    db.Disconnect();

    // Taken once: the next Connect attaches itself.
    TFbDatabase first, second;
    first.Params = second.Params = ParamsOf("one.fdb");
    PrepareAttachment(ParamsOf("one.fdb"));
    first.Connect();
    second.Connect();
    EXPECT_EQ(1, OtherAttachments(second));
}

TEST_F(FbPreparedAttachmentTest, AConnectElsewhereLeavesThePreparedAttachmentUntilItIsDropped)
{
    struct TCase {
        const char* Why;
        TFbConnectParams Other;
    };
    TFbConnectParams otherUser = ParamsOf("one.fdb");
    otherUser.User = "OTHERUSER";
    const TCase cases[] = {{"another database", ParamsOf("two.fdb")}, {"another user", otherUser}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        TFbDatabase watcher;
        watcher.Params = ParamsOf("one.fdb");
        watcher.Connect();
        PrepareAttachment(ParamsOf("one.fdb"));
        TFbDatabase elsewhere;
        elsewhere.Params = c.Other;
        elsewhere.Connect();
        const int64_t besideElsewhere = c.Other.Database == watcher.Params.Database ? 1 : 0;
        EXPECT_EQ(1 + besideElsewhere, OtherAttachmentsOnceAt(watcher, 1 + besideElsewhere))
            << "the prepared attachment was taken or lost";
        DropPreparedAttachment();
        EXPECT_EQ(besideElsewhere, OtherAttachments(watcher)) << "dropping left the prepared attachment open";
    }
}

// The engine reads the metadata of what the handed statements name on the prepared attachment, so
// the attachment that a Connect takes over has fetched more pages than a bare one; statements
// that cannot be prepared, or not even read, do not keep the attachment from being taken over.
TEST_F(FbPreparedAttachmentTest, TheHandedStatementsArePreparedOnThePreparedAttachment)
{
    {
        TFbDatabase db;
        db.Params = ParamsOf("one.fdb");
        db.Connect();
        db.ExecuteScript("CREATE TABLE PERSON (ID INTEGER, NAME VARCHAR(40), BORN DATE);");
    }
    auto fetchesWhenTaken = [&](std::vector<std::string> WarmUp) {
        PrepareAttachment(ParamsOf("one.fdb"), std::move(WarmUp));
        TFbDatabase db;
        db.Params = ParamsOf("one.fdb");
        db.Connect();
        db.StartTransaction();
        TFbQuery q(db);
        q.SetSQL("SELECT S.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS S ON S.MON$STAT_ID = "
                 "A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.Open();
        const int64_t fetches = q.AsInteger(0);
        q.Close();
        db.Commit();
        EXPECT_EQ(0, OtherAttachments(db)) << "the prepared attachment was not taken over";
        return fetches;
    };
    const int64_t bare = fetchesWhenTaken({});
    const int64_t warmed =
        fetchesWhenTaken({"SELECT NAME FROM NO_SUCH_TABLE", "SELECT 'unterminated FROM PERSON",
                          "SELECT NAME, BORN FROM PERSON WHERE ID = :Id"});
    EXPECT_GT(warmed, bare);
}

TEST_F(FbPreparedAttachmentTest, AFailedPreparedAttachLeavesConnectToFailAsAlways)
{
    const TFbConnectParams missing = ParamsOf("missing.fdb");
    std::string unprepared;
    try {
        TFbDatabase db;
        db.Params = missing;
        db.Connect();
    } catch (const Exception& e) {
        unprepared = e.Message;
    }
    ASSERT_FALSE(unprepared.empty());

    PrepareAttachment(missing);
    TFbDatabase db;
    db.Params = missing;
    try {
        db.Connect();
        ADD_FAILURE() << "Connect to a missing database succeeded";
    } catch (const Exception& e) {
        EXPECT_EQ(unprepared, e.Message);
    }
    EXPECT_FALSE(db.Connected());
}

}  // namespace
}  // namespace orbenta::fb
