/*
 * Starts a program with an argument list, waits for it and turns a failed run into ECommandError.
 * RunAdminHelper builds on RunCommand: it first has the helper's file checked, then runs it as
 * root.
 */
#include "replication/admin/PrivilegedCommand.h"

#include <unistd.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include "platform/rtl/Format.h"
#include "platform/win/ProgramFiles.h"
#include "replication/admin/InstanceFiles.h"
#include "replication/admin/TestBuildPaths.h"

namespace orbenta {

std::string PkexecProgram()
{
    // The function itself can be absent, so its address is tested before it is called.
    if (ObAdminTestPath != nullptr)
        if (const char* standIn = ObAdminTestPath("pkexec"); standIn != nullptr) return standIn;
    return "/usr/bin/pkexec";
}

std::string RunCommand(const std::string& program, const std::vector<std::string>& arguments, bool asRoot,
                       const std::string& failureText)
{
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QString started = QString::fromStdString(program);
    // The program becomes the first argument of pkexec: /x/tool with "a" turns into pkexec /x/tool
    // a. A process that is already root starts it directly.
    if (asRoot && ::geteuid() != 0) {
        list.prepend(started);
        started = QString::fromStdString(PkexecProgram());
    }
    QProcess process;
    process.start(started, list);
    if (!process.waitForStarted(10000))
        throw ECommandError(Format("%s: %s", started.toStdString(), process.errorString().toStdString()));
    // A program that reads its input gets end of file instead of waiting.
    process.closeWriteChannel();
    process.waitForFinished(PolkitCallTimeOutMs);
    const std::string errors = process.readAllStandardError().trimmed().toStdString();
    // The program's own error text wins, trimmed; failureText fills in when it wrote none.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw ECommandError(errors.empty() ? failureText : errors);
    return process.readAllStandardOutput().toStdString();
}

void RunAdminHelper(const std::vector<std::string>& arguments)
{
    // It runs as root: only a helper nobody but root or this user can change.
    const std::string helper = HelperProgramFile(AdminHelperName);
    std::string problem;
    const int fd = OpenTrustedProgramFile(helper, "helper program", problem);
    if (fd < 0) throw ECommandError(problem);
    ::close(fd);
    RunCommand(helper, arguments, true, Format("%s failed", helper));
}

}  // namespace orbenta
