/*
 * Splits a link text into a command name and numbered fields, reads typed values from those
 * fields, and builds a link text from a parameter file. ParseLinkText keeps the fields as raw
 * bytes in written order until it has found the flags in field 10, because these decide the code
 * page of the values; only then does it decode them and build the map that the field readers
 * search. LinkParamFileToCommand works towards the same format: it reads the file and has its
 * lines turned into a text that ParseLinkText accepts. Apart from the system's code page and
 * today's date, the results depend on the arguments and the files named.
 */
#include "links/command/LinkCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "foundation/util/LogCategories.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Serves both as the limit given when the file is opened and as the size of the read buffer.
constexpr size_t MaxParamFileSize = 64 * 1024;

struct TTag {
    const char* Tag;
    int32_t Code;
};

// The array size has to match the number of entries: a spare element would have a null Tag, which
// LinkParamTagCode would compare as a string. Tags are in upper case because that comparison is
// exact.
constexpr std::array<TTag, 32> Tags{{
    {"FL", 10},  {"IX", 11},  {"PN", 100}, {"FN", 101}, {"LN", 102}, {"BD", 103}, {"SX", 104},
    {"ST", 105}, {"PC", 106}, {"CT", 107}, {"CN", 108}, {"TL", 109}, {"FX", 110}, {"EM", 111},
    {"PT", 112}, {"SN", 113}, {"OR", 115}, {"DG", 116}, {"PI", 200}, {"PS", 201}, {"OP", 300},
    {"TF", 400}, {"B1", 401}, {"B2", 402}, {"B3", 403}, {"B4", 404}, {"B5", 405}, {"B6", 406},
    {"B7", 407}, {"B8", 408}, {"B9", 409}, {"B0", 410},
}};

// The fields in the order written, values as they came.
using TRawFields = std::vector<std::pair<std::string, std::string>>;

// Reads "|100~4711|107~Oslo" as ("100", "4711") and ("107", "Oslo"). Reading stops at the first
// part that is not a bar, digits and "~", and the fields before it are kept. A value may be empty
// or hold "~", since only a bar ends it.
TRawFields ReadRawFields(std::string_view Text)
{
    TRawFields fields;
    while (!Text.empty() && Text.front() == '|') {
        // The count includes the bar, so 1 means that no digit followed and the code itself is one
        // character shorter.
        size_t digits = 1;
        while (digits < Text.size() && std::isdigit(static_cast<unsigned char>(Text[digits]))) ++digits;
        if (digits == 1 || digits >= Text.size() || Text[digits] != '~') break;
        std::string code(Text.substr(1, digits - 1));
        Text.remove_prefix(digits + 1);
        const size_t end = Text.find('|');
        fields.emplace_back(std::move(code), std::string(Text.substr(0, end)));
        // The bar stays at the front, because the loop takes it as the start of the next field.
        Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end);
    }
    return fields;
}

TLinkFields FieldMap(TRawFields Fields)
{
    TLinkFields map;
    for (auto& [code, value] : Fields) {
        // The last of several fields with the same code wins; the earlier value survives only in
        // the log.
        if (const auto old = map.find(code); old != map.end())
            LogLink("Duplicate field " + code + " ('" + old->second + "') replaced by '" + value + "'", llInfo);
        map[code] = std::move(value);
    }
    return map;
}

// Text in the code page as UTF-8; false when the text holds a byte sequence the code page does
// not define.
bool DecodeCodePage(std::string_view Text, int CodePage, std::string& Utf8)
{
    if (!IsCodePageSupported(CodePage)) return false;
    Utf8 = CodePageToUtf8(Text, CodePage);
    // Valid UTF-8 comes back unchanged, so a comparison finds faults and still accepts a text that
    // really holds the replacement character. For the other code pages that character in the
    // result marks an undefined byte.
    if (CodePage == CodePageUtf8) return Utf8 == Text;
    return Utf8.find("\xEF\xBF\xBD") == std::string::npos;
}

// Removes control characters as well as blanks at both ends. The unsigned casts keep bytes from
// 0x80 up from counting as smaller than a blank.
std::string_view TrimView(std::string_view Text)
{
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
    return Text;
}

// "yyyy-mm-dd" gives "-", while a format of letters only gives the default.
char FirstNonLetter(const std::string& Format, char Default)
{
    for (const char c : Format)
        if (!std::isalpha(static_cast<unsigned char>(c))) return c;
    return Default;
}

