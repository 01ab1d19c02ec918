// Sending mail directly through the SMTP server of the mail options, as the program's sending
// dialog does it: against the real Postfix of the tests (logging in through Dovecot's SASL), whose
// Maildir Python's email package reads back, and against a scripted server for the failures a
// real one does not show on demand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailClients.h"
#include "exchange/mail/SendMailForm.h"
#include "exchange/tests/mail/MailServers.h"
#include "exchange/tests/mail/ScriptedMailServer.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::mail_test {
namespace {

using testing_support::TDialogRecorder;

// googletest runs this SetUp once before the first test, so the message texts the tests compare
// are the English ones.
class SendMailTextsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { testing_support::ActivateEnglishGlobTexts(); }
};
// Registered while the program's static objects are built, thus before the tests run. googletest
// takes ownership of the environment and deletes it, so nothing here does.
const ::testing::Environment* const sendMailTexts = ::testing::AddGlobalTestEnvironment(new SendMailTextsEnvironment);

// Takes the low byte of each number of a generator started with Seed. The same size and seed
// always give the same bytes, so a failing run can be repeated, and different seeds keep the files
// of a test apart.
std::string RandomBytes(size_t Size, unsigned Seed)
{
    std::mt19937 random(Seed);
    std::string bytes(Size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

// Reads in binary so that no byte is changed. A file that cannot be opened gives an empty string,
// which a search in the log then simply does not match.
std::string FileText(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ShownTexts(const TDialogRecorder& Dialogs)
{
    std::vector<std::string> texts;
    for (const auto& shown : Dialogs.Shown) texts.push_back(shown.Text);
    return texts;
}

// The options of a workstation that sends through the test Postfix on its STARTTLS port.
void UseServers(TEMailOptions& Options, const TMailServers& Servers)
{
    Options.ConnectUsingLan = true;
    Options.SmtpHost = "localhost";
    Options.SmtpServerPort = Servers.SmtpPort();
    Options.SMTPAuthentification = true;
    Options.SmtpEncryption = true;
    Options.UserName = Servers.User();
    Options.UserPassword = Servers.Password();
    Options.ReturnAddress = "praxis@orbenta.test";
    Options.CaFile = Servers.CaFile();
}

// The failures of a scripted server: no real server needed.
class SendMailScriptedTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }
    // The options send to Server from the practice's address, logging in and asking for TLS as
    // given.
    void SendThrough(const TScriptedMailServer& Server, bool Authentication, bool Encryption)
    {
        options.ConnectUsingLan = true;
        options.SmtpHost = "127.0.0.1";
        options.SmtpServerPort = Server.Port();
        options.SMTPAuthentification = Authentication;
        options.SmtpEncryption = Encryption;
        options.ReturnAddress = "praxis@orbenta.test";
    }
    TLocalEmailOptions options;
};

class SendMailTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }

    // Three attachments: text, random bytes, and bytes in which every line-end and dot matters.
    std::vector<std::string> WriteAttachments()
    {
        // The explicit length 13 is needed because the literal holds zero bytes; without it the
        // string would end at the first of them, after 9 bytes. It covers the 12 characters
        // written and the zero that closes the literal. The lone "." in the first and third file
        // would end an SMTP mail if it reached the server as a bare line.
        const std::vector<std::pair<std::string, std::string>> files{
            {"befund.txt", "Befund\r\n.\r\nZahn 11\n"},
            {"bild.bin", RandomBytes(300000, 1)},
            {"dots.obd", std::string("\r\n.\r\n..\r\n\0\0\x1a", 13) + RandomBytes(5000, 2)},
        };
        std::vector<std::string> specs;
        for (const auto& [name, bytes] : files) {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before anyone is given its path.
            std::ofstream(servers.Scratch(name), std::ios::binary) << bytes;
            // An attachment is given as "name|path". The part before the bar is the name the
            // receiver sees, as the first test expects "Anlage befund.txt" and not the bare file
            // name.
            specs.push_back("Anlage " + name + "|" + servers.Scratch(name));
        }
        return specs;
    }

    TMailServers servers;
    TLocalEmailOptions options;
};

