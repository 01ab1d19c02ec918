#include "exchange/mail/MailProgram.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "exchange/mail/EmailOptions.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/FileUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr std::array<const char*, 27> MapiCodeNames{
    "No error",
    "USER_ABORT",
    "FAILURE",
    "LOGIN_FAILURE",
    "DISK_FULL",
    "INSUFFICIENT_MEMORY",
    "ACCESS_DENIED",
    nullptr,  // 7 has no name of its own
    "TOO_MANY_SESSIONS",
    "TOO_MANY_FILES",
    "TOO_MANY_RECIPIENTS",
    "ATTACHMENT_NOT_FOUND",
    "ATTACHMENT_OPEN_FAILURE",
    "ATTACHMENT_WRITE_FAILURE",
    "UNKNOWN_RECIPIENT",
    "BAD_RECIPTYPE",
    "NO_MESSAGES",
    "INVALID_MESSAGE",
    "TEXT_TOO_LARGE",
    "INVALID_SESSION",
    "TYPE_NOT_SUPPORTED",
    "AMBIGUOUS_RECIPIENT",
    "MESSAGE_IN_USE",
    "NETWORK_FAILURE",
    "INVALID_EDITFIELDS",
    "INVALID_RECIPS",
    "NOT_SUPPORTED",
};

constexpr std::array<const char*, 7> BindingCodeTexts{
    "MAPI is not installed",
    "The file to send is too large (>64k)",
    "Error reading file",
    "Error writing file",
    "Error processing file",
    "Some entry points are not found in MAPI.DLL",
    "Receiving mail through the mail program is not available on this system",
};

constexpr size_t MaxAttachmentPath = 300;

// The lines of Text (one empty line for an empty text).
std::vector<std::string> MailTextLines(const std::string& Text)
{
    std::vector<std::string> lines = SplitTextLines(Text);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// One line of the command file: a line break would start a line (an "attdel=" of its own, say).
std::string OneLine(std::string Text)
{
    for (char& c : Text)
        if (c == '\r' || c == '\n') c = ' ';
    return Text;
}

// Text with every line break (CR LF, LF or CR) as LF.
std::string UnixLines(const std::string& Text)
{
    std::string lines;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\r') {
            lines += Text[i];
            continue;
        }
        lines += '\n';
        if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    }
    return lines;
}

bool HoldsLineBreak(const std::string& Text) { return Text.find_first_of("\r\n") != std::string::npos; }

// The recipient's addresses as arguments of the mail program; false for one it would read as an
// option or as a link carrying further fields.
bool RecipientArguments(const std::string& Recipient, std::vector<std::string>& Arguments)
{
    size_t start = 0;
    while (start <= Recipient.size()) {
        size_t end = Recipient.find(';', start);
        if (end == std::string::npos) end = Recipient.size();
        const std::string address = Trim(std::string_view(Recipient).substr(start, end - start));
        if (!address.empty()) {
            if (address[0] == '-' || SameText(address.substr(0, 7), "mailto:")) return false;
            Arguments.push_back(address);
        }
        start = end + 1;
    }
    return true;
}

