// Link texts of practice-management programs: "%OBCMD%=<command>|<code>~<value>|...", and the
// parameter file of tagged lines that a program may pass on the command line instead
// ("-link:<file>"). Only the reading is here; what a command does is the dispatcher's
// (LinkCommandDispatcher.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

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

// The value of a code; empty when missing. With MaxLen above 0 a longer value is cut to MaxLen
// characters (the uncut value is logged).
std::string GetLinkField(const TLinkFields& Fields, int32_t Code, size_t MaxLen = 0);
// The value as a signed decimal number; 0 when missing or no whole number.
int32_t GetLinkFieldInt(const TLinkFields& Fields, int32_t Code);
// Code 100, the patient's ID in the practice program, at most 32 characters.
std::string GetLinkPatientId(const TLinkFields& Fields);
// Removes the stamp suffix "\b" (a backslash and the letter b, any case) of an image ID, which
// asks for the stamped image; true when it was there.
bool StripStampSuffix(std::string& Value);
// False when code 10 asks the main window to stay where it is (bit 0x4000).
bool LinkShowsMainWindow(const TLinkFields& Fields);

// The forms a date of a link field is read in: the user's date forms, or the link's own forms
// when the settings give a link date format.
struct TLinkDateForms {
    TFormatSettings Locale;
    std::string LinkDateFormat;  // empty: the user's forms
    std::string LinkTimeFormat;
};

enum class TLinkDateRead { NoDate, Read, Invalid };

// Reads a date (and an optional time after a blank) of a link field. "." stands for the date
// separator; a value without any digit 1 to 9 holds no date ("00.00.0000"). The day, month and
// year come in the order of the short date format; a two-digit year lies in the user's century
// window; without a year the current one counts.
TLinkDateRead ReadLinkDate(std::string_view Value, const TLinkDateForms& Forms, TDateTime& Date);

// The link text of a parameter file: lines "<tag>=<value>" (tags of two letters, any case); "XX"
// names the command and drops the fields before it; without it the command is newpat. None when
// the file cannot be opened, is a link, no regular file (a FIFO is never waited for) or larger
// than a parameter file can be (64 KiB), belongs to a user other than this one or root, or holds
// a line that is not of that form.
std::optional<std::string> LinkParamFileToCommand(const std::string& FileName);
// The same over the file's text.
std::optional<std::string> LinkParamTextToCommand(std::string_view Text);

}  // namespace orbenta
