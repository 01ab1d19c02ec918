// MxSensKodakHelper -ParametersFn <file>: the Kodak X-ray module's image processing in a process
// of its own. It shows nothing: it reports through its two log files in the user's temporary
// folder, "<program>.log" (every line) and "<program>_errors.log" (errors only), both made empty
// at each start, and through its output files. The exit code is always 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "platform/rtl/Interface.h"

namespace orbenta::MxSensKodakHelper {

// The helper's log: each line UTF-8 and CR LF; errors (level 3) also, bare, in the error log.
class TAppLog : public THvxInterfacedObject, public IApplicationLog {
public:
    // Creates both files empty; raises when they cannot be made.
    TAppLog(const std::string& LogFile, const std::string& ErrorLogFile);
    ~TAppLog() override;
    HRESULT QueryInterface(const TGUID& Iid, void** Obj) override { return QueryInterfaceOf<IApplicationLog>(this, Iid, Obj); }

    void Write(const std::string& Text, int32_t Level);
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool Flag) override;
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}

private:
    int log_ = -1;
    int errors_ = -1;
};

// The whole run with the program's arguments (without the program's name); ProgramFile names the
// log files.
void RunKodakHelper(const std::vector<std::string>& Arguments, const std::string& ProgramFile);

// The parameters file the command line names. Raises "Unknown parameter '%s'", "-%s must have valid
// filename as parameter" and "Parameters file does not exist: %s".
std::string KodakHelperParametersFile(const std::vector<std::string>& Arguments);

}  // namespace orbenta::MxSensKodakHelper
