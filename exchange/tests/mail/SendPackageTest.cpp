// Sending images and transport packages by mail: the mail text by send flags, the package mail
// through the real Postfix and back through the real Dovecot, the encryption judged by a real gpg
// in a keyring of the test's own, and the C-takt envelope judged by xmllint.
#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "exchange/mail/CTaktReferral.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/GetMailForm.h"
#include "exchange/mail/MailBody.h"
#include "exchange/mail/MailFiles.h"
#include "exchange/mail/PackageMail.h"
#include "exchange/mail/PgpEncrypt.h"
#include "exchange/mail/PhotoTransport.h"
#include "exchange/mail/SendImages.h"
#include "exchange/mail/SendMailForm.h"
#include "exchange/tests/mail/MailServers.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/Base64.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/SystemFolders.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/tests/QtTestApp.h"
#include "model/records/DentistData.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta::mail_test {
namespace {

namespace fs = std::filesystem;
using testing_support::TDialogRecorder;

// English texts, and a private temporary folder of this test process's own: the senders write their
// files there, the tests compare its contents before and after, and tests running beside them must
// not see or remove them (nor leave files in the user's own cache).
class SendPackageTextsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/send-package-cache-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        cacheRoot = pattern;
        // The variable has to be set before the first test asks for the mail folder. The optional
        // lets the change begin here and end in TearDown, rather than last as long as the
        // environment object.
        cache.emplace("XDG_CACHE_HOME", cacheRoot);
    }
    void TearDown() override
    {
        // The old value of the variable comes back first, so that nothing looks for the folder
        // after it is removed.
        cache.reset();
        // With an error code remove_all does not throw; a leftover file must not turn a finished
        // run into a failure.
        std::error_code ignored;
        fs::remove_all(cacheRoot, ignored);
    }

private:
    std::string cacheRoot;
    std::optional<testing_support::TScopedEnv> cache;
};
const ::testing::Environment* const sendPackageTexts =
    ::testing::AddGlobalTestEnvironment(new SendPackageTextsEnvironment);

