// The main window's replication button and its drop-down menu against the real replication
// server: the test server program, run as a user who is not root on a database of its own, over
// TLS on loopback. The window takes its replication settings from the computer's settings store,
// as the storage settings write them; isql-fb reads what arrived on the server.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mainwindow/LocalAdapters.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/tests/TestSupport.h"
#include "remoting/replication/ReplicationMgr.h"
#include "remoting/transport/TcpSockets.h"
#include "replication/ObReplicationClientConsole/ObReplicationSettings.h"
#include "replication/server/tests/ReplicationServerProcess.h"
#include "replication/server/tests/ReplicationServerSite.h"

namespace orbenta {
namespace {

using replication_test::TReplicationServerProcess;
using window_flow_test::ProcessEventsUntil;

class ReplicationWindowTest : public window_flow_test::PatientFlowsTest {
protected:
    void TearDown() override
    {
        window.reset();
        if (server.Running()) server.Stop();
        PatientFlowsTest::TearDown();
    }

    // Before the window opens its database: a started program would inherit the embedded
    // engine's open files of it.
    void StartServer()
    {
        ASSERT_GT(server.Start(remote.StorageIni(), remote.Folders()), 0) << ::testing::PrintToString(server.Output);
    }
    // The replication settings of this computer as the storage settings store them, read by the
    // program at its next start.
    void ConfigureReplication() { ConfigureReplication(server.Port()); }
    void ConfigureReplication(int port)
    {
        {
            const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
            computer->WriteBool("Options", "PatReplicationClient", true);
            computer->WriteString("Options", "ReplicationHost", "127.0.0.1");
            computer->WriteInteger("Options", "ReplicationPort", port);
            computer->WriteString("Options", "ReplicationCaFile", TReplicationServerProcess::Site().Path("ca.pem"));
            computer->WriteString("Options", "ReplicationSiteSecret",
                                  EncipherSecret(TSettingKeyKind::SiteSecret, remoting_test::TSiteCertificates::Secret));
            computer->UpdateFile();
        }
        RestartProgram();
        ASSERT_TRUE(GdSettings->PatReplicationClient);
    }

    // The console replication client's server list, stored in its profile on the server's
    // computer as the client stores a configuration file it was given.
    void StoreConsoleClientServerList(const std::string& ConfigIni)
    {
        const std::string config = temp.PathOf("ObReplicationClient.ini");
        testing_support::WriteWholeFile(config, ConfigIni);
        const testing_support::TScopedEnv common("ORBENTA_COMMON_DATA", server.CommonDataFolder());
        const std::unique_ptr<TObReplicationSettings> settings = TObReplicationSettings::Create();
        LoadSettingsFromIni(config, *settings);
        TLocalSettingsMgr profile("ObReplicationClient");
        profile.SetActive(true);
        TLocalPersistentValuesMgr(&profile, false).SaveCommon("ReplicationClient", settings->Values().get());
    }

