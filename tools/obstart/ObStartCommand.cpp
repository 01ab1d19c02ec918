/*
 * Turns the text of a parameter file into a single command for the clipboard link, and splits the
 * answer that comes back. Building goes line by line and stops at the first bad one, returning an
 * error and no text, so a command is never handed on in part. The two functions share no state;
 * the caller offers the command first and then tries each clipboard text as an answer.
 */
#include "tools/obstart/ObStartCommand.h"

#include <cstdint>
#include <optional>

#include "links/command/LinkCommand.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr std::string_view CommandPrefix = "%OBCMD%=";
constexpr char DosEndOfFile = '\x1A';

bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

// A character that would end the value for the main program: the separators of items and of code
// and value, and the line breaks (and other control characters) between commands.
bool EndsLinkValue(char C) { return C == '|' || C == '~' || static_cast<unsigned char>(C) < ' ' || C == '\x7F'; }

}  // namespace

TObStartCommand BuildObStartCommand(std::string_view FileText)
{
    // A DOS program may end its text file with Ctrl+Z, which text-file reading takes as the end.
    FileText = FileText.substr(0, FileText.find(DosEndOfFile));
    std::string command = "newpat";
    std::string items;
    int lineNumber = 0;
    while (!FileText.empty()) {
        const size_t end = FileText.find('\n');
        std::string_view line = FileText.substr(0, end);
        FileText = end == std::string_view::npos ? std::string_view{} : FileText.substr(end + 1);
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Tested before trailing blanks are cut, so an empty line is skipped while a line of
        // blanks alone is a syntax error.
        if (line.empty()) continue;
        while (!line.empty() && IsBlankOrControl(line.back())) line.remove_suffix(1);
        if (line.size() < 3 || line[2] != '=') return {{}, "Syntax error in file"};
        std::string tag(line.substr(0, 2));
        for (char& c : tag)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const std::string_view value = line.substr(3);
        const std::optional<int32_t> code = LinkParamTagCode(tag);
        // Unknown tags are passed over before their value is checked, so whatever they hold cannot
        // refuse the file.
        if (tag != "XX" && !code) continue;
        for (const char c : value)
            if (EndsLinkValue(c))
                return {{}, Format("Line %d refused: a value may not hold \"|\", \"~\" or a control character", lineNumber)};
        if (tag == "XX") {
            // May stand on any line, and the last one wins; without one the command stays
            // "newpat".
            command = value;
            continue;
        }
        const std::string item = "|" + std::to_string(*code) + "~" + std::string(value);
        // The limit counts the bar, the code and the tilde as well as the value.
        if (item.size() > ObStartMaxItemLength)
            return {{}, Format("Line %d refused: an item may hold at most %d characters", lineNumber,
                               static_cast<int32_t>(ObStartMaxItemLength))};
        items += item;
    }
    std::string text = std::string(CommandPrefix) + command + items;
    if (text.size() > ObStartMaxCommandLength)
        return {{}, Format("The command may hold at most %d characters", static_cast<int32_t>(ObStartMaxCommandLength))};
    return {std::move(text), {}};
}

// Text without the prefix leaves Arrived false, so the caller keeps polling. A prefix without a
// bar has arrived but is not complete. After the prefix, "5|a|b" gives Value "5" and Rest "a|b",
// since only the first bar splits.
TObStartReply ReadObStartReply(std::string_view Text)
{
    TObStartReply reply;
    if (!Text.starts_with(LinkAnswerPrefix)) return reply;
    reply.Arrived = true;
    const std::string_view answer = Text.substr(std::string_view(LinkAnswerPrefix).size());
    const size_t bar = answer.find('|');
    if (bar == std::string_view::npos) return reply;
    reply.Complete = true;
    reply.Value = answer.substr(0, bar);
    reply.Rest = answer.substr(bar + 1);
    return reply;
}

}  // namespace orbenta
