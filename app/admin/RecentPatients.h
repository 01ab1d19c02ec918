// The recent-patients list of this workplace: the last patients opened here, kept in the settings
// object "recentpatients" (group 6, section RecentPatients) as keys "Patient1" ... "Patient<MaxSaves>",
// oldest first.
//
// A value is `<saved time>,<clinic>,"<patient id>","<caption>"`. Quote marks inside the two texts
// are doubled, so an ID or caption holding "," or a quote mark reads back whole; values written
// before quote marks were doubled read as they always did. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TCustomIniFile;

struct TRecentPatient {
    TDateTime SavedTime = 0;
    int32_t ClinicID = 0;
    std::string PatientID;  // as kept in the patient record
    std::string Caption;
    friend bool operator==(const TRecentPatient&, const TRecentPatient&) = default;
};

inline constexpr const char* RecentPatientsSection = "RecentPatients";
inline constexpr int32_t DefaultMaxSaves = 10;

// The stored value of an entry.
std::string FormatRecentPatient(const TRecentPatient& Entry);

enum class TRecentParse { Empty, Read, BadClinic };
// Splits a stored value. A saved time that is not a date gives 0.
TRecentParse ParseRecentPatient(std::string_view Value, TRecentPatient& Entry);

// MaxSaves, at least 0.
int32_t ReadMaxSaves(const TCustomIniFile& Ini);
// Entry Number (1-based). An empty value gives false; a clinic that is not a number shows
// "Error in saved recent patient info." and gives false.
bool ReadRecentPatient(int32_t Number, const TCustomIniFile& Ini, TRecentPatient& Entry);

struct TNumberedRecentPatient {
    int32_t Number = 0;  // the key's number
    TRecentPatient Entry;
};
// Entries 1 ... MaxSaves that read, in key order (oldest first).
std::vector<TNumberedRecentPatient> ReadRecentPatients(const TCustomIniFile& Ini);

// Records the opened patient: the newest entry is refreshed when it is the same clinic and ID
// (case-sensitive), else a new entry is appended, the oldest dropped when the list was full; the
// keys 1 ... MaxSaves are rewritten (empty beyond the list) and the file stored.
void AddRecentPatient(TCustomIniFile& Ini, int32_t ClinicID, const std::string& PatientID,
                      const std::string& Caption, TDateTime Now);

// The menu caption of an entry: Format is built once from the first entry's date text as
// "%-<length + 10>s%d:%s: %s"; this fills it with the date text, clinic, unpadded ID and caption.
std::string RecentPatientCaptionFormat(const std::string& FirstDateText);
std::string RecentPatientMenuCaption(const std::string& Format, const std::string& DateText,
                                     const TRecentPatient& Entry);
// The saved time in the user's date-time form (the time only when it is not midnight).
std::string RecentPatientDateText(TDateTime SavedTime);

}  // namespace orbenta
