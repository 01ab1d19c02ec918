// The directory services against a real LDAP server: slapd, started here on a loopback port with
// a certificate of a test authority.
#include "app/roles/directory/AdsiMgr.h"
#include "app/roles/ui/DirectoryPickDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QThread>

#include <csignal>
#include <memory>

#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

bool Run(const QString& Program, const QStringList& Arguments, const QString& Folder, const QByteArray& Input = {})
{
    QProcess process;
    process.setWorkingDirectory(Folder);
    process.start(Program, Arguments);
    if (!process.waitForStarted()) return false;
    if (!Input.isEmpty()) process.write(Input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitCode() != 0) ADD_FAILURE() << Program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void WriteFile(const QString& Name, const QByteArray& Content)
{
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Content);
}

const char* const Entries = R"(dn: dc=example,dc=com
objectClass: dcObject
objectClass: organization
o: Example practice
dc: example

dn: ou=Users,dc=example,dc=com
objectClass: organizationalUnit
ou: Users

dn: cn=Anna Meier,ou=Users,dc=example,dc=com
objectClass: inetOrgPerson
cn: Anna Meier
sn: Meier
uid: anna
userPassword: anna-pass

dn: cn=Bernd Roth,ou=Users,dc=example,dc=com
objectClass: inetOrgPerson
cn: Bernd Roth
sn: Roth

dn: cn=X-ray users,ou=Users,dc=example,dc=com
objectClass: groupOfNames
cn: X-ray users
member: cn=Anna Meier,ou=Users,dc=example,dc=com

dn: cn=Weird (*) name,ou=Users,dc=example,dc=com
objectClass: inetOrgPerson
cn: Weird (*) name
sn: Weird
)";

// One slapd for the whole suite: made and started once, stopped at the end.
class TTestDirectory {
public:
    TTestDirectory()
    {
        const QString root = folder_.path();
        const QString openssl = OB_OPENSSL;
        ok_ = Run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                            "-days", "2", "-subj", "/CN=Orbenta test authority"}, root) &&
              Run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                            "-subj", "/CN=localhost"}, root);
        WriteFile(root + "/ext.cnf", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        ok_ = ok_ && Run(openssl, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                   "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"}, root);
        // A second authority that signed nothing here.
        ok_ = ok_ && Run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "other.key", "-out",
                                   "other.pem", "-days", "2", "-subj", "/CN=Someone else"}, root);
        QDir(root).mkdir("db");
        // The server allows a simple bind without TLS: refusing one is our side's job.
        WriteFile(root + "/slapd.conf", QString(R"(include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
modulepath /usr/lib/ldap
moduleload back_mdb
pidfile %1/slapd.pid
TLSCACertificateFile %1/ca.pem
TLSCertificateFile %1/server.pem
TLSCertificateKeyFile %1/server.key
database mdb
maxsize 10485760
suffix "dc=example,dc=com"
rootdn "cn=admin,dc=example,dc=com"
rootpw admin-pass
directory %1/db
access to attrs=userPassword by anonymous auth by * none
access to * by * read
)").arg(root).toUtf8());
        WriteFile(root + "/entries.ldif", Entries);
        ok_ = ok_ && Run(OB_SLAPADD, {"-f", root + "/slapd.conf", "-l", root + "/entries.ldif"}, root);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        ok_ = ok_ && Run(OB_SLAPD, {"-f", root + "/slapd.conf", "-h", QString("ldap://127.0.0.1:%1/").arg(port_)}, root);
        for (int i = 0; ok_ && i < 200; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            if (socket.waitForConnected(50)) return;
            QThread::msleep(50);
        }
        ok_ = false;
    }
    ~TTestDirectory()
    {
        QFile pid(folder_.path() + "/slapd.pid");
        if (pid.open(QIODevice::ReadOnly)) ::kill(pid.readAll().trimmed().toInt(), SIGTERM);
    }
    bool Ok() const { return ok_; }
    std::string Path(const char* Base = "dc=example,dc=com") const
    {
        return "127.0.0.1:" + std::to_string(port_) + "/" + Base;
    }
    std::string CaFile(const char* Name = "ca.pem") const { return (folder_.path() + "/" + Name).toStdString(); }

private:
    QTemporaryDir folder_;
    quint16 port_ = 0;
    bool ok_ = false;
};

class DirectoryServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orbenta::testing::TestApp();
        if (!GlobalLangManager->IsActive()) {
            GlobalLangManager->SetLangId(9);
            GlobalLangManager->AddResourceSection("glob", HInstance());
            GlobalLangManager->SetActive(true);
        }
        directory_ = new TTestDirectory;
    }
    static void TearDownTestSuite()
    {
        delete directory_;
        directory_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(directory_->Ok()) << "slapd did not start"; }

    std::unique_ptr<TAdsiConnectCfg> Cfg(const std::string& BindDn = "cn=Anna Meier,ou=Users,dc=example,dc=com",
                                         const std::string& Password = "anna-pass")
    {
        auto cfg = std::make_unique<TAdsiConnectCfg>();
        cfg->Path = directory_->Path();
        cfg->CaFile = directory_->CaFile();
        cfg->BindDn = BindDn;
        cfg->Password = Password;
        return cfg;
    }
    static TTestDirectory* directory_;
};
TTestDirectory* DirectoryServicesTest::directory_ = nullptr;

TEST(DirectoryPathTest, Table)
{
    struct Case {
        const char* path;
        const char* host;
        int32_t port;
        const char* base;
    };
    for (const Case& c : {Case{"example.com", "example.com", 0, "DC=example,DC=com"},
                          Case{"dc1.example.com:636/DC=example,DC=com", "dc1.example.com", 636, "DC=example,DC=com"},
                          Case{"dc1/example.com", "dc1", 0, "DC=example,DC=com"},
                          Case{"DC=example,DC=com", "", 0, "DC=example,DC=com"}}) {
        const TDirectoryPath parsed = ParseDirectoryPath(c.path);
        EXPECT_EQ(c.host, parsed.Host) << c.path;
        EXPECT_EQ(c.port, parsed.Port) << c.path;
        EXPECT_EQ(c.base, parsed.BaseDn) << c.path;
    }
    std::string canonical;
    EXPECT_TRUE(CanonicalNameOfDn("CN=Smith\\, John,OU=Users,DC=example,DC=com", canonical));
    EXPECT_EQ("example.com/Users/Smith, John", canonical);
    EXPECT_FALSE(CanonicalNameOfDn("not a dn", canonical));
}

TEST_F(DirectoryServicesTest, GroupMembershipOverStartTls)
{
    TAdsiMgr directory;
    // Before a connection nothing is asked.
    EXPECT_FALSE(directory.IsUserInGroupDn("cn=Anna Meier,ou=Users,dc=example,dc=com", "cn=X-ray users,ou=Users"));
    directory.Connect(Cfg());
    ASSERT_TRUE(directory.Connected()) << directory.LastError();
    EXPECT_EQ("dc=example,dc=com", directory.ContainerDn());
    struct Case {
        const char* member;
        const char* group;
        bool expected;
    };
    for (const Case& c : {
             Case{"cn=Anna Meier,ou=Users,dc=example,dc=com", "cn=X-ray users,ou=Users,dc=example,dc=com", true},
             // The group relative to the container, the container's case differing.
             Case{"cn=Anna Meier,ou=Users,dc=example,dc=com", "cn=X-ray users,ou=Users", true},
             Case{"CN=Anna Meier, OU=Users, DC=example, DC=com", "cn=X-ray users,ou=Users,DC=EXAMPLE,DC=COM", true},
             Case{"cn=Bernd Roth,ou=Users,dc=example,dc=com", "cn=X-ray users,ou=Users,dc=example,dc=com", false},
             Case{"cn=Anna Meier,ou=Users,dc=example,dc=com", "cn=No such group,ou=Users,dc=example,dc=com", false},
             // Not a group.
             Case{"cn=Anna Meier,ou=Users,dc=example,dc=com", "cn=Bernd Roth,ou=Users,dc=example,dc=com", false},
             // Filter characters in the member are values, not filter syntax.
             Case{"*", "cn=X-ray users,ou=Users,dc=example,dc=com", false},
             Case{"cn=Anna Meier,ou=Users,dc=example,dc=com)(member=*", "cn=X-ray users,ou=Users", false},
         })
        EXPECT_EQ(c.expected, directory.IsUserInGroupDn(c.member, c.group)) << c.member << " in " << c.group;
}

TEST_F(DirectoryServicesTest, DnToCanonicalName)
{
    TAdsiMgr directory;
    std::string canonical, error;
    EXPECT_FALSE(directory.DnToCanonical("cn=Anna Meier,ou=Users,dc=example,dc=com", canonical, error));
    EXPECT_EQ("", error);
    directory.Connect(Cfg());
    ASSERT_TRUE(directory.Connected()) << directory.LastError();
    EXPECT_TRUE(directory.DnToCanonical("cn=Anna Meier,ou=Users,dc=example,dc=com", canonical, error));
    EXPECT_EQ("example.com/Users/Anna Meier", canonical);
    EXPECT_FALSE(directory.DnToCanonical("", canonical, error));
    EXPECT_FALSE(directory.DnToCanonical("cn=Nobody,ou=Users,dc=example,dc=com", canonical, error));
    EXPECT_EQ("", canonical);
    EXPECT_EQ(0u, error.rfind("Error translating DN [cn=Nobody,ou=Users,dc=example,dc=com] to CN: ", 0)) << error;
}

