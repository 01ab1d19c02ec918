// What the Romexis driver reads from and sends to the Romexis database: the patient ID Romexis
// knows the patient by, the two statements, and the recording date and time texts of a row.
// Rows come from a database other programs write: the texts are read only within their fixed
// character positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisCfg.h"

namespace orbenta::CtPlugin {

// The clinic name of the Romexis installation.
inline constexpr const char* RomexisClinicSql = "select string_value from rba_local_setting where skey=47";
// The patient's CT volumes; its one parameter is the Romexis patient ID.
inline constexpr const char* RomexisVolumesSql =
    "select image_id,image_date,image_time,pixel_size from rim_image_info i left join rrm_person p on "
    "p.person_id=i.patient_id where external_id=? and image_type=5";

// The patient number alone, or "<clinic>:<patient number>" with the current or the fixed clinic.
std::string RomexisPatientId(TRomexisClinicIdMode Mode, int32_t CurrentClinic, int32_t FixedClinic,
                             const std::string& PatientNumber);

struct TRomexisDateTime {
    TDateTime Value = 0;
    // The warnings to show: an impossible date or time counts as 0.
    std::vector<std::string> Warnings;
};

// "yyyymmdd" and the time "hhnnsszzz" right-aligned in nine characters (a blank before an hour
// below ten). A part that is no number raises "Romexis: Error reading image date+time: <date>,
// <time>".
TRomexisDateTime ReadRomexisDateTime(const std::string& Date, const std::string& Time);

// "Romexis [<pixel size>µm]"; a pixel size that is no number counts as 0.
std::string RomexisDescription(const std::string& PixelSize);

}  // namespace orbenta::CtPlugin