TEST_F(SendMailTest, AMailWithThreeAttachmentsArrivesIntactWithItsCopiesAndLogsInWithCramMd5)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    UseServers(options, servers);
    options.SmtpCc = "kopie@orbenta.test";
    options.SmtpBcc = "archiv@orbenta.test";
    const std::vector<std::string> attachments = WriteAttachments();
    TDialogRecorder dialogs;

    ASSERT_TRUE(SendMailBySmtp(nullptr, "Dr. Berg <berg@orbenta.test>", "Röntgenbilder für Herrn Müller",
                               "Anbei die Bilder.\r\nGrüße", attachments, options))
        << ::testing::PrintToString(ShownTexts(dialogs));
    EXPECT_TRUE(dialogs.Shown.empty());

    // One delivery for the recipient, the copy and the blind copy.
    ASSERT_TRUE(servers.WaitForMails(3));
    // Builds the one line the judge prints for a mail: the subject, then for each attachment a tab
    // and "name=hash". The hash comes from the file on disk, so an equal line means that the
    // attachment arrived byte for byte.
    std::vector<std::string> expected{"Röntgenbilder für Herrn Müller"};
    for (const char* name : {"befund.txt", "bild.bin", "dots.obd"})
        expected.back() += std::string("\tAnlage ") + name + "=" +
                           TMailServers::Judge({"sha256", QString::fromStdString(servers.Scratch(name))}).at(0);
    // The three deliveries carry the same mail, so the expected line is simply repeated three
    // times and the order in which they arrived does not matter.
    EXPECT_EQ(std::vector<std::string>(3, expected.back()),
              TMailServers::Judge({"messages", QString::fromStdString(servers.Maildir())}));
    // Each line holds sender, recipient, copy and subject, parted by tabs. The name "Dr. Berg"
    // comes back in quotes, which mail headers require for a name with a dot.
    for (const std::string& headers : TMailServers::Judge({"headers", QString::fromStdString(servers.Maildir())})) {
        EXPECT_EQ("praxis@orbenta.test\t\"Dr. Berg\" <berg@orbenta.test>\tkopie@orbenta.test\tRöntgenbilder für Herrn Müller",
                  headers)
            << "the blind copy's address is in no header";
    }
    const std::string log = FileText(servers.MailLog());
    // Postfix logs the login mechanism, which shows that the login took place and that the
    // password was not sent as such.
    EXPECT_NE(std::string::npos, log.find("sasl_method=CRAM-MD5, sasl_username=" + servers.User())) << log;
}

TEST_F(SendMailTest, ImplicitTlsOnTheSubmissionsPortDelivers)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    TSmtpClient client;
    client.CaFile = servers.CaFile();
    ConfigureSmtp(client, "localhost", 465, true, servers.User(), servers.Password(), true);
    // Port 465 together with encryption is what makes ConfigureSmtp choose implicit TLS. This has
    // to be checked before the port is replaced below, as the choice was made from 465.
    ASSERT_EQ(TMailTlsUse::Implicit, client.UseTls);
    // The test Postfix listens for implicit TLS on a port of its own, not on 465.
    client.Port = static_cast<uint16_t>(servers.SmtpsPort());
    std::ofstream(servers.Scratch("one.bin"), std::ios::binary) << RandomBytes(1000, 3);
    // The attachment has an empty name, so the receiver is expected to see the file's own name,
    // "one.bin".
    TOutgoingMail mail{"praxis@orbenta.test", "anna@orbenta.test", "", "", "über TLS", "Text", {{"", servers.Scratch("one.bin")}}, ""};
    client.Send(mail);
    ASSERT_TRUE(servers.WaitForMails(1));
    EXPECT_EQ(std::vector<std::string>{"über TLS\tone.bin=" +
                                       TMailServers::Judge({"sha256", QString::fromStdString(servers.Scratch("one.bin"))}).at(0)},
              TMailServers::Judge({"messages", QString::fromStdString(servers.Maildir())}));
}

TEST_F(SendMailTest, AServerCertificateThatCannotBeVerifiedIsRefusedAndNothingIsSent)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    struct TCase {
        const char* what;
        const char* host;
        bool otherCa;
    };
    // Each case breaks one half of the check. The first has the right host name and a foreign CA,
    // the second the right CA and an address the certificate does not name.
    for (const TCase& c : {TCase{"signed by a CA we do not trust", "localhost", true},
                           TCase{"for another host name", "127.0.0.1", false}}) {
        SCOPED_TRACE(c.what);
        // Sets all server options anew, so the CA file changed by the first case is not carried
        // into the second.
        UseServers(options, servers);
        options.SmtpHost = c.host;
        if (c.otherCa) options.CaFile = servers.OtherCaFile();
        TDialogRecorder dialogs;
        EXPECT_FALSE(SendMailBySmtp(nullptr, "anna@orbenta.test", "s", "b", {}, options));
        ASSERT_EQ(1u, dialogs.Shown.size());
        // rfind with position 0 looks at the start of the text alone, so 0 means that the message
        // begins with these words.
        EXPECT_EQ(0u, dialogs.Shown[0].Text.rfind("Unable to connect to SMTP-server: ", 0)) << dialogs.Shown[0].Text;
        EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("certificate")) << dialogs.Shown[0].Text;
    }
    // The log is read after both cases, so it covers the two of them: the refusal came before any
    // login could send the password.
    EXPECT_EQ(std::string::npos, FileText(servers.MailLog()).find("sasl_method")) << "no login was tried";
    EXPECT_EQ(0u, servers.MailCount());
}