TEST_F(DirectoryServicesTest, UnprotectedOrUntrustedConnectionsAreNotUsed)
{
    struct Case {
        const char* name;
        std::string caFile;
        bool allowUnprotected;
        std::string bindDn;
        const char* errorStart;
    };
    const Case cases[] = {
        // The server's certificate is checked: another authority's is refused.
        {"untrusted authority", directory_->CaFile("other.pem"), false, "cn=Anna Meier,ou=Users,dc=example,dc=com",
         "StartTLS failed"},
        // Without TLS no password goes out, even where the server would take it.
        {"plain bind refused", "/nonexistent/ca.pem", true, "cn=Anna Meier,ou=Users,dc=example,dc=com",
         "no password is sent over an unprotected connection"},
        {"wrong password", directory_->CaFile(), false, "cn=Anna Meier,ou=Users,dc=example,dc=com", "bind failed"},
        // A password without a name would go out for an anonymous bind: not over a plain link,
        // and not at all.
        {"password without a name, plain", "/nonexistent/ca.pem", true, "", "no password is sent"},
        {"password without a name, over TLS", directory_->CaFile(), false, "", "no password is sent without a bind DN"},
    };
    for (const Case& c : cases) {
        auto cfg = Cfg(c.bindDn, c.name == std::string("wrong password") ? "wrong" : "anna-pass");
        cfg->CaFile = c.caFile;
        cfg->AllowUnprotected = c.allowUnprotected;
        TAdsiMgr directory;
        directory.Connect(std::move(cfg));
        EXPECT_FALSE(directory.Connected()) << c.name;
        EXPECT_EQ(0u, directory.LastError().rfind(c.errorStart, 0)) << c.name << ": " << directory.LastError();
        EXPECT_FALSE(directory.IsUserInGroupDn("cn=Anna Meier,ou=Users,dc=example,dc=com", "cn=X-ray users,ou=Users"));
    }
    // Anonymous over TLS works; a missing container is refused.
    TAdsiMgr anonymous;
    anonymous.Connect(Cfg("", ""));
    EXPECT_TRUE(anonymous.Connected()) << anonymous.LastError();
    auto missing = Cfg();
    missing->Path = directory_->Path("dc=other,dc=com");
    TAdsiMgr elsewhere;
    elsewhere.Connect(std::move(missing));
    EXPECT_FALSE(elsewhere.Connected());
}

TEST_F(DirectoryServicesTest, PickerFindsOneObject)
{
    TAdsiMgr directory;
    std::string dn, objectClass, name;
    EXPECT_EQ(PickFailed, PickDirectoryObject(directory, "user", dn, objectClass, name));
    directory.Connect(Cfg());
    ASSERT_TRUE(directory.Connected()) << directory.LastError();

    const auto pick = [&](const char* Kind, const char* Text, int Row) {
        QTimer::singleShot(0, [Text, Row] {
            auto* dialog = dynamic_cast<TDirectoryPickDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            dialog->SearchEdit->setText(Text);
            dialog->Search();
            if (Row >= 0) dialog->ResultList->setCurrentRow(Row);
            dialog->accept();
        });
        return PickDirectoryObject(directory, Kind, dn, objectClass, name);
    };
    EXPECT_EQ(0, pick("USER", "meier", 0));
    EXPECT_EQ("cn=Anna Meier,ou=Users,dc=example,dc=com", dn);
    EXPECT_EQ("inetOrgPerson", objectClass);
    EXPECT_EQ("Anna Meier", name);
    EXPECT_EQ(0, pick("usergroup", "x-ray", 0));
    EXPECT_EQ("cn=X-ray users,ou=Users,dc=example,dc=com", dn);
    // Filter characters are searched for as text.
    EXPECT_EQ(0, pick("user", "(*)", 0));
    EXPECT_EQ("Weird (*) name", name);
    // A group is not a user.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<TDirectoryPickDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        dialog->SearchEdit->setText("x-ray");
        dialog->Search();
        EXPECT_EQ(0, dialog->ResultList->count());
        dialog->reject();
    });
    EXPECT_EQ(1, PickDirectoryObject(directory, "user", dn, objectClass, name));
    EXPECT_EQ("", dn);
}

TEST_F(DirectoryServicesTest, DomainBrowserListsTheServersDomains)
{
    TAdsiMgr directory;
    directory.Connect(Cfg());
    ASSERT_TRUE(directory.Connected()) << directory.LastError();
    EXPECT_EQ(std::vector<std::string>{"example.com"}, directory.NamingDomains());
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        dialog->accept();
    });
    std::string domain;
    EXPECT_EQ(0, BrowseDomainTree(directory, nullptr, domain));
    EXPECT_EQ("example.com", domain);
}

}  // namespace
}  // namespace orbenta
