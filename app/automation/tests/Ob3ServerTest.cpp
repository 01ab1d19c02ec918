// The automation object on a session bus of the test's own (dbus-daemon, as dbus-run-session
// starts it), judged by the bus's own tools: gdbus introspects it and calls it as a practice
// program would.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/automation/Ob3Server.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {

// Receives the OnRequest signal on a client's connection.
class TSignalReceiver : public QObject {
    Q_OBJECT
public:
    // Filled while the event loop runs, in order of arrival.
    std::vector<std::string> received;
public Q_SLOTS:
    void OnRequest(const QString& Cmd) { received.push_back(Cmd.toStdString()); }
};

namespace {

// Stands in for the main window. The flags set what the server sees, and calls keeps the actions
// as text in the order they came, so a test can compare the whole sequence at once.
class THostDouble : public IOb3ServerHost {
public:
    bool linked = false;
    bool ready = false;
    bool forward = false;
    // Counted apart from calls, because a client's leaving is reported at no fixed point among the
    // other calls.
    int closes = 0;
    bool patientInUse = false;
    std::vector<std::string> calls;

    bool IsLinkedMode() const override { return linked; }
    void SetLinkedMode() override { linked = true; }
    bool IsReadyForLink() const override { return ready; }
    bool ForwardLinkCmdToClipboard() const override { return forward; }
    int32_t ExecuteLinkCommand(const std::string& Cmd, std::string& ResultText) override
    {
        calls.push_back("dispatch " + Cmd);
        // This text and the 7 below mark a dispatched command; one sent to the clipboard answers
        // an empty text and 0 instead.
        ResultText = "done " + Cmd;
        return 7;
    }
    void PutLinkTextOnClipboard(const std::string& Text) override { calls.push_back("clipboard " + Text); }
    bool ClosePatient(bool EndFullAccess) override
    {
        calls.push_back(EndFullAccess ? "closepatient+end" : "closepatient");
        return !patientInUse;
    }
    void RestorePreviousTask(uint64_t Window) override { calls.push_back("return " + std::to_string(Window)); }
    void PostTerminateRequest() override { calls.push_back("terminate"); }
    void SetAdminLinkCfgFile(const std::string& FileName) override { calls.push_back("adminlink " + FileName); }
    void CloseMainWindow() override { ++closes; }
};

class Ob3ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        // --nofork keeps the daemon a child of this process, so TearDown can kill it;
        // --print-address=1 writes the bus address to standard output, where it is read below.
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted()) << "dbus-daemon is needed";
        ASSERT_TRUE(bus_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        // The gdbus processes inherit this variable, and their --session option then leads them to
        // the test's bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        // "program" is only this process's own name for the connection; TearDown closes it by the
        // same name.
        QDBusConnection connection = QDBusConnection::connectToBus(address_, "program");
        ASSERT_TRUE(connection.isConnected());
        server_ = std::make_unique<TOb3Server>(host_);
        ASSERT_TRUE(server_->Register(connection, 0));
    }
    void TearDown() override
    {
        // The server goes first, since its destructor still unregisters the object through the
        // connection.
        server_.reset();
        QDBusConnection::disconnectFromBus("program");
        QDBusConnection::disconnectFromBus("client");
        bus_.kill();
        bus_.waitForFinished();
    }
    // Runs gdbus with Args while the program's event loop serves the call; its output and exit code.
    std::pair<std::string, int> Gdbus(const QStringList& Args)
    {
        QProcess gdbus;
        // Error messages arrive in the same text as normal output, so a test can look for a D-Bus
        // error name in it.
        gdbus.setProcessChannelMode(QProcess::MergedChannels);
        gdbus.start("gdbus", Args);
        EXPECT_TRUE(gdbus.waitForStarted());
        // The server answers from this thread's event loop. A plain waitForFinished() would block
        // that loop, and gdbus would wait in vain for its reply.
        EXPECT_TRUE(testing::ProcessEventsUntil([&] { return gdbus.state() == QProcess::NotRunning; },
                                                std::chrono::seconds(20)));
        return {QString::fromUtf8(gdbus.readAll()).trimmed().toStdString(), gdbus.exitCode()};
    }
    std::pair<std::string, int> Call(const QString& Member, const QStringList& Args = {})
    {
        QStringList all{"call", "--session", "--dest", "org.orbenta.Orbenta", "--object-path", "/ob3server",
                        "--method", "org.orbenta.Iob3server." + Member};
        // gdbus learns the parameter types by introspection, so a plain "0" is sent as an integer
        // where the method expects one.
        all += Args;
        return Gdbus(all);
    }
    std::pair<std::string, int> SetProperty(const QString& Name, const QString& Value)
    {
        // Set takes a variant, so Value is written in GVariant text form with angle brackets, such
        // as <int64 5>.
        return Gdbus({"call", "--session", "--dest", "org.orbenta.Orbenta", "--object-path", "/ob3server", "--method",
                      "org.freedesktop.DBus.Properties.Set", "org.orbenta.Iob3server", Name, Value});
    }
    // Each gdbus call is a client that leaves the bus when it ends: the window is closed then.
    bool ClosedTimes(int Count)
    {
        // The count runs over the whole test: the second client's leaving is awaited with 2, not
        // with 1.
        return testing::ProcessEventsUntil([&] { return host_.closes == Count; });
    }

    QProcess bus_;
    QString address_;
    THostDouble host_;
    // Collects the log entries that the tests read back through Logs().
    TCoreTestDouble core_;
    std::unique_ptr<TOb3Server> server_;
};