TEST_F(SendMailTest, ConnectAndLoginErrorsSayWhatFailed)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    struct TCase {
        const char* what;
        int port;
        const char* password;
        const char* expected;
    };
    // The port is taken once before the table is built, as the first case needs a number on which
    // a connection is refused.
    const int closedPort = TScriptedMailServer::ClosedPort();
    for (const TCase& c : {TCase{"nothing listens", closedPort, nullptr,
                                 "Unable to connect to SMTP-server: Couldn't connect to server"},
                           TCase{"wrong password", servers.SmtpPort(), "wrong", "Unable to connect to SMTP-server: Login denied"}}) {
        SCOPED_TRACE(c.what);
        UseServers(options, servers);
        options.SmtpServerPort = c.port;
        // A null password in the table keeps the real one from UseServers, so the first case
        // differs from a working setup in its port alone.
        if (c.password != nullptr) options.UserPassword = c.password;
        TDialogRecorder dialogs;
        EXPECT_FALSE(SendMailBySmtp(nullptr, "anna@orbenta.test", "s", "b", {}, options));
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_EQ(0u, dialogs.Shown[0].Text.rfind(c.expected, 0)) << dialogs.Shown[0].Text;
    }
}

// A server that offers no STARTTLS: whoever sends credentials must not go on.
TEST_F(SendMailScriptedTest, CredentialsAreNeverSentOverPlainText)
{
    // Both settings must end alike: with encryption switched off, the login alone is enough to
    // make TLS a condition.
    for (const bool encryption : {false, true}) {
        SCOPED_TRACE(encryption ? "encryption on" : "encryption off, authentication on");
        // This server would accept a whole mail, login included, so a failure can only come from
        // the client's own refusal. A new server in each round also keeps the recorded lines of
        // the rounds apart.
        TScriptedMailServer server("220 plain.test ESMTP",
                                   {{"EHLO", "250-plain.test\r\n250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 8BITMIME"},
                                    {"HELO", "250 plain.test"},
                                    {"AUTH", "235 ok"},
                                    {"MAIL", "250 ok"},
                                    {"RCPT", "250 ok"},
                                    {"DATA", "354 go"},
                                    {".", "250 queued"},
                                    {"QUIT", "221 bye"}});
        SendThrough(server, true, encryption);
        options.UserName = "anna";
        options.UserPassword = "secret";
        TDialogRecorder dialogs;
        EXPECT_FALSE(SendMailBySmtp(nullptr, "anna@orbenta.test", "s", "b", {}, options));
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find("offers no TLS")) << dialogs.Shown[0].Text;
        // The recorded lines are the proof: the client greeted the server but sent neither
        // credentials nor the start of a mail.
        EXPECT_FALSE(server.ReceivedLineStartingWith("AUTH")) << ::testing::PrintToString(server.Received());
        EXPECT_FALSE(server.ReceivedLineStartingWith("MAIL")) << ::testing::PrintToString(server.Received());
    }
}

// A mail sent without login and without the encryption switch still asks for STARTTLS where the
// server offers it, and nothing of it goes in the clear before (this server then speaks no TLS);
// a server that offers none gets it plainly, as before (the refusal cases below).
TEST_F(SendMailScriptedTest, WithoutLoginTheMailAsksForTlsWhereTheServerOffersIt)
{
    // The server has an answer ready for MAIL, so a client that went on in plain text would get
    // through and its line would be recorded, which the last check would notice.
    TScriptedMailServer server("220 scripted ESMTP", {{"EHLO", "250-tls.test\r\n250 STARTTLS"},
                                                       {"STARTTLS", "220 go ahead"},
                                                       {"MAIL", "250 ok"},
                                                       {"QUIT", "221 bye"}});
    SendThrough(server, false, false);
    TDialogRecorder dialogs;
    EXPECT_FALSE(SendMailBySmtp(nullptr, "anna@orbenta.test", "s", "b", {}, options));
    EXPECT_TRUE(server.ReceivedLineStartingWith("STARTTLS")) << ::testing::PrintToString(server.Received());
    EXPECT_FALSE(server.ReceivedLineStartingWith("MAIL")) << ::testing::PrintToString(server.Received());
}

