#include "plugins/xray_modules/MxSensNewTom/NntBridge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta::MxSensNewTom {

namespace {

std::string WithoutQuotes(std::string Text)
{
    std::erase(Text, '"');
    return Text;
}

void AddSwitch(TProcessCommand& Command, const char* Switch, const std::string& Value)
{
    Command.Arguments.emplace_back(Switch);
    Command.Arguments.push_back(Value);
}

std::string BirthDateText(TDateTime BirthDate)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(BirthDate, year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%02u,%02u,%04u", unsigned{day}, unsigned{month}, unsigned{year});
    return text;
}

}  // namespace

TProcessCommand NntBridgeCommand(const std::string& Path, const TNntPatient& Patient)
{
    TProcessCommand command;
    command.Program = Path;
    AddSwitch(command, "/PATID", WithoutQuotes(Patient.PatientId));
    if (!Patient.DocumentId.empty()) {
        command.Arguments.emplace_back("/NOTCREATE");
        AddSwitch(command, "/DOCID", WithoutQuotes(Patient.DocumentId));
    }
    if (!Patient.Surname.empty()) AddSwitch(command, "/SURNAME", WithoutQuotes(Patient.Surname));
    if (!Patient.FirstName.empty()) AddSwitch(command, "/NAME", WithoutQuotes(Patient.FirstName));
    if (!Patient.SocialSecurityNumber.empty())
        AddSwitch(command, "/SSNM", WithoutQuotes(Patient.SocialSecurityNumber));
    if (!Patient.Sex.empty()) AddSwitch(command, "/SEX", (Patient.Sex[0] == 'F' || Patient.Sex[0] == 'f') ? "F" : "M");
    if (Patient.BirthDate != 0) AddSwitch(command, "/DATEB", BirthDateText(Patient.BirthDate));
    return command;
}

std::string NntBridgeProblem(const std::string& Path)
{
    if (Path.empty()) return "NNtBridge.exe filename is not configured";
    struct stat info {};
    if (::stat(Path.c_str(), &info) != 0) return "NNtBridge filename does not exist: " + Path;
    const bool owned = info.st_uid == 0 || info.st_uid == ::geteuid();
    if (!S_ISREG(info.st_mode) || !owned || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
        ::access(Path.c_str(), X_OK) != 0)
        return "NNtBridge file is no executable program of root or of this user that only its owner may change: " +
               Path;
    return {};
}

void StartNntBridge(const std::string& Path, const TNntPatient& Patient)
{
    if (const std::string problem = NntBridgeProblem(Path); !problem.empty()) throw Exception(problem);
    // The path is a device setting any user of the practice's database may change: only a program
    // the installation lists is started.
    TProcessCommand command = NntBridgeCommand(Path, Patient);
    if (std::string problem; !UseTrustedProgram(command, problem)) throw Exception(problem);
    LogDevice(command.DisplayText(), llInfo);
    const std::string folder = std::filesystem::path(Path).parent_path().string();
    if (const int error = StartProcess(command, folder); error != 0)
        throw Exception("Error starting " + command.DisplayText() + ": " + std::strerror(error));
}

}  // namespace orbenta::MxSensNewTom
