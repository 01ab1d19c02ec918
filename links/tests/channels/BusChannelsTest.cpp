// The command link and the remote control on a session bus of the test's own (dbus-daemon as
// dbus-run-session starts it), reached by client connections as practice and control programs
// reach them: the two-way link goes to the process that owned the practice program's service when
// the admin client came, and each advised client gets each state signal once.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "links/channels/DdeLink.h"
#include "links/channels/XoPosServer.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {

// Receives signals on a client connection: each as its name and its first argument.
class TStateSignalReceiver : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> received;
public Q_SLOTS:
    void State(const QDBusMessage& Message)
    {
        received.push_back(Message.member().toStdString() + " " + Message.arguments().value(0).toString().toStdString());
    }
};

namespace {

class TDdeHostDouble : public IDdeLinkHost {
public:
    std::vector<std::string> calls;
    bool ExecuteLinkCommand(const std::string& Text, int32_t& Result, std::string& Answer) override
    {
        calls.push_back("execute " + Text);
        if (!Text.starts_with("%OBCMD%=")) return false;
        Result = 3;
        Answer = "done";
        return true;
    }
    void PostQuit() override { calls.push_back("quit"); }
    bool PostToXrayInputForm(const std::string& Text) override
    {
        calls.push_back("xray " + Text);
        return false;
    }
    void PostLinkText(const std::string& Text) override { calls.push_back("post " + Text); }
    void TakeForegroundAsReturnWindow() override { calls.push_back("return window"); }
    bool IsLinkTraceOn() const override { return false; }
    void AddLinkTrace(const std::string&) override {}
};

class TXoPosHostDouble : public IXoPosHost {
public:
    std::vector<std::string> calls;
    bool IsVideoInputOpen() const override { return false; }
    bool IsXrayInputOpen() const override { return true; }
    bool IsPatientOpen() const override { return false; }
    void VideoLiveFreeze() override { calls.push_back("livefreeze"); }
    void VideoSave() override { calls.push_back("save"); }
    void AddContrast(double Step) override { calls.push_back("contrast " + std::to_string(Step).substr(0, 4)); }
    void CloseImage() override { calls.push_back("close"); }
    void VideoEnabled(bool Enabled) override { calls.push_back(Enabled ? "video on" : "video off"); }
    void ToFront() override { calls.push_back("front"); }
    void OpenImageAt(int32_t Offset) override { calls.push_back("image " + std::to_string(Offset)); }
};

// Records the method calls and signals its connection receives.
class TRecordingObject : public QDBusVirtualObject {
public:
    std::vector<std::string> received;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override
    {
        received.push_back(Message.member().toStdString() + " " +
                           (Message.arguments().isEmpty() ? std::string() : Message.arguments()[0].toString().toStdString()));
        if (Message.type() == QDBusMessage::MethodCallMessage) Connection.send(Message.createReply());
        return true;
    }
};

class BusChannelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::TestApp();
        // The answer of an invalid text is a language text of the link's own section.
        testing_support::ActivateEnglishGlobTexts();
        GlobalLangManager->SetActive(false);
        GlobalLangManager->AddResourceSection("dde", HInstance());
        GlobalLangManager->SetActive(true);
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus_.waitForStarted()) << "dbus-daemon is needed";
        ASSERT_TRUE(bus_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        program_ = &Connect("program");
        ASSERT_TRUE(program_->isConnected());
        ASSERT_TRUE(program_->registerService("org.orbenta.Orbenta"));
    }
    void TearDown() override
    {
        while (!connections_.empty()) Leave(connections_.begin()->first);
        GlobalLangManager->SetActive(false);
        bus_.kill();
        bus_.waitForFinished();
    }
    // A client connection of its own, which lives until Leave or the end of the test.
    QDBusConnection& Connect(const QString& Name)
    {
        auto& connection = connections_[Name];
        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, Name));
        return *connection;
    }
    // A call from Client, answered while the program's events run; the reply.
    QDBusMessage Call(QDBusConnection& Client, const QString& Path, const QString& Interface, const QString& Member,
                      const QList<QVariant>& Args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.orbenta.Orbenta", Path, Interface, Member);
        call.setArguments(Args);
        QDBusPendingCall pending = Client.asyncCall(call);
        EXPECT_TRUE(testing::ProcessEventsUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    // The connection goes once no object refers to it any more.
    void Leave(const QString& Name)
    {
        connections_.erase(Name);
        QDBusConnection::disconnectFromBus(Name);
    }

    TCoreTestDouble core_;
    QProcess bus_;
    QString address_;
    std::map<QString, std::unique_ptr<QDBusConnection>> connections_;
    QDBusConnection* program_ = nullptr;
};

TEST_F(BusChannelsTest, TheTwoWayLinkGoesToTheOwnerOfThePracticeServiceWhenTheAdminCame)
{
    TDdeHostDouble host;
    TDdeLink link(host, {false, true, "org.orbenta.OBDDELINK"});
    ASSERT_TRUE(link.DdeInit(*program_));
    EXPECT_FALSE(link.DdeInit(*program_)) << "started once";

    QDBusConnection& practice = Connect("practice");
    ASSERT_TRUE(practice.registerService("org.orbenta.OBDDELINK"));
    TRecordingObject requests;
    ASSERT_TRUE(practice.registerVirtualObject(DdeRequestPath, &requests, QDBusConnection::SingleNode));

    QDBusConnection& admin = Connect("admin");
    TStateSignalReceiver changes;
    ASSERT_TRUE(admin.connect("org.orbenta.Orbenta", DdeCommandPath, "org.freedesktop.DBus.Properties",
                              "PropertiesChanged", &changes, SLOT(State(QDBusMessage))));
    const QDBusMessage answer = Call(admin, DdeCommandPath, DdeCommandInterface, "Execute", {"%OBCMD%=getxrayinfo"});
    ASSERT_EQ(QDBusMessage::ReplyMessage, answer.type()) << answer.errorMessage().toStdString();
    EXPECT_EQ("3|done", answer.arguments().value(0).toString().toStdString());
    // In place of the advise loop the admin client is told that Result changed.
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !changes.received.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"PropertiesChanged org.orbenta.Command"}, changes.received);
    // The admin client reads the result; another client may not.
    const QDBusMessage result = Call(admin, DdeCommandPath, "org.freedesktop.DBus.Properties", "Get",
                                     {QString(DdeCommandInterface), QStringLiteral("Result")});
    EXPECT_EQ("3|done", result.arguments().value(0).value<QDBusVariant>().variant().toString().toStdString());
    QDBusConnection& other = Connect("other");
    EXPECT_EQ(QDBusMessage::ErrorMessage, Call(other, DdeCommandPath, "org.freedesktop.DBus.Properties", "Get",
                                               {QString(DdeCommandInterface), QStringLiteral("Result")})
                                              .type());

    link.DdeSendToAdmin("%OBCMD%=newimage|100~K12");
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !requests.received.empty(); }));
    EXPECT_EQ("Execute %OBCMD%=newimage|100~K12", requests.received.front());

    // The practice program goes and another process takes its name: it is sent nothing.
    Leave("practice");
    QDBusConnection& intruder = Connect("intruder");
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return intruder.registerService("org.orbenta.OBDDELINK"); }));
    TRecordingObject stolen;
    ASSERT_TRUE(intruder.registerVirtualObject(DdeRequestPath, &stolen, QDBusConnection::SingleNode));
    link.DdeSendToAdmin("%OBCMD%=newimage|100~K13");
    // A call of ours that the bus answers after the one above would have been delivered.
    Call(other, DdeCommandPath, DdeCommandInterface, "Execute", {"%OBCMD%=getxrayinfo"});
    EXPECT_TRUE(stolen.received.empty());

    // The admin client is now "other"; the first one's leaving ends nothing, the current one's quits.
    host.calls.clear();
    Leave("admin");
    Leave("other");
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !host.calls.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"quit"}, host.calls);
}

