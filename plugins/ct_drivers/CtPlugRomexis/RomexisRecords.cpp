/*
 * Converts between the texts of the Romexis database and the values the driver works with. The
 * functions share no state and touch neither database nor host: warnings are returned for the
 * caller to show, and unreadable texts are raised. Part does the cutting for the date and time, so
 * that short or odd texts end as a missing part instead of an access outside the string.
 */
#include "plugins/ct_drivers/CtPlugRomexis/RomexisRecords.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::CtPlugin {
namespace {

// Characters From .. From + Count - 1 (0-based) of Text as a number; blanks before the digits
// allowed (the padding of a right-aligned part); none when the part holds no digits or others.
std::optional<int> Part(const std::string& Text, size_t From, size_t Count)
{
    // substr throws when it starts beyond the end, so a text that is too short gives an empty
    // part: "201903" has no day.
    const std::string part = From < Text.size() ? Text.substr(From, Count) : std::string();
    size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    if (i == part.size()) return std::nullopt;
    int value = 0;
    for (; i < part.size(); ++i) {
        // Signs and blanks after a digit are refused too, so "-019" is no year.
        if (part[i] < '0' || part[i] > '9') return std::nullopt;
        // Callers ask for four characters at most, so the value stays within 9999 and cannot
        // overflow, nor be cut by the later casts to 16 bits.
        value = value * 10 + (part[i] - '0');
    }
    return value;
}

}  // namespace

std::string RomexisPatientId(TRomexisClinicIdMode Mode, int32_t CurrentClinic, int32_t FixedClinic,
                             const std::string& PatientNumber)
{
    switch (Mode) {
        case TRomexisClinicIdMode::Current: return Format("%d:%s", CurrentClinic, PatientNumber);
        case TRomexisClinicIdMode::Fixed: return Format("%d:%s", FixedClinic, PatientNumber);
        case TRomexisClinicIdMode::None: break;
    }
    // Reached for None and also for a value outside the enumeration.
    return PatientNumber;
}

TRomexisDateTime ReadRomexisDateTime(const std::string& Date, const std::string& Time)
{
    // "93015123" becomes " 93015123", so the hour reads " 9", which is 9. "5" becomes eight blanks
    // and a 5: the hour is all blank and the text is refused below.
    const std::string time = Time.size() < 9 ? std::string(9 - Time.size(), ' ') + Time : Time;
    const std::optional<int> year = Part(Date, 0, 4), month = Part(Date, 4, 2), day = Part(Date, 6, 2);
    const std::optional<int> hour = Part(time, 0, 2), minute = Part(time, 2, 2), second = Part(time, 4, 2),
                             milli = Part(time, 6, 3);
    if (!year || !month || !day || !hour || !minute || !second || !milli)
        throw Exception(Format("Romexis: Error reading image date+time: %s, %s", Date, Time));
    TRomexisDateTime result;
    TDateTime date = 0;
    // The parts are numbers by now but may name no real day: "20190230" leaves the date at 0 with
    // a warning, and the time is still used.
    if (!TryEncodeDate(static_cast<uint16_t>(*year), static_cast<uint16_t>(*month), static_cast<uint16_t>(*day), date)) {
        result.Warnings.push_back("Warning: date of Romexis CT recording invalid: " + Date);
        date = 0;
    }
    TDateTime clock = 0;
    if (!TryEncodeTime(static_cast<uint16_t>(*hour), static_cast<uint16_t>(*minute), static_cast<uint16_t>(*second),
                       static_cast<uint16_t>(*milli), clock)) {
        result.Warnings.push_back("Warning: time of Romexis CT recording invalid: " + Time);
        clock = 0;
    }
    // A TDateTime counts days, with the time of day as the fraction, so the two parts simply add
    // up.
    result.Value = date + clock;
    return result;
}

std::string RomexisDescription(const std::string& PixelSize)
{
    // The column is a number; a fractional size is cut to its whole micrometres, one no pixel can
    // have counts as 0.
    double size = 0;
    try {
        // stod reads a leading number and ignores what follows: "200.0" gives 200. It throws when
        // there is no number or it exceeds a double.
        size = std::stod(PixelSize);
    } catch (const std::exception&) {
        size = 0;
    }
    // stod also accepts "nan" and "inf". NaN passes both comparisons, hence isfinite; converting
    // such a value, or one too large, to int would be undefined.
    if (!std::isfinite(size) || size < 0 || size > 1e6) size = 0;
    return Format("%s [%dµm]", "Romexis", static_cast<int>(size));
}

}  // namespace orbenta::CtPlugin
