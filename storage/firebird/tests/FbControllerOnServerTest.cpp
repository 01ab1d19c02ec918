// The storage controller over the Firebird backend on a private server whose connections break:
// lists opened before and after a reconnect, and writes whose connection is cut right after the
// server committed them (the client never hears that it did).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/records/PatientData.h"
#include "model/storage_api/ObDbController.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/testing/FbTestServer.h"
#include "storage/firebird/tests/FbBackendTestSupport.h"

namespace orbenta::fbtest {
namespace {

class FbControllerOnServerTest : public FbBackendTest {
protected:
    void SetUp() override
    {
        FbBackendTest::SetUp();
        if (const std::string why = TFbTestServer::Missing(); !why.empty()) GTEST_SKIP() << why;
        Exec("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main')");
    }
    void TearDown() override
    {
        controller.reset();
        server.reset();
        FbBackendTest::TearDown();
    }

    // From here on only the server opens the database file; the controller reaches it at Server
    // (the server's own address unless a test puts something between them).
    void StartServer() { (server = std::make_unique<TFbTestServer>())->Start(); }
    void OpenController(const std::string& Server)
    {
        std::unique_ptr<TMemStorage> configuration = Configuration();
        configuration->WriteString("FirebirdDb", "Server", Server);
        configuration->WriteString("FirebirdDb", "PasswordEnc", EncryptStoredDbPassword(server->Password()));
        controller = MakeOwned<TObDbController>(&factories->Dependencies());
        controller->Wait = [](std::chrono::milliseconds) {};
        controller->CheckDbProperties(CreateDbConnection(*factories, "Ob3Firebird", *configuration));
        controller->SetActive(true);
    }
    // The first column of each row of Select, read on an attachment of the test's own.
    std::vector<std::string> ServerRows(const std::string& Select)
    {
        fb::TFbDatabase other;
        other.Params = server->Params(db.Path());
        other.Connect();
        other.StartTransaction();
        fb::TFbQuery query(other);
        query.SetSQL(Select);
        std::vector<std::string> rows;
        for (query.Open(); !query.Eof(); query.Next()) rows.push_back(query.AsString(0));
        other.Commit();
        return rows;
    }

    std::unique_ptr<TFbTestServer> server;
    std::unique_ptr<TObDbController> controller;
};

// The patient list keeps the old list until the new one is open: the old list's release must not
// end the transaction that the new one reads in after the connection was made again.
TEST_F(FbControllerOnServerTest, AListOpenedAfterAReconnectReadsToItsEndWhenTheOlderOneIsReleased)
{
    constexpr int kPatients = 600;
    EXPECT_EQ("", IsqlExecute(db.Path(), "set term ^;\nexecute block as declare i integer = 0; begin while (i < " +
                                             std::to_string(kPatients) +
                                             ") do begin insert into PATIENT (CLINICID, PATIENTLINK, LAST_NAME) "
                                             "values (1, 'P' || :i, 'Name ' || :i); i = i + 1; end end^\nset term ;^\n"));
    StartServer();
    OpenController(server->Server());

    IntfPtr<IObDbDataSet> older = controller->SelectPatientList(1);
    ASSERT_TRUE(older);
    ASSERT_FALSE(older->Eof());
    server->Restart();
    IntfPtr<IObDbDataSet> newer = controller->SelectPatientList(1);
    ASSERT_TRUE(newer) << "the controller made the connection again";
    older.reset();

    int read = 0;
    std::string error;
    try {
        TDbPatient patient;
        for (; !newer->Eof(); newer->Next()) {
            newer->ReadCurrent(patient);
            ++read;
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ("", error);
    EXPECT_EQ(kPatients, read);
    newer.reset();
    auto connection = dynamic_cast<TFirebirdDbConnection*>(controller->Connection());
    ASSERT_NE(nullptr, connection);
    EXPECT_EQ(0, connection->TransactionDepth()) << "the newer list ended its own level";
    EXPECT_TRUE(controller->ClinicExists(1)) << "the connection works on";
}

}  // namespace
}  // namespace orbenta::fbtest
