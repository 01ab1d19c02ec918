// The settings dialog of the direct mail method: what it shows of the options and writes back on
// OK only, the rules of its port fields while the user types, and its test pages against the real
// Postfix and Dovecot of the tests (Python's email package reads the Maildir back).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailClients.h"
#include "exchange/mail/PopSmtpCfgForm.h"
#include "exchange/tests/mail/MailServers.h"
#include "exchange/tests/mail/ScriptedMailServer.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::mail_test {
namespace {

using testing_support::TDialogRecorder;

// The tests compare labels and messages by their English wording, such as "Mail servers" and
// "mails: 2", so the language has to be set before the first dialog is built.
class CfgFormTextsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Switched off while the language and the two sections are set, and on again last, when
        // both are known.
        GlobalLangManager->SetActive(false);
        GlobalLangManager->SetLangId(EnglishLangId);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->AddResourceSection("remotexray", HInstance());
        GlobalLangManager->SetActive(true);
    }
};
const ::testing::Environment* const cfgFormTexts = ::testing::AddGlobalTestEnvironment(new CfgFormTextsEnvironment);

// Runs Load on a new dialog while Steps drives it (the dialog is modal); Load's answer.
bool RunCfgForm(TEMailOptions& Options, const std::function<void(TPopSmtpCfgForm&)>& Steps)
{
    // Load blocks in the dialog's event loop until the dialog closes, so the steps must come from
    // a timer served by that loop. Steps has to end with OK or Cancel, or Load does not return.
    // The driver is declared last and so destroyed first, before the variables its handler refers
    // to.
    TPopSmtpCfgForm form(nullptr);
    bool driven = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // A tick may come before the dialog is up, and ticks go on while a click in Steps runs an
        // inner event loop. For the same reason the flag is set before the call: otherwise Steps
        // could start a second time.
        if (driven || QApplication::activeModalWidget() != &form) return;
        driven = true;
        Steps(form);
    });
    driver.start(5);
    return form.Load(Options);
}

// Sends key events so that the port rules run as they do for a user; setText would not emit
// textEdited. The old text is deleted first, so an empty Text clears the field.
void TypeInto(QLineEdit* Edit, const QString& Text)
{
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
}

class PopSmtpCfgFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made.
        testing::TestApp();
        options.ConnectUsingLan = true;
        options.DisconnectWhenDone = true;
        options.PopHost = "pop.example.org";
        options.PopPort = 110;
        options.SmtpHost = "smtp.example.org";
        // Stored values that the port rules would change, had they run while filling the fields.
        options.SmtpServerPort = 465;
        options.SmtpEncryption = false;
        options.SMTPAuthentification = false;
        options.PopEncryption = true;
        options.UserName = "anna";
        options.UserPassword = "geheim";
        options.SmtpBcc = "archiv@example.org";
        options.SmtpCc = "kopie@example.org";
    }
    TLocalEmailOptions options;
};