// The order of day, month and year in a date format ("dmy", "ymd", ...); a part the format
// leaves out follows in the order day, month, year.
std::string DateOrder(const std::string& Format)
{
    // Only the first occurrence of a letter counts, so "dd.mm.yyyy" gives "dmy" and "mm/yy" gives
    // "myd". The result has exactly three parts, on which ReadLinkDate relies when it hands out
    // the numbers.
    std::string order;
    for (const char c : Format) {
        const char part = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((part == 'd' || part == 'm' || part == 'y') && order.find(part) == std::string::npos) order += part;
    }
    for (const char part : {'d', 'm', 'y'})
        if (order.find(part) == std::string::npos) order += part;
    return order;
}

// The digits are counted because leading zeros matter for a year: "05" falls into the two-digit
// window, "0005" is the year 5.
struct TNumber {
    int32_t Value = 0;
    int32_t Digits = 0;
};

// Numbers of at most four digits, each separated from the next by one separator.
template <class IsSeparator>
bool ReadNumbers(std::string_view Text, const IsSeparator& Separator, std::vector<TNumber>& Numbers)
{
    while (!Text.empty()) {
        TNumber number;
        while (!Text.empty() && std::isdigit(static_cast<unsigned char>(Text.front()))) {
            // The limit also keeps the value far from overflowing.
            if (++number.Digits > 4) return false;
            number.Value = number.Value * 10 + (Text.front() - '0');
            Text.remove_prefix(1);
        }
        if (number.Digits == 0) return false;
        Numbers.push_back(number);
        if (Text.empty()) break;
        // A separator at the end is refused here. Two in a row fail in the next pass, which then
        // finds no digit.
        if (!Separator(Text.front()) || Text.size() == 1) return false;
        Text.remove_prefix(1);
    }
    return !Numbers.empty();
}

}  // namespace

bool IsLinkInfo(std::string_view Text) { return Text.starts_with("%OBCMD%=") || Text.starts_with("%%OBCMD%%="); }

void NormalizeLinkQuotes(std::string& Value)
{
    // The marks of the ANSI code page 0x91 to 0x94 as they arrive in UTF-8.
    static constexpr std::pair<const char*, char> Quotes[] = {
        {"\xE2\x80\x98", '\''}, {"\xE2\x80\x99", '\''}, {"\xE2\x80\x9C", '"'}, {"\xE2\x80\x9D", '"'}};
    // Each mark is three bytes long and becomes one, so the search goes on directly behind the
    // replacement.
    for (const auto& [mark, plain] : Quotes)
        for (size_t at = Value.find(mark); at != std::string::npos; at = Value.find(mark, at + 1))
            Value.replace(at, 3, 1, plain);
}

int LinkOemCodePage(int AnsiCodePage)
{
    static constexpr std::pair<int, int> Pairs[] = {{1250, 852}, {1251, 866}, {1253, 737}, {1254, 857},
                                                    {1255, 862}, {1256, 720}, {1257, 775}, {1258, 1258},
                                                    {874, 874},  {932, 932},  {936, 936},  {949, 949},
                                                    {950, 950}};
    for (const auto& [ansi, oem] : Pairs)
        if (ansi == AnsiCodePage) return oem;
    // Every code page outside the table, 1252 among them, falls back to 850.
    return 850;
}

// Splits without decoding or changing quotes, so the values keep the bytes they came with.
TLinkFields ParseLinkFields(std::string_view FieldsText) { return FieldMap(ReadRawFields(FieldsText)); }