TEST_F(SendMailScriptedTest, ARefusalOrACutConnectionWhileSendingIsAnErrorOfTheSending)
{
    struct TCase {
        const char* what;
        std::vector<TScriptedMailServer::TRule> rules;
        const char* expectedPart;
    };
    const std::vector<TScriptedMailServer::TRule> start{{"EHLO", "250 open.test"}, {"MAIL", "250 ok"}};
    // Puts the common EHLO and MAIL rules before those of a case. The list is taken by value, so
    // start stays unchanged for the next case. The EHLO answer offers no STARTTLS, and without a
    // login the client therefore sends in plain text.
    auto with = [&](std::vector<TScriptedMailServer::TRule> more) {
        more.insert(more.begin(), start.begin(), start.end());
        return more;
    };
    // The cases stop the mail at three points: at the recipient, after the complete data, and by
    // closing the connection in answer to DATA.
    for (const TCase& c : {TCase{"recipient refused", with({{"RCPT", "550 5.1.1 no such user"}}), "550"},
                           TCase{"mail refused after its data",
                                 with({{"RCPT", "250 ok"}, {"DATA", "354 go"}, {".", "554 5.7.1 rejected"}}), "554"},
                           TCase{"connection cut during the data", with({{"RCPT", "250 ok"}, {"DATA", "<cut>"}}), ""}}) {
        SCOPED_TRACE(c.what);
        TScriptedMailServer server("220 open.test ESMTP", c.rules);
        SendThrough(server, false, false);
        TDialogRecorder dialogs;
        EXPECT_FALSE(SendMailBySmtp(nullptr, "anna@orbenta.test", "s", "b", {}, options));
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_EQ(0u, dialogs.Shown[0].Text.rfind("Error sending Email: \r\n\r\n", 0)) << dialogs.Shown[0].Text;
        // In the case of the cut connection expectedPart is empty and is found in any text, so
        // there the beginning checked above is the whole test.
        EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find(c.expectedPart)) << dialogs.Shown[0].Text;
    }
}

TEST_F(SendMailTest, CancelStopsALargeMailOnItsWayAndNothingArrives)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    UseServers(options, servers);
    // 40 << 20 is 41,943,040 bytes, enough for the transfer to last over several ticks of the 5 ms
    // timer, so that a click can fall into the middle of it.
    std::ofstream(servers.Scratch("big.bin"), std::ios::binary) << RandomBytes(size_t(40) << 20, 4);
    // Clicks Cancel once the progress shows that the mail is on its way.
    QTimer clicker;
    bool clicked = false;
    int progressSeen = 0;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TSendMailForm*>(QApplication::activeModalWidget());
        // The timer fires from before the form is shown until after it is gone, so a tick does
        // nothing without a form, before the first progress, while Cancel is disabled, or after
        // the one click.
        if (form == nullptr || clicked || form->ProgressBar->value() == 0 || !form->CancelBtn->isEnabled()) return;
        progressSeen = form->ProgressBar->value();
        // Set before the click, so that a tick arriving while the click is being handled does not
        // click again.
        clicked = true;
        form->CancelBtn->click();
    });
    clicker.start(5);
    TDialogRecorder dialogs;
    EXPECT_FALSE(SendMailBySmtp(nullptr, "anna@orbenta.test", "groß", "b", {"big.bin|" + servers.Scratch("big.bin")},
                                options));
    EXPECT_TRUE(clicked);
    // A value below 100 shows that the mail was still on its way when Cancel was pressed;
    // otherwise the test would prove nothing about stopping.
    EXPECT_LT(progressSeen, 100);
    EXPECT_TRUE(dialogs.Shown.empty()) << "a cancel is no error";
    // Postfix logs the end of the session that logged in; the mail it did not get whole is not
    // delivered.
    auto sessionEnd = [&] {
        // Cuts the log at the first login and returns an empty string while there is none.
        // Sessions that ended earlier without a login are thereby not taken for the end of this
        // one.
        const std::string log = FileText(servers.MailLog());
        const size_t login = log.find("sasl_method=");
        return login == std::string::npos ? std::string() : log.substr(login);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (sessionEnd().find("disconnect from localhost") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Checked after the wait in either case, so a session that has not ended within the minute
    // fails here with its log printed.
    EXPECT_NE(std::string::npos, sessionEnd().find("lost connection after DATA")) << sessionEnd();
    EXPECT_EQ(0u, servers.MailCount());
}

TEST(MailAddressesTest, AddressListsSplitIntoBareAddresses)
{
    struct TCase {
        const char* list;
        std::vector<std::string> addresses;
    };
    for (const TCase& c : {TCase{"", {}},
                           TCase{"a@b.c", {"a@b.c"}},
                           TCase{"Dr. Berg <berg@x.de>; c@d.e , ", {"berg@x.de", "c@d.e"}},
                           TCase{"\"Berg, Anna\" <anna@x.de>", {"anna@x.de"}},
                           TCase{"<a@b.c>\r\nRCPT TO:<evil@x>", {"a@b.c"}}}) {
        SCOPED_TRACE(c.list);
        const std::vector<std::string> got = MailAddresses(c.list);
        EXPECT_EQ(c.addresses, got);
    }
}

}  // namespace
}  // namespace orbenta::mail_test
