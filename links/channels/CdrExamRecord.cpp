/*
 * Cuts a fixed-width exam record into text fields and makes a link text and log lines of them. The
 * length is checked before a field is cut, but separators are checked only in CdrExamLinkText, so
 * a record can be read and logged and still yield no link text.
 */
#include "links/channels/CdrExamRecord.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

std::string CdrField(std::string_view Record, size_t Offset, size_t Length)
{
    // Offset must not lie beyond the record, or substr throws; the size check in ReadCdrExamRecord
    // sees to that. Without a zero byte find gives npos and the whole field stays.
    std::string_view field = Record.substr(Offset, Length);
    field = field.substr(0, field.find('\0'));
    return std::string(field);
}

bool IsSafeLinkValue(const std::string& Value)
{
    // Taken as unsigned, so that bytes from 0x80 up, as in UTF-8 umlauts, do not count as below
    // 0x20.
    for (const unsigned char c : Value)
        if (c == '|' || c == '~' || c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::optional<TCdrExamRecord> ReadCdrExamRecord(std::string_view Record)
{
    if (Record.size() < CdrExamRecordSize) return std::nullopt;
    TCdrExamRecord exam;
    exam.LastName = Trim(CdrField(Record, 0, 40));
    exam.FirstName = Trim(CdrField(Record, 40, 40));
    exam.PatientID = Trim(CdrField(Record, 80, 20));
    exam.Further = CdrField(Record, 100, 9);
    return exam;
}

std::optional<std::string> CdrExamLinkText(const TCdrExamRecord& Exam)
{
    for (const std::string* value : {&Exam.PatientID, &Exam.FirstName, &Exam.LastName})
        if (!IsSafeLinkValue(*value)) return std::nullopt;
    return "%OBCMD%=newpat|100~" + Exam.PatientID + "|101~" + Exam.FirstName + "|102~" + Exam.LastName;
}

std::string CdrExamLogLine(const std::string& Item, const TCdrExamRecord& Exam)
{
    return "dde: CDR " + Item + ": " + Exam.PatientID + ": '" + Exam.FirstName + "', '" + Exam.LastName + "', " +
           Exam.Further;
}

std::string CdrBadRecordLogLine(size_t Size)
{
    return "dde: CDR: bad record size. Must>=" + std::to_string(CdrExamRecordSize) + ", Is=" + std::to_string(Size) +
           ".";
}

}  // namespace orbenta