TEST_F(Ob3ServerTest, IntrospectionShowsTheCheckedInInterface)
{
    const auto [text, code] = Gdbus({"introspect", "--session", "--dest", "org.orbenta.Orbenta", "--object-path",
                                     "/ob3server"});
    ASSERT_EQ(0, code) << text;
    EXPECT_NE(std::string::npos, text.find("interface org.orbenta.Iob3server"));
    // Parts of gdbus's own rendering of the interface, including the access of each property: the
    // version can only be read, the other two only written.
    for (const char* member :
         {"ClosePatient(out i Result)", "AdminCommand(in  s Cmd,", "out s ReturnText", "SearchTStatus(", "NewPatient(",
          "NewPhoto(", "SearchPhotos(", "Terminate()", "signal", "OnRequest(s Cmd)", "readonly i Version",
          "writeonly x AppReturnWnd", "writeonly s LastAdminLinkDLLPath"})
        EXPECT_NE(std::string::npos, text.find(member)) << member << "\n" << text;
    // Introspecting attaches nobody, so nothing closes.
    EXPECT_EQ(0, host_.closes);
}

TEST_F(Ob3ServerTest, AdminCommandIsRefusedBeforeTheStartUpAndDispatchedAfterIt)
{
    auto [text, code] = Call("AdminCommand", {"openpat|P1"});
    EXPECT_EQ("('Cannot send commands before Orbenta is initialized', 0)", text);
    // The refused command has still switched the program to linked mode, but nothing was
    // dispatched.
    EXPECT_TRUE(host_.linked);
    EXPECT_TRUE(host_.calls.empty());
    // Even the refused call attached its sender, so its leaving closes the window once. After that
    // no client is attached, and the next gdbus process can take its place.
    ASSERT_TRUE(ClosedTimes(1));

    host_.ready = true;
    std::tie(text, code) = Call("AdminCommand", {"openpat|P1"});
    EXPECT_EQ("('done openpat|P1', 7)", text);
    ASSERT_TRUE(ClosedTimes(2));

    // Routed through the clipboard, except setreturnwnd in any case.
    host_.forward = true;
    // With forwarding on, the caller gets an empty text and 0, because nothing was executed.
    std::tie(text, code) = Call("AdminCommand", {"closepat"});
    EXPECT_EQ("('', 0)", text);
    // The mixed case shows that the exception for this command ignores letter case.
    std::tie(text, code) = Call("AdminCommand", {"SetReturnWnd|5"});
    EXPECT_EQ("('done SetReturnWnd|5', 7)", text);
    EXPECT_EQ((std::vector<std::string>{"dispatch openpat|P1", "clipboard closepat", "dispatch SetReturnWnd|5"}),
              host_.calls);
    const auto logs = core_.Logs();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(),
                            [](const auto& l) { return l.Text == "TOb3Server.AdminCommand: closepat" && l.Category == 3; }));
}

