#include "installers/driver_setup/CommandLinePars.h"

#include <filesystem>
#include <system_error>

#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// "/" leads an option too, but it also leads every absolute path here: "/Name" is an option only
// when its name holds no further "/" and it is no entry of the file system ("/srv").
bool IsOption(const std::string& Arg)
{
    if (Arg.empty()) return false;
    if (Arg[0] == '-') return true;
    if (Arg[0] != '/') return false;
    const std::string name = Arg.substr(1, Arg.find('=') == std::string::npos ? std::string::npos : Arg.find('=') - 1);
    std::error_code error;
    return name.find('/') == std::string::npos && !std::filesystem::exists(Arg, error);
}

std::string Unquoted(const std::string& Value)
{
    if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
        return Value.substr(1, Value.size() - 2);
    return Value;
}

}  // namespace

TCommandLinePars::TCommandLinePars(const std::vector<std::string>& Args)
{
    bool pending = false;
    for (const std::string& arg : Args) {
        if (IsOption(arg)) {
            const size_t equals = arg.find('=', 2);
            if (equals != std::string::npos) {
                items_.push_back({arg.substr(1, equals - 1), Unquoted(arg.substr(equals + 1))});
                pending = false;
            } else {
                items_.push_back({arg.substr(1), {}});
                pending = true;
            }
        } else if (pending) {
            items_.back().Value = arg;
            pending = false;
        } else {
            items_.push_back({{}, arg});
        }
    }
}

std::optional<std::string> TCommandLinePars::Find(const std::string& Name) const
{
    for (const TCommandLinePar& item : items_)
        if (SameText(item.Name, Name)) return item.Value;
    return std::nullopt;
}

}  // namespace orbenta
