// The real Postfix and Dovecot of the mail tests (servers/mailservers.sh), started in a scratch
// folder of their own for one test and stopped after it, and what judges their mailbox: Python's
// email package (servers/mail_judge.py) and curl's command-line client. The servers start only as
// root; elsewhere Available() is false and Reason says why, and the tests skip.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/TestSupport.h"

namespace orbenta::mail_test {

class TMailServers {
public:
    TMailServers()
    {
        QProcess start;
        start.start("bash", {Script("mailservers.sh"), "start", QString::fromStdString(folder_.Path().string())});
        start.waitForFinished(120000);
        if (start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
            reason_ = "the mail servers did not start (" + std::to_string(start.exitCode()) +
                      "): " + start.readAllStandardError().toStdString();
            skipped_ = start.exitCode() == 77;
            return;
        }
        std::ifstream env(folder_.PathOf("servers.env"));
        for (std::string line; std::getline(env, line);) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
        }
        started_ = true;
    }
    ~TMailServers()
    {
        QProcess stop;
        stop.start("bash", {Script("mailservers.sh"), "stop", QString::fromStdString(folder_.Path().string())});
        stop.waitForFinished(120000);
    }
    TMailServers(const TMailServers&) = delete;
    TMailServers& operator=(const TMailServers&) = delete;

    bool Available() const { return started_; }
    // Whether the servers cannot run here at all (not root, not installed), rather than failed.
    bool CannotRunHere() const { return skipped_; }
    const std::string& Reason() const { return reason_; }

    int SmtpPort() const { return std::stoi(values_.at("SMTP_PORT")); }
    int SmtpsPort() const { return std::stoi(values_.at("SMTPS_PORT")); }
    int Pop3Port() const { return std::stoi(values_.at("POP3_PORT")); }
    int Pop3sPort() const { return std::stoi(values_.at("POP3S_PORT")); }
    std::string User() const { return values_.at("USER"); }
    std::string Password() const { return values_.at("PASSWORD"); }
    std::string CaFile() const { return values_.at("CA_FILE"); }
    std::string OtherCaFile() const { return values_.at("OTHER_CA_FILE"); }
    std::string Maildir() const { return values_.at("MAILDIR"); }
    std::string MailLog() const { return values_.at("MAILLOG"); }
    std::string Scratch(const std::string& Name) const { return folder_.PathOf(Name); }

    // The mails in the mailbox now.
    size_t MailCount() const
    {
        size_t count = 0;
        for (const char* sub : {"new", "cur"})
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Maildir() + "/" + sub))
                ++count;
        return count;
    }
    // Waits (at most a minute) until Postfix has delivered Count mails.
    bool WaitForMails(size_t Count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (MailCount() < Count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // mail_judge.py's lines for Arguments.
    static std::vector<std::string> Judge(const QStringList& Arguments)
    {
        QProcess judge;
        judge.start("python3", QStringList{Script("mail_judge.py")} + Arguments);
        judge.waitForFinished(120000);
        std::vector<std::string> lines;
        for (const QString& line : QString::fromUtf8(judge.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            lines.push_back(line.toStdString());
        return lines;
    }
    // Delivers a mail composed by Python's email package through the test Postfix with curl's
    // command-line client (logged in, over STARTTLS). Attachments: name=path.
    bool DeliverComposed(const std::string& Subject, const QStringList& Attachments) const
    {
        const std::string file = Scratch("composed-" + std::to_string(composed_++) + ".eml");
        Judge(QStringList{"compose", QString::fromStdString(file), "sender@orbenta.test", "anna@orbenta.test",
                          QString::fromStdString(Subject)} +
              Attachments);
        QProcess curl;
        curl.start("curl", {"-sS", "--ssl-reqd", "--cacert", QString::fromStdString(CaFile()), "--url",
                            QString("smtp://localhost:%1").arg(SmtpPort()), "--mail-from", "sender@orbenta.test",
                            "--mail-rcpt", "anna@orbenta.test", "--user",
                            QString::fromStdString(User() + ":" + Password()), "--upload-file",
                            QString::fromStdString(file)});
        curl.waitForFinished(120000);
        return curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    }

private:
    static QString Script(const char* Name) { return QString(OB_MAIL_SERVERS_DIR "/") + Name; }

    testing_support::TTempFolder folder_{"mailservers"};
    std::map<std::string, std::string> values_;
    bool started_ = false;
    bool skipped_ = false;
    std::string reason_;
    mutable int composed_ = 0;
};

// Starts the servers for a test; skips it where they cannot run, fails it where they should.
#define OB_REQUIRE_MAIL_SERVERS(Servers)                                    \
    do {                                                                    \
        if (!(Servers).Available()) {                                       \
            if ((Servers).CannotRunHere()) GTEST_SKIP() << (Servers).Reason(); \
            FAIL() << (Servers).Reason();                                   \
        }                                                                   \
    } while (false)

}  // namespace orbenta::mail_test