TEST_F(Ob3ServerTest, TheOtherMembersReachTheWindow)
{
    // gdbus prints a reply as a tuple: a single value has a trailing comma, and an empty reply is
    // "()".
    EXPECT_EQ("(0,)", Call("ClosePatient").first);
    EXPECT_EQ("('00000000101011110000001111010200', 0)", Call("SearchTStatus", {"0", "0", "1", "P1"}).first);
    EXPECT_EQ("()", Call("Terminate").first);
    EXPECT_EQ("()", SetProperty("AppReturnWnd", "<int64 77594631>").first);
    const auto [version, code] = Gdbus({"call", "--session", "--dest", "org.orbenta.Orbenta", "--object-path",
                                        "/ob3server", "--method", "org.freedesktop.DBus.Properties.Get",
                                        "org.orbenta.Iob3server", "Version"});
    EXPECT_EQ("(<100>,)", version);
    // SearchTStatus and the version read are missing here because they are answered without any
    // action of the host.
    EXPECT_EQ((std::vector<std::string>{"closepatient+end", "terminate", "return 77594631"}), host_.calls);
    // A call with the wrong arguments is an error, not a guess.
    EXPECT_NE(0, Call("AdminCommand", {"1", "2"}).second);
}

// A patient the window keeps (the X-ray input form works on it) stays open: the client is told
// by -1 that nothing was done.
TEST_F(Ob3ServerTest, AClosePatientTheWindowRefusesAnswersMinusOne)
{
    host_.patientInUse = true;
    EXPECT_EQ("(-1,)", Call("ClosePatient").first);
    host_.patientInUse = false;
    EXPECT_EQ("(0,)", Call("ClosePatient").first);
    // The host is asked both times; only its answer differs, which turns -1 into 0 once the
    // patient is free.
    EXPECT_EQ((std::vector<std::string>{"closepatient+end", "closepatient+end"}), host_.calls);
}

// Only the call that links the program makes its caller the client: a caller of any other member,
// a version read included, leaves the bus without closing the program.
TEST_F(Ob3ServerTest, OnlyTheLinkingCallAttachesAClient)
{
    const QStringList versionRead{"call", "--session", "--dest", "org.orbenta.Orbenta", "--object-path", "/ob3server",
                                  "--method", "org.freedesktop.DBus.Properties.Get", "org.orbenta.Iob3server", "Version"};
    EXPECT_EQ("(<100>,)", Gdbus(versionRead).first);
    EXPECT_EQ("(0,)", Call("ClosePatient").first);
    EXPECT_EQ("('00000000101011110000001111010200', 0)", Call("SearchTStatus", {"0", "0", "1", "P1"}).first);
    EXPECT_EQ("()", Call("Terminate").first);
    EXPECT_EQ("()", SetProperty("AppReturnWnd", "<int64 5>").first);
    // Five callers have come and gone by now, and none of them was made the client.
    EXPECT_FALSE(server_->IsClientAttached());
    // The bus told of the earlier callers' leaving before it passed on this call: none closed the
    // window; the linked client's own leaving does.
    host_.ready = true;
    EXPECT_EQ("('done openpat|P1', 7)", Call("AdminCommand", {"openpat|P1"}).first);
    // gdbus has ended, but its leaving may not have been reported yet, so 0 and 1 are both right
    // here. A 2 would mean that an earlier caller had closed the window too.
    EXPECT_LE(host_.closes, 1);
    ASSERT_TRUE(ClosedTimes(1));
}