    replication_test::TReplicationServerSite remote;
    TReplicationServerProcess server;
};

// The button sends the open patient and its images to the configured server; a second press
// finds both sides equal and stores nothing twice.
TEST_F(ReplicationWindowTest, TheButtonReplicatesTheOpenPatientAndItsImagesToTheServer)
{
    StartServer();
    StartWindow();
    ConfigureReplication();
    EXPECT_TRUE(Item("ReplicateBtn")->isVisible());
    const std::string patientId = OpenNewPatient("R7");
    Import(MakeBitmap(temp.PathOf("first.bmp")));
    Import(MakeBitmap(temp.PathOf("second.bmp")));
    ASSERT_EQ(2, window->PhotoList()->Count());

    const auto replicate = [&] {
        Item("ReplicateBtn")->trigger();
        ASSERT_NE(nullptr, window->ReplicationManager()) << (boxes.empty() ? "" : boxes.back());
        ASSERT_TRUE(ProcessEventsUntil([&] { return !window->ReplicationManager()->IsRunning(); },
                                       std::chrono::minutes(2)));
    };
    replicate();
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    replicate();
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    // The open patient is still the one that was replicated, with its images.
    EXPECT_EQ(patientId, window->CurrentPatient().PatientID);
    EXPECT_EQ(2, window->PhotoList()->Count());

    const std::string patients = "select PATIENTLINK, FIRST_NAME, LAST_NAME from PATIENT;";
    const std::string images =
        "select i.IMAGEGUID, octet_length(i.IMAGEDATA), p.PATIENTLINK from IMAGE i join PATIENT p on p.PATIENTID = "
        "i.PATIENTID order by i.IMAGEGUID;";
    const std::vector<std::string> localImages = Rows(images);
    ASSERT_EQ(2u, localImages.size()) << ::testing::PrintToString(localImages);
    server.Stop();
    EXPECT_EQ((std::vector<std::string>{"R7|Anna|Berg"}), remote.Rows(patients));
    EXPECT_EQ(localImages, remote.Rows(images));
}

// The drop-down offers the enabled servers of the list the configured server keeps, in its order
// and by their descriptions, without this computer itself.
TEST_F(ReplicationWindowTest, TheDropDownListsTheServersTheServerKeepsExceptThisComputer)
{
    // This computer by an address of one of its adapters, where it has one besides loopback.
    std::string ownAddress;
    for (const auto& adapter : GetAdapterList())
        if (!adapter.IpAddress.empty() && adapter.IpAddress != "127.0.0.1") ownAddress = adapter.IpAddress;
    StoreConsoleClientServerList(
        "[General]\nDentistIDs=1\nServerList=Self,Branch,Closed,Nameless,Named,Own\n"
        "[Self]\nDescription=This computer\nHost=127.0.0.1\nPort=31000\n"
        "[Branch]\nDescription=Branch office\nHost=192.0.2.7\nPort=31001\n"
        "[Closed]\nEnabled=0\nDescription=Closed office\nHost=192.0.2.8\nPort=31002\n"
        "[Nameless]\nDescription=\nHost=192.0.2.9\nPort=31003\n"
        "[Named]\nDescription=Loopback by name\nHost=localhost\nPort=31004\n"
        "[Own]\nDescription=Own adapter\nHost=" +
        (ownAddress.empty() ? std::string("127.0.0.1") : ownAddress) + "\nPort=31005\n");
    StartServer();
    StartWindow();
    ConfigureReplication();
    OpenNewPatient("R8");
    QMenu* dropDown = window->findChild<QMenu*>("ReplicateBtnDropDownMenu");
    ASSERT_NE(nullptr, dropDown);
    emit dropDown->aboutToShow();
    // The request runs beside the window: its answer fills the menu a moment later.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dropDown->actions().empty() || !boxes.empty(); },
                                   std::chrono::seconds(60)));
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    std::vector<std::string> captions;
    for (const QAction* item : dropDown->actions()) captions.push_back(item->text().toStdString());
    EXPECT_EQ((std::vector<std::string>{"Branch office", "192.0.2.9:31003"}), captions);
    // Nothing was replicated for the list.
    EXPECT_EQ(nullptr, window->ReplicationManager());
}

// A server that takes the connection and never answers: the window goes on with its work, and
// closing it does not wait for the request's time-out.
TEST_F(ReplicationWindowTest, TheServerListIsAskedForBesideTheWindowAndAbandonedWhenItCloses)
{
    TTcpListener silent("127.0.0.1", 0);
    StartWindow();
    ConfigureReplication(silent.Port());
    OpenNewPatient("R9");
    QMenu* dropDown = window->findChild<QMenu*>("ReplicateBtnDropDownMenu");
    ASSERT_NE(nullptr, dropDown);
    const auto asked = std::chrono::steady_clock::now();
    emit dropDown->aboutToShow();
    // The request has its connection and waits for the server: the window is free meanwhile.
    TUniqueFd taken = silent.Accept();
    ASSERT_GE(taken.Get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
    EXPECT_TRUE(dropDown->actions().empty());
    const auto closing = std::chrono::steady_clock::now();
    window.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(10));
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

}  // namespace
}  // namespace orbenta
