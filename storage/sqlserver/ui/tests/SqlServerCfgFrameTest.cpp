// The SQL Server configuration page, offscreen, made by the backend's factory as the storage
// dialog makes it: the settings pass through its controls by their tables, the credentials are
// editable only for logins that use them, trusting the certificate shows its warning, and the test
// button reports what the fake server holds or why it cannot be used.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/SqlServerSettings.h"
#include "storage/sqlserver/tests/MsSqlFake.h"
#include "storage/sqlserver/ui/SqlServerCfgFrame.h"

namespace orbenta {
namespace {

// The boxes shown at a level (3 errors, 1 information), not the database log's lines.
std::vector<std::string> Shown(const TCoreTestDouble& Core, int32_t Level)
{
    std::vector<std::string> texts;
    // Lines come back in the order they were logged, so a comparison with a whole vector also
    // checks that no further box appeared.
    for (const TCoreTestDouble::TLogCall& call : Core.Logs())
        if (call.Category == 0 && call.Level == Level) texts.push_back(call.Text);
    return texts;
}

// Runs the page against a fake server inside the process. The list of factories makes the page and
// carries the fake's opener, so a connection that the test button opens is recorded in
// server.Opened and answered from what the test put into the fake.
class SqlServerCfgFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        // The page class is handed to the backend here, and CreateFrame below makes a page of it.
        // It comes before the factories are registered, in the order a program would set them up.
        InstallSqlServerBackend(FrameClassOf<TSqlServerDacCfgFrame>);
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbSqlServer);
        factories->AddDependency(SqlServerSessionOpenerName, server.NewOpener(), true);
        TObjectSettingsFrame* made = factories->FindByName("Ob3DbSqlServer")->CreateFrame(nullptr);
        // The factory returns the base class. The cast gives null for another page class, and the
        // assertion then keeps the test body from running, so the tests use the frame without
        // checking it.
        frame.reset(dynamic_cast<TSqlServerDacCfgFrame*>(made));
        ASSERT_NE(nullptr, frame);
    }
    void TearDown() override
    {
        // The page goes before the factories that made it. The backend classes and the active
        // language are state of the whole process, so they are put back for the tests that follow.
        frame.reset();
        factories.reset();
        SetDbBackendClasses(dbbSqlServer, {});
        GlobalLangManager->SetActive(false);
    }

    TCoreTestDouble core;
    mssqltest::TMsSqlFake server;
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TSqlServerDacCfgFrame> frame;
};