TEST_F(BusChannelsTest, TextsThatAreNoLinkTextsAnswerInvalidAndImageTextsGoToTheInputForm)
{
    TDdeHostDouble host;
    TDdeLink link(host, {});
    ASSERT_TRUE(link.DdeInit(*program_));
    QDBusConnection& admin = Connect("admin");
    EXPECT_EQ(DdeInvalidCommandAnswer(),
              Call(admin, DdeCommandPath, DdeCommandInterface, "Execute", {"hello"}).arguments().value(0).toString().toStdString());
    EXPECT_EQ(QDBusMessage::ReplyMessage, Call(admin, DdeImagePath, DdeImageInterface, "Execute", {"BrOffset=3"}).type());
    // Without the emulation there is no exam object.
    EXPECT_EQ(QDBusMessage::ErrorMessage,
              Call(admin, DdeXraysPath, DdeXraysInterface, "NewExam", {QByteArray(109, ' ')}).type());
    EXPECT_EQ((std::vector<std::string>{"execute hello", "xray BrOffset=3"}), host.calls);
}

// The state signals a client receives from the program's remote control.
struct TStateSignals {
    TStateSignalReceiver recorder;
    explicit TStateSignals(QDBusConnection& Client)
    {
        for (const char* signal : {"OnPatientState", "OnVideoInputState", "OnXrayInputState"})
            EXPECT_TRUE(Client.connect("org.orbenta.Orbenta", XoPosPath, XoPosInterface, signal, &recorder,
                                       SLOT(State(QDBusMessage))));
    }
};

