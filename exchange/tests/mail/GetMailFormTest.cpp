// Receiving transport packages by mail, as the program's receiving dialog does it: mails composed
// by Python's email package are delivered through the real Postfix of the tests (with curl's own
// client) into the Maildir that the real Dovecot serves over POP3; what is left in the Maildir
// afterwards is read back by Python. A scripted server shows the failures a real one does not
// show on demand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/GetMailForm.h"
#include "exchange/mail/MailClients.h"
#include "exchange/mail/PhotoTransport.h"
#include "exchange/tests/mail/MailServers.h"
#include "exchange/tests/mail/MailSettingsFixture.h"
#include "exchange/tests/mail/ScriptedMailServer.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/rtl/Streams.h"
#include "platform/win/GlobalMemory.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::mail_test {
namespace {

using testing_support::TDialogRecorder;

class GetMailTextsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { testing_support::ActivateEnglishGlobTexts(); }
};
const ::testing::Environment* const getMailTexts = ::testing::AddGlobalTestEnvironment(new GetMailTextsEnvironment);

HGLOBAL PackageImageBlock(const std::vector<uint8_t>& Bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
    std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
    GlobalUnlock(block);
    return block;
}

// The program's side of an import: records the patients of every package it is handed and
// answers as Decide says (by the patient's last name).
class TRecordingImportHost : public IPop3MailHost {
public:
    bool ImportTransportPackages(TPhotoTransport& Transport, QWidget*) override
    {
        bool all = true;
        for (const auto& package : Transport.PatientPackages()) {
            const std::string name = package->PatientData().LastName;
            Offered.push_back(name);
            if (OnImport) OnImport(name);
            all = all && (!Decide || Decide(name));
        }
        return all;
    }
    void ShowReceivedList() override { ++ReceivedListShown; }

    std::function<bool(const std::string&)> Decide;
    std::function<void(const std::string&)> OnImport;
    std::vector<std::string> Offered;
    int ReceivedListShown = 0;
};

// A scripted server or none: no real server needed.
class GetMailScriptedTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }
    TLocalEmailOptions options;
    TRecordingImportHost host;
};

class GetMailTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }

    // A package file of one patient with one image; its path as "name=path" for the composer.
    QString Package(const std::string& LastName)
    {
        TPhotoTransport transport;
        TDentistData clinic;
        clinic.ClinicName = "Praxis Nord";
        transport.SetSenderClinic(clinic, "");
        auto package = std::make_unique<TPatientPkg>();
        TPatientData patient;
        patient.PatientSrcID = "P-" + LastName;
        patient.LastName = LastName;
        package->SetPatientData(patient, DefaultSendFlags);
        auto photo = std::make_unique<TPhoto>();
        photo->PhotoData().ImageId = "IMG-" + LastName;
        const std::vector<uint8_t> data(2000, 0x5a);
        photo->SetImageData(PackageImageBlock(data), int32_t(data.size()), 1);
        package->AppendPhoto(std::move(photo));
        transport.PatientPackages().push_back(std::move(package));
        TMemoryStream stream;
        transport.SaveToStream(stream);
        const std::string path = servers.Scratch(LastName + ".obd");
        stream.SaveToFile(path);
        return QString::fromStdString(LastName + ".obd=" + path);
    }

    void UseServers()
    {
        options.ConnectUsingLan = true;
        options.PopHost = "localhost";
        options.PopPort = servers.Pop3Port();
        options.PopEncryption = false;
        options.UserName = servers.User();
        options.UserPassword = servers.Password();
        options.CaFile = servers.CaFile();
    }

    std::vector<std::string> SubjectsLeft() const
    {
        std::vector<std::string> subjects;
        for (const std::string& line : TMailServers::Judge({"messages", QString::fromStdString(servers.Maildir())}))
            subjects.push_back(line.substr(0, line.find('\t')));
        std::sort(subjects.begin(), subjects.end());
        return subjects;
    }

    TMailServers servers;
    TLocalEmailOptions options;
    TRecordingImportHost host;
};

