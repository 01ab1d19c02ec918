/*
 * Finds a patient's file in the OTP folder by its name and starts OTP on it. RunOtpLink reads the
 * configuration, asks whether a file is there and then has OtpOpenPatient search the folder again
 * for the name. No result is kept between calls, so a file removed in between ends in the message
 * of OtpOpenPatient.
 */
#include "links/programs/OtpLink.h"

#include <filesystem>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "links/programs/LinkPaths.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TOtpConfig OtpReadConfig(const TCustomIniFile& Settings)
{
    TOtpConfig config;
    config.ExeFilePath = LinkPathOf(Settings.ReadString("OTPLink", "ExeFilePath", "c:\\otp\\otp.exe"));
    config.PatientsPath =
        IncludeTrailingPathDelimiter(LinkPathOf(Settings.ReadString("OTPLink", "PatientsPath", "c:\\otp\\patients\\")));
    return config;
}

std::string OtpFindPatientFile(const TOtpConfig& Config, const std::string& Key)
{
    std::error_code error;
    // The error code overloads do not throw on a folder error. An unreadable folder or a failing
    // step ends the loop and gives the empty result.
    for (std::filesystem::directory_iterator it(Config.PatientsPath, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The length test must stay first: it keeps key and extension from overlapping and size()
        // - 4 from wrapping. Key "12" needs a name of at least 6 characters, such as "12.pat".
        if (name.size() >= Key.size() + 4 && SameText(name.substr(0, Key.size()), Key) &&
            SameText(name.substr(name.size() - 4), ".pat"))
            return name;
    }
    return {};
}

bool OtpPatientExists(const TOtpConfig& Config, const std::string& Key) { return !OtpFindPatientFile(Config, Key).empty(); }

bool OtpRun(const TOtpConfig& Config, const std::vector<std::string>& Arguments)
{
    TProcessCommand command{Config.ExeFilePath, Arguments};
    if (!UseTrustedProgram(command)) return false;
    // StartProcess gives 0 for success.
    if (StartProcess(command, ExtractFilePath(command.Program)) == 0) return true;
    ShowErrorMsg("Error executing OTP:\r\n" + command.DisplayText());
    return false;
}

void OtpOpenPatient(const TOtpConfig& Config, const std::string& Key)
{
    const std::string file = OtpFindPatientFile(Config, Key);
    if (file.empty()) {
        ShowInfoMsg("Patient does not exist");
        return;
    }
    OtpRun(Config, {"-f" + file});
}

void RunOtpLink(const TCustomIniFile& Settings, const std::string& Key)
{
    const TOtpConfig config = OtpReadConfig(Settings);
    if (OtpPatientExists(config, Key))
        OtpOpenPatient(config, Key);
    else
        ShowWarningMsg(GetLangStr(1199));
}

}  // namespace orbenta