TEST_F(SqlServerCfgFrameTest, SettingsPassThroughTheControlsByTheirTables)
{
    EXPECT_EQ("Provider:", frame->ProviderLabel->text().toStdString());
    EXPECT_EQ("Authentication:", frame->AuthenticationLabel->text().toStdString());
    EXPECT_EQ("Test connection", frame->TestConnectionBtn->text().toStdString());
    EXPECT_EQ(QLineEdit::Password, frame->PasswordEdit->echoMode());

    IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
    storage->WriteString("SqlServerDac", "DataSource", "srv\\inst");
    storage->WriteString("SqlServerDac", "InitialCatalog", "Orbenta");
    storage->WriteString("SqlServerDac", "Provider", "NativeClient");
    // Stored numbers are not positions in the combo box. Stored 0 must show SQL Server
    // Authentication, which allows a user name, while item 0 of the box does not, as the
    // credentials test shows.
    storage->WriteInteger("SqlServerDac", "Authentication", 0);
    storage->WriteString("SqlServerDac", "UserName", "clinic");
    storage->WriteString("SqlServerDac", "Password", "secret");
    storage->WriteInteger("SqlServerDac", "Encrypt", 0);
    storage->WriteInteger("SqlServerDac", "Port", 1500);
    frame->LoadFromStorage(*storage);
    EXPECT_EQ("srv\\inst", frame->ServerEdit->text().toStdString());
    EXPECT_EQ("Native client (deprecated)", frame->ProviderComboBox->currentText().toStdString());
    EXPECT_EQ("SQL Server Authentication", frame->AuthenticationComboBox->currentText().toStdString());
    EXPECT_EQ("Optional", frame->EncryptComboBox->currentText().toStdString());
    EXPECT_TRUE(frame->UserNameEdit->isEnabled());

    // Other items are picked before saving, so the values read back must come from the controls
    // and not from what was loaded: item 1 of the providers is saved as MSOLEDBSQL19, and
    // encryption changes from 0 to 1.
    frame->ProviderComboBox->setCurrentIndex(1);
    frame->EncryptComboBox->setCurrentIndex(1);
    IntfPtr<TMemStorage> saved = MakeIntf<TMemStorage>();
    // A plain password is planted in the target so that the save has something to remove.
    // Afterwards the plain key must be gone and PasswordEnc must hold a text.
    saved->WriteString("SqlServerDac", "Password", "plain from before");
    frame->SaveToStorage(*saved);
    EXPECT_EQ("MSOLEDBSQL19", saved->ReadString("SqlServerDac", "Provider", ""));
    // The default -9 differs from the expected values, so a key that was not written fails the
    // check.
    EXPECT_EQ(0, saved->ReadInteger("SqlServerDac", "Authentication", -9));
    EXPECT_EQ(1, saved->ReadInteger("SqlServerDac", "Encrypt", -9));
    EXPECT_EQ(1500, saved->ReadInteger("SqlServerDac", "Port", -9));  // kept though not shown
    EXPECT_FALSE(saved->ValueExists("SqlServerDac", "Password"));
    EXPECT_NE("", saved->ReadString("SqlServerDac", "PasswordEnc", ""));
}

TEST_F(SqlServerCfgFrameTest, CredentialsAreEditableOnlyForLoginsThatUseThem)
{
    // isVisible is true only for a widget whose window is shown. Without this the warning would
    // count as hidden both before and after the click.
    frame->show();
    // Pairs of a combo box item and whether user name and password can be edited with it. Going 0,
    // 1, 2, 3 switches the fields on and off again, so both directions are tested.
    for (const auto& [item, editable] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}, {3, false}}) {
        frame->AuthenticationComboBox->setCurrentIndex(item);
        // Setting the index in code does not emit activated, which Qt keeps for a choice by the
        // user, so the signal is sent by hand.
        emit frame->AuthenticationComboBox->activated(item);
        EXPECT_EQ(editable, frame->UserNameEdit->isEnabled()) << item;
        EXPECT_EQ(editable, frame->PasswordEdit->isEnabled()) << item;
    }
    EXPECT_FALSE(frame->TrustServerCertificateWarning->isVisible());
    // click acts as the user does: it toggles the box and emits clicked, which setChecked would
    // not.
    frame->TrustServerCertificateCk->click();
    EXPECT_TRUE(frame->TrustServerCertificateCk->isChecked());
    EXPECT_TRUE(frame->TrustServerCertificateWarning->isVisible());
}