TEST_F(GetMailTest, OnlyPackageMailsAreImportedAndEachIsDeletedOnceImported)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    ASSERT_TRUE(servers.DeliverComposed("%OB% Berg", {Package("Berg")}));
    ASSERT_TRUE(servers.DeliverComposed("Befund ohne Marke", {Package("Ohnemarke")}));
    ASSERT_TRUE(servers.DeliverComposed("%ob% klein geschrieben", {Package("Klein")}));
    ASSERT_TRUE(servers.WaitForMails(3));
    UseServers();
    options.OpenRecListOnTr = true;
    // Each imported mail is gone from the server before the next one is read: its session ends
    // (QUIT) right after its deletion.
    std::vector<size_t> mailsDuringImports;
    host.OnImport = [&](const std::string&) { mailsDuringImports.push_back(servers.MailCount()); };
    TDialogRecorder dialogs;

    EXPECT_TRUE(ReceivePop3Mail(nullptr, options, host));

    EXPECT_TRUE(dialogs.Shown.empty()) << dialogs.Shown.front().Text;
    EXPECT_EQ((std::vector<std::string>{"Berg", "Klein"}), host.Offered);
    EXPECT_EQ((std::vector<size_t>{3, 2}), mailsDuringImports);
    EXPECT_EQ(std::vector<std::string>{"Befund ohne Marke"}, SubjectsLeft());
    EXPECT_EQ(1, host.ReceivedListShown);
}

TEST_F(GetMailTest, AMailStaysOnTheServerUnlessEveryPackageOfItWasImported)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    // Refused, both imported, the second refused, and an attachment that is no package.
    std::ofstream(servers.Scratch("note.txt")) << "kein Paket";
    ASSERT_TRUE(servers.DeliverComposed("%OB% refused", {Package("Refused")}));
    ASSERT_TRUE(servers.DeliverComposed("%OB% both", {Package("First"), Package("Second")}));
    ASSERT_TRUE(servers.DeliverComposed("%OB% half", {Package("Third"), Package("Refused2")}));
    ASSERT_TRUE(servers.DeliverComposed("%OB% no package", {QString::fromStdString("note.txt=" + servers.Scratch("note.txt"))}));
    ASSERT_TRUE(servers.WaitForMails(4));
    UseServers();
    options.OpenRecListOnTr = true;
    host.Decide = [](const std::string& Name) { return Name.rfind("Refused", 0) != 0; };
    TDialogRecorder dialogs;

    EXPECT_TRUE(ReceivePop3Mail(nullptr, options, host));

    // Deleting the mail of two packages once: a second deletion would fail with an error box. The
    // mail without a package is told, once, by its subject and the attachment's name.
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(0u, dialogs.Shown[0].Text.find("The mail \"%OB% no package\" from ")) << dialogs.Shown[0].Text;
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("\r\nnote.txt: ")) << dialogs.Shown[0].Text;
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("The mail stays on the server.")) << dialogs.Shown[0].Text;
    EXPECT_EQ((std::vector<std::string>{"Refused", "First", "Second", "Third", "Refused2"}), host.Offered);
    EXPECT_EQ((std::vector<std::string>{"%OB% half", "%OB% no package", "%OB% refused"}), SubjectsLeft());
    EXPECT_EQ(1, host.ReceivedListShown);
}

// A package mail with one good and one damaged package keeps the mail on the server once the good
// one is imported, so that the damaged one is not lost unseen; the user is told which mail and
// which attachment.
TEST_F(GetMailTest, AMailWithADamagedPackageBesideAGoodOneStaysAndIsTold)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    std::ofstream(servers.Scratch("damaged.obd"), std::ios::binary) << std::string(3000, '\x17');
    ASSERT_TRUE(servers.DeliverComposed(
        "%OB% mixed", {Package("Good"), QString::fromStdString("damaged.obd=" + servers.Scratch("damaged.obd"))}));
    ASSERT_TRUE(servers.WaitForMails(1));
    UseServers();
    TDialogRecorder dialogs;

    EXPECT_TRUE(ReceivePop3Mail(nullptr, options, host));

    EXPECT_EQ(std::vector<std::string>{"Good"}, host.Offered);
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(0u, dialogs.Shown[0].Text.find("The mail \"%OB% mixed\" from ")) << dialogs.Shown[0].Text;
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("\r\ndamaged.obd: ")) << dialogs.Shown[0].Text;
    EXPECT_EQ(std::vector<std::string>{"%OB% mixed"}, SubjectsLeft());
}