std::optional<TLinkCommand> ParseLinkText(std::string_view Text)
{
    // Only a missing prefix gives no command. A text that cannot be decoded still gives one, with
    // EncodingError set, so callers have to look at that before using the fields.
    if (!IsLinkInfo(Text)) return std::nullopt;
    Text.remove_prefix(Text.find('=') + 1);
    TLinkCommand command;
    const size_t bar = Text.find('|');
    const int ansi = AnsiCodePage();
    // Without a bar the position is the largest size_t, and the minimum then limits the name to
    // 256 bytes.
    if (!DecodeCodePage(Text.substr(0, std::min<size_t>(bar, 256)), ansi, command.Name))
        command.EncodingError = "The command name is not valid in code page " + std::to_string(ansi);
    for (char& c : command.Name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (bar != std::string_view::npos) command.FieldsText = std::string(Text.substr(bar));
    TRawFields fields = ReadRawFields(command.FieldsText);
    // The flags are digits in every code page; the last code 10 counts, as for every field.
    int32_t flags = 0;
    for (const auto& [code, value] : fields)
        if (code == "10" && !TryStrToInt(value, flags)) flags = 0;
    // The name has already been decoded with the ANSI page, since the flags that choose the OEM
    // page come after it. They apply to all fields, including those written before field 10.
    const int codePage = (flags & LinkFlagOemText) != 0 ? LinkOemCodePage(ansi) : ansi;
    for (auto& [code, value] : fields) {
        std::string text;
        if (!DecodeCodePage(value, codePage, text)) {
            // Only the first fault is kept. The field stays in the list with an empty value, and
            // the fields after it are still read.
            if (command.EncodingError.empty())
                command.EncodingError = "Field " + code + " is not valid in code page " + std::to_string(codePage);
            text.clear();
        }
        // Has to follow the decoding, because the marks are searched for as UTF-8 sequences.
        NormalizeLinkQuotes(text);
        value = std::move(text);
    }
    // The trace shows the fields as read, never bytes of another code page.
    std::string fieldsText;
    // One undecodable byte empties the whole trace text. The fields are copies, so replacing the
    // text they were read from does not touch them.
    command.FieldsText = DecodeCodePage(command.FieldsText, codePage, fieldsText) ? std::move(fieldsText) : std::string();
    // The map is built last so that the log of duplicate fields shows decoded values.
    command.Fields = FieldMap(std::move(fields));
    return command;
}

// Tells a missing field (false) from an empty one (true with an empty Value). MaxLen counts bytes,
// and 0 means no limit.
bool FindLinkField(const TLinkFields& Fields, int32_t Code, std::string& Value, size_t MaxLen)
{
    Value.clear();
    const auto found = Fields.find(std::to_string(Code));
    if (found == Fields.end()) return false;
    Value = found->second;
    if (MaxLen > 0 && Value.size() > MaxLen) {
        LogLink("Field too long: '" + Value + "'", llInfo);
        // A character is never cut in two.
        Value = TruncateUtf8(Value, MaxLen);
    }
    return true;
}

std::string GetLinkField(const TLinkFields& Fields, int32_t Code, size_t MaxLen)
{
    const auto found = Fields.find(std::to_string(Code));
    // A missing field and an empty one look the same here; FindLinkField tells them apart.
    if (found == Fields.end()) return {};
    std::string value = found->second;
    if (MaxLen > 0 && value.size() > MaxLen) {
        LogLink("Field too long: '" + value + "' ", llInfo);
        value = TruncateUtf8(value, MaxLen);
    }
    return value;
}

int32_t GetLinkFieldInt(const TLinkFields& Fields, int32_t Code)
{
    int32_t value = 0;
    // A missing field, a text that is no number and a real 0 all give 0.
    return TryStrToInt(GetLinkField(Fields, Code), value) ? value : 0;
}

// An empty result means that no fault was found, which includes an empty ID. The bar is refused
// because ReadRawFields would end the value there.
std::string LinkPatientIdFault(std::string_view Id)
{
    if (Id.size() > MaxLinkPatientIdBytes)
        return "The patient ID is longer than " + std::to_string(MaxLinkPatientIdBytes) + " characters";
    if (Id.find('|') != std::string_view::npos) return "The patient ID holds the character \"|\"";
    if (std::any_of(Id.begin(), Id.end(), [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }))
        return "The patient ID holds a control character";
    return {};
}

// Cuts an ID that is too long, so a length check has to use the uncut field.
std::string GetLinkPatientId(const TLinkFields& Fields) { return GetLinkField(Fields, 100, MaxLinkPatientIdBytes); }

bool StripStampSuffix(std::string& Value)
{
    // The size test comes first because the index would wrap around on a shorter text. "4711\B"
    // becomes "4711", and "\b" alone becomes empty.
    if (Value.size() < 2 || Value[Value.size() - 2] != '\\' || std::tolower(static_cast<unsigned char>(Value.back())) != 'b')
        return false;
    Value.resize(Value.size() - 2);
    return true;
}

// A missing or unreadable flags field counts as 0, so the window is shown unless the bit is set.
bool LinkShowsMainWindow(const TLinkFields& Fields) { return (GetLinkFieldInt(Fields, 10) & 0x4000) == 0; }

TLinkDateRead ReadLinkDate(std::string_view Value, const TLinkDateForms& Forms, TDateTime& Date)
{
    std::string text(TrimView(Value));
    if (text.empty()) return TLinkDateRead::NoDate;
    for (char& c : text)
        if (c == '.') c = Forms.Locale.DateSeparator;
    // A placeholder such as "00.00.0000" counts as no date, not as an error, so GetLinkDate uses
    // its default without a message.
    if (text.find_first_of("123456789") == std::string::npos) return TLinkDateRead::NoDate;

    std::string dateFormat = Forms.Locale.ShortDateFormat;
    char dateSeparator = Forms.Locale.DateSeparator;
    char timeSeparator = Forms.Locale.TimeSeparator;
    if (!Forms.LinkDateFormat.empty()) {
        dateFormat = Forms.LinkDateFormat;
        dateSeparator = FirstNonLetter(Forms.LinkDateFormat, '-');
        timeSeparator = FirstNonLetter(Forms.LinkTimeFormat, ':');
    }
    // The separator of the link's format, the user's, or the "." the practice program wrote.
    const auto isDateSeparator = [&](char c) { return c == dateSeparator || c == Forms.Locale.DateSeparator || c == '.'; };
    const auto isTimeSeparator = [&](char c) { return c == timeSeparator || c == ':'; };

    const size_t blank = text.find(' ');
    std::vector<TNumber> date;
    // Without a blank the position is npos and the whole text is the date; the time then stays
    // empty and counts as midnight.
    if (!ReadNumbers(std::string_view(text).substr(0, blank), isDateSeparator, date) || date.size() < 2 ||
        date.size() > 3)
        return TLinkDateRead::Invalid;
    std::vector<TNumber> time;
    if (blank != std::string::npos &&
        (!ReadNumbers(TrimView(std::string_view(text).substr(blank)), isTimeSeparator, time) || time.size() > 3))
        return TLinkDateRead::Invalid;

    uint16_t todayYear = 0, todayMonth = 0, todayDay = 0;
    // The current year stands in for a missing one and is the base for two-digit years.
    DecodeDate(orbenta::Date(), todayYear, todayMonth, todayDay);
    int32_t day = 0, month = 0, year = todayYear;
    int32_t yearDigits = 4;
    const std::string order = DateOrder(dateFormat);
    size_t next = 0;
    for (const char part : order) {
        // With two numbers the year is passed over without using one up: "24.12" in the order
        // "dmy" gives day 24, month 12 and the current year.
        if (part == 'y' && date.size() == 2) continue;
        const TNumber& number = date[next++];
        if (part == 'd') day = number.Value;
        if (part == 'm') month = number.Value;
        if (part == 'y') {
            year = number.Value;
            yearDigits = number.Digits;
        }
    }
    if (yearDigits <= 2) {
        // Puts the year into the hundred years that begin with first. With a current year of 2020
        // and a window of 50, first is 1970: 85 becomes 1985, while 30 becomes 1930, lies before
        // 1970 and moves to 2030.
        const int32_t first = todayYear - Forms.Locale.TwoDigitYearCenturyWindow;
        year += first / 100 * 100;
        if (year < first) year += 100;
    }
    const auto part = [&](size_t i) { return i < time.size() ? time[i].Value : 0; };
    // The ranges are checked before the casts to 16 bits. A day up to 31 passes for every month
    // here, so whether the month has that day is left to TryEncodeDateTime.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || part(0) > 23 || part(1) > 59 ||
        part(2) > 59)
        return TLinkDateRead::Invalid;
    return TryEncodeDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day),
                             static_cast<uint16_t>(part(0)), static_cast<uint16_t>(part(1)),
                             static_cast<uint16_t>(part(2)), 0, Date)
               ? TLinkDateRead::Read
               : TLinkDateRead::Invalid;
}

