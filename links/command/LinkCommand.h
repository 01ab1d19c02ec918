// Link texts of practice-management programs: "%OBCMD%=<command>|<code>~<value>|...", and the
// parameter file of tagged lines that a program may pass on the command line instead
// ("-link:<file>"). Only the reading is here; what a command does is the dispatcher's
// (LinkCommandDispatcher.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// The fields of a link text by their code exactly as written ("100", not "0100").
using TLinkFields = std::map<std::string, std::string>;

// The flag bits of code 10 that every command shares.
inline constexpr int32_t LinkFlagAnswerWanted = 0x1000;  // the caller wants the answer
inline constexpr int32_t LinkFlagOemText = 0x2000;       // the values are in the OEM code page
inline constexpr int32_t LinkFlagKeepWindow = 0x4000;    // the main window stays where it is

// The answer of the channels that answer in text: this prefix and one line per handled command.
inline constexpr const char* LinkAnswerPrefix = "%OBRES%=";

struct TLinkCommand {
    std::string Name;  // lower case, at most 256 characters
    // The text after the command name, beginning with "|", as it came (for the trace).
    std::string FieldsText;
    TLinkFields Fields;
    // Why the text cannot be read in its code page; empty when it can. Such a command must not
    // run: its values would be stored garbled.
    std::string EncodingError;
};

// Whether the text begins with "%OBCMD%=" or "%%OBCMD%%=".
bool IsLinkInfo(std::string_view Text);

// The command and its fields; none for a text that is no link text. The text is in the ANSI code
// page (AnsiCodePage()), its values in the OEM code page when code 10 has LinkFlagOemText; name and
// values are converted to the program's UTF-8, and a text that is not valid in its code page gets
// an EncodingError. A malformed field ends the list with the fields before it; a code given twice
// keeps the later value (logged). Typographic quote marks become plain ones.
std::optional<TLinkCommand> ParseLinkText(std::string_view Text);
// The fields of the text after a command name (beginning with "|"), as written, without any
// conversion; see ParseLinkText.
TLinkFields ParseLinkFields(std::string_view FieldsText);
// Typographic single and double quote marks become the plain apostrophe and double quote.
void NormalizeLinkQuotes(std::string& Value);
// The OEM code page that goes with an ANSI code page, as the system pairs them (850 for UTF-8).
int LinkOemCodePage(int AnsiCodePage);

// The value of a code; empty when missing. With MaxLen above 0 a longer value is cut to MaxLen
// characters (the uncut value is logged).
std::string GetLinkField(const TLinkFields& Fields, int32_t Code, size_t MaxLen = 0);
// As GetLinkField, and whether the code is there at all, so that an empty value can be told from
// a missing one.
bool FindLinkField(const TLinkFields& Fields, int32_t Code, std::string& Value, size_t MaxLen = 0);
// The value as a signed decimal number; 0 when missing or no whole number.
int32_t GetLinkFieldInt(const TLinkFields& Fields, int32_t Code);
// The longest patient ID of a practice program, in bytes: a longer one is refused, never cut (a
// cut ID names another patient).
inline constexpr size_t MaxLinkPatientIdBytes = 32;
// Why Id cannot name a patient of a practice program: longer than MaxLinkPatientIdBytes, or
// holding "|" (which ends a link's field) or a control character; empty when it can.
std::string LinkPatientIdFault(std::string_view Id);
// Code 100, the patient's ID in the practice program (the commands refuse a longer one first).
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

// The date of a code read in Forms; Default when the code is missing or holds no date. A value
// that is no date is reported through ShowError ("Patient's birth date is improperly
// formatted: ...") and gives Default.
TDateTime GetLinkDate(const TLinkFields& Fields, int32_t Code, TDateTime Default, const TLinkDateForms& Forms,
                      const std::function<void(const std::string&)>& ShowError);

// Appends one answer line ("<result>|<answer>") to an answer text that begins with
// LinkAnswerPrefix; lines are separated by CR LF.
void AppendLinkAnswer(std::string& AnswerText, int32_t Result, const std::string& Answer);

// True for an existing regular file whose name ends in ".ini": the only admin link configuration
// a practice program may name.
bool IsAcceptableAdminLinkCfgFile(const std::string& FileName);
// The admin link configuration file of a link's DLL path: its extension replaced by ".ini".
std::string AdminLinkCfgFileOf(const std::string& DllPath);

// The link field code of a parameter file's tag ("PN" 100, "LN" 102, ...; upper-case letters);
// none for a tag that names no field ("XX", which names the command, among them).
std::optional<int32_t> LinkParamTagCode(std::string_view Tag);

// The link text of a parameter file: lines "<tag>=<value>" (tags of two letters, any case) ending
// at CR, LF or CR LF; "XX" names the command and drops the fields before it; without it the
// command is newpat. A value may hold no control character and, but for XX, no "|" or "~". None when
// the file cannot be opened, is a link, no regular file (a FIFO is never waited for) or larger
// than a parameter file can be (64 KiB), belongs to a user other than this one or root, or holds
// a line that is not of that form.
std::optional<std::string> LinkParamFileToCommand(const std::string& FileName);
// The same over the file's text.
std::optional<std::string> LinkParamTextToCommand(std::string_view Text);

}  // namespace orbenta
