#include "links/command/LinkCommand.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>

#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

constexpr size_t MaxParamFileSize = 64 * 1024;

struct TTag {
    const char* Tag;
    int32_t Code;
};

constexpr std::array<TTag, 32> Tags{{
    {"FL", 10},  {"IX", 11},  {"PN", 100}, {"FN", 101}, {"LN", 102}, {"BD", 103}, {"SX", 104},
    {"ST", 105}, {"PC", 106}, {"CT", 107}, {"CN", 108}, {"TL", 109}, {"FX", 110}, {"EM", 111},
    {"PT", 112}, {"SN", 113}, {"OR", 115}, {"DG", 116}, {"PI", 200}, {"PS", 201}, {"OP", 300},
    {"TF", 400}, {"B1", 401}, {"B2", 402}, {"B3", 403}, {"B4", 404}, {"B5", 405}, {"B6", 406},
    {"B7", 407}, {"B8", 408}, {"B9", 409}, {"B0", 410},
}};

std::string NormalizeLinkQuotes(std::string Value)
{
    for (char& c : Value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x91 || byte == 0x92) c = '\'';
        if (byte == 0x93 || byte == 0x94) c = '"';
    }
    return Value;
}

std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
    return Text;
}

}  // namespace

bool IsLinkInfo(std::string_view Text) { return Text.starts_with("%OBCMD%=") || Text.starts_with("%%OBCMD%%="); }

std::optional<TLinkCommand> ParseLinkText(std::string_view Text)
{
    if (!IsLinkInfo(Text)) return std::nullopt;
    Text.remove_prefix(Text.find('=') + 1);
    TLinkCommand command;
    const size_t bar = Text.find('|');
    for (const char c : Text.substr(0, std::min<size_t>(bar, 256)))
        command.Name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Text = bar == std::string_view::npos ? std::string_view{} : Text.substr(bar);
    while (!Text.empty() && Text.front() == '|') {
        size_t digits = 1;
        while (digits < Text.size() && std::isdigit(static_cast<unsigned char>(Text[digits]))) ++digits;
        if (digits == 1 || digits >= Text.size() || Text[digits] != '~') break;
        const std::string code(Text.substr(1, digits - 1));
        Text.remove_prefix(digits + 1);
        const size_t end = Text.find('|');
        std::string value = NormalizeLinkQuotes(std::string(Text.substr(0, end)));
        if (const auto old = command.Fields.find(code); old != command.Fields.end())
            LogLink("Duplicate field " + code + " ('" + old->second + "') replaced by '" + value + "'", llInfo);
        command.Fields[code] = std::move(value);
        Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end);
    }
    return command;
}

std::string GetLinkField(const TLinkFields& Fields, int32_t Code)
{
    const auto found = Fields.find(std::to_string(Code));
    return found == Fields.end() ? std::string() : found->second;
}

std::string GetLinkPatientId(const TLinkFields& Fields)
{
    std::string id = GetLinkField(Fields, 100);
    if (id.size() > 32) {
        LogLink("Field too long: '" + id + "' ", llInfo);
        id.resize(32);
    }
    return id;
}

std::optional<std::string> LinkParamTextToCommand(std::string_view Text)
{
    std::string command = "%OBCMD%=newpat";
    std::string fields;
    while (!Text.empty()) {
        const size_t end = Text.find('\n');
        const std::string_view line = Trim(Text.substr(0, end));
        Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end + 1);
        if (line.empty()) continue;
        if (line.size() < 3 || line[2] != '=') return std::nullopt;
        std::string tag;
        for (const char c : line.substr(0, 2)) tag += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string_view value = line.substr(3);
        if (tag == "XX") {
            command = "%OBCMD%=" + std::string(value);
            fields.clear();
            continue;
        }
        const auto known = std::find_if(Tags.begin(), Tags.end(), [&](const TTag& T) { return tag == T.Tag; });
        if (known == Tags.end()) continue;
        fields += "|" + std::to_string(known->Code) + "~" + std::string(value);
    }
    return command + fields;
}

std::optional<std::string> LinkParamFileToCommand(const std::string& FileName)
{
    std::ifstream file(FileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text;
    text.resize(MaxParamFileSize + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > MaxParamFileSize) return std::nullopt;
    return LinkParamTextToCommand(text);
}

}  // namespace orbenta