// Writes Content into the new empty file FileName (made ours by GetUniqueTempFileName): 0, or the
// errno of the failure.
int WriteCommandFile(const std::string& FileName, const std::string& Content)
{
    const int fd = ::open(FileName.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = WriteAllBytes(fd, Content.data(), Content.size());
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// The stored program line only chooses a listed program (TrustedPrograms.h) by its name or its
// path; the listed entry's fixed arguments replace the stored ones.
TProcessCommand OutsideMailProgram(const TEMailOptions& Options)
{
    return {TProcessCommand::FromCommandLine(Options.IEMailProgramPath).Program, {}};
}

}  // namespace

std::string MapiErrorText(int32_t Code)
{
    if (Code >= 0 && static_cast<size_t>(Code) < MapiCodeNames.size() && MapiCodeNames[static_cast<size_t>(Code)])
        return MapiCodeNames[static_cast<size_t>(Code)];
    if (Code == 0x7FFFFFFF) return "General MAPI error: MAPI32 is probably not installed";
    return "Unknown error";
}

std::string MapiErrorMessage(int32_t Code)
{
    if (Code <= 1999) return MapiErrorText(Code);
    if (Code >= MapiNotInstalled && Code < MapiNotInstalled + static_cast<int32_t>(BindingCodeTexts.size()))
        return BindingCodeTexts[static_cast<size_t>(Code - MapiNotInstalled)];
    return Format("(Unknown code: %d)", Code);
}

void ShowMapiError(int32_t Code)
{
    if (Code != MapiSuccess) ShowErrorMsg("MAPI error: " + MapiErrorMessage(Code));
}

void ShowMailStepError(const std::string& Step, int32_t Code)
{
    ShowErrorMsg(Format("E-mail error performing %s: %s", Step.c_str(), MapiErrorMessage(Code).c_str()));
}

void SplitAttachmentSpec(const std::string& Text, std::string& DisplayName, std::string& Path)
{
    const size_t bar = Text.find('|');
    if (bar == std::string::npos) {
        Path = Text;
        DisplayName = ExtractFileName(Path);
        return;
    }
    Path = Text.substr(bar + 1, MaxAttachmentPath);
    DisplayName = bar == 0 ? ExtractFileName(Path) : Text.substr(0, bar);
}

int32_t MapiInitFromOptions(int32_t Purpose, const TEMailOptions& Options)
{
    (void)Options;  // the mail program keeps its own account
    return Purpose == 1 ? MapiReceiveNotAvailable : MapiSuccess;
}

int32_t MapiSendFiles(const std::string& Originator, const std::string& Recipient, const std::string& Subject,
                      const std::string& Body, const std::vector<std::string>& Attachments,
                      const TEMailOptions& Options)
{
    (void)Originator;  // the mail program sends from its own account
    (void)Options;     // its send window is always shown
    // xdg-email refuses an empty subject or body, and writes each line break of the body as
    // CR LF itself.
    TProcessCommand command{"xdg-email", {"--utf8"}};
    if (!Subject.empty()) command.Arguments.insert(command.Arguments.end(), {"--subject", OneLine(Subject)});
    if (!Body.empty()) command.Arguments.insert(command.Arguments.end(), {"--body", UnixLines(Body)});
    for (const std::string& attachment : Attachments) {
        std::string name, path;
        SplitAttachmentSpec(attachment, name, path);
        command.Arguments.insert(command.Arguments.end(), {"--attach", path});
    }
    if (!RecipientArguments(Recipient, command.Arguments)) return MapiFailure;
    return RunProgram(command, "", false, false, false, false, 0, false) ? MapiSuccess : MapiUserAbort;
}

int32_t MapiSendFile(const std::string& Originator, const std::string& FilePath, const std::string& FileDisplayName,
                     const std::string& Recipient, const std::string& Subject, const std::string& Body,
                     const TEMailOptions& Options)
{
    std::vector<std::string> attachments;
    if (!FilePath.empty()) attachments.push_back(FileDisplayName + "|" + FilePath);
    return MapiSendFiles(Originator, Recipient, Subject, Body, attachments, Options);
}

bool SendByExternalProgram(const std::string& Recipient, const std::string& Subject, const std::string& Body,
                           const std::vector<std::string>& Attachments, const TEMailOptions& Options)
{
    TProcessCommand command = OutsideMailProgram(Options);
    if (!UseTrustedProgram(command)) return false;
    if (!Attachments.empty()) {
        const std::string fileName = GetUniqueTempFileName("OB", ".txt");
        std::string content = "recipient=" + OneLine(Recipient) + "\r\nsubject=" + OneLine(Subject) + "\r\n";
        for (const std::string& line : MailTextLines(Body)) content += "notetext=" + line + "\r\n";
        bool written = true;
        for (const std::string& attachment : Attachments) {
            std::string name, path;
            SplitAttachmentSpec(attachment, name, path);
            written = written && !HoldsLineBreak(path);
            content += "attdel=" + path + "\r\n";
        }
        if (!written || WriteCommandFile(fileName, content) != 0) {
            ::unlink(fileName.c_str());
            ShowErrorMsg("Error writing temp file.\r\n" + fileName);
            return false;
        }
        command.Arguments.insert(command.Arguments.end(), {"-o=" + fileName, "-d"});
        // The program deletes its command file; one that never started cannot.
        if (RunProgram(command, "", false, false, false, false, 0, false)) return true;
        ::unlink(fileName.c_str());
        return false;
    }
    return RunProgram(command, "", false, false, false, false, 0, false);
}

void RunEmailProgram(const TEMailOptions& Options)
{
    TProcessCommand command = OutsideMailProgram(Options);
    if (!UseTrustedProgram(command)) return;
    if (!RunProgram(command, "", false, false, false, false, 0, false))
        ShowInfoMsg("Executing  IE-mail program:\r\n" + Options.IEMailProgramPath);
}

}  // namespace orbenta