TDateTime GetLinkDate(const TLinkFields& Fields, int32_t Code, TDateTime Default, const TLinkDateForms& Forms,
                      const std::function<void(const std::string&)>& ShowError)
{
    const std::string value = GetLinkField(Fields, Code);
    TDateTime date = 0;
    switch (ReadLinkDate(value, Forms, date)) {
        case TLinkDateRead::Read: return date;
        case TLinkDateRead::NoDate: return Default;
        case TLinkDateRead::Invalid: break;
    }
    // Only an invalid date is reported, and an empty function leaves the message out. The default
    // is returned either way.
    if (ShowError)
        ShowError("Patient's birth date is improperly formatted:\r\n" + value +
                  "\r\nCheck the Date Format in the Regional Settings in the Control Panel.");
    return Default;
}

void AppendLinkAnswer(std::string& AnswerText, int32_t Result, const std::string& Answer)
{
    // A text longer than the prefix already holds an answer, so a line break goes in between.
    // Adding (1, "A") and (0, "B") to the bare prefix gives "1|A", a line break and "0|B" behind
    // it.
    if (AnswerText.size() > std::string_view(LinkAnswerPrefix).size()) AnswerText += "\r\n";
    AnswerText += std::to_string(Result) + "|" + Answer;
}

bool IsAcceptableAdminLinkCfgFile(const std::string& FileName)
{
    std::error_code ec;
    // The error code overload keeps a missing or unreachable file from throwing; it simply gives
    // false.
    return FileName.ends_with(".ini") && std::filesystem::is_regular_file(FileName, ec);
}

