/*
 * Hands a script to the command-line tool by way of a temporary file and turns a failed run into
 * an exception carrying the tool's output. The quoting helpers prepare values for such scripts.
 */
#include "installers/db_setup/FbScriptTool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <utility>
#include <vector>

#include "foundation/system/Processes.h"
#include "foundation/util/FileUtils.h"
#include "installers/common/ConsoleRunner.h"
#include "installers/common/ScriptOutputStrings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/client/FbDatabase.h"

namespace orbenta {

namespace {

// Wraps the text in Quote and doubles each Quote inside it: O'Neil becomes 'O''Neil'.
std::string FbToolDoubled(const std::string& Text, char Quote)
{
    std::string out(1, Quote);
    for (const char c : Text) {
        out += c;
        if (c == Quote) out += Quote;
    }
    return out + Quote;
}

// The temporary script file, removed however the run ends.
class TFbToolScriptFile {
public:
    explicit TFbToolScriptFile(const std::string& Text) : name_(GetUniqueTempFileName("fbscript", ".sql"))
    {
        // Opened without O_CREAT, so the file must exist already; O_NOFOLLOW refuses a link in its
        // place.
        const int fd = ::open(name_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        // The error is kept before close and unlink, which could change errno.
        const int error = fd < 0 ? errno : WriteAllBytes(fd, Text.data(), Text.size());
        if (fd >= 0) ::close(fd);
        if (error != 0) {
            ::unlink(name_.c_str());
            // The destructor does not run for an object whose constructor throws, hence the unlink
            // just before.
            throw EFCreateError::ForFile(name_, SysErrorMessage(error));
        }
    }
    ~TFbToolScriptFile() { ::unlink(name_.c_str()); }
    TFbToolScriptFile(const TFbToolScriptFile&) = delete;
    TFbToolScriptFile& operator=(const TFbToolScriptFile&) = delete;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace

char FbScriptUnsafeCharacter(const std::string& Text)
{
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count
    // as control characters.
    for (const char c : Text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return c;
    return 0;
}

std::string FbSqlLiteral(const std::string& Text) { return FbToolDoubled(Text, '\''); }

std::string FbSqlIdentifier(const std::string& Text) { return FbToolDoubled(Text, '"'); }

void RunFbToolScript(const std::string& Program, const TFbToolLogin& Login, const std::string& Script,
                     bool AutoCommit)
{
    // The line break before Commit keeps it out of a comment on the script's last line. The file
    // object must outlive the run below.
    const TFbToolScriptFile file(AutoCommit ? Script : Script + "\r\nCommit;\r\n");
    fb::TFbConnectParams target;
    target.Server = Login.Server;
    target.Database = Login.Database;
    TProcessCommand command{Program, {"-i", file.Name(), "-b", "-q", "-ch", "UTF8", fb::FbConnectionString(target)}};
    // By default isql commits each DDL statement by itself, which would break up the single
    // transaction.
    if (!AutoCommit) command.Arguments.push_back("-noautocommit");
    const std::vector<std::pair<std::string, std::string>> login = {{"ISC_USER", Login.User},
                                                                    {"ISC_PASSWORD", Login.Password}};
    TStringList lines;
    TScriptOutputStrings output(lines);
    if (!RunConsoleProgram(command, "", &login, &output)) {
        const std::string text = Trim(lines.Text());
        throw Exception(text.empty() ? "The Firebird script tool " + Program + " failed" : text);
    }
}

}  // namespace orbenta