TEST_F(PopSmtpCfgFormTest, TheFieldsShowTheOptionsAndOkWritesWhatWasTyped)
{
    const bool ok = RunCfgForm(options, [](TPopSmtpCfgForm& form) {
        EXPECT_EQ("Mail servers", form.Pages->tabText(form.Pages->currentIndex()).toStdString());
        EXPECT_EQ("pop.example.org", form.PopHostEd->text().toStdString());
        EXPECT_EQ("465", form.SmtpPortEd->text().toStdString());
        EXPECT_FALSE(form.SmtpEncryptionCb->isChecked()) << "filling the fields runs no port rule";
        EXPECT_FALSE(form.SmtpAuthCb->isChecked());
        EXPECT_TRUE(form.PopEncryptionCb->isChecked());
        EXPECT_TRUE(form.LanRb->isChecked());
        EXPECT_EQ(QLineEdit::Password, form.PasswordEd->echoMode());
        EXPECT_EQ("geheim", form.PasswordEd->text().toStdString());
        // The field already shows 110; it is the typing that runs the rule and clears the
        // encryption.
        TypeInto(form.PopPortEd, "110");
        EXPECT_FALSE(form.PopEncryptionCb->isChecked());
        TypeInto(form.PopPortEd, "995");
        EXPECT_TRUE(form.PopEncryptionCb->isChecked());
        // 587 switches both boxes on and 25 then clears just the encryption, so the authentication
        // stored at the end stems from this step.
        TypeInto(form.SmtpPortEd, "587");
        EXPECT_TRUE(form.SmtpEncryptionCb->isChecked());
        EXPECT_TRUE(form.SmtpAuthCb->isChecked());
        TypeInto(form.SmtpPortEd, "25");
        EXPECT_FALSE(form.SmtpEncryptionCb->isChecked());
        EXPECT_TRUE(form.SmtpAuthCb->isChecked()) << "port 25 leaves the authentication as it is";
        TypeInto(form.SmtpHostEd, "mail.example.org");
        TypeInto(form.CcEd, "");
        form.DisconnectWhenDoneCb->setChecked(false);
        // The connection security: by the port until another is chosen.
        for (QComboBox* security : {form.PopSecurityCb, form.SmtpSecurityCb}) {
            EXPECT_EQ(0, security->currentIndex());
            EXPECT_EQ((QStringList{"By the port (SSL/TLS on 995 and 465, else STARTTLS)", "SSL/TLS", "STARTTLS", "None"}),
                      (QStringList{security->itemText(0), security->itemText(1), security->itemText(2),
                                   security->itemText(3)}));
        }
        // Two different choices, so that boxes mixed up on writing back would be noticed.
        form.PopSecurityCb->setCurrentIndex(1);
        form.SmtpSecurityCb->setCurrentIndex(2);
        form.OkBtn->click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<int32_t>(TMailSecurity::SslTls), options.PopSecurity);
    EXPECT_EQ(static_cast<int32_t>(TMailSecurity::StartTls), options.SmtpSecurity);
    EXPECT_EQ(995, options.PopPort);
    EXPECT_TRUE(options.PopEncryption);
    EXPECT_EQ(25, options.SmtpServerPort);
    EXPECT_FALSE(options.SmtpEncryption);
    EXPECT_TRUE(options.SMTPAuthentification);
    EXPECT_EQ("mail.example.org", options.SmtpHost);
    EXPECT_EQ("", options.SmtpCc);
    EXPECT_EQ("archiv@example.org", options.SmtpBcc);
    EXPECT_FALSE(options.DisconnectWhenDone);
    EXPECT_TRUE(options.ConnectUsingLan);
    EXPECT_EQ("", options.DefaultRasEntry) << "this system lists no dial-up entries";
}

TEST_F(PopSmtpCfgFormTest, PortsThatAreNoNumbersAreStoredAsTheProtocolsPortsAndCancelChangesNothing)
{
    // The stored 465 becomes 25, which shows that an unusable text falls back to the protocol's
    // port and not to the earlier value.
    ASSERT_TRUE(RunCfgForm(options, [](TPopSmtpCfgForm& form) {
        TypeInto(form.PopPortEd, "pop");
        TypeInto(form.SmtpPortEd, "");
        form.OkBtn->click();
    }));
    EXPECT_EQ(110, options.PopPort);
    EXPECT_EQ(25, options.SmtpServerPort);

    EXPECT_FALSE(RunCfgForm(options, [](TPopSmtpCfgForm& form) {
        TypeInto(form.PopHostEd, "other.example.org");
        TypeInto(form.UserNameEd, "bert");
        form.DialUpRb->setChecked(true);
        form.CancelBtn->click();
    }));
    EXPECT_EQ("pop.example.org", options.PopHost);
    EXPECT_EQ("anna", options.UserName);
    EXPECT_TRUE(options.ConnectUsingLan);
}

TEST_F(PopSmtpCfgFormTest, TheTestPagesReadDeleteAndSendThroughTheTypedServers)
{
    TMailServers servers;
    OB_REQUIRE_MAIL_SERVERS(servers);
    // Delivered one by one with a wait between, so the list order is fixed: erste, then zweite.
    ASSERT_TRUE(servers.DeliverComposed("erste", {}));
    ASSERT_TRUE(servers.WaitForMails(1));
    ASSERT_TRUE(servers.DeliverComposed("zweite", {}));
    ASSERT_TRUE(servers.WaitForMails(2));
    options.CaFile = servers.CaFile();
    options.ReturnAddress = "praxis@orbenta.test";
    const std::string attachment = servers.Scratch("data.bin");
    // The length 13 is passed because the data begins with a zero byte and would otherwise count
    // as empty. The temporary stream closes at the end of the statement, so the file is complete
    // before it is attached.
    std::ofstream(attachment, std::ios::binary) << std::string("\0\1\2 Testdaten", 13);
    TDialogRecorder dialogs;
    // False because the steps end with Cancel: the test pages work from the fields as typed,
    // without OK.
    EXPECT_FALSE(RunCfgForm(options, [&](TPopSmtpCfgForm& form) {
        TypeInto(form.UserNameEd, QString::fromStdString(servers.User()));
        TypeInto(form.PasswordEd, QString::fromStdString(servers.Password()));
        TypeInto(form.PopHostEd, "localhost");
        TypeInto(form.PopPortEd, QString::number(servers.Pop3Port()));
        form.CheckMailBtn->click();
        EXPECT_EQ("mails: 2", form.NewMailsLabel->text().toStdString());
        ASSERT_EQ(2, form.MailsLb->count());
        EXPECT_EQ("sender@orbenta.test, erste", form.MailsLb->item(0)->text().toStdString());
        // The first, then the one that moved into its place: each by its own number.
        form.MailsLb->setCurrentRow(0);
        // POP3 message numbers stay fixed during a session. After this, zweite stands in row 0 but
        // is still message 2, so a number derived from the row would address the wrong mail.
        form.DeleteBtn->click();
        form.MailsLb->setCurrentRow(0);
        EXPECT_EQ("sender@orbenta.test, zweite", form.MailsLb->currentItem()->text().toStdString());
        form.DeleteBtn->click();
        EXPECT_EQ(0, form.MailsLb->count());
        EXPECT_EQ(2u, servers.MailCount()) << "deleted when the session ends";
        // DELE marks a mail and the server removes it at QUIT. The log-off therefore has to come
        // before the final look at the mailbox, where just the sent test mail may be left.
        form.LogoffBtn->click();

        TypeInto(form.SmtpHostEd, "localhost");
        TypeInto(form.SmtpPortEd, QString::number(servers.SmtpPort()));
        // Set after the port, because typing a port can change both boxes.
        form.SmtpAuthCb->setChecked(true);
        form.SmtpEncryptionCb->setChecked(true);
        TypeInto(form.ToEd, "anna@orbenta.test");
        TypeInto(form.AttachEd, QString::fromStdString(attachment));
        form.SendMailBtn->click();
        std::vector<std::string> log;
        for (int i = 0; i < form.SendLogLb->count(); ++i) log.push_back(form.SendLogLb->item(i)->text().toStdString());
        EXPECT_EQ((std::vector<std::string>{"Connecting...", "Sending...", "Message is sent.", "Disconnecting..."}), log);
        form.CancelBtn->click();
    }));
    // front() is evaluated just when the expectation fails, and then there is an entry.
    EXPECT_TRUE(dialogs.Shown.empty()) << dialogs.Shown.front().Text;
    // The two test mails went at log-off; the test mail arrived with its attachment.
    ASSERT_TRUE(servers.WaitForMails(1));
    // The expected line is built from the hash of the file that was sent, so a match shows that
    // the attachment arrived byte for byte, its leading zero included.
    EXPECT_EQ(std::vector<std::string>{"Test-subject\tdata.bin=" +
                                       TMailServers::Judge({"sha256", QString::fromStdString(attachment)}).at(0)},
              TMailServers::Judge({"messages", QString::fromStdString(servers.Maildir())}));
}

// The CA file is chosen through its button and stored with OK; the test read checks the server's
// certificate against the file as it stands in the field: the servers' own CA reads the mailbox,
// another CA is refused.
TEST_F(PopSmtpCfgFormTest, TheCaFileIsChosenThroughItsButtonAndTheTestReadUsesIt)
{
    TMailServers servers;
    OB_REQUIRE_MAIL_SERVERS(servers);
    ASSERT_TRUE(servers.DeliverComposed("erste", {}));
    ASSERT_TRUE(servers.WaitForMails(1));
    TDialogRecorder dialogs;
    EXPECT_TRUE(RunCfgForm(options, [&](TPopSmtpCfgForm& form) {
        EXPECT_EQ("", form.CaFileEd->text().toStdString());
        TypeInto(form.UserNameEd, QString::fromStdString(servers.User()));
        TypeInto(form.PasswordEd, QString::fromStdString(servers.Password()));
        TypeInto(form.PopHostEd, "localhost");
        // STLS on the POP3 port: the certificate is checked.
        TypeInto(form.PopPortEd, QString::number(servers.Pop3Port()));
        form.PopEncryptionCb->setChecked(true);
        // The other CA comes first, so the one recorded box belongs to the first read and the mail
        // count after the loop to the second.
        for (const std::string& ca : {servers.OtherCaFile(), servers.CaFile()}) {
            // Queued before the click, which does not return while the file dialog is open; the
            // timer fires in that dialog's event loop. The captured references stay valid because
            // the click ends before the loop moves on.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(nullptr, dialog);
                // This is the object name of the name field in Qt's own file dialog; a native
                // system dialog would not have it.
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(ca));
                // accept is protected in QFileDialog but public in QDialog, and the virtual call
                // still runs the file dialog's version.
                static_cast<QDialog*>(dialog)->accept();
            });
            form.CaFileBtn->click();
            EXPECT_EQ(ca, form.CaFileEd->text().toStdString());
            form.CheckMailBtn->click();
        }
        EXPECT_EQ("mails: 1", form.NewMailsLabel->text().toStdString());
        form.LogoffBtn->click();
        form.OkBtn->click();
    }));
    ASSERT_EQ(1u, dialogs.Shown.size()) << "the other CA's read failed";
    EXPECT_EQ(servers.CaFile(), options.CaFile);
}