std::string AdminLinkCfgFileOf(const std::string& DllPath)
{
    // Without this test an empty path would become the file name ".ini".
    if (DllPath.empty()) return {};
    // File names keep their case here: another case names another file.
    return std::filesystem::path(DllPath).replace_extension(".ini").string();
}

std::optional<int32_t> LinkParamTagCode(std::string_view Tag)
{
    const auto known = std::find_if(Tags.begin(), Tags.end(), [&](const TTag& T) { return Tag == T.Tag; });
    if (known == Tags.end()) return std::nullopt;
    return known->Code;
}

// The lines "PN=4711" and "CT=Oslo" give "%OBCMD%=newpat|100~4711|107~Oslo". An empty text gives
// the bare newpat command.
std::optional<std::string> LinkParamTextToCommand(std::string_view Text)
{
    std::string command = "%OBCMD%=newpat";
    std::string fields;
    while (!Text.empty()) {
        // A line ends at CR, LF or CR LF, as every reader of the link's texts splits them.
        const size_t end = Text.find_first_of("\r\n");
        const std::string_view line = TrimView(Text.substr(0, end));
        const size_t next = end == std::string_view::npos ? Text.size()
                                                         : end + (Text.substr(end, 2) == "\r\n" ? 2 : 1);
        Text.remove_prefix(next);
        if (line.empty()) continue;
        // A line without "=" in third place refuses the whole text, while a well-formed line with
        // an unknown tag is only skipped further down.
        if (line.size() < 3 || line[2] != '=') return std::nullopt;
        std::string tag;
        for (const char c : line.substr(0, 2)) tag += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string_view value = line.substr(3);
        const std::optional<int32_t> code = LinkParamTagCode(tag);
        // XX has no entry in the table, so it has to be let through by name. Behind this line
        // every other tag has a code.
        if (tag != "XX" && !code) continue;
        // A field's value that holds what ends a value would name other fields or commands.
        const auto endsValue = [&tag](char c) {
            // The value of XX is a command with fields of its own, so the field marks are allowed
            // there.
            return static_cast<unsigned char>(c) < ' ' || c == '\x7f' || (tag != "XX" && (c == '|' || c == '~'));
        };
        if (std::any_of(value.begin(), value.end(), endsValue)) {
            LogLink("Link parameter line refused: a value may not hold \"|\", \"~\" or a control character: " + tag,
                    llInfo);
            return std::nullopt;
        }
        if (tag == "XX") {
            command = "%OBCMD%=" + std::string(value);
            // XX replaces the command and drops the fields collected so far; later lines still add
            // theirs. "XX=open|100~5" followed by "SX=M" gives "%OBCMD%=open|100~5|104~M".
            fields.clear();
            continue;
        }
        fields += "|" + std::to_string(*code) + "~" + std::string(value);
    }
    return command + fields;
}

std::optional<std::string> LinkParamFileToCommand(const std::string& FileName)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(FileName, MaxParamFileSize, error);
    if (fd < 0) {
        // A missing file is passed over without a log entry; other failures to open are logged.
        if (error != ENOENT)
            LogLink("Link parameter file refused (" + std::string(std::strerror(error)) + "): " + FileName, llInfo);
        return std::nullopt;
    }
    struct stat info {};
    std::string text(MaxParamFileSize, '\0');
    size_t filled = 0;
    // The owner is taken from the open descriptor, so it belongs to the very file that is read,
    // even if the name is given to another file meanwhile.
    bool read = ::fstat(fd, &info) == 0;
    // The practice program that starts this one runs as the same user; a file someone else put
    // there would open and create patients in this user's name.
    const bool trusted = read && (info.st_uid == ::geteuid() || info.st_uid == 0);
    // A read may return less than was asked for, so it is repeated until the end of the file or a
    // full buffer.
    while (read && trusted && filled < text.size()) {
        const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero is the end of the file. A negative count is a failure, and the part already
            // read is then discarded.
            read = n == 0;
            break;
        }
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!trusted) {
        LogLink("Link parameter file refused (owned by another user): " + FileName, llInfo);
        return std::nullopt;
    }
    if (!read) return std::nullopt;
    text.resize(filled);
    return LinkParamTextToCommand(text);
}

}  // namespace orbenta
