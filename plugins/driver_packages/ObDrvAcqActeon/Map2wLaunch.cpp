/*
 * Translates the launcher's values into text: states into log names, the host's language into
 * MAP2W's id, and the launch inputs into an argument vector. The two tables carry the rules, one
 * searched by id and one indexed by the enum's value. Nothing here keeps state, so the calls may
 * come in any order.
 */
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wLaunch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace orbenta::ObDrvAcqActeon {
namespace {

// The count must follow the entries: one too many does not compile, one too few leaves a last
// entry with id 0 and an empty name.
constexpr std::array<std::pair<int32_t, std::string_view>, 23> kLanguages = {{
    {1025, "Arabian"},  {1028, "Chinese (Taiwan)"}, {1029, "Czech"},      {1030, "Danish"},
    {1031, "German"},   {1032, "Greek"},            {1033, "English"},    {1034, "Spanish"},
    {1036, "French"},   {1038, "Hungarian"},        {1040, "Italian"},    {1041, "Japanese"},
    {1042, "Korean"},   {1043, "Dutch"},            {1045, "Polish"},     {1046, "Portuguese"},
    {1048, "Romanian"}, {1049, "Russian"},          {1053, "Swedish"},    {1054, "Thai"},
    {1055, "Turkish"},  {1063, "Lithuanian"},       {2052, "Chinese (China)"},
}};

// Must stay in the order of TMap2wState, whose value is the index here; a new state needs its name
// at the same place.
constexpr std::array<std::string_view, 8> kStateNames = {
    "msNone",           "msInitialized",       "msStarting",            "msStarted",
    "msMonitoringFolder", "msTransferringImage", "msStoppingAcquisition", "msStoppingMonitoring",
};

// A double quote would end MAP2W's own quoted argument early.
std::string WithoutQuotes(std::string Name)
{
    std::erase(Name, '"');
    return Name;
}

}  // namespace

std::string Map2wStateName(TMap2wState State)
{
    // State 3 gives "msStarted"; 8 lies past the table and gives "8".
    const auto index = static_cast<size_t>(State);
    if (index < kStateNames.size()) return std::string(kStateNames[index]);
    return std::to_string(index);
}

std::string Map2wStateChangeText(TMap2wState Old, TMap2wState New)
{
    return "MAP2W state changed from '" + Map2wStateName(Old) + "' to '" + Map2wStateName(New) + "'";
}

std::string Map2wLanguageName(int32_t LanguageId)
{
    const auto* found = std::find_if(kLanguages.begin(), kLanguages.end(),
                                     [LanguageId](const auto& entry) { return entry.first == LanguageId; });
    return found == kLanguages.end() ? std::string() : std::string(found->second);
}

int32_t Map2wLanguageId(int32_t HostLanguage)
{
    // The low byte drops the region: 2057 & 0xFF is 9, and 9 + 1024 = 1033 is English. For 0
    // neither 1024 nor 2048 is in the table, so the result is 0.
    const int32_t primary = HostLanguage & 0xFF;
    for (const int32_t offset : {1024, 2048})
        if (!Map2wLanguageName(primary + offset).empty()) return primary + offset;
    return 0;
}

std::vector<std::string> Map2wArguments(const TMap2wLaunchInputs& Inputs)
{
    std::vector<std::string> arguments = {"/image_path", Inputs.ImageFolder};
    if (Inputs.Language != 0) {
        arguments.emplace_back("/lang");
        char hex[16];
        // The id goes out in hexadecimal without prefix: 1033 becomes "409". Eight digits and the
        // final NUL fit well into the buffer.
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(Inputs.Language));
        arguments.emplace_back(hex);
    }
    // Quotes go before the test for empty, so a name made of quotes alone gives no switch.
    const std::string doctor = WithoutQuotes(Inputs.Doctor);
    if (!doctor.empty()) {
        arguments.emplace_back("/doctor");
        arguments.push_back(doctor);
    }
    const std::string patient = WithoutQuotes(Inputs.Patient);
    if (!patient.empty()) {
        arguments.emplace_back("/patient");
        arguments.push_back(patient);
    }
    // Any other mode adds neither switch and leaves the depth to MAP2W.
    if (Inputs.OutputMode == Map2wOutput8) arguments.emplace_back("/output8");
    if (Inputs.OutputMode == Map2wOutput16) arguments.emplace_back("/output16");
    return arguments;
}

}  // namespace orbenta::ObDrvAcqActeon
