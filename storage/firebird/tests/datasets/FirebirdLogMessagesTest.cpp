// Rows of the database log's view read into log records.
#include <gtest/gtest.h>

#include "foundation/log/UserDbLog.h"
#include "storage/firebird/datasets/O3DbFbLogMessages.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

class FirebirdLogMessagesTest : public FbBackendTest {};

TEST_F(FirebirdLogMessagesTest, RowsOfTheViewWithEachResult)
{
    // The messages below refer to these items by id: USERID 1 leads to 'ann' and LOCATIONID 2 to
    // 'Room 1'. The view resolves the ids to the names expected further down.
    Exec("insert into LOGITEM (LOGITEMID, ITEMTYPE, ITEMVALUE) values (1, 1, 'ann')");
    Exec("insert into LOGITEM (LOGITEMID, ITEMTYPE, ITEMVALUE) values (2, 4, 'Room 1')");
    // The result is pasted in as SQL text, so "null" becomes a real NULL and not a string.
    for (const char* result : {"0", "1", "null"})
        Exec(std::string("insert into LOGMESSAGE (FUNCTIONID, CLINICID, PATIENTID, IMAGEID, IMAGEVNUM, USERID, "
                         "LOCATIONID, LOGMESSAGE, PROCID, LOGRESULT) values (4, 1, 12, 99, 3, 1, 2, 'opened', 77, ") +
             result + ")");
    TOb3FirebirdBaseConnection& fb = Open();
    fb.StartTransaction("test", TDbAccess::ReadWrite);
    // The variable fb does not hide the namespace here, because a name before :: is looked up
    // among namespaces and types only.
    std::unique_ptr<fb::TFbQuery> query = fb.NewQuery();
    // The states are compared as a list, so the rows need a fixed order.
    query->SetSQL("select * from V_SELECTLOGMESSAGES order by LOGID");
    query->Open();
    IntfPtr<IObDbDataSet> rows = MakeIntf<TO3DbFbLogMessages>(fb, std::move(query));
    std::vector<int32_t> states;
    for (TDbLogMessage message; !rows->Eof(); rows->Next()) {
        rows->ReadCurrent(message);
        states.push_back(message.State);
        EXPECT_EQ(4, message.Kind);
        EXPECT_EQ("12", message.PatientKey);
        EXPECT_EQ("99", message.ImageKey);
        EXPECT_EQ(3, message.ImageNo);
        EXPECT_EQ("opened", message.Text);
        EXPECT_EQ("ann", message.EffectiveUserName);
        EXPECT_EQ("Room 1", message.Reserved) << "the location name";
        EXPECT_EQ(77u, message.ProcessId);
    }
    // The stored results 0, 1 and null become the states 1, 2 and 0, so a missing result stays
    // distinct from a stored 0.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 0}), states);
    // Releases the dataset, and the query it took over, before the transaction they read in is
    // rolled back.
    rows = nullptr;
    fb.Rollback();
}

}  // namespace
}  // namespace orbenta::fbtest