std::string SendPkgReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Equal size and seed give equal bytes, so a test can make an image again instead of keeping it.
std::string SendPkgRandomBytes(size_t Size, unsigned Seed)
{
    std::mt19937 random(Seed);
    std::string bytes(Size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

// The files in the private folder the senders write into, now.
std::set<std::string> SendPkgTempFiles()
{
    // Full paths in a set, so two calls can be compared directly: equal sets mean that a send
    // neither left a file behind nor removed one that was there.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(MailFilesFolder())) names.insert(entry.path().string());
    return names;
}

// Runs a program to its end; its exit code (-1 when it did not run) and its standard output.
int SendPkgRun(const QString& Program, const QStringList& Arguments, QByteArray* Output = nullptr,
               const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    // The default environment is read anew at every call. A GNUPGHOME that PgpTest sets with
    // setenv therefore reaches the gpg started here.
    process.setProcessEnvironment(Environment);
    process.start(Program, Arguments);
    // Waits at most two minutes. A program that could not be started, ran longer or crashed gives
    // -1, which no check for exit code 0 can take for success.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return -1;
    if (Output) *Output = process.readAllStandardOutput();
    return process.exitCode();
}

// ---- the mail text ----

TEST(MailBodyTest, ThePatientLinesFollowTheSendFlags)
{
    TPatientData patient;
    TMailBodyInput input;
    // The input holds a pointer, so patient must outlive it, and the fields filled in below are
    // seen by every later BuildMailBody.
    input.Patient = &patient;
    input.ClinicName = "Praxis Nord";
    patient.PatientSrcID = "4711";
    patient.LastName = "Berg";
    patient.FirstName = "Anna";
    patient.Ssn = "123-45";
    patient.Street = "Hauptstr. 1";
    patient.City = "Kiel";
    patient.Zip = "24103";
    patient.Country = "DE";
    patient.Notes = "allergisch";
    input.BirthDateText = "01.02.1980";
    input.Images = {{"2026-01-02 10:00", "11", "Befund"}};
    input.ProgramNameAndVersion = "Orbenta 1.0";
    const std::string head = "1 Image sent from Praxis Nord\r\n";
    const std::string tail =
        "\r\n----------------------\r\nImage 1 ID: 2026-01-02 10:00\r\nModality: 11\r\nNotes: \r\nBefund"
        "\r\n----------------------\r\nMessage sent by Orbenta 1.0";
    // The flags add lines between an unchanged head and tail. IDs, names and birth date share one
    // line, so all three give "Image from patient 4711: Berg, Anna (01.02.1980)", while the
    // number, the address and the notes get lines of their own. With no flag set nothing about the
    // patient appears.
    struct TCase {
        int32_t Flags;
        std::string Patient;
    } cases[] = {
        {0, ""},
        {sfIds, "Image from patient 4711\r\n"},
        {sfNames, "Image from: Berg, Anna\r\n"},
        {sfIds | sfNames | sfBirthDate, "Image from patient 4711: Berg, Anna (01.02.1980)\r\n"},
        {sfSsn, "  Patient-SSN: 123-45\r\n"},
        {sfAddress, "  Street: Hauptstr. 1\r\n  City: Kiel\r\n  Zip code: 24103\r\n  Country: DE\r\n"},
        {sfNotes, "  Notes:\r\nallergisch\r\n"},
    };
    for (const TCase& c : cases) {
        input.SendFlags = c.Flags;
        // Compares the whole text, so data of the patient that the flags did not allow would be
        // noticed as well.
        EXPECT_EQ(head + c.Patient + tail, BuildMailBody(input)) << c.Flags;
    }
}

TEST(MailBodyTest, NoteNamesAndLanguageShapeTheText)
{
    TPatientData patient;
    TMailBodyInput input;
    input.Patient = &patient;
    input.ClinicName = "Praxis";
    // The blank lines and spaces at the end of the note shrink to one blank line before "2 Images
    // sent from Praxis". Two images also switch the wording to the plural.
    input.Note = "Bitte ansehen.\r\n\r\n  \r\n";
    patient.FirstName = "Anna";
    input.Images = {{"t1", "", ""}, {"t2", "", ""}};
    input.SendFlags = sfNames | sfSsn;
    // The language chooses the label of the number: this value gives "Patient-CPR" where the test
    // above, which leaves it unset, gets "Patient-SSN". The number itself is empty here, and its
    // line is still written.
    input.PrimaryLanguage = 0x06;  // Danish
    const std::string body = BuildMailBody(input);
    EXPECT_EQ(0u, body.find("Bitte ansehen.\r\n\r\n2 Images sent from Praxis\r\nImages from: Anna\r\n"
                            "  Patient-CPR: \r\n"));
    EXPECT_NE(std::string::npos, body.find("Image 2 ID: t2"));
    EXPECT_EQ("Patient-BSN", SsnLabel(0x13));
    EXPECT_EQ("Patient-PN", SsnLabel(0x1D));
    // Without any name the patient line carries no ": ".
    patient.FirstName.clear();
    // Without a note the text starts directly with the line about the images, with no blank line
    // before it.
    input.Note.clear();
    EXPECT_EQ(0u, BuildMailBody(input).find("2 Images sent from Praxis\r\nImages from\r\n"));
}

TEST(PackageMailTest, TheSubjectAlwaysBeginsWithTheMarker)
{
    EXPECT_EQ("%OB% Bilder Berg", PackageMailSubject("Bilder Berg"));
    // An empty subject leaves the marker alone, without the space that otherwise parts the two.
    EXPECT_EQ("%OB%", PackageMailSubject(""));
}

// ---- a package by mail ----

HGLOBAL SendPkgBlock(const std::string& Bytes)
{
    // Copies the bytes into a movable global memory block, whose address is valid just between
    // GlobalLock and GlobalUnlock. The callers here hand the block on to SetImageData and do not
    // free it themselves.
    HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
    std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
    GlobalUnlock(block);
    return block;
}

// A package of one patient with two images of random bytes.
void SendPkgFill(TPhotoTransport& Transport, std::vector<std::string>& Images)
{
    TDentistData clinic;
    clinic.ClinicName = "Praxis Nord";
    Transport.SetSenderClinic(clinic, "Überweisung");
    auto package = std::make_unique<TPatientPkg>();
    TPatientData patient;
    patient.PatientSrcID = "4711";
    patient.LastName = "Berg";
    package->SetPatientData(patient, DefaultSendFlags);
    // The two images differ in size (200,000 and 200,001 bytes) and in seed (7 and 8), so a mix-up
    // or a lost last byte shows when they are compared. Images receives the same bytes in the
    // order in which the photos are appended.
    for (unsigned i = 0; i < 2; ++i) {
        auto photo = std::make_unique<TPhoto>();
        photo->PhotoData().ImageId = "IMG-" + std::to_string(i);
        Images.push_back(SendPkgRandomBytes(200000 + i, i + 7));
        photo->SetImageData(SendPkgBlock(Images.back()), int32_t(Images.back().size()), 1);
        package->AppendPhoto(std::move(photo));
    }
    Transport.PatientPackages().push_back(std::move(package));
}

std::string SendPkgPhotoBytes(const TPhoto& Photo)
{
    // Copies while the block is locked, since the pointer must not be used afterwards. The length
    // is the one stored with the photo, as a global block may be larger than what was asked for.
    const char* data = static_cast<const char*>(GlobalLock(Photo.ImageData()));
    std::string bytes(data, size_t(Photo.ImageDataSize()));
    GlobalUnlock(Photo.ImageData());
    return bytes;
}

// The receiving clinic: keeps the images of every package it is handed.
class TReceivingClinic : public IPop3MailHost {
public:
    bool ImportTransportPackages(TPhotoTransport& Transport, QWidget*) override
    {
        // Copies the data out of the transport, so the test can compare it after the reception is
        // over. Patients and images pile up over several mails, while Sender keeps the last one.
        for (const auto& package : Transport.PatientPackages()) {
            Patients.push_back(package->PatientData().PatientSrcID);
            for (const auto& photo : package->Photos()) Images.push_back(SendPkgPhotoBytes(*photo));
        }
        Sender = Transport.SenderClinic().ClinicName;
        return true;
    }
    void ShowReceivedList() override {}

    std::vector<std::string> Patients;
    std::vector<std::string> Images;
    std::string Sender;
};

class PackageMailServersTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }
    void UseServers()
    {
        // Sending goes directly through SMTP with login and TLS, and fetching through POP3 of the
        // same test servers without encryption, both with one user and password.
        options.EmailMode = emDirect;
        options.ConnectUsingLan = true;
        options.SmtpHost = "localhost";
        options.SmtpServerPort = servers.SmtpPort();
        options.SMTPAuthentification = true;
        options.SmtpEncryption = true;
        options.PopHost = "localhost";
        options.PopPort = servers.Pop3Port();
        options.PopEncryption = false;
        options.UserName = servers.User();
        options.UserPassword = servers.Password();
        options.ReturnAddress = "praxis@orbenta.test";
        options.CaFile = servers.CaFile();
    }
    TMailServers servers;
    TLocalEmailOptions options;
};