// A proxy in front of Dovecot cuts the second download short and ends TLS in order, which the
// mail library takes as the mail's end: that mail is told as cut off and stays on the server; the
// mail imported before it is gone for good, and the one after it is read in a new session.
TEST_F(GetMailTest, AMailCutOffOnTheWayIsToldAndStaysWhileTheOthersAreImportedOnce)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    size_t delivered = 0;
    for (const char* name : {"Erster", "Zweiter", "Dritter"}) {
        ASSERT_TRUE(servers.DeliverComposed(std::string("%OB% ") + name, {Package(name)}));
        ASSERT_TRUE(servers.WaitForMails(++delivered));
    }
    const std::string portFile = servers.Scratch("proxy.port");
    QProcess proxy;
    proxy.start("python3", {OB_MAIL_SERVERS_DIR "/cutting_pop3_proxy.py", QString::fromStdString(portFile),
                            QString::number(servers.Pop3sPort()),
                            QString::fromStdString(servers.Scratch("certs/server.crt")),
                            QString::fromStdString(servers.Scratch("certs/server.key")), "2", "900"});
    for (int i = 0; i < 500 && !std::ifstream(portFile).good(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int proxyPort = 0;
    std::ifstream(portFile) >> proxyPort;
    ASSERT_GT(proxyPort, 0) << proxy.readAllStandardError().toStdString();
    UseServers();
    options.PopPort = proxyPort;
    TDialogRecorder dialogs;

    EXPECT_TRUE(ReceivePop3Mail(nullptr, options, host));

    EXPECT_EQ((std::vector<std::string>{"Erster", "Dritter"}), host.Offered);
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(0u, dialogs.Shown[0].Text.find("The mail \"%OB% Zweiter\" from ")) << dialogs.Shown[0].Text;
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("was cut off")) << dialogs.Shown[0].Text;
    EXPECT_EQ(std::vector<std::string>{"%OB% Zweiter"}, SubjectsLeft());
    proxy.kill();
    proxy.waitForFinished();
}

// A mail larger than the options take ("MaxAttachmentsMB", here 1 MB of attachments) is told by
// its size and not downloaded; it stays on the server, and the mails after it are read.
TEST_F(GetMailTest, AMailOverTheSizeLimitIsToldAndStaysWithoutBeingDownloaded)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    std::string noise(3 << 20, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    std::ofstream(servers.Scratch("large.obd"), std::ios::binary) << noise;
    ASSERT_TRUE(servers.DeliverComposed("%OB% large", {QString::fromStdString("large.obd=" + servers.Scratch("large.obd"))}));
    ASSERT_TRUE(servers.WaitForMails(1));
    ASSERT_TRUE(servers.DeliverComposed("%OB% small", {Package("Klein")}));
    ASSERT_TRUE(servers.WaitForMails(2));
    UseServers();
    options.MaxAttachmentsMB = 1;
    TDialogRecorder dialogs;

    EXPECT_TRUE(ReceivePop3Mail(nullptr, options, host));

    EXPECT_EQ(std::vector<std::string>{"Klein"}, host.Offered);
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(0u, dialogs.Shown[0].Text.find("The mail \"%OB% large\" from ")) << dialogs.Shown[0].Text;
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("at 5 MB it is larger than the mails this workstation takes "
                                                            "(\"MaxAttachmentsMB\" of section DirectPOP: 1 MB"))
        << dialogs.Shown[0].Text;
    EXPECT_EQ(std::vector<std::string>{"%OB% large"}, SubjectsLeft());
    // Dovecot logs the bytes each session sent for RETR: never the large mail's.
    const std::string log = testing_support::ReadWholeFile(servers.Scratch("dovecot/dovecot.log"));
    const std::regex retrieved("retr=([0-9]+)/([0-9]+)");
    int sessions = 0;
    for (auto match = std::sregex_iterator(log.begin(), log.end(), retrieved); match != std::sregex_iterator();
         ++match, ++sessions)
        EXPECT_LT(std::stoll((*match)[2].str()), 1 << 20) << match->str();
    EXPECT_GT(sessions, 0) << log;
}

