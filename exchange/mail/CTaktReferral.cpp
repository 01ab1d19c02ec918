/*
 * Hands a patient's images to the link program by way of an XML file. SendToCTakt looks the
 * program up, has BuildCTaktEnvelope assemble the whole text in memory, writes it to a temporary
 * file and starts the program with that file's path. Each step runs only if the one before
 * succeeded, and a failure after the file name was obtained removes the file again.
 */
#include "exchange/mail/CTaktReferral.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>

#include "exchange/mail/MailProgram.h"
#include "foundation/base/HvxApp.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/Base64.h"
#include "foundation/util/FileUtils.h"
#include "model/records/PatientData.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The link program's name in the list of programs.
const char* const LinkProgramEntry = "C-takt";

// These three replacements are enough for element content, the only place where values are
// inserted; quotes would matter only within attributes. Working byte by byte leaves UTF-8 intact,
// since the bytes of multi-byte characters never equal an ASCII character.
std::string CTaktXml(const std::string& Text)
{
    std::string out;
    for (char c : Text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Line breaks and tabs as the two characters "\n" and "\t".
std::string CTaktStatement(const std::string& Text)
{
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
            out += "\\n";
            // The LF belongs to the pair just written and must not be copied as well.
            ++i;
        } else if (Text[i] == '\t') {
            out += "\\t";
        } else {
            out += Text[i];
        }
    }
    return out;
}

// Answers the whole content and the day of the last change in local time. Only a regular file is
// opened: a folder has no content to read, and opening a pipe could block.
bool CTaktReadFile(const std::string& Path, std::string& Bytes, std::string& Date)
{
    struct stat info {};
    if (::stat(Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::ifstream in(Path, std::ios::binary);
    if (!in) return false;
    Bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Reading to the end sets eof, which is normal; only bad means that the read failed.
    if (in.bad()) return false;
    std::tm local {};
    localtime_r(&info.st_mtime, &local);
    // Ten characters such as "2024-03-09" and the closing zero fit.
    char text[16];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
    Date = text;
    return true;
}

}  // namespace

// Envelope is emptied first and filled line by line, so after false it holds an unfinished
// document that must not be used. Failed is set only in that case.
bool BuildCTaktEnvelope(const TPatientData& Patient, const std::string& Recipient, const std::string& Body,
                        const std::vector<std::string>& Attachments, std::string& Envelope, std::string& Failed)
{
    auto line = [&Envelope](const std::string& Text) { Envelope += Text + "\r\n"; };
    Envelope.clear();
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line("<Envelope LIFFVersion=\"2.1\">");
    line("  <NewCase>");
    line("      <Title>" + CTaktXml(Patient.LastName) + ", " + CTaktXml(Patient.FirstName) + " (" +
         CTaktXml(Patient.PatientSrcID) + ")</Title>");
    line("      <PatientFirstName>" + CTaktXml(Patient.FirstName) + "</PatientFirstName>");
    line("      <PatientLastName>" + CTaktXml(Patient.LastName) + "</PatientLastName>");
    line("      <PatientID>" + CTaktXml(Patient.PatientSrcID) + "</PatientID>");
    line("      <Contribution>");
    // Breaks and tabs are turned into text before the XML escaping: "a & b", a tab and "c" become
    // "a &amp; b\tc", with the backslash and the t as two plain characters.
    line("        <Statement>" + CTaktXml(CTaktStatement(Body)) + "</Statement>");
    for (const std::string& attachment : Attachments) {
        std::string name, path, bytes, date;
        // Only the path is used from here on; the image's ID is the file name taken from it.
        SplitAttachmentSpec(attachment, name, path);
        if (!CTaktReadFile(path, bytes, date)) {
            Failed = path;
            return false;
        }
        const std::string fileName = ExtractFileName(path);
        line("        <Image>");
        line("        <Encoding>" + CTaktXml(ExtractFileExt(path)) + "</Encoding>");
        line("        <ImageID>" + CTaktXml(fileName) + "</ImageID>");
        // Needs no escaping, because the Base64 alphabet contains none of the three escaped
        // characters.
        line("        <Data>" + EncodeBase64(bytes) + "</Data>");
        line("        <SourcePath>" + CTaktXml(path) + "</SourcePath>");
        line("        <DateOfExposure>" + date + "</DateOfExposure>");
        line("        </Image>");
    }
    line("      </Contribution>");
    if (!Recipient.empty()) {
        line("      <Participant>");
        line("        <UserId>" + CTaktXml(Recipient) + "</UserId>");
        line("      </Participant>");
    }
    line("  </NewCase>");
    line("</Envelope>");
    return true;
}

bool CTaktLinkListed()
{
    // The reason is dropped here; SendToCTakt looks the program up again and shows it.
    std::string problem;
    return TrustedProgramCommand(LinkProgramEntry, problem).has_value();
}

bool SendToCTakt(const TPatientData& Patient, const std::string& Recipient, const std::string& Subject,
                 const std::string& Body, const std::vector<std::string>& Attachments)
{
    (void)Subject;
    std::string problem;
    const std::optional<TProcessCommand> link = TrustedProgramCommand(LinkProgramEntry, problem);
    if (!link) {
        ShowErrorMsg("Error: unable to locate the C-takt application. Is the latest version installed?\r\n\r\n" +
                     problem);
        return false;
    }
    std::string envelope, failed;
    const std::string path = GetUniqueTempFileName("OB", ".xml");
    bool written = BuildCTaktEnvelope(Patient, Recipient, Body, Attachments, envelope, failed);
    if (written) {
        // Without O_CREAT the file has to exist already. O_NOFOLLOW makes the open fail if a
        // symbolic link stands in its place, and O_CLOEXEC keeps the descriptor from being
        // inherited by started programs.
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        written = fd >= 0 && WriteAllBytes(fd, envelope.data(), envelope.size()) == 0;
        // Some file systems report a failed write only on close, so its result counts too.
        if (fd >= 0 && ::close(fd) != 0) written = false;
    }
    if (!written) {
        ::unlink(path.c_str());
        ShowErrorMsg("Error writing C-takt Command file:\r\n\r\n" + path);
        return false;
    }
    TProcessCommand command = *link;
    // The listed entry may bring arguments of its own; those for this call go after them.
    command.Arguments.insert(command.Arguments.end(),
                             {"path=\"" + path + "\"", "version=2", "removefiles=2", "caller=\"Orbenta\""});
    const int error = StartProcess(command, "");
    // The program that should have removed the envelope never ran, so it is removed here. After a
    // successful start it must stay, because the link program has yet to read it.
    if (error != 0) {
        ::unlink(path.c_str());
        ShowInfoMsg("Error executing C-Takt:\r\n\r\n" + command.DisplayText() + "\r\n\r\n" + std::strerror(error));
        return false;
    }
    return true;
}

}  // namespace orbenta