TEST_F(PackageMailServersTest, APackageSentThroughSmtpArrivesWholeInTheOtherClinicAndLeavesNoTemporaryFile)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    UseServers();
    TPhotoTransport transport;
    std::vector<std::string> images;
    SendPkgFill(transport, images);
    const TEmailEntry entry("Dr. Berg", "anna@orbenta.test", ekTransport, "", DefaultSendFlags);
    // Taken before the send, as files of other tests may already lie in the folder; just the
    // difference counts.
    const std::set<std::string> before = SendPkgTempFiles();
    TDialogRecorder dialogs;

    ASSERT_TRUE(SendByMail(transport, TMailSendContext{}, &entry, "Berg", options));
    // googletest evaluates the streamed text only when the check fails, and then the list is not
    // empty, so front() is valid here.
    EXPECT_TRUE(dialogs.Shown.empty()) << dialogs.Shown.front().Text;
    EXPECT_EQ(before, SendPkgTempFiles());

    ASSERT_TRUE(servers.WaitForMails(1));
    // Python's email package reads what Postfix delivered: subject, body and the attachment name.
    const std::vector<std::string> lines =
        TMailServers::Judge({"messages", QString::fromStdString(servers.Maildir())});
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("%OB% Berg\t"));
    EXPECT_NE(std::string::npos, lines[0].find("orbenta.obd"));

    TReceivingClinic clinic;
    // Fetches the mail with the program's own receiving code. The package has then passed through
    // both halves, and the clinic must hold what the sender filled in.
    EXPECT_TRUE(ReceivePop3Mail(nullptr, options, clinic));
    EXPECT_EQ(std::vector<std::string>{"4711"}, clinic.Patients);
    EXPECT_EQ("Praxis Nord", clinic.Sender);
    // Compares number, order and every byte of the images.
    EXPECT_EQ(images, clinic.Images);
}

// The fake outside mail program of Folder and a missing one there are listed programs of the
// administrator's list in Folder's "etc".
testing_support::TScopedProgramList SendPkgProgramList(const testing_support::TTempFolder& Folder)
{
    // The missing program is listed on purpose: its send must fail because the file does not exist
    // and not because the list refuses it. The paths stand in quotes, so that a space in one would
    // not split it.
    return testing_support::TScopedProgramList(
        Folder.PathOf("etc"), {{"Mailer", "\"" + Folder.PathOf("mailer") + "\""},
                               {"Missing", "\"" + Folder.PathOf("missing") + "\""},
                               {"C-takt", "\"" + Folder.PathOf("mailer") + "\""}});
}
// A fake outside mail program: records that it ran.
std::string SendPkgFakeProgram(const testing_support::TTempFolder& Folder, const std::string& Name = "mailer")
{
    const std::string path = Folder.PathOf(Name);
    // The script writes its arguments one per line to a second name and then renames that file.
    // The rename makes the file appear complete in one step, so SendPkgWaitFor never finds it half
    // written.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
    // Without the right to execute, the script could not be started.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}
bool SendPkgWaitFor(const std::string& Path)
{
    // The outside program runs beside the test, so its file is looked for every 10 ms. After one
    // minute the answer is false, and a program that never ran fails the test instead of hanging
    // it.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1); !fs::exists(Path);) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(PackageMailFilesTest, TheOutsideProgramKeepsThePackageFileAndAFailedSendLeavesNone)
{
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder folder("outside");
    // The list counts as long as this object lives, so it must stay in scope for both sends.
    const testing_support::TScopedProgramList programs = SendPkgProgramList(folder);
    TLocalEmailOptions options;
    options.EmailMode = emExternal;
    options.IEMailProgramPath = "\"" + SendPkgFakeProgram(folder) + "\"";
    TPhotoTransport transport;
    std::vector<std::string> images;
    SendPkgFill(transport, images);
    const std::set<std::string> before = SendPkgTempFiles();

    ASSERT_TRUE(SendByMail(transport, TMailSendContext{}, nullptr, "", options));
    ASSERT_TRUE(SendPkgWaitFor(folder.PathOf("mailer.args")));
    // The command file names the package, which is still there for the program.
    std::string package;
    // Looks for an .obd file that was not there before. Its name need not be known in advance, and
    // other new files are passed over.
    for (const std::string& name : SendPkgTempFiles())
        if (!before.count(name) && name.size() > 4 && name.substr(name.size() - 4) == ".obd") package = name;
    ASSERT_FALSE(package.empty());
    TPhotoTransport copy;
    EXPECT_TRUE(copy.LoadFromFile(package));
    ::unlink(package.c_str());

    // An outside program that is not there: nothing sent, nothing left behind.
    options.IEMailProgramPath = folder.PathOf("missing");
    // Taken again, because the successful send may have left files other than the package that is
    // removed above.
    const std::set<std::string> beforeFailure = SendPkgTempFiles();
    TDialogRecorder dialogs;
    EXPECT_FALSE(SendByMail(transport, TMailSendContext{}, nullptr, "", options));
    EXPECT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(beforeFailure, SendPkgTempFiles());
}

// ---- PGP ----

// A keyring of the test's own with one key without passphrase for "empfang@orbenta.test".
class PgpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        if (!fs::exists(GpgProgramPath)) GTEST_SKIP() << "gpg is not installed";
        // gpg complains about a home folder that others may enter, so it is opened to its owner
        // alone.
        fs::permissions(home.Path(), fs::perms::owner_all);
        // An empty string stands for "was not set", so that TearDown can tell whether to restore
        // the variable or to remove it.
        previous_ = std::getenv("GNUPGHOME") ? std::getenv("GNUPGHOME") : "";
        ::setenv("GNUPGHOME", home.Path().c_str(), 1);
        // Makes a key that never expires without asking: batch mode and the empty passphrase keep
        // gpg from opening a prompt, for which nobody is there.
        ASSERT_EQ(0, SendPkgRun(GpgProgramPath, {"--batch", "--passphrase", "", "--quick-gen-key",
                                                 "Empfang <empfang@orbenta.test>", "default", "default", "never"}));
    }
    void TearDown() override
    {
        // gpg leaves helpers such as its agent running for this keyring. They are stopped while
        // GNUPGHOME still points to it, as gpgconf would otherwise address those of another
        // keyring.
        SendPkgRun("gpgconf", {"--kill", "all"});
        if (previous_.empty())
            ::unsetenv("GNUPGHOME");
        else
            ::setenv("GNUPGHOME", previous_.c_str(), 1);
    }
    // A fresh folder for each test, removed with the fixture after TearDown has stopped the
    // helpers that use it.
    testing_support::TTempFolder home{"gnupg"};
    std::string previous_;
};