TEST_F(SqlServerCfgFrameTest, TheTestButtonTellsWhatTheDatabaseHolds)
{
    frame->show();
    frame->ServerEdit->setText("db.example");
    frame->DatabaseEdit->setText("Orbenta");
    frame->AuthenticationComboBox->setCurrentIndex(1);
    frame->UserNameEdit->setText("clinic");
    frame->PasswordEdit->setText("secret");
    // Canned results, one row with one column for each question. The message must show 12 and 345
    // as they are, and of the path D:\MSSQL\DATA\Orbenta.mdf only the folder, without the file
    // name.
    server.Answers = {{"PatCnt", mssqltest::Result({"PatCnt"}, {{"12"}})},
                      {"ImgCnt", mssqltest::Result({"ImgCnt"}, {{"345"}})},
                      {"TblPath", mssqltest::Result({"TblPath"}, {{"D:\\MSSQL\\DATA\\Orbenta.mdf"}})}};
    // A real mouse click also covers the link from the button to its handler, which the tests
    // calling TestConnectionBtnClick directly leave out. The checks can follow at once because the
    // handler returns after the result has been shown.
    QTest::mouseClick(frame->TestConnectionBtn, Qt::LeftButton);
    // Stops here unless exactly one connection was opened, because the next lines read element 0.
    ASSERT_EQ(1u, server.Opened.size());
    EXPECT_EQ("db.example", server.Opened[0].Server);
    EXPECT_EQ("clinic", server.Opened[0].User);
    EXPECT_EQ((std::vector<std::string>{"The database connection tested successfully. There are 12 patients and 345 "
                                        "images.\nDatabase folder: D:\\MSSQL\\DATA"}),
              Shown(core, 1));
    // The database name reaches the catalogue as a parameter.
    bool asked = false;
    // The loop alone would pass if no such query had been sent, so asked records that one was
    // found.
    for (const odbc::TRecordedOdbcCall& call : server.Session.Calls)
        if (call.Sql.find("sys.master_files") != std::string::npos) {
            asked = true;
            EXPECT_EQ(std::vector<odbc::TOdbcValue>{std::string("Orbenta")}, call.Params);
        }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Shown(core, 3).empty());
}

TEST_F(SqlServerCfgFrameTest, TheTestButtonShowsWhyTheDatabaseCannotBeUsed)
{
    // One refusal: the state of the server, the host typed in, and the exact error text expected.
    struct Case {
        std::string Server;
        std::optional<std::string> Version;
        std::vector<std::string> Permissions;
        std::string Message;
    };
    // Each case spoils one thing and leaves the rest usable, so the message can have one cause: no
    // host, then version 7.1 where the others have 6.0, then SELECT as the sole permission, which
    // leaves Update, Insert and Delete to be named.
    for (const Case& c : std::vector<Case>{
             {"", "6.0", {"SELECT", "INSERT", "UPDATE", "DELETE"}, "Hostname SQL server not defined"},
             {"db", "7.1", {"SELECT", "INSERT", "UPDATE", "DELETE"},
              "The database version 7.1 is to new for this version of Orbenta"},
             {"db", "6.0", {"SELECT"}, "Missing database permissions: Update,Insert,Delete"},
         }) {
        // A new recorder for each case keeps the errors of earlier cases out of the exact
        // comparison.
        TCoreTestDouble shown;
        server.Version = c.Version;
        server.Permissions = c.Permissions;
        frame->ServerEdit->setText(QString::fromStdString(c.Server));
        frame->DatabaseEdit->setText("Orbenta");
        frame->TestConnectionBtnClick();
        EXPECT_EQ(std::vector<std::string>{c.Message}, Shown(shown, 3));
        EXPECT_TRUE(Shown(shown, 1).empty());
    }
}

