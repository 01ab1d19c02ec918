// The exam record that practice programs written for another X-ray program poke at its exam
// items, and the newpat link text the emulation makes of it. The record is outside input: its
// length is checked and its names must not carry a field or line of their own into the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orbenta {

// The shortest record: last name (40 bytes), first name (40), patient ID (20), a further field (9),
// each padded with blanks.
inline constexpr size_t CdrExamRecordSize = 109;

struct TCdrExamRecord {
    std::string LastName;   // trimmed
    std::string FirstName;  // trimmed
    std::string PatientID;  // trimmed
    std::string Further;    // as sent, logged only
};

// The fields of Record; none when it is shorter than CdrExamRecordSize. Bytes beyond are ignored;
// a text field ends at its first zero byte.
std::optional<TCdrExamRecord> ReadCdrExamRecord(std::string_view Record);

// "%OBCMD%=newpat|100~<id>|101~<first>|102~<last>"; none when a value holds "|" or "~" (they would
// end the value) or a control character (a line break would start a command of its own).
std::optional<std::string> CdrExamLinkText(const TCdrExamRecord& Exam);

// The log line of a record of the item ("readexam" or "newexam"): "dde: CDR newexam: <id>:
// '<first>', '<last>', <further>".
std::string CdrExamLogLine(const std::string& Item, const TCdrExamRecord& Exam);

// "dde: CDR: bad record size. Must>=109, Is=<size>."
std::string CdrBadRecordLogLine(size_t Size);

}  // namespace orbenta