TEST_F(PgpTest, TheEncryptedFileDecryptsWithGpgToThePackage)
{
    const std::string plain = home.WriteFile("package.obd", SendPkgRandomBytes(50000, 3));
    TDialogRecorder dialogs;
    const std::string encrypted = PgpEncryptFile(plain, "empfang@orbenta.test");
    ASSERT_FALSE(encrypted.empty()) << dialogs.Shown.front().Text;
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_NE(SendPkgReadFile(plain), SendPkgReadFile(encrypted));

    QByteArray decrypted;
    // Decrypts with the secret key of the same keyring, so gpg itself confirms that the file was
    // made for this recipient. SendPkgRun collects the standard output, to which gpg writes the
    // plain bytes.
    ASSERT_EQ(0, SendPkgRun(GpgProgramPath, {"--batch", "--decrypt", QString::fromStdString(encrypted)}, &decrypted));
    EXPECT_EQ(SendPkgReadFile(plain), decrypted.toStdString());
    ::unlink(encrypted.c_str());
}

TEST_F(PgpTest, AnUnknownRecipientOrAMissingGpgSendsNothingAndLeavesNoFile)
{
    const std::string plain = home.WriteFile("package.obd", "data");
    // The second user id looks like an option of gpg; it must be treated as a recipient, who is
    // then unknown, and must not name an output file. The third case has a good recipient, so its
    // different message comes from the missing program.
    struct TCase {
        std::string UserId, Program, Message;
    } cases[] = {
        {"niemand@orbenta.test", GpgProgramPath, "Error ocurred while executing PGP."},
        {"-o/tmp/x", GpgProgramPath, "Error ocurred while executing PGP."},
        {"empfang@orbenta.test", home.PathOf("no-gpg"), "PGP is not installed properly."},
    };
    for (const TCase& c : cases) {
        // Taken anew for each case, so a file left behind is blamed on the case that left it.
        const std::set<std::string> before = SendPkgTempFiles();
        TDialogRecorder dialogs;
        EXPECT_EQ("", PgpEncryptFile(plain, c.UserId, c.Program)) << c.UserId;
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_EQ(c.Message, dialogs.Shown[0].Text);
        EXPECT_EQ(before, SendPkgTempFiles());
    }
}

TEST_F(PgpTest, AHelperPastTheTimeLimitIsStoppedAndCountsAsFailed)
{
    const std::string slow = home.PathOf("slow-gpg");
    // exec replaces the shell by sleep, so there is one process to stop; a shell that started
    // sleep as a child could leave it running.
    std::ofstream(slow) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(slow, fs::perms::owner_all);
    TDialogRecorder dialogs;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("", PgpEncryptFile(home.WriteFile("p.obd", "x"), "empfang@orbenta.test", slow,
                                 std::chrono::milliseconds(200)));
    // The limit given is 200 ms and the helper would sleep for 600 seconds. One minute lies far
    // from both, so a slow machine does not fail the test and a limit that is ignored does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    ASSERT_EQ(1u, dialogs.Shown.size());
}

TEST_F(PgpTest, APackageForAPgpEntryIsMailedAsObpAndDecryptsToThePackage)
{
    testing_support::TTempFolder folder("pgpmail");
    const testing_support::TScopedProgramList programs = SendPkgProgramList(folder);
    TLocalEmailOptions options;
    options.EmailMode = emExternal;
    options.IEMailProgramPath = "\"" + SendPkgFakeProgram(folder) + "\"";
    TPhotoTransport transport;
    std::vector<std::string> images;
    SendPkgFill(transport, images);
    // The kind of the entry asks for encryption, and its fourth value is the user id for gpg, the
    // one whose key the fixture made.
    const TEmailEntry entry("Empfang", "empfang@orbenta.test", ekTransportPgp, "empfang@orbenta.test", 15);
    const std::set<std::string> before = SendPkgTempFiles();

    ASSERT_TRUE(SendByMail(transport, TMailSendContext{}, &entry, "", options));
    ASSERT_TRUE(SendPkgWaitFor(folder.PathOf("mailer.args")));
    // Only the encrypted file stays for the outside program; the plain package is gone.
    std::vector<std::string> added;
    // The text file, which is the command file for the outside program, is left out; what remains
    // must be exactly one file. A plain .obd left beside the encrypted one would make it two.
    for (const std::string& name : SendPkgTempFiles())
        if (!before.count(name) && name.find(".txt") == std::string::npos) added.push_back(name);
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ(".obp", ExtractFileExt(added[0]));
    QByteArray decrypted;
    ASSERT_EQ(0, SendPkgRun(GpgProgramPath, {"--batch", "--decrypt", QString::fromStdString(added[0])}, &decrypted));
    const std::string plainPath = folder.WriteFile("plain.obd", decrypted.toStdString());
    TPhotoTransport received;
    ASSERT_TRUE(received.LoadFromFile(plainPath));
    ASSERT_EQ(1u, received.PatientPackages().size());
    ASSERT_EQ(2u, received.PatientPackages()[0]->Photos().size());
    // One image is compared byte for byte. It is the second, so its place in the package counts as
    // well.
    EXPECT_EQ(images[1], SendPkgPhotoBytes(*received.PatientPackages()[0]->Photos()[1]));
    ::unlink(added[0].c_str());
}

// ---- C-takt ----

