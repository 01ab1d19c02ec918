// The hand-off to the mail programs: the argument vector the user's mail program (xdg-email)
// receives, the outside e-mail program's command file, and the texts of the mail result codes.
// Fake programs of the test (shell scripts in a folder of its own) record what they were given.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailProgram.h"
#include "exchange/tests/mail/MailSettingsFixture.h"
#include "foundation/util/SystemFolders.h"
#include "model/tests/fields/FieldBytes.h"

namespace orbenta::mail_test {
namespace {

namespace fs = std::filesystem;
using testing_support::TDialogRecorder;

// Binary mode keeps NUL and CR LF bytes as they are, since the results are compared byte for byte.
// A file that does not exist gives an empty string, not an error.
std::string ReadWhole(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of fake programs; each records its arguments (NUL-separated) in "<name>.args" and,
// for an argument "-o=<file>", that file's content in "<name>.file", renaming each into place
// when it is whole. Each is a listed program of the administrator's list in the folder's "etc".
class TFakePrograms {
public:
    // Lists the path with FixedArguments as that entry's own arguments, then writes the script.
    // The script copies the "-o=" file before it renames ".args" into place, so once ".args"
    // exists, ".file" is complete too and a test needs to wait for one record only.
    std::string Add(const std::string& Name, const std::string& FixedArguments = {})
    {
        const std::string path = folder.PathOf(Name);
        programs.Allow(path, FixedArguments);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before it is started; Linux refuses to execute a file that is still open for
        // writing.
        std::ofstream(path) << "#!/bin/sh\n"
                               "out=\"$(dirname \"$0\")/$(basename \"$0\")\"\n"
                               "for a in \"$@\"; do case \"$a\" in -o=*) cp \"${a#-o=}\" \"$out.file.tmp\" && "
                               "mv \"$out.file.tmp\" \"$out.file\";; esac; done\n"
                               "printf '%s\\0' \"$@\" > \"$out.args.tmp\" && mv \"$out.args.tmp\" \"$out.args\"\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // The arguments the program was started with; waits for its record (at most a minute).
    std::vector<std::string> ArgumentsOf(const std::string& Name) const
    {
        const std::string record = folder.PathOf(Name + ".args");
        // The wait does not rely on the send having waited for the program to end. If the minute
        // passes without a record, the result is an empty vector and the caller's comparison fails
        // instead of hanging.
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             !fs::exists(record) && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> arguments;
        const std::string bytes = ReadWhole(record);
        // Splits at each NUL: "ab\0c\0" gives "ab" from 0 to 2, then "c" from 3 to 4, and start 5
        // equals the size. Every argument must end in NUL, as the script's printf ensures; a start
        // without arguments still prints one NUL and reads as one empty string.
        for (size_t start = 0; start < bytes.size();) {
            const size_t end = bytes.find('\0', start);
            arguments.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        return arguments;
    }
    // Does not wait by itself: call it after ArgumentsOf for the same name, whose record appears
    // only when this copy is whole.
    std::string CommandFileOf(const std::string& Name) const { return ReadWhole(folder.PathOf(Name + ".file")); }
    bool Ran(const std::string& Name) const { return fs::exists(folder.PathOf(Name + ".args")); }

    // Must stay declared before programs, whose initializer asks it for the path of "etc".
    TTempFolder folder{"mailers"};
    testing_support::TScopedProgramList programs{folder.PathOf("etc"), {}};
};

class MailProgramTest : public MailFilesTest {
protected:
    TFakePrograms fakes;
    TLocalEmailOptions options;
};

TEST_F(MailProgramTest, TheMailProgramGetsSubjectBodyAttachmentsAndRecipientsAsSeparateArguments)
{
    fakes.Add("xdg-email");
    // The fake folder comes first, so the lookup finds the fake ahead of an installed xdg-email.
    // The system folders stay behind it because the script itself needs dirname, basename, cp and
    // mv.
    TScopedEnv path("PATH", fakes.folder.PathOf("") + ":/usr/bin:/bin");
    TDialogRecorder dialogs;
    // Recipients are split at semicolons and trimmed, and the trailing semicolon yields no empty
    // argument. CR LF in the body becomes LF, and of "Panorama.jpg|/data/images/p.jpg" only the
    // path remains. The sender appears nowhere. Quotes and "$(id)" arrive literally, as no shell
    // expands them.
    EXPECT_EQ(MapiSuccess, MapiSendFiles("berg@example.org", "anna@example.org; bob@example.org;",
                                         "X-ray of 12 Nov; \"quoted\" $(id)", "Dear colleague,\r\nsee attached.",
                                         {"|/data/images/a b.jpg", "Panorama.jpg|/data/images/p.jpg", "/data/x.obd"},
                                         options));
    EXPECT_EQ((std::vector<std::string>{"--utf8", "--subject", "X-ray of 12 Nov; \"quoted\" $(id)", "--body",
                                        "Dear colleague,\nsee attached.", "--attach", "/data/images/a b.jpg",
                                        "--attach", "/data/images/p.jpg", "--attach", "/data/x.obd",
                                        "anna@example.org", "bob@example.org"}),
              fakes.ArgumentsOf("xdg-email"));
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(MailProgramTest, OneFileWithoutRecipientLeavesTheRecipientToTheUser)
{
    fakes.Add("xdg-email");
    TScopedEnv path("PATH", fakes.folder.PathOf("") + ":/usr/bin:/bin");
    // Empty values leave out their arguments: no "--body" and no recipient at the end. The display
    // name "Patient.obd" is not passed on either.
    EXPECT_EQ(MapiSuccess, MapiSendFile("", "/data/p.obd", "Patient.obd", "", "Package", "", options));
    EXPECT_EQ((std::vector<std::string>{"--utf8", "--subject", "Package", "--attach", "/data/p.obd"}),
              fakes.ArgumentsOf("xdg-email")) << "xdg-email refuses an empty body";
}

TEST_F(MailProgramTest, ARecipientTheMailProgramWouldTakeForAnOptionOrALinkIsRefused)
{
    fakes.Add("xdg-email");
    TScopedEnv path("PATH", fakes.folder.PathOf("") + ":/usr/bin:/bin");
    // The cases are a leading dash, a dash after an acceptable address, and a link with its scheme
    // in capitals. The second shows that one such entry refuses the whole message, not just that
    // recipient.
    for (const char* recipient : {"--attach=/home/anna/.ssh/id_rsa", "anna@example.org;-x",
                                  "MAILTO:anna@example.org?attach=/etc/shadow"}) {
        SCOPED_TRACE(recipient);
        EXPECT_EQ(MapiFailure, MapiSendFiles("", recipient, "s", "b", {}, options));
    }
    // A refused send leaves no record to wait for, so an accepted one follows and its record is
    // examined. Its six arguments are --utf8, --subject, after, --body, b and the recipient, which
    // puts the subject at index 2.
    EXPECT_EQ(MapiSuccess, MapiSendFiles("", "anna@example.org", "after", "b", {}, options));
    const std::vector<std::string> arguments = fakes.ArgumentsOf("xdg-email");
    ASSERT_EQ(6u, arguments.size());
    EXPECT_EQ("after", arguments[2]) << "only the accepted message reached the mail program";
}

// The real xdg-email judges the argument vector: it hands the message it understood, as a
// mailto link, to the hook a desktop may install (here a fake that records it).
TEST_F(MailProgramTest, TheRealXdgEmailUnderstandsTheMessage)
{
    if (!fs::exists("/usr/bin/xdg-email")) GTEST_SKIP() << "xdg-email is not installed (xdg-utils)";
    // Only the hook is faked, so the lookup of xdg-email passes over this folder and reaches the
    // installed one, which in turn finds the hook here.
    fakes.Add("xdg-email-hook.sh");
    TScopedEnv path("PATH", fakes.folder.PathOf("") + ":/usr/bin:/bin");
    TScopedEnv mailer("MAILER", std::nullopt);
    const std::string image = fakes.folder.PathOf("pan 1.jpg");
    std::ofstream(image) << "jpeg";
    EXPECT_EQ(MapiSuccess, MapiSendFiles("", "anna@example.org;bob@example.org", "Images & notes",
                                         "Dear colleague,\r\nsee attached.", {"Panorama.jpg|" + image}, options));
    // The whole message is one link and so one argument. The subject's "&" becomes %26, as a plain
    // one would end the subject field, and the body's line break comes out as %0D%0A. The first
    // recipient stands before the question mark; the second follows as "&to=".
    EXPECT_EQ((std::vector<std::string>{"mailto:anna@example.org?subject=Images%20%26%20notes&"
                                        "body=Dear%20colleague%2C%0D%0Asee%20attached.&attach=" +
                                        fakes.folder.PathOf("pan%201.jpg") + "&to=bob@example.org"}),
              fakes.ArgumentsOf("xdg-email-hook.sh"));
}

TEST_F(MailProgramTest, WithoutAMailProgramTheErrorIsShownOnceAndTheSendCountsAsCancelled)
{
    TScopedEnv path("PATH", fakes.folder.PathOf(""));
    TDialogRecorder dialogs;
    EXPECT_EQ(MapiUserAbort, MapiSendFiles("", "anna@example.org", "s", "b", {}, options));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(TMsgDlgType::mtError, dialogs.Shown[0].Type);
    EXPECT_EQ(0u, dialogs.Shown[0].Text.rfind("Error creating process \"xdg-email", 0)) << dialogs.Shown[0].Text;
}

TEST_F(MailProgramTest, TheOutsideProgramReadsItsMessageFromAPrivateCommandFile)
{
    const std::string program = fakes.Add("ie mailer");
    // The file name holds a space; the quotes keep the stored line from being read as a program
    // "ie" with an argument "mailer".
    options.IEMailProgramPath = "\"" + program + "\"";
    // The CR and the LF in the subject each become a space, hence the two spaces before "attdel="
    // in the file; the text stays within the subject line and adds no attachment.
    EXPECT_TRUE(SendByExternalProgram("anna@example.org", "Images\r\nattdel=/home/anna/thesis.odt",
                                      "Line one\nLine two\r\n\r\nLast", {"Pan.jpg|/data/p.jpg", "/data/x.obd"},
                                      options));
    const std::vector<std::string> arguments = fakes.ArgumentsOf("ie mailer");
    ASSERT_EQ(2u, arguments.size());
    EXPECT_EQ("-d", arguments[1]);
    ASSERT_EQ(0u, arguments[0].rfind("-o=", 0));
    const fs::path commandFile = arguments[0].substr(3);
    EXPECT_EQ(fs::path(SystemFolderPath(TSystemFolder::Temp)), commandFile.parent_path());
    const std::string name = commandFile.filename().string();
    EXPECT_TRUE(name.size() == 10 && name.rfind("ob", 0) == 0 && name.ends_with(".txt")) << name;
    struct stat st {};
    ASSERT_EQ(0, ::stat(commandFile.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // Each body line gets its own "notetext=", whether LF or CR LF ended it, and the blank line is
    // kept as an empty one.
    EXPECT_EQ("recipient=anna@example.org\r\n"
              "subject=Images  attdel=/home/anna/thesis.odt\r\n"
              "notetext=Line one\r\n"
              "notetext=Line two\r\n"
              "notetext=\r\n"
              "notetext=Last\r\n"
              "attdel=/data/p.jpg\r\n"
              "attdel=/data/x.obd\r\n",
              fakes.CommandFileOf("ie mailer"));
}

// The program's fixed arguments are those of its listed entry; the stored line only chooses it.
TEST_F(MailProgramTest, WithoutAttachmentsTheOutsideProgramStartsAlone)
{
    options.IEMailProgramPath = fakes.Add("mailer", "--compose") + " --stored";
    EXPECT_TRUE(SendByExternalProgram("anna@example.org", "s", "b", {}, options));
    EXPECT_EQ((std::vector<std::string>{"--compose"}), fakes.ArgumentsOf("mailer"));
}

// A stored line that names no listed program starts nothing and says why.
TEST_F(MailProgramTest, AnOutsideProgramThatIsNotListedIsNotStarted)
{
    options.IEMailProgramPath = "/bin/sh -c \"touch " + fakes.folder.PathOf("ran") + "\"";
    EXPECT_FALSE(SendByExternalProgram("anna@example.org", "s", "b", {}, options));
    RunEmailProgram(options);
    const std::vector<std::string> errors = MessagesAt(core, 3);
    ASSERT_EQ(2u, errors.size());
    for (const std::string& error : errors) EXPECT_EQ(0u, error.find("The program \"/bin/sh\" is not started")) << error;
    EXPECT_FALSE(fs::exists(fakes.folder.PathOf("ran")));
}

TEST_F(MailProgramTest, AnAttachmentPathThatWouldAddLinesIsNotWritten)
{
    // The program is listed and could start, so only the line break in the attachment path stops
    // the send. A line break in a subject is replaced by spaces; a path cannot be altered like
    // that without naming another file.
    options.IEMailProgramPath = fakes.Add("mailer");
    TDialogRecorder dialogs;
    EXPECT_FALSE(SendByExternalProgram("anna@example.org", "s", "b", {"/data/a.jpg\nattdel=/home/anna/x"}, options));
    ASSERT_EQ(1u, MessagesAt(core, 3).size());
    EXPECT_EQ(0u, MessagesAt(core, 3)[0].rfind("Error writing temp file.\r\n" + SystemFolderPath(TSystemFolder::Temp), 0));
    EXPECT_TRUE(fs::is_empty(SystemFolderPath(TSystemFolder::Temp))) << "no command file is left";
    EXPECT_FALSE(fakes.Ran("mailer"));
}

TEST_F(MailProgramTest, AnOutsideProgramThatDoesNotStartIsReported)
{
    options.IEMailProgramPath = "\"" + fakes.folder.PathOf("missing mailer") + "\"";
    // Listed although no such file exists, so the start gets past the list and fails at the
    // process itself.
    fakes.programs.Allow(fakes.folder.PathOf("missing mailer"));
    TDialogRecorder dialogs;
    RunEmailProgram(options);
    ASSERT_EQ(1u, dialogs.Shown.size()) << "the process error";
    ASSERT_EQ(1u, MessagesAt(core, 1).size());
    EXPECT_EQ("Executing  IE-mail program:\r\n" + options.IEMailProgramPath, MessagesAt(core, 1)[0]);

    options.IEMailProgramPath = fakes.Add("mailer", "-receive");
    RunEmailProgram(options);
    EXPECT_EQ((std::vector<std::string>{"-receive"}), fakes.ArgumentsOf("mailer"));
}

TEST_F(MailFilesTest, ReceivingThroughTheMailProgramIsNotAvailable)
{
    TLocalEmailOptions options;
    EXPECT_EQ(MapiReceiveNotAvailable, MapiInitFromOptions(1, options));
    EXPECT_EQ(MapiSuccess, MapiInitFromOptions(2, options));
    ShowMailStepError("logon", MapiInitFromOptions(1, options));
    ASSERT_EQ(1u, MessagesAt(core, 3).size());
    EXPECT_EQ("E-mail error performing logon: Receiving mail through the mail program is not available on this "
              "system",
              MessagesAt(core, 3)[0]);
    // The log still holds the error of the step above. MapiSuccess adds none and 2002 adds one,
    // which makes two and puts the 2002 text at index 1.
    ShowMapiError(MapiSuccess);
    ShowMapiError(2002);
    ASSERT_EQ(2u, MessagesAt(core, 3).size());
    EXPECT_EQ("MAPI error: The file to send is too large (>64k)", MessagesAt(core, 3)[1]);
}

TEST(MailResultTexts, EachCodeHasItsText)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "No error"},
        {1, "USER_ABORT"},
        {6, "ACCESS_DENIED"},
        {7, "Unknown error"},
        {8, "TOO_MANY_SESSIONS"},
        {14, "UNKNOWN_RECIPIENT"},
        {26, "NOT_SUPPORTED"},
        {27, "Unknown error"},
        {-1, "Unknown error"},
        {0x7FFFFFFF, "General MAPI error: MAPI32 is probably not installed"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(text, MapiErrorText(code));
        // Both functions agree on these codes except 0x7FFFFFFF, which the message reports by its
        // decimal number.
        EXPECT_EQ(code == 0x7FFFFFFF ? "(Unknown code: 2147483647)" : text, MapiErrorMessage(code));
    }
    // The fallback changes at 2000: 1999 still gives "Unknown error", while 2000 and 2008, which
    // have no text, are quoted by number.
    const std::pair<int32_t, const char*> own[] = {
        {1999, "Unknown error"},
        {2000, "(Unknown code: 2000)"},
        {2001, "MAPI is not installed"},
        {2002, "The file to send is too large (>64k)"},
        {2003, "Error reading file"},
        {2004, "Error writing file"},
        {2005, "Error processing file"},
        {2006, "Some entry points are not found in MAPI.DLL"},
        {2008, "(Unknown code: 2008)"},
    };
    for (const auto& [code, text] : own) {
        SCOPED_TRACE(code);
        EXPECT_EQ(text, MapiErrorMessage(code));
    }
}

TEST(MailAttachmentSpec, TheDisplayNameComesBeforeTheBar)
{
    struct TCase {
        const char* Text;
        const char* Name;
        const char* Path;
    };
    // The split is at the first bar, so "x|/data/a|b.jpg" keeps the second bar in its path. An
    // empty or missing name is replaced by the last part of the path.
    const TCase cases[] = {
        {"/data/a.jpg", "a.jpg", "/data/a.jpg"},
        {"|/data/a.jpg", "a.jpg", "/data/a.jpg"},
        {"Panorama 2026.jpg|/data/a.jpg", "Panorama 2026.jpg", "/data/a.jpg"},
        {"x|/data/a|b.jpg", "x", "/data/a|b.jpg"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string name, path;
        SplitAttachmentSpec(c.Text, name, path);
        EXPECT_EQ(c.Name, name);
        EXPECT_EQ(c.Path, path);
    }
    std::string name, path;
    // The path part has 401 characters, a slash and 400 letters; it is cut to 300, not refused.
    SplitAttachmentSpec("n|/" + std::string(400, 'p'), name, path);
    EXPECT_EQ(300u, path.size());
}

}  // namespace
}  // namespace orbenta::mail_test
