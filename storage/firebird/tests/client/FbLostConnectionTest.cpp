// The client layer against a real server that goes away under open attachments: every kind of
// work on a broken attachment raises EDbConnectionError (what the storage controller reconnects
// on), a server that does not answer too, and a new attachment works once the server is back.
#include <firebird/Interface.h>
#include <gtest/gtest.h>
#include <iberror.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/firebird/client/FbMaster.h"
#include "storage/firebird/client/FbQuery.h"
#include "storage/firebird/testing/FbTestServer.h"

namespace orbenta::fb {
namespace {

TEST(FbLostConnectionTest, WorkOnAttachmentsWhoseServerWentAwayIsAConnectionError)
{
    if (const std::string why = fbtest::TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
    fbtest::TFbTestServer server;
    server.Start();
    const std::string path = server.DataFolder() + "/lost.fdb";
    {
        TFbDatabase creator;
        creator.Params = server.Params(path);
        creator.CreateDatabase(8192, false);
        creator.ExecuteScript("CREATE TABLE T (I INTEGER);");
    }
    struct TCase {
        const char* Name;
        bool InTransaction;
        std::function<void(TFbDatabase&)> Work;
    };
    const TCase cases[] = {
        {"starting a transaction", false, [](TFbDatabase& db) { db.StartTransaction(); }},
        {"running a statement", true,
         [](TFbDatabase& db) {
             TFbQuery q(db);
             q.SetSQL("INSERT INTO T (I) VALUES (1)");
             q.Execute();
         }},
        {"committing", true, [](TFbDatabase& db) { db.Commit(); }},
    };
    std::vector<std::unique_ptr<TFbDatabase>> attachments;
    for (const TCase& c : cases) {
        auto& db = attachments.emplace_back(std::make_unique<TFbDatabase>());
        db->Params = server.Params(path);
        db->Connect();
        if (c.InTransaction) db->StartTransaction();
    }

    server.Stop();
    TFbDatabase unanswered;
    unanswered.Params = server.Params(path);
    EXPECT_THROW(unanswered.Connect(), EDbConnectionError) << "no server on the port";
    EXPECT_FALSE(unanswered.Connected());

    server.Start();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        TFbDatabase& db = *attachments[i];
        EXPECT_THROW(cases[i].Work(db), EDbConnectionError);
        db.Disconnect();
        db.Connect();
        db.StartTransaction();
        TFbQuery q(db);
        q.SetSQL("SELECT COUNT(*) FROM T");
        q.Open();
        EXPECT_EQ(0, q.AsInteger(0)) << "nothing of the broken transactions was stored";
        db.Commit();
    }
}

// The engine's codes as the first or a later error of a status vector: a lost or refused connection
// and a shut-down database are connection errors, every lock conflict a lock error.
TEST(FbLostConnectionTest, EngineCodesOfALostConnectionOrALockAreClassified)
{
    enum TKind { Connection, Lock, Other };
    const std::pair<intptr_t, TKind> codes[] = {
        {isc_network_error, Connection},  {isc_net_read_err, Connection},    {isc_net_write_err, Connection},
        {isc_net_connect_err, Connection}, {isc_conn_lost, Connection},      {isc_lost_db_connection, Connection},
        {isc_att_shutdown, Connection},   {isc_shutdown, Connection},        {isc_net_server_shutdown, Connection},
        {isc_lock_conflict, Lock},        {isc_lock_timeout, Lock},          {isc_deadlock, Lock},
        {isc_update_conflict, Lock},      {isc_no_dup, Other},               {isc_random, Other},
    };
    Firebird::CheckStatusWrapper status(Master()->getStatus());
    for (const auto& [code, kind] : codes) {
        for (bool first : {true, false}) {
            SCOPED_TRACE(std::to_string(code) + (first ? " first" : " second"));
            const intptr_t alone[] = {isc_arg_gds, code, isc_arg_end};
            const intptr_t after[] = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<intptr_t>("context"),
                                      isc_arg_gds, code, isc_arg_end};
            status.setErrors(first ? alone : after);
            try {
                CheckStatus(&status, {});
                ADD_FAILURE() << "nothing raised";
            } catch (const EDbConnectionError&) {
                EXPECT_EQ(Connection, kind);
            } catch (const EObDbLockError&) {
                EXPECT_EQ(Lock, kind);
            } catch (const EObDbException&) {
                EXPECT_EQ(Other, kind);
            }
        }
    }
    status.dispose();
}

}  // namespace
}  // namespace orbenta::fb