TEST(CTaktTest, TheEnvelopeIsValidXmlWithEscapedValuesAndOneLineBase64)
{
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder folder("ctakt");
    const std::string image = SendPkgRandomBytes(40000, 5);
    // The "&" in the file name must be escaped in the envelope just as the names below are; the
    // check of SourcePath reads it back.
    const std::string path = folder.WriteFile("bild & 1.jpg", image);
    TPatientData patient;
    patient.LastName = "Berg & Söhne";
    patient.FirstName = "<Anna>";
    patient.PatientSrcID = "4711";
    std::string envelope, failed;
    ASSERT_TRUE(BuildCTaktEnvelope(patient, "dr@orbenta.test", "Zeile 1\r\nZeile\t2", {"Bild|" + path}, envelope,
                                   failed));
    const std::string file = folder.WriteFile("envelope.xml", envelope);

    // xmllint ends what it prints with a line break.
    auto xpath = [&file](const char* Expression) {
        // Lets xmllint evaluate the expression, so the values are seen as any XML reader would see
        // them, with the escapes resolved. The one line break that xmllint adds is cut off, as it
        // would spoil the comparisons.
        QByteArray out;
        EXPECT_EQ(0, SendPkgRun("xmllint", {"--xpath", Expression, QString::fromStdString(file)}, &out));
        return out.toStdString().substr(0, out.endsWith('\n') ? out.size() - 1 : out.size());
    };
    ASSERT_EQ(0, SendPkgRun("xmllint", {"--noout", QString::fromStdString(file)}));
    EXPECT_EQ("Berg & Söhne, <Anna> (4711)", xpath("string(/Envelope/NewCase/Title)"));
    // The raw text is checked too: the title read back above proves the value, this line proves
    // how it is written.
    EXPECT_NE(std::string::npos, envelope.find("Berg &amp; Söhne"));
    // Line breaks and tabs are written as a backslash and a letter: "Zeile 1\r\nZeile\t2" becomes
    // one line in which the two characters \n stand for the whole line end.
    EXPECT_EQ("Zeile 1\\nZeile\\t2", xpath("string(//Statement)"));
    const std::string data = xpath("string(//Image/Data)");
    // The base64 text must be one piece, since many encoders break it into lines; a break or a
    // space anywhere in it fails here.
    EXPECT_EQ(std::string::npos, data.find_first_of("\r\n "));
    std::string decoded;
    ASSERT_TRUE(TryDecodeBase64(data, decoded));
    EXPECT_EQ(image, decoded);
    EXPECT_EQ("dr@orbenta.test", xpath("string(//Participant/UserId)"));
    EXPECT_EQ(".jpg", xpath("string(//Image/Encoding)"));
    EXPECT_EQ(path, xpath("string(//Image/SourcePath)"));
    EXPECT_EQ(0u, envelope.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Envelope LIFFVersion=\"2.1\">\r\n"));
}

// The link program is the list's entry "C-takt": its fixed arguments come first, then the
// envelope's. Without the entry nothing is written or started and the message says where to list it.
TEST(CTaktTest, TheListedLinkProgramGetsTheEnvelopeAsOneArgumentAndKeepsItsFiles)
{
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder folder("ctaktlink");
    const std::string program = SendPkgFakeProgram(folder);
    const std::string image = folder.WriteFile("b.jpg", "jpeg");
    TPatientData patient;
    patient.LastName = "Berg";
    TDialogRecorder dialogs;
    {
        // Lives in a block of its own, so this list is gone before another one is put into the
        // same folder further down.
        const testing_support::TScopedProgramList programs(folder.PathOf("etc"),
                                                           {{"C-takt", "\"" + program + "\" --referral"}});
        EXPECT_TRUE(CTaktLinkListed());
        ASSERT_TRUE(SendToCTakt(patient, "", "unused", "Text", {image}));
    }
    ASSERT_TRUE(SendPkgWaitFor(folder.PathOf("mailer.args")));
    const std::string args = SendPkgReadFile(folder.PathOf("mailer.args"));
    const size_t start = args.find("--referral\npath=\"");
    ASSERT_EQ(0u, start) << args;
    // The path begins after 17 characters: 10 for "--referral", 1 for the line break and 6 for
    // path= with its quote. It ends at the next quote.
    const std::string envelope = args.substr(17, args.find('"', 17) - 17);
    // The fake program writes one argument per line, so this shows the fixed argument first, the
    // path as a single argument with its quotes, and the order of the others.
    EXPECT_EQ(0u, args.find("--referral\npath=\"" + envelope + "\"\nversion=2\nremovefiles=2\ncaller=\"Orbenta\"\n"));
    // Both files must still be there after the call returns, because the link program reads them
    // in its own time. The test therefore removes the envelope itself.
    EXPECT_TRUE(fs::exists(envelope));
    EXPECT_TRUE(fs::exists(image));
    // The second argument of SendToCTakt was empty, and the envelope then has no Participant at
    // all rather than one with an empty id.
    EXPECT_EQ(std::string::npos, SendPkgReadFile(envelope).find("Participant"));
    ::unlink(envelope.c_str());
    EXPECT_TRUE(dialogs.Shown.empty());

    // A list that has a program but no entry "C-takt". The same script is listed under another
    // name, so it is the name that decides.
    const testing_support::TScopedProgramList others(folder.PathOf("etc"), {{"Mailer", "\"" + program + "\""}});
    EXPECT_FALSE(CTaktLinkListed());
    // Collects the .xml files of the temporary folder, so that comparing before and after shows
    // whether an envelope was written.
    const auto envelopes = [] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(SystemFolderPath(TSystemFolder::Temp)))
            if (entry.path().extension() == ".xml") names.insert(entry.path().string());
        return names;
    };
    const std::set<std::string> before = envelopes();
    EXPECT_FALSE(SendToCTakt(patient, "", "", "", {image}));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(0u, dialogs.Shown[0].Text.find("Error: unable to locate the C-takt application. Is the latest version "
                                             "installed?\r\n\r\nThe program \"C-takt\" is not started"))
        << dialogs.Shown[0].Text;
    EXPECT_NE(std::string::npos, dialogs.Shown[0].Text.find(folder.PathOf("etc/programs.allow")));
    EXPECT_EQ(before, envelopes()) << "no envelope is left behind";
}

}  // namespace
}  // namespace orbenta::mail_test

// ---- the selection's sends ----