TEST_F(GetMailTest, AnEmptyMailboxIsReadAndNothingIsImported)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    UseServers();
    options.OpenRecListOnTr = true;
    TDialogRecorder dialogs;
    EXPECT_TRUE(ReceivePop3Mail(nullptr, options, host));
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_TRUE(host.Offered.empty());
    EXPECT_EQ(0, host.ReceivedListShown);
}

TEST_F(GetMailTest, ConnectAndLoginErrorsSayWhatFailedAndLeaveEveryMail)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    ASSERT_TRUE(servers.DeliverComposed("%OB% Berg", {Package("Berg")}));
    ASSERT_TRUE(servers.WaitForMails(1));
    struct TCase {
        const char* what;
        std::function<void(TEMailOptions&)> change;
        const char* expectedStart;
        const char* expectedPart;
    };
    const int closedPort = TScriptedMailServer::ClosedPort();
    const std::string otherCa = servers.OtherCaFile();
    for (const TCase& c :
         {TCase{"nothing listens", [&](TEMailOptions& o) { o.PopPort = closedPort; },
                "Error connecting to POP server: ", "Couldn't connect"},
          TCase{"untrusted certificate", [&](TEMailOptions& o) { o.CaFile = otherCa; },
                "Error connecting to POP server: ", "certificate"},
          TCase{"wrong password", [](TEMailOptions& o) { o.UserPassword = "wrong"; },
                "Error logging in to POP server: ", "Login denied"},
          TCase{"wrong password over SASL", [](TEMailOptions& o) { o.UserPassword = "wrong", o.PopEncryption = true; },
                "Error logging in to POP server: ", "Login denied"}}) {
        SCOPED_TRACE(c.what);
        UseServers();
        c.change(options);
        TDialogRecorder dialogs;
        EXPECT_FALSE(ReceivePop3Mail(nullptr, options, host));
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_EQ(0u, dialogs.Shown[0].Text.rfind(c.expectedStart, 0)) << dialogs.Shown[0].Text;
        EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find(c.expectedPart)) << dialogs.Shown[0].Text;
    }
    EXPECT_TRUE(host.Offered.empty());
    EXPECT_EQ(std::vector<std::string>{"%OB% Berg"}, SubjectsLeft());
}

// The connection security of the options decides, whatever the port: SSL/TLS on Dovecot's
// implicit port (not 995) reads the mailbox. A choice the port does not speak fails within seconds
// and says which choice to make, rather than after the transfer time-out.
TEST_F(GetMailTest, TheChosenConnectionSecurityIsUsedAndAWrongOneFailsSoonWithAHint)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    ASSERT_TRUE(servers.DeliverComposed("%OB% Berg", {Package("Berg")}));
    ASSERT_TRUE(servers.WaitForMails(1));
    struct TCase {
        const char* What;
        int Port;
        TMailSecurity Security;
        const char* Hint;  // null: the mailbox is read
    } cases[] = {
        {"STARTTLS on the implicit port", servers.Pop3sPort(), TMailSecurity::StartTls, "choose SSL/TLS"},
        {"SSL/TLS on the STARTTLS port", servers.Pop3Port(), TMailSecurity::SslTls, "choose STARTTLS"},
        {"none", servers.Pop3Port(), TMailSecurity::None, "choose SSL/TLS or STARTTLS"},
        {"SSL/TLS on the implicit port", servers.Pop3sPort(), TMailSecurity::SslTls, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        UseServers();
        options.PopPort = c.Port;
        options.PopSecurity = static_cast<int32_t>(c.Security);
        TDialogRecorder dialogs;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.Hint == nullptr, ReceivePop3Mail(nullptr, options, host));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        if (c.Hint == nullptr) {
            EXPECT_TRUE(dialogs.Shown.empty()) << dialogs.Shown.front().Text;
            continue;
        }
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find(c.Hint)) << dialogs.Shown[0].Text;
    }
    EXPECT_EQ(std::vector<std::string>{"Berg"}, host.Offered);
    EXPECT_TRUE(SubjectsLeft().empty());
}