TEST_F(Ob3ServerTest, OnlyAnExistingIniFileBecomesTheAdminLinkConfiguration)
{
    const std::string folder = ::testing::TempDir() + "ob3server-ini";
    // A directory whose name ends in .ini: the extension alone must not be enough.
    std::filesystem::create_directories(folder + "/dir.ini");
    std::ofstream(folder + "/admin.ini") << "[Link]\n";
    std::ofstream(folder + "/admin.sh") << "#!/bin/sh\n";
    struct Case {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {{folder + "/admin.ini", true},
                          {folder + "/missing.ini", false},
                          {folder + "/admin.sh", false},
                          {folder + "/dir.ini", false},
                          {folder + "/admin.INI", false},
                          {"", false}};
    for (const Case& c : cases) {
        // Each case starts with an empty record, so the comparison below sees only its own call.
        host_.calls.clear();
        const auto [text, code] = SetProperty("LastAdminLinkDLLPath", QString::fromStdString("<'" + c.path + "'>"));
        EXPECT_EQ(c.accepted, code == 0) << c.path << ": " << text;
        // A refused path must leave no trace at the host, besides the error that gdbus reports.
        EXPECT_EQ(c.accepted ? std::vector<std::string>{"adminlink " + c.path} : std::vector<std::string>{}, host_.calls)
            << c.path;
    }
}

TEST_F(Ob3ServerTest, OneClientAtATimeReceivesTheRequestsAndItsLeavingClosesTheWindow)
{
    // Declared outside the block below, so it outlives the connection handle that delivers signals
    // to it.
    TSignalReceiver receiver;
    {
        // The block ends this handle's life before disconnectFromBus. Qt keeps a connection open
        // while a handle to it exists, and the server would then not see the client leave.
        QDBusConnection client = QDBusConnection::connectToBus(address_, "client");
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(client.connect("org.orbenta.Orbenta", "/ob3server", "org.orbenta.Iob3server", "OnRequest", &receiver,
                                   SLOT(OnRequest(QString))));
        // Nobody is attached, so this is logged but not sent. The comparison with exactly one
        // received text further down would fail if it arrived.
        server_->FireRequest("before any client");
        QDBusMessage link = QDBusMessage::createMethodCall("org.orbenta.Orbenta", "/ob3server",
                                                           "org.orbenta.Iob3server", "AdminCommand");
        link << QString("closepat");
        // The client and the server share this thread, so a blocking call would stop the event
        // loop that has to answer it.
        QDBusPendingCall pending = client.asyncCall(link);
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return pending.isFinished(); }));
        EXPECT_FALSE(pending.isError());
        // ready is still false: the command was refused with a text, yet the call succeeded on the
        // bus and attached its sender.
        EXPECT_TRUE(server_->IsClientAttached());

        // Another program is refused while the client stays.
        const auto [text, code] = Call("ClosePatient");
        // gdbus has a bus name of its own, so Admit refuses it, and the D-Bus error gives a
        // non-zero exit code.
        EXPECT_NE(0, code);
        EXPECT_NE(std::string::npos, text.find("org.orbenta.Error.ClientAttached")) << text;
        // The refused caller has left the bus by now, and that must not count as the client's
        // leaving.
        EXPECT_EQ(0, host_.closes);

        server_->FireRequest("photoadded|1|2|P1|7|11|0");
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !receiver.received.empty(); }));
        EXPECT_EQ(std::vector<std::string>{"photoadded|1|2|P1|7|11|0"}, receiver.received);
    }
    QDBusConnection::disconnectFromBus("client");
    // The server learns of the leaving from the bus, so the close has to be awaited.
    ASSERT_TRUE(ClosedTimes(1));
    EXPECT_FALSE(server_->IsClientAttached());
    const auto logs = core_.Logs();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const auto& l) { return l.Text == "Client (Admin) is disconnected."; }));
}

TEST(Ob3ServerNames, BusNamesCarryTheInstanceNumber)
{
    EXPECT_EQ("org.orbenta.Orbenta", Ob3ServerBusName(0));
    EXPECT_EQ("org.orbenta.Orbenta.i7", Ob3ServerBusName(7));
    EXPECT_EQ("org.orbenta.Orbenta.im3", Ob3ServerBusName(-3));
    // The smallest int64_t: its magnitude is one more than the largest positive value, so a signed
    // negation would overflow.
    EXPECT_EQ("org.orbenta.Orbenta.im9223372036854775808", Ob3ServerBusName(INT64_MIN));
}

}  // namespace
}  // namespace orbenta

#include "Ob3ServerTest.moc"
