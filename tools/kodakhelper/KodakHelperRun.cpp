/*
 * Turns the command line into one image processing run and leaves its outcome in two log files.
 * RunKodakHelper opens the logs first, installs a core that carries them, finds and reads the
 * parameters file, and hands the values to TTrophyProcessing2DWrapper. Problems found on the way
 * travel as exceptions up to RunKodakHelper, which writes them as error lines. The log is made
 * before the core and outlives it, so it can still take an error after the core is gone.
 */
#include "tools/kodakhelper/KodakHelperRun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "foundation/system/SystemQueries.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "tools/kodakhelper/Trophy2DProcessing.h"

namespace orbenta::MxSensKodakHelper {

namespace {

constexpr const char* ParametersSwitch = "ParametersFn";

// The file made empty, the user's alone; never through a link.
int CreateLogFile(const std::string& FileName)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, where
    // O_TRUNC would otherwise empty the link's target.
    const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw Exception("Cannot create the log file " + FileName);
    return fd;
}

void WriteLine(int Fd, const std::string& Text)
{
    const std::string line = Text + "\r\n";
    WriteAllBytes(Fd, line.data(), line.size());
}

// Installs the core with the log while it lives.
class TInstalledCore {
public:
    // ApplicationBaseCore points into this very object, which is why it cannot be copied and must
    // stay in scope for the whole run.
    explicit TInstalledCore(TAppLog* Log)
    {
        core_.ApplicationLog = IntfPtr<IApplicationLog>(Log);
        ApplicationBaseCore = &core_;
    }
    // The body runs before core_ is destroyed, so the global pointer is cleared while its target
    // still exists.
    ~TInstalledCore() { ApplicationBaseCore = nullptr; }
    TInstalledCore(const TInstalledCore&) = delete;
    TInstalledCore& operator=(const TInstalledCore&) = delete;

private:
    TApplicationBaseCore core_;
};

void ProcessParametersFile(const std::string& FileName)
{
    KodakHelperLog(Format("Loading parameters from: %s", FileName));
    TTrophyProcessing2DParameters parameters;
    parameters.ReadFromIni(TMemIniFile(FileName));
    KodakHelperLog(Format("ImgFn: %s", parameters.ImgFn));
    KodakHelperLog(Format("SdkPath: %s", parameters.SdkPath));
    KodakHelperLog(Format("ImgProcFn: %s", parameters.ImgProcFn));
    KodakHelperLog(Format("ImgInfoOutFn: %s", parameters.ImgInfoOutFn));
    KodakHelperLog(Format("ImgOutFn: %s", parameters.ImgOutFn));
    KodakHelperLog(Format("RvgFilterMode: %d", parameters.RvgFilterMode));
    KodakHelperLog(Format("RvgSharpnessEnabled: %d", parameters.RvgSharpnessEnabled));
    KodakHelperLog(Format("PanoContrastMode: %d", parameters.PanoContrastMode));
    KodakHelperLog(Format("PaniSharpnessEnabled: %d", parameters.PanoSharpnessEnabled));
    KodakHelperLog(Format("CephFilterType: %d", parameters.CephFilterType));
    TTrophyProcessing2DWrapper wrapper;
    std::string information;
    wrapper.Process(parameters, information);
}

}  // namespace

TAppLog::TAppLog(const std::string& LogFile, const std::string& ErrorLogFile) : log_(CreateLogFile(LogFile))
{
    // A constructor that throws gets no destructor call, so the first descriptor has to be closed
    // here when the second file cannot be made.
    try {
        errors_ = CreateLogFile(ErrorLogFile);
    } catch (...) {
        ::close(log_);
        throw;
    }
}

TAppLog::~TAppLog()
{
    ::close(log_);
    ::close(errors_);
}

void TAppLog::Write(const std::string& Text, int32_t Level)
{
    WriteLine(log_, Text);
    if (Level == 3) WriteLine(errors_, Text);
}

void TAppLog::LogMessage(const std::string& Text, int32_t, int32_t Level, bool) { Write(Text, Level); }

// Accepts "-ParametersFn=a.ini" and "-ParametersFn a.ini", with "/" in place of "-" as well. When
// the switch is repeated, the last file name wins.
std::string KodakHelperParametersFile(const std::vector<std::string>& Arguments)
{
    std::string fileName;
    for (size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& argument = Arguments[i];
        const bool isSwitch = !argument.empty() && (argument[0] == '-' || argument[0] == '/');
        const std::string text = isSwitch ? argument.substr(1) : argument;
        const size_t equals = text.find('=');
        // Without "=", equals is npos and the whole text is the name.
        const std::string name = text.substr(0, equals);
        if (!isSwitch || !SameText(name, ParametersSwitch)) throw Exception(Format("Unknown parameter '%s'", argument));
        // Only the first "=" splits, so "-ParametersFn=a=b.ini" names "a=b.ini". In the other form
        // the next argument is consumed as it stands, even if it begins with "-".
        if (equals != std::string::npos)
            fileName = text.substr(equals + 1);
        else if (i + 1 < Arguments.size())
            fileName = Arguments[++i];
        else
            fileName.clear();
        if (fileName.empty()) throw Exception(Format("-%s must have valid filename as parameter", name));
    }
    // Reached with an empty name only when there were no arguments at all, as the loop rejects an
    // empty value itself.
    if (fileName.empty()) throw Exception(Format("-%s must have valid filename as parameter", ParametersSwitch));
    if (!FileExists(fileName)) throw Exception(Format("Parameters file does not exist: %s", fileName));
    return fileName;
}

void RunKodakHelper(const std::vector<std::string>& Arguments, const std::string& ProgramFile)
{
    const std::string folder = ExcludeTrailingPathDelimiter(GetTempDir());
    const std::string name = ExtractFileName(ProgramFile);
    IntfPtr<TAppLog> log;
    try {
        // For a program file "Helper.bin" these are "Helper.log" and "Helper_errors.log".
        log = MakeIntf<TAppLog>(folder + "/" + ChangeFileExt(name, ".log"),
                                folder + "/" + ChangeFileExt(name, "") + "_errors.log");
    } catch (const std::exception& e) {
        // Nowhere else to tell it.
        std::fprintf(stderr, "%s\n", e.what());
        // Without a log no processing is started.
        return;
    }
    try {
        const TInstalledCore core(log.get());
        ProcessParametersFile(KodakHelperParametersFile(Arguments));
    } catch (const std::exception& e) {
        // Unwinding has already removed the core here, so the error goes straight to the log
        // object, and level 3 puts it in both files.
        log->Write(e.what(), 3);
    }
}

}  // namespace orbenta::MxSensKodakHelper