TEST_F(BusChannelsTest, EachAdvisedClientGetsEachStateSignalOnceAndOthersNone)
{
    TXoPosHostDouble host;
    TXoPosService service(host);
    ASSERT_TRUE(service.Register(*program_));
    service.SendXoPosPatientState(true);
    EXPECT_NE(std::string::npos, core_.LogsAt(1).back().find("XoPos is not connected"));

    QDBusConnection& first = Connect("first");
    QDBusConnection& second = Connect("second");
    QDBusConnection& quiet = Connect("quiet");
    TStateSignals firstSignals(first), secondSignals(second), quietSignals(quiet);
    for (QDBusConnection* client : {&first, &second})
        ASSERT_EQ(QDBusMessage::ReplyMessage, Call(*client, XoPosPath, XoPosInterface, "Advise").type());
    EXPECT_EQ(QDBusMessage::ReplyMessage, Call(quiet, XoPosPath, XoPosInterface, "ImageBrighter").type());
    EXPECT_EQ(3u, service.Connections().Count());

    service.SendXoPosPatientState(true);
    service.SendXoPosXrayInputState(false);
    service.SendXoPosVideoInputState(true);
    const std::vector<std::string> expected = {"OnPatientState 1", "OnXrayInputState 0", "OnVideoInputState 1"};
    ASSERT_TRUE(testing::ProcessEventsUntil(
        [&] { return firstSignals.recorder.received.size() >= 3 && secondSignals.recorder.received.size() >= 3; }));
    // A round trip after the signals: nothing more is on its way.
    Call(quiet, XoPosPath, XoPosInterface, "ImageDarker");
    Call(first, XoPosPath, XoPosInterface, "ImageNext");
    Call(second, XoPosPath, XoPosInterface, "ImagePrev");
    EXPECT_EQ(expected, firstSignals.recorder.received);
    EXPECT_EQ(expected, secondSignals.recorder.received);
    EXPECT_TRUE(quietSignals.recorder.received.empty());
    EXPECT_EQ((std::vector<std::string>{"contrast 0.20", "contrast -0.2", "image -1", "image 1"}), host.calls);

    // A client that leaves is dropped; Unadvise stops the signals.
    Leave("first");
    ASSERT_TRUE(testing::ProcessEventsUntil([&] { return service.Connections().Count() == 2; }));
    Call(second, XoPosPath, XoPosInterface, "Unadvise");
    service.SendXoPosPatientState(false);
    EXPECT_NE(std::string::npos, core_.LogsAt(1).back().find("XoPos is not connected"));
    const QDBusMessage open = Call(quiet, XoPosPath, "org.freedesktop.DBus.Properties", "Get",
                                   {QString(XoPosInterface), QStringLiteral("IsXrayInputOpen")});
    EXPECT_TRUE(open.arguments().value(0).value<QDBusVariant>().variant().toBool());
}

}  // namespace
}  // namespace orbenta

#include "BusChannelsTest.moc"