namespace orbenta::mail_test {
namespace {

// The selection window of the tests: patient Anna Berg and two listed images, exported as files of
// random bytes into the private temporary folder.
class TFakeSelection : public ISendImagesHost {
public:
    TFakeSelection()
    {
        patient.PatientID = "17";
        patient.PatientSrcID = "4711";
        patient.LastName = "Berg";
        patient.FirstName = "Anna";
        clinic.ClinicName = "Praxis Nord";
    }
    bool IsPatientOpen() override { return true; }
    const TPatientData& Patient() override { return patient; }
    std::string PatientCaption() override { return "Berg, Anna"; }
    const TDentistData& Clinic() override { return clinic; }
    int32_t ClinicID() override { return 1; }
    std::string Subject() override { return "Bilder"; }
    std::string Note() override { return "Bitte ansehen."; }
    size_t ImageCount() override { return listed; }
    std::vector<TListedImageName> ListedImages() override
    {
        std::vector<TListedImageName> names;
        // The identifiers count from 0 and the names from 1: the first image is "K0" and "B-1".
        // The messages to the user show the names.
        for (size_t i = 0; i < listed; ++i) names.push_back({"K" + std::to_string(i), "B-" + std::to_string(i + 1)});
        return names;
    }
    std::vector<TExportedImage> ExportListedImages(bool) override
    {
        std::vector<TExportedImage> files;
        for (size_t i = 0; i < listed; ++i) {
            // A failing image is left out without a word, so the caller has to notice it by
            // comparing the result with ListedImages.
            if (failing.count(i) != 0) continue;
            const std::string path = GetUniqueTempFileName("OB", ".jpg");
            std::ofstream(path, std::ios::binary) << SendPkgRandomBytes(30000, unsigned(i));
            // Remembers the path, so a test can check afterwards whether the send kept or removed
            // the file.
            Exported.push_back(path);
            // For the second image, i = 1, this gives "Bild 2.jpg|" and the path, the identifier
            // "K1", the number 2, and "2026-12-02" and "12" for the mail text.
            files.push_back({"Bild " + std::to_string(i + 1) + ".jpg|" + path, "K" + std::to_string(i), int32_t(i + 1),
                             {"2026-12-0" + std::to_string(i + 1), "1" + std::to_string(i + 1), ""}});
        }
        return files;
    }
    void AddListedImages(TPatientPkg& Package) override
    {
        // Appends from the last image to the first. The index is unsigned, so it is tested before
        // it is lowered and the loop ends cleanly at 0, also with an empty list. With two images
        // the order is K1, K0.
        for (size_t i = listed; i-- > 0;) {
            auto photo = std::make_unique<TPhoto>();
            photo->PhotoData().ImageId = "K" + std::to_string(i);
            photo->SetImageData(SendPkgBlock(SendPkgRandomBytes(1000, unsigned(i))), 1000, 1);
            Package.AppendPhoto(std::move(photo));
        }
    }
    std::optional<std::string> AskPackageFileName() override { return packageFile; }
    int32_t PrimaryLanguage() override { return 0x09; }
    std::string ProgramNameAndVersion() override { return "Orbenta 1.0"; }
    bool InformWhenHandedOver() override { return inform; }
    QWidget* Window() override { return nullptr; }
    // Counts the calls instead of closing anything: a successful send must close the window
    // exactly once, a failed or cancelled one not at all.
    void Close() override { ++Closed; }

    TPatientData patient;
    TDentistData clinic;
    size_t listed = 2;
    std::set<size_t> failing;  // the images whose export fails
    bool inform = false;
    std::optional<std::string> packageFile;
    std::vector<std::string> Exported;
    int Closed = 0;
};

size_t SendPkgExistingCount(const std::vector<std::string>& Files)
{
    size_t count = 0;
    for (const std::string& file : Files) count += fs::exists(file) ? 1 : 0;
    return count;
}

TEST_F(PackageMailServersTest, SingleFilesGoThroughSmtpWithTheirTextAfterTheQuestionAndAreRemoved)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    UseServers();
    TFakeSelection selection;
    // The flags of the entry decide what the mail says about the patient; here the body below must
    // name the ID and the name and nothing more.
    const TEmailEntry entry("Dr. Berg", "anna@orbenta.test", ekSingleFiles, "", sfIds | sfNames);
    // The recorder answers the question with OK, without which nothing would be sent.
    TDialogRecorder dialogs(mrOk);

    ASSERT_TRUE(SendSingleFiles(selection, TSendTarget{&entry, nullptr, &options}, false));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ("Confirm sending 'Berg, Anna' with 2 images to\r\n'Dr. Berg' <anna@orbenta.test>", dialogs.Shown[0].Text);
    EXPECT_EQ(1, selection.Closed);
    // The server has taken the mail by now, so the exported files are no longer needed and must be
    // gone. Compare the outside program, which still has to read them.
    EXPECT_EQ(0u, SendPkgExistingCount(selection.Exported));

    ASSERT_TRUE(servers.WaitForMails(1));
    const std::vector<std::string> lines =
        TMailServers::Judge({"messages", QString::fromStdString(servers.Maildir())});
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("Bilder\tBild 1.jpg=")) << lines[0];
    std::string body;
    // Joins the lines of the body with bars, so one comparison covers the note and the two lines
    // after it together with their order.
    for (const std::string& line : TMailServers::Judge({"body", QString::fromStdString(servers.Maildir())}))
        body += line + "|";
    EXPECT_EQ(0u, body.find("Bitte ansehen.|2 Images sent from Praxis Nord|Images from patient 4711: Berg, Anna|"))
        << body;
}

// The mail's "From:" names the sender as the settings call it; an empty sender address sends
// nothing (no mail with the null sender) and the message names the settings field to fill in.
TEST_F(PackageMailServersTest, TheSenderIsNamedInFromAndAMailWithoutSenderIsRefused)
{
    OB_REQUIRE_MAIL_SERVERS(servers);
    UseServers();
    // The quotes in the name must arrive with a backslash before each, or the header would end the
    // name too early.
    options.DisplayName = "Praxis \"Nord\"";
    TDialogRecorder dialogs(mrOk);
    ASSERT_TRUE(SendMailBySmtp(nullptr, "anna@orbenta.test", "Hallo", "Text", {}, options))
        << (dialogs.Shown.empty() ? "" : dialogs.Shown[0].Text);
    ASSERT_TRUE(servers.WaitForMails(1));
    std::string message;
    // A Maildir keeps fresh mails in "new" and moves them to "cur" once a reader has seen them, so
    // both are read.
    for (const char* sub : {"/new", "/cur"})
        for (const auto& entry : fs::directory_iterator(servers.Maildir() + sub))
            message += testing_support::ReadWholeFile(entry.path().string());
    EXPECT_NE(std::string::npos, message.find("From: \"Praxis \\\"Nord\\\"\" <praxis@orbenta.test>")) << message;

    // A single space, not an empty string: an address of blanks must count as missing too.
    options.ReturnAddress = " ";
    dialogs.Shown.clear();
    EXPECT_FALSE(SendMailBySmtp(nullptr, "anna@orbenta.test", "Hallo", "Text", {}, options));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ("The mail has no sender: \"Email address\" of \"Your information (only used by SMTP connection)\" in the "
              "communication settings is empty.",
              dialogs.Shown[0].Text);
    // A mail sent by mistake would need a moment to arrive, so the count waits a little. The one
    // mail counted is the delivery from the first half.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(1u, servers.MailCount()) << "nothing more arrived";
}