TEST_F(PopSmtpCfgFormTest, ConnectAndLoginFailuresOfTheTestReadSayWhatToCheck)
{
    TMailServers servers;
    OB_REQUIRE_MAIL_SERVERS(servers);
    options.CaFile = servers.CaFile();
    struct TCase {
        const char* what;
        int port;
        // Null stands for the servers' real password, so the case where nothing listens has no
        // second reason to fail.
        const char* password;
        const char* expected;
    };
    for (const TCase& c : {TCase{"wrong password", servers.Pop3Port(), "wrong", "Unable to Login. Check user+pass.\r\n"},
                           TCase{"nothing listens", TScriptedMailServer::ClosedPort(), nullptr,
                                 "Unable to connect to POP-server. Check the pop server field.\r\n"}}) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case, so the count of boxes starts at zero.
        TDialogRecorder dialogs;
        RunCfgForm(options, [&](TPopSmtpCfgForm& form) {
            TypeInto(form.UserNameEd, QString::fromStdString(servers.User()));
            TypeInto(form.PasswordEd, QString::fromStdString(c.password ? c.password : servers.Password()));
            TypeInto(form.PopHostEd, "localhost");
            TypeInto(form.PopPortEd, QString::number(c.port));
            form.CheckMailBtn->click();
            form.CancelBtn->click();
        });
        ASSERT_EQ(1u, dialogs.Shown.size());
        // rfind with position 0 can match at the start alone, so the text must begin with the
        // expected message, whatever follows it.
        EXPECT_EQ(0u, dialogs.Shown[0].Text.rfind(c.expected, 0)) << dialogs.Shown[0].Text;
    }
}

}  // namespace
}  // namespace orbenta::mail_test
