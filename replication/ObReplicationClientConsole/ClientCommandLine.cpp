/*
 * Turns the arguments, read from left to right, into an action, a profile name, a configuration
 * file and the lines to show. Install, UnInstall and a failed check return at once, so later
 * arguments are not looked at. Profile and CfgFn let the reading go on, and a later one replaces
 * an earlier one. An unknown option only adds lines and leaves the action at Run.
 */
#include "replication/ObReplicationClientConsole/ClientCommandLine.h"

#include <filesystem>

#include "foundation/util/TextUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// A value given in quotes keeps what is between them.
std::string Unquoted(const std::string& text)
{
    // The length test keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

TClientCommandLine ReadClientCommandLine(const std::vector<std::string>& arguments)
{
    TClientCommandLine result;
    for (const std::string& argument : arguments) {
        if (argument.empty() || (argument[0] != '-' && argument[0] != '/')) continue;
        const std::string option = argument.substr(1);
        if (SameText(option, "Install")) {
            result.Action = TClientCommandLine::TAction::Install;
            return result;
        }
        if (SameText(option, "UnInstall")) {
            result.Action = TClientCommandLine::TAction::UnInstall;
            return result;
        }
        TStringList parts;
        ExtractStrings("=", " ", option, parts);
        // An option without a value has fewer than two parts and ends up below as an invalid
        // option.
        if (parts.Count() >= 2 && SameText(parts[0], "Profile")) {
            const std::string profile = MakeFileNameSafe(Unquoted(parts[1]));
            if (profile.empty()) {
                result.Lines.push_back("Profile name cannnot be empty");
                result.Action = TClientCommandLine::TAction::Fail;
                return result;
            }
            result.ProfileName = profile;
            continue;
        }
        if (parts.Count() >= 2 && SameText(parts[0], "CfgFn")) {
            const std::string file = Unquoted(parts[1]);
            std::error_code error;
            // With the error code, a path that cannot be examined gives false instead of throwing;
            // a folder is refused too.
            if (!std::filesystem::is_regular_file(file, error)) {
                result.Lines.push_back("Configuration filename does not exist: " + file);
                result.Action = TClientCommandLine::TAction::Fail;
                return result;
            }
            result.ConfigFile = file;
            result.Lines.push_back("Configuration file: " + file);
            continue;
        }
        result.Lines.push_back("Invalid command line option: " + argument);
        result.Lines.push_back("Valid parameters: /Install, /UnInstall, /CfgFn");
    }
    return result;
}

}  // namespace orbenta