TEST(SendSelectionTest, TheOutsideProgramAndCTaktKeepTheFilesAndAFailedSendRemovesThem)
{
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder folder("selection");
    const testing_support::TScopedProgramList programs = SendPkgProgramList(folder);
    const std::string program = SendPkgFakeProgram(folder);
    const TEmailEntry cTaktEntry("C-takt", "dr@orbenta.test", ekCtaktReferral, "", 3);
    // Sent says which ending is expected, and everything below follows from it: the window closed
    // or open, the files kept or removed.
    struct TCase {
        const char* Name;
        std::string Program;
        const TEmailEntry* Entry;
        bool Sent;
    } cases[] = {
        {"outside program", program, nullptr, true},
        {"C-takt", program, &cTaktEntry, true},
        {"outside program missing", folder.PathOf("missing"), nullptr, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The file of the previous case would satisfy the wait below at once, although the program
        // of this case had not run.
        fs::remove(folder.PathOf("mailer.args"));
        TLocalEmailOptions options;
        options.EmailMode = emExternal;
        options.IEMailProgramPath = "\"" + c.Program + "\"";
        TFakeSelection selection;
        TDialogRecorder dialogs;
        EXPECT_EQ(c.Sent, SendSingleFiles(selection, TSendTarget{c.Entry, nullptr, &options}, false));
        EXPECT_EQ(c.Sent ? 1 : 0, selection.Closed);
        // Also checked for the failing case: the files were really exported, so finding none
        // afterwards means they were removed.
        ASSERT_EQ(2u, selection.Exported.size());
        if (c.Sent) {
            ASSERT_TRUE(SendPkgWaitFor(folder.PathOf("mailer.args")));
        }
        EXPECT_EQ(c.Sent ? 2u : 0u, SendPkgExistingCount(selection.Exported));
        // Kept files belong to the outside program, which is a fake here, so the test clears them
        // away. For files already removed the call has no effect.
        for (const std::string& file : selection.Exported) ::unlink(file.c_str());
    }
}

TEST(SendSelectionTest, CancelAtTheQuestionSendsAndExportsNothing)
{
    testing_support::ActivateEnglishGlobTexts();
    TLocalEmailOptions options;
    options.EmailMode = emDirect;
    // This entry has no address, so the question names it without the "<...>" part.
    const TEmailEntry entry("Dr. Berg", "", ekSingleFiles, "", 3);
    TFakeSelection selection;
    TDialogRecorder dialogs(mrCancel);
    EXPECT_FALSE(SendSingleFiles(selection, TSendTarget{&entry, nullptr, &options}, false));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ("Confirm sending 'Berg, Anna' with 2 images to\r\n'Dr. Berg'", dialogs.Shown[0].Text);
    // The question comes before the export, so after Cancel there is no file that would have to be
    // removed.
    EXPECT_TRUE(selection.Exported.empty());
    EXPECT_EQ(0, selection.Closed);
    // The question is skipped where the mail program or the outside program shows the mail.
    options.MapiShowSendWindow = true;
    EXPECT_FALSE(SkipsSendConfirmation(&entry, options));
    options.EmailMode = emMapi;
    EXPECT_TRUE(SkipsSendConfirmation(&entry, options));
    // Without an entry there is no recipient to name, and the sentence ends after the number of
    // images.
    EXPECT_EQ("Confirm sending 'Berg, Anna' with 3 images.", SendConfirmationText("Berg, Anna", 3, nullptr, true));
}

TEST(SendSelectionTest, APackageWithoutImagesIsWrittenOnlyAfterTheUserAgrees)
{
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder folder("package");
    TLocalEmailOptions options;
    TFakeSelection selection;
    // No image is listed, so the send asks first; after Cancel the file must not have been
    // created.
    selection.listed = 0;
    selection.packageFile = folder.PathOf("berg.obd");
    {
        TDialogRecorder dialogs(mrCancel);
        EXPECT_FALSE(SendTransportPackage(selection, TSendTarget{nullptr, nullptr, &options}, true));
        ASSERT_EQ(1u, dialogs.Shown.size());
        EXPECT_EQ("No images are selected, continue anyway?", dialogs.Shown[0].Text);
        EXPECT_FALSE(fs::exists(*selection.packageFile));
    }
    TDialogRecorder dialogs(mrOk);
    // With images listed the question does not come, so the recorder, though it would say OK, must
    // stay empty.
    selection.listed = 2;
    const TEmailEntry entry("Nur IDs", "x@orbenta.test", ekTransport, "", sfIds);
    // No entry is chosen and the second place holds the default one, so the flags come from there.
    ASSERT_TRUE(SendTransportPackage(selection, TSendTarget{nullptr, &entry, &options}, true));
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_EQ(1, selection.Closed);
    TPhotoTransport written;
    ASSERT_TRUE(written.LoadFromFile(*selection.packageFile));
    ASSERT_EQ(1u, written.PatientPackages().size());
    const TPatientPkg& package = *written.PatientPackages()[0];
    // The default entry's flags: the IDs leave the practice, the names do not.
    EXPECT_EQ("4711", package.PatientData().PatientSrcID);
    EXPECT_EQ("", package.PatientData().FirstName);
    ASSERT_EQ(2u, package.Photos().size());
    // The fake appends its images backwards, so K1 comes first; the package must keep the order in
    // which they were added.
    EXPECT_EQ("K1", package.Photos()[0]->PhotoData().ImageId);
}

// The outside program is never started when none of the listed images could be exported: the
// user is told which images failed, and the selection stays open. One image left is sent.
TEST(SendSelectionTest, NothingIsSentWhenNoListedImageCouldBeExported)
{
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder folder("selection");
    const testing_support::TScopedProgramList programs = SendPkgProgramList(folder);
    TLocalEmailOptions options;
    options.EmailMode = emExternal;
    options.IEMailProgramPath = "\"" + SendPkgFakeProgram(folder) + "\"";
    TFakeSelection selection;
    // Both images fail, so the export returns an empty list although two images are listed.
    selection.failing = {0, 1};
    {
        TDialogRecorder dialogs;
        EXPECT_FALSE(SendSingleFiles(selection, TSendTarget{nullptr, nullptr, &options}, false));
        ASSERT_EQ(1u, dialogs.Shown.size());
        // The message lists the images by the names the user sees in the window, not by their
        // identifiers.
        EXPECT_EQ("No image could be exported, nothing was sent:\r\nB-1\r\nB-2", dialogs.Shown[0].Text);
        EXPECT_EQ(0, selection.Closed);
        // The program would run beside the test, so it gets a moment to leave its file before the
        // test concludes that it was never started.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(fs::exists(folder.PathOf("mailer.args")));
    }
    // One of two fails now; the other must still be sent, the call succeeds and the window closes
    // for the first time.
    selection.failing = {0};
    TDialogRecorder dialogs;
    EXPECT_TRUE(SendSingleFiles(selection, TSendTarget{nullptr, nullptr, &options}, false));
    EXPECT_EQ(1, selection.Closed);
    ASSERT_TRUE(SendPkgWaitFor(folder.PathOf("mailer.args")));
    for (const std::string& file : selection.Exported) ::unlink(file.c_str());
}

// A package file that cannot be written (a folder that refuses every file) is reported; nothing
// leaves the send, and the selection stays open.
TEST(SendSelectionTest, APackageThatCannotBeWrittenIsReportedAndTheSelectionStays)
{
    testing_support::ActivateEnglishGlobTexts();
    TLocalEmailOptions options;
    TFakeSelection selection;
    // The kernel lets nobody create files in this folder, not even root, so the failure comes
    // about whatever rights the tests run with.
    selection.packageFile = "/sys/orbenta-package.obd";
    TDialogRecorder dialogs(mrOk);
    EXPECT_FALSE(SendTransportPackage(selection, TSendTarget{nullptr, nullptr, &options}, true));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(0u, dialogs.Shown[0].Text.find("Cannot create file \"/sys/orbenta-package.obd\"")) << dialogs.Shown[0].Text;
    EXPECT_EQ(0, selection.Closed);
    // Writing to a given path reports its own failure: the message before was the first, this one
    // makes two.
    EXPECT_FALSE(WritePackageToFile(selection, TSendTarget{nullptr, nullptr, &options}, "/sys/ObData.dat"));
    EXPECT_EQ(2u, dialogs.Shown.size());
}

// The user's mail program gets the package from the private mail folder and keeps it, as it
// reads it later; the user is told it waits in the outbox (when the option asks for it). Files
// left there for more than a day go at the next start; newer ones stay.
TEST(SendSelectionTest, TheMailProgramsFilesWaitInTheMailFolderForADay)
{
    testing_support::ActivateEnglishGlobTexts();
    testing_support::TTempFolder folder("mailprogram");
    // The fake takes the name of the desktop's mail command, which is looked up in PATH.
    const std::string mailer = SendPkgFakeProgram(folder, "xdg-email");
    // The folder comes first, so the fake is found before an installed command. The system folders
    // must follow, because the script needs mv from there.
    testing_support::TScopedEnv path("PATH", folder.PathOf("") + ":/usr/bin:/bin");
    TLocalEmailOptions options;
    options.EmailMode = emMapi;
    TFakeSelection selection;
    selection.inform = true;
    const TEmailEntry entry("Praxis Nord", "nord@orbenta.test", ekTransport, "", sfIds);
    TDialogRecorder dialogs(mrOk);
    ASSERT_TRUE(SendTransportPackage(selection, TSendTarget{&entry, nullptr, &options}, false));
    ASSERT_TRUE(SendPkgWaitFor(mailer + ".args"));
    ASSERT_FALSE(dialogs.Shown.empty());
    // Earlier messages, such as the question before the send, may precede it, so just the last one
    // is compared.
    EXPECT_EQ("The patient data is now sent. It is now residing in the outbox. Make sure it is transmitted to the "
              "e-mail server.",
              dialogs.Shown.back().Text);
    std::string attached;
    std::ifstream args(mailer + ".args");
    // The arguments stand one per line, and the path is the line after "--attach", so the loop
    // remembers the line before.
    for (std::string line, previous; std::getline(args, line); previous = line)
        if (previous == "--attach") attached = line;
    ASSERT_EQ(MailFilesFolder(), fs::path(attached).parent_path().string());
    ASSERT_TRUE(fs::exists(attached)) << "the mail program reads it later";
    EXPECT_EQ(".obd", fs::path(attached).extension().string());

    // A second file that is not aged below: it shows that the clean-up goes by age and does not
    // empty the folder.
    const std::string recent = NewMailFileName("OB", ".jpg");
    RemoveOldMailFiles();
    // The first clean-up meets the package while it is new and must leave it for the mail program.
    EXPECT_TRUE(fs::exists(attached));
    // Sets the file's time back by 25 hours, one more than the day allowed, instead of waiting for
    // it.
    fs::last_write_time(attached, fs::file_time_type::clock::now() - std::chrono::hours(25));
    RemoveOldMailFiles();
    EXPECT_FALSE(fs::exists(attached)) << "older than a day";
    EXPECT_TRUE(fs::exists(recent));
    fs::remove(recent);
}

}  // namespace
}  // namespace orbenta::mail_test