TEST_F(GetMailTest, SaslOverStlsAndImplicitTlsReadTheMailbox)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    ASSERT_TRUE(servers.DeliverComposed("erste", {}));
    ASSERT_TRUE(servers.DeliverComposed("zweite", {}));
    ASSERT_TRUE(servers.WaitForMails(2));
    for (const bool implicit : {false, true}) {
        SCOPED_TRACE(implicit ? "pop3s" : "STLS with SASL");
        TPop3Client client;
        client.CaFile = servers.CaFile();
        ConfigurePop3(client, "localhost", implicit ? 995 : servers.Pop3Port(), servers.User(), servers.Password(), true);
        EXPECT_EQ(implicit ? TMailTlsUse::Implicit : TMailTlsUse::Explicit, client.UseTls);
        EXPECT_EQ((std::vector<std::string>{"CRAM-MD5", "LOGIN", "PLAIN"}), client.SaslMechanisms);
        // The test Dovecot listens for implicit TLS on a port of its own, not on 995.
        if (implicit) client.Port = static_cast<uint16_t>(servers.Pop3sPort());
        client.Connect();
        EXPECT_EQ(2, client.CheckMessages());
        EXPECT_NE(std::string::npos, client.RetrieveHeader(2).find("Subject: zweite"));
        client.Disconnect();
    }
}

// A POP3 server that offers no STLS: the login must not be sent.
TEST_F(GetMailScriptedTest, CredentialsAreNeverSentOverPlainText)
{
    TScriptedMailServer server("+OK plain POP3", {{"CAPA", "+OK\r\nUSER\r\nSASL PLAIN LOGIN\r\n."},
                                                  {"USER", "+OK"},
                                                  {"PASS", "+OK"},
                                                  {"AUTH", "+OK"},
                                                  {"QUIT", "+OK bye"}});
    options.ConnectUsingLan = true;
    options.PopHost = "127.0.0.1";
    options.PopPort = server.Port();
    options.UserName = "anna";
    options.UserPassword = "secret";
    for (const bool encryption : {false, true}) {
        SCOPED_TRACE(encryption ? "encryption on" : "encryption off");
        options.PopEncryption = encryption;
        TDialogRecorder dialogs;
        EXPECT_FALSE(ReceivePop3Mail(nullptr, options, host));
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("offers no TLS")) << dialogs.Shown[0].Text;
    }
    for (const char* command : {"USER", "PASS", "AUTH", "APOP"})
        EXPECT_FALSE(server.ReceivedLineStartingWith(command)) << ::testing::PrintToString(server.Received());
}

TEST_F(GetMailScriptedTest, WithoutTheLanAndWithoutADialUpEntryNothingIsConnected)
{
    TScriptedMailServer server("+OK POP3", {});
    options.ConnectUsingLan = false;
    options.DefaultRasEntry = "";
    options.PopHost = "127.0.0.1";
    options.PopPort = server.Port();
    TDialogRecorder dialogs;
    // The dialog stays open after the error, for the user to cancel.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* form = dynamic_cast<TGetMailForm*>(QApplication::activeModalWidget()); form && !dialogs.Shown.empty())
            form->CancelBtn->click();
    });
    closer.start(5);
    EXPECT_FALSE(ReceivePop3Mail(nullptr, options, host));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ("You must select a dialup connection first", dialogs.Shown[0].Text);
    EXPECT_TRUE(server.Received().empty());
}

