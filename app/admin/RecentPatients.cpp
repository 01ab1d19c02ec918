/*
 * Turns recent-patient entries into single text values and back, and keeps them under numbered
 * keys of an ini section. Writing and reading have to stay in step: Quoted doubles the quote marks
 * that ReadQuotedField and ReadLastField turn back into one. AddRecentPatient does not edit a
 * single key; it reads the whole list, changes it in memory and rewrites the keys, so an entry
 * that does not parse is gone after the next save. The last functions build an entry's menu line.
 */
#include "app/admin/RecentPatients.h"

#include <algorithm>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/IsoDates.h"
#include "foundation/util/RecordKeys.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

std::string KeyOf(int32_t Number) { return "Patient" + std::to_string(Number); }

std::string Quoted(const std::string& Text)
{
    std::string out = "\"";
    for (const char c : Text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// The ID field, from the start of Text: a quoted text whose doubled quote marks stand for one.
// It ends at a quote mark followed by "," or the end; a lone quote mark elsewhere is a character
// of an older, undoubled value. Rest receives what follows the separating ",".
std::string ReadQuotedField(std::string_view Text, std::string_view& Rest)
{
    if (Text.empty() || Text.front() != '"') {
        // Unquoted: up to the next ",".
        const size_t comma = Text.find(',');
        Rest = comma == std::string_view::npos ? std::string_view{} : Text.substr(comma + 1);
        return std::string(Text.substr(0, comma));
    }
    // For "A""B","Cap" the pair at index 2 adds one quote mark, the mark at index 5 stands before
    // a comma and ends the field, and Rest starts at index 7: the field is A"B and Rest is "Cap".
    std::string field;
    size_t i = 1;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c == '"') {
            if (i + 1 < Text.size() && Text[i + 1] == '"') {
                field += '"';
                i += 2;
                continue;
            }
            if (i + 1 == Text.size() || Text[i + 1] == ',') {
                Rest = i + 1 == Text.size() ? std::string_view{} : Text.substr(i + 2);
                return field;
            }
        }
        field += c;
        ++i;
    }
    // No closing quote mark was found: all of the text went into the ID and nothing is left for
    // the caption.
    Rest = {};
    return field;
}

// The caption: the rest without its enclosing quote marks, doubled ones read as one.
std::string ReadLastField(std::string_view Text)
{
    // The caption is the last field, so commas in it need no care. The value "Say ""hi""" becomes
    // Say "hi".
    if (Text.size() >= 2 && Text.front() == '"' && Text.back() == '"') Text = Text.substr(1, Text.size() - 2);
    std::string field;
    for (size_t i = 0; i < Text.size(); ++i) {
        field += Text[i];
        if (Text[i] == '"' && i + 1 < Text.size() && Text[i + 1] == '"') ++i;
    }
    return field;
}

}  // namespace

std::string FormatRecentPatient(const TRecentPatient& Entry)
{
    return DateTimeToIsoStr(Entry.SavedTime) + "," + std::to_string(Entry.ClinicID) + "," + Quoted(Entry.PatientID) +
           "," + Quoted(Entry.Caption);
}

TRecentParse ParseRecentPatient(std::string_view Value, TRecentPatient& Entry)
{
    if (Value.empty()) return TRecentParse::Empty;
    // Cleared only after the empty check, so Empty leaves the caller's Entry as it was, while
    // BadClinic returns with the ID and caption blank.
    Entry = {};
    const size_t first = Value.find(',');
    Entry.SavedTime = IsoStrToDateTime(Value.substr(0, first), false);
    std::string_view rest = first == std::string_view::npos ? std::string_view{} : Value.substr(first + 1);
    const size_t second = rest.find(',');
    if (!TryStrToInt(rest.substr(0, second), Entry.ClinicID)) return TRecentParse::BadClinic;
    rest = second == std::string_view::npos ? std::string_view{} : rest.substr(second + 1);
    std::string_view caption;
    Entry.PatientID = ReadQuotedField(rest, caption);
    Entry.Caption = ReadLastField(caption);
    return TRecentParse::Read;
}

int32_t ReadMaxSaves(const TCustomIniFile& Ini)
{
    return std::max(0, Ini.ReadInteger(RecentPatientsSection, "MaxSaves", DefaultMaxSaves));
}

bool ReadRecentPatient(int32_t Number, const TCustomIniFile& Ini, TRecentPatient& Entry)
{
    switch (ParseRecentPatient(Ini.ReadString(RecentPatientsSection, KeyOf(Number), ""), Entry)) {
    case TRecentParse::Read: return true;
    case TRecentParse::Empty: return false;
    case TRecentParse::BadClinic: break;
    }
    // Shown once per damaged entry, so reading a list with two of them brings up two messages.
    AppMessageDlg("Error in saved recent patient info.", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

std::vector<TNumberedRecentPatient> ReadRecentPatients(const TCustomIniFile& Ini)
{
    std::vector<TNumberedRecentPatient> entries;
    const int32_t maxSaves = ReadMaxSaves(Ini);
    for (int32_t number = 1; number <= maxSaves; ++number) {
        TRecentPatient entry;
        if (ReadRecentPatient(number, Ini, entry)) entries.push_back({number, std::move(entry)});
    }
    return entries;
}

void AddRecentPatient(TCustomIniFile& Ini, int32_t ClinicID, const std::string& PatientID,
                      const std::string& Caption, TDateTime Now)
{
    const int32_t maxSaves = ReadMaxSaves(Ini);
    std::vector<TRecentPatient> list;
    for (auto& numbered : ReadRecentPatients(Ini)) list.push_back(std::move(numbered.Entry));
    if (maxSaves > 0 && static_cast<int32_t>(list.size()) == maxSaves) list.erase(list.begin());
    // Only the newest entry is compared: opening A, then B, then A again keeps A twice.
    if (!list.empty() && list.back().ClinicID == ClinicID && list.back().PatientID == PatientID) {
        list.back().SavedTime = Now;
        list.back().Caption = Caption;
    } else {
        list.push_back({Now, ClinicID, PatientID, Caption});
    }
    // Gaps close here: with MaxSaves 5 and only keys 1 and 3 filled, a new patient gives keys 1 to
    // 3 and empties 4 and 5. With MaxSaves 0 no key is written.
    for (int32_t number = 1; number <= maxSaves; ++number) {
        const size_t index = static_cast<size_t>(number - 1);
        Ini.WriteString(RecentPatientsSection, KeyOf(number), index < list.size() ? FormatRecentPatient(list[index]) : "");
    }
    Ini.UpdateFile();
}

std::string RecentPatientCaptionFormat(const std::string& FirstDateText)
{
    // A first date text of 19 characters gives "%-29s%d:%s: %s". The left-aligned field keeps the
    // clinic numbers in one column when later date texts differ a little in length.
    return "%-" + std::to_string(FirstDateText.size() + 10) + "s%d:%s: %s";
}

std::string RecentPatientMenuCaption(const std::string& Format, const std::string& DateText,
                                     const TRecentPatient& Entry)
{
    return orbenta::Format(Format, DateText, Entry.ClinicID, UnpadIdKey(Entry.PatientID), Entry.Caption);
}

std::string RecentPatientDateText(TDateTime SavedTime) { return FormatDateTime("c", SavedTime); }

}  // namespace orbenta