// A server that accepts and never answers, on loopback, reached through the real driver: the test
// button waits off the window's thread, Cancel ends the wait at once, and without Cancel the
// login's time-out gives the error.
class SqlServerCfgFrameSilentServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
        // Unlike the fixture above, this one adds no session opener to the list, so the connection
        // goes out over the network.
        InstallSqlServerBackend(FrameClassOf<TSqlServerDacCfgFrame>);
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbSqlServer);
        frame.reset(dynamic_cast<TSqlServerDacCfgFrame*>(factories->FindByName("Ob3DbSqlServer")->CreateFrame(nullptr)));
        ASSERT_NE(nullptr, frame);
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_LE(0, listener);
        sockaddr_in address{};
        // The port stays 0 from the zeroed structure, so the system picks a free one at bind.
        // getsockname then tells which, and the settings below receive it in host byte order.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        // The system completes incoming connections into this queue by itself. As accept is not
        // called and nothing is sent, the client gets connected and then waits for a login answer
        // that does not come.
        ASSERT_EQ(0, ::listen(listener, 8));
        socklen_t length = sizeof address;
        ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        storage->WriteString("SqlServerDac", "DataSource", "127.0.0.1");
        // The page has no control for the port, so it has to come in through the loaded settings.
        storage->WriteInteger("SqlServerDac", "Port", ntohs(address.sin_port));
        storage->WriteString("SqlServerDac", "InitialCatalog", "Orbenta");
        storage->WriteInteger("SqlServerDac", "Authentication", 0);
        storage->WriteString("SqlServerDac", "UserName", "clinic");
        storage->WriteString("SqlServerDac", "Password", "secret");
        storage->WriteInteger("SqlServerDac", "Encrypt", 0);
        // Two seconds is the measure for both tests: Cancel has to return sooner, and the login
        // has to give up by itself after it.
        storage->WriteInteger("SqlServerDac", "ConnectionTimeout", 2);
        frame->LoadFromStorage(*storage);
        frame->show();
    }
    void TearDown() override
    {
        // Closing the listener drops the connections still queued on it, so a login left waiting
        // after Cancel is not held up until its time-out. The descriptor is still -1 when SetUp
        // stopped before making the socket.
        if (listener >= 0) ::close(listener);
        frame.reset();
        factories.reset();
        SetDbBackendClasses(dbbSqlServer, {});
        GlobalLangManager->SetActive(false);
    }
    // Presses the button; Act runs once the progress window shows. The seconds the press took.
    double Press(const std::function<void(QProgressDialog&)>& Act)
    {
        // The timer has to be armed before the handler is called, because the handler keeps this
        // thread until the test ends and runs events meanwhile. The lambda refers to locals of
        // Press, so it relies on the press lasting longer than 300 ms, which the silent server
        // provides.
        QTimer::singleShot(300, [&] {
            auto* progress = frame->findChild<QProgressDialog*>("ConnectionTestProgress");
            // A failed assertion leaves the lambda only; Press goes on and returns its time.
            ASSERT_NE(nullptr, progress);
            EXPECT_TRUE(progress->isVisible());
            Act(*progress);
        });
        const auto start = std::chrono::steady_clock::now();
        frame->TestConnectionBtnClick();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    TCoreTestDouble core;
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TSqlServerDacCfgFrame> frame;
    int listener = -1;
};

TEST_F(SqlServerCfgFrameSilentServerTest, CancelEndsTheWaitAndShowsNothing)
{
    const double seconds = Press([](QProgressDialog& Progress) {
        auto* cancel = Progress.findChild<QPushButton*>();
        ASSERT_NE(nullptr, cancel);
        EXPECT_EQ("Cancel", cancel->text().toStdString());
        cancel->click();
    });
    // Act runs after 0.3 s and the login would give up after 2 s, so a time below 1.5 s shows that
    // Cancel ended the wait and not the time-out.
    EXPECT_LT(seconds, 1.5);
    EXPECT_TRUE(Shown(core, 3).empty());
    EXPECT_TRUE(Shown(core, 1).empty());
}

TEST_F(SqlServerCfgFrameSilentServerTest, TheLoginsTimeOutAnswersWhileTheWindowStaysAlive)
{
    int ticks = 0;
    QTimer alive;
    // Counts on the window's thread every 100 ms. A wait of about 2 s leaves room for some 20
    // ticks, whereas a blocked thread would deliver next to none, so more than 5 proves that
    // events ran.
    QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
    alive.start(100);
    // Nothing is done to the window, but Press still checks that it is visible.
    const double seconds = Press([](QProgressDialog&) {});
    EXPECT_LT(seconds, 8.0);
    EXPECT_GT(ticks, 5) << "the window's events ran during the wait";
    const std::vector<std::string> errors = Shown(core, 3);
    ASSERT_EQ(1u, errors.size());
    // rfind from position 0 tests for a prefix. The rest of the message comes from the failed
    // connection and is left open.
    EXPECT_EQ(0u, errors[0].rfind("Error connectting to SQL server DB: ", 0)) << errors[0];
    EXPECT_TRUE(Shown(core, 1).empty());
}

}  // namespace
}  // namespace orbenta
