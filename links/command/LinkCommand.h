// Link texts of practice-management programs: "%OBCMD%=<command>|<code>~<value>|...", and the
// parameter file of tagged lines that a program may pass on the command line instead
// ("-link:<file>"). Only the reading is here; what a command does is the main window's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orbenta {

// The fields of a link text by their code exactly as written ("100", not "0100").
using TLinkFields = std::map<std::string, std::string>;

struct TLinkCommand {
    std::string Name;  // lower case, at most 256 characters
    TLinkFields Fields;
};

// Whether the text begins with "%OBCMD%=" or "%%OBCMD%%=".
bool IsLinkInfo(std::string_view Text);

// The command and its fields; none for a text that is no link text. A malformed field ends the
// list with the fields before it; a code given twice keeps the later value (logged). Typographic
// quote marks of the ANSI code page become plain ones.
std::optional<TLinkCommand> ParseLinkText(std::string_view Text);

// The value of a code; empty when missing.
std::string GetLinkField(const TLinkFields& Fields, int32_t Code);
// Code 100, the patient's ID in the practice program, at most 32 characters.
std::string GetLinkPatientId(const TLinkFields& Fields);

// The link text of a parameter file: lines "<tag>=<value>" (tags of two letters, any case); "XX"
// names the command and drops the fields before it; without it the command is newpat. None when
// the file cannot be opened, is larger than a parameter file can be (64 KiB), or holds a line that
// is not of that form.
std::optional<std::string> LinkParamFileToCommand(const std::string& FileName);
// The same over the file's text.
std::optional<std::string> LinkParamTextToCommand(std::string_view Text);

}  // namespace orbenta
