#include "foundation/log/UserFileLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/IsoDates.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

std::string KnownVariable(const std::string& name, const std::string& caption, TDateTime date)
{
    if (const char* value = std::getenv(name.c_str())) return value;
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    if (SameText(name, "Caption")) return MakeFileNameSafe(caption);
    if (SameText(name, "Year")) return Format("%.4d", year);
    if (SameText(name, "Month")) return Format("%0.2d", month);
    if (SameText(name, "Day")) return Format("%0.2d", day);
    // Here the computer's name is the system's, not an environment variable of Windows.
    if (SameText(name, "ComputerName")) return SystemComputerName();
    throw Exception(Format("Variable \"%s\" not found", name));
}

std::string FallbackFileName(const std::string& computer, TDateTime date)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return Format("[%s] %d-%0.2d.log", computer, year, month);
}

// Tabs and line breaks inside a value would end the field or the line.
std::string FieldValue(std::string_view value)
{
    std::string text(value);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

void AddField(std::string& line, std::string_view key, std::string_view value)
{
    if (value.empty()) return;
    if (!line.empty()) line += '\t';
    line += FieldValue(key);
    line += '=';
    line += FieldValue(value);
}

// Appends the line; a new file starts with its header. 0, or the errno of the failure.
int AppendToLog(const std::string& path, const std::string& line)
{
    bool created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // The other users of a practice group append their records to the same monthly file.
        ShareNewFileWithFolderGroup(fd, path);
    } else if (errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) return errno;
    std::string text = line;
    // Header and first record in one write, so another writer's line cannot come between.
    if (created) text = Utf8ToAnsi(Format("Log file created: %s", DateTimeToIsoStr(Now()))) + "\r\n" + text;
    int error = WriteAllBytes(fd, text.data(), text.size());
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace

std::string ExpandLogFileName(const std::string& Pattern, const std::string& Caption, TDateTime Date)
{
    const std::string text = ExpandEnvVars(Pattern);
    std::string output;
    std::string block;
    bool inBlock = false;
    bool blockHasValue = false;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string& target = inBlock ? block : output;
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 < text.size()) target += text[++i];
        } else if (c == '%') {
            const size_t end = text.find('%', i + 1);
            if (end == std::string::npos) break;  // an unfinished variable is dropped
            const std::string value = KnownVariable(text.substr(i + 1, end - i - 1), Caption, Date);
            target += value;
            if (inBlock && !value.empty()) blockHasValue = true;
            i = end;
        } else if (c == '[') {
            if (inBlock) throw Exception(Format("Unexpected optional block start '[' (position: %d)", i + 1));
            inBlock = true;
            block.clear();
            blockHasValue = false;
        } else if (c == ']') {
            if (!inBlock) throw Exception(Format("Unexpected optional block end ']' (position: %d)", i + 1));
            if (blockHasValue) output += block;
            inBlock = false;
        } else {
            target += c;
        }
    }
    return output;
}

std::string ExpandLogFileName(const std::string& Pattern, const std::string& Caption)
{
    return ExpandLogFileName(Pattern, Caption, Now());
}

std::string FormatUserLogLine(const TUserLogRecord& Record, TDateTime Time, const std::string& ComputerName,
                              const std::string& UserName, const std::string* LoginName, uint32_t ProcessId)
{
    std::string line;
    AddField(line, "TS", DateTimeToIsoStr(Time));
    AddField(line, "VS", Record.VersionText);
    AddField(line, "CN", ComputerName);
    AddField(line, "UN", UserName);
    if (LoginName) AddField(line, "LN", *LoginName);
    AddField(line, "PI", Format("%u", ProcessId));
    AddField(line, "OP", UserLogKindName(Record.Kind));
    AddField(line, "SRC", Format("%d", Record.Source));
    if (!Record.PatientKey.empty()) {
        std::string id = Format("%d:%s", Record.ClinicId, Record.PatientId);
        if (Record.ImageNo != 0) id += Format(":v%d", Record.ImageNo);
        AddField(line, "ID1", id);
    }
    AddField(line, "TX", Record.Text);
    AddField(line, "ST", Record.State == ulsFailed ? "0" : Record.State == ulsSucceeded ? "1" : "");
    AddField(line, "ET", Record.ErrorText);
    std::string_view extra = Record.Extra;
    while (!extra.empty()) {
        const size_t end = extra.find('\n');
        std::string_view entry = extra.substr(0, end);
        if (entry.ends_with('\r')) entry.remove_suffix(1);
        const size_t equals = entry.find('=');
        AddField(line, entry.substr(0, equals), equals == std::string_view::npos ? "" : entry.substr(equals + 1));
        if (end == std::string_view::npos) break;
        extra.remove_prefix(end + 1);
    }
    return line;
}

TObUserFileLogBase::TObUserFileLogBase(const std::string& LogFolder, const std::string& Pattern,
                                       const std::string& Caption)
    : computerName_(SystemComputerName()), userName_(SystemUserName()), processId_(static_cast<uint32_t>(::getpid()))
{
    if (LogFolder.empty()) throw EFileLog("No log folder set");
    const std::string folder = ExcludeTrailingPathDelimiter(LogFolder);
    MakeFolders(folder);  // group-shared below a group-shared folder
    if (!DirectoryExists(folder)) throw EFileLog("Unable to create logs folder: " + folder);

    const std::string pattern = Pattern.empty() ? DefaultLogFileNamePattern : Pattern;
    const TDateTime today = Now();
    std::string name;
    try {
        name = MakeFileNameSafe(ExpandLogFileName(pattern, Caption, today));
        if (name.empty() || name == "." || name == "..")
            throw Exception(Format("\"%s\" is not a file name", name));
    } catch (const Exception& e) {
        ShowErrorMsg(Format("Error expanding Orbenta log filename format (%s): ", pattern) + e.Message);
        name = MakeFileNameSafe(FallbackFileName(computerName_, today));
    }
    fileName_ = folder + "/" + name;
}

IntfPtr<IObUserLog> TObUserFileLogBase::CreateOnServer(const std::string& ServerFolder, const std::string& Pattern,
                                                       const std::string& Caption)
{
    if (ServerFolder.empty()) throw EFileLog("No server folder configured");
    if (!DirectoryExists(ServerFolder)) throw EFileLog("server folder does not exist: " + ServerFolder);
    return MakeIntf<TObUserFileLog>(IncludeTrailingPathDelimiter(ServerFolder) + "Logs", Pattern, Caption);
}

void TObUserFileLogBase::WriteRecord(const TUserLogRecord& Record)
{
    const std::string* loginName = Gd ? &Gd->LoginName : nullptr;
    const std::string line =
        FormatUserLogLine(Record, Now(), computerName_, userName_, loginName, processId_) + "\r\n";
    const int error = AppendToLog(fileName_, Utf8ToAnsi(line));
    if (error != 0 && !ApplicationTerminating())
        MessageDlg("Unexpected error: unable to write to log file:\r\n" + fileName_ + "\r\n\r\n" +
                       SysErrorMessage(error),
                   TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

}  // namespace orbenta