// The account's password is stored sealed with the servers it is for. Another database client
// that points the stored POP3 server at a server of its own (a loopback peer here) gets nothing:
// the dialog asks for the password for that server instead of sending the stored one, and a
// cancelled question connects nowhere. A password typed for changed servers is sent and stored for
// them.
class GetMailStoredOptionsTest : public MailFilesTest {
protected:
    void SetUp() override { testing::TestApp(); }
    // Answers the password question with Answer (none: cancels it) and keeps its prompt.
    void AnswerPasswordQuestion(std::optional<std::string> Answer)
    {
        QObject::connect(&answerer, &QTimer::timeout, [this, Answer] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || box->objectName() != "InputStringDlg") return;
            prompts.push_back(box->findChild<QLabel*>("PromptLabel")->text().toStdString());
            if (Answer) box->findChild<QLineEdit*>("ValueEdit")->setText(QString::fromStdString(*Answer));
            box->findChild<QPushButton*>(Answer ? "OkBtn" : "CancelBtn")->click();
        });
        answerer.start(5);
    }

    TMailServers servers;
    TRecordingImportHost host;
    QTimer answerer;
    std::vector<std::string> prompts;
};

TEST_F(GetMailStoredOptionsTest, AChangedServerMakesTheDialogAskForThePasswordInsteadOfSendingIt)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    TLocalEmailOptions stored;
    stored.ConnectUsingLan = true;
    stored.PopHost = "localhost";
    stored.PopPort = servers.Pop3Port();
    stored.UserName = servers.User();
    stored.UserPassword = servers.Password();
    stored.CaFile = servers.CaFile();
    stored.SaveToStorage();
    {
        TLocalEmailOptions loaded;
        loaded.Load(false);
        EXPECT_FALSE(loaded.UserPasswordToEnter);
        EXPECT_TRUE(ReceivePop3Mail(nullptr, loaded, host)) << "the stored password logs in without a question";
    }

    TScriptedMailServer peer("+OK POP3", {{"CAPA", "+OK\r\nUSER\r\nSTLS\r\nSASL PLAIN\r\n."},
                                          {"USER", "+OK"},
                                          {"PASS", "+OK"},
                                          {"AUTH", "+OK"},
                                          {"QUIT", "+OK bye"}});
    settings.Put("MailAccount", GROUP_LOCALMAILSETTINGS, "DirectPOP", "PopHost", "127.0.0.1");
    settings.Put("MailAccount", GROUP_LOCALMAILSETTINGS, "DirectPOP", "PopPort", std::to_string(peer.Port()));
    TLocalEmailOptions redirected;
    redirected.Load(false);
    EXPECT_TRUE(redirected.UserPasswordToEnter);
    EXPECT_EQ("", redirected.UserPassword);
    AnswerPasswordQuestion(std::nullopt);
    EXPECT_FALSE(ReceivePop3Mail(nullptr, redirected, host));
    ASSERT_EQ(1u, prompts.size());
    EXPECT_NE(std::string::npos, prompts[0].find("Password of " + servers.User() + " for 127.0.0.1:")) << prompts[0];
    EXPECT_TRUE(peer.Received().empty()) << ::testing::PrintToString(peer.Received());
    for (const char* command : {"USER", "PASS", "AUTH"}) EXPECT_FALSE(peer.ReceivedLineStartingWith(command));

    // The administrator moves the account to SASL on the real server: the user types the password
    // once, it logs in and is kept for the new settings.
    settings.Put("MailAccount", GROUP_LOCALMAILSETTINGS, "DirectPOP", "PopHost", "localhost");
    settings.Put("MailAccount", GROUP_LOCALMAILSETTINGS, "DirectPOP", "PopPort", std::to_string(servers.Pop3Port()));
    settings.Put("MailAccount", GROUP_LOCALMAILSETTINGS, "DirectPOP", "PopEncryption", "1");
    TLocalEmailOptions moved;
    moved.Load(false);
    EXPECT_TRUE(moved.UserPasswordToEnter);
    answerer.disconnect();
    AnswerPasswordQuestion(servers.Password());
    EXPECT_TRUE(ReceivePop3Mail(nullptr, moved, host));
    EXPECT_EQ(2u, prompts.size());
    TLocalEmailOptions again;
    again.Load(false);
    EXPECT_FALSE(again.UserPasswordToEnter);
    EXPECT_EQ(servers.Password(), again.UserPassword);
}

}  // namespace
}  // namespace orbenta::mail_test
