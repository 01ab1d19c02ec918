/*
 * Counts images per class from their pocket indexes, turns the counts into button picture numbers
 * and words the time-range tabs. The functions keep no patient data: what they need comes in as
 * arguments. Both tab functions rely on DateRangeText, where 0 stands for a missing date and an
 * unshowable date gives none.
 */
#include "app/mainwindow/StatusViewTexts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orbenta {

namespace {

// Whether the value is a date of years 1 to 9999, which the date texts can show.
bool IsCalendarDate(TDateTime Value)
{
    // The upper bound is the midnight after 31 December 9999 and is itself excluded, so any time
    // of day on that last day still passes.
    static const TDateTime first = EncodeDate(1, 1, 1);
    static const TDateTime last = EncodeDate(9999, 12, 31) + 1;
    return std::isfinite(Value) && Value >= first && Value < last;
}

// "%s  ---  %s  " with the dates that are not 0; none when one cannot be formatted.
std::optional<std::string> DateRangeText(TDateTime Start, TDateTime End, const TFormatSettings& Format)
{
    try {
        const auto date = [&](TDateTime Value) { return FormatDateTime(Format.ShortDateFormat, Value, Format); };
        if (Start == 0 && End == 0) return std::string();
        // 0 is exempt because it means no date; one other value outside the calendar drops the
        // whole text, even when its partner is fine.
        if ((Start != 0 && !IsCalendarDate(Start)) || (End != 0 && !IsCalendarDate(End))) return std::nullopt;
        if (Start == 0) return date(End) + "  ";
        if (End == 0) return date(Start) + "  ";
        return date(Start) + "  ---  " + date(End) + "  ";
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

int32_t CountImagesInRange(const std::vector<int32_t>& PocketIndexes, int32_t Low, int32_t High)
{
    return static_cast<int32_t>(
        std::count_if(PocketIndexes.begin(), PocketIndexes.end(), [&](int32_t i) { return i >= Low && i <= High; }));
}

TImageClassCounts CountImagesByClass(const std::vector<int32_t>& PocketIndexes)
{
    // The bounds are inclusive and do not overlap: 9999 is an X-ray, 10000 is colour. A negative
    // index, or one from 23000 up, counts nowhere.
    TImageClassCounts counts;
    counts.Xray = CountImagesInRange(PocketIndexes, 0, 9999);
    counts.Colour = CountImagesInRange(PocketIndexes, 10000, 19999);
    counts.Documents = CountImagesInRange(PocketIndexes, 20000, 20999);
    counts.Implant = CountImagesInRange(PocketIndexes, 21000, 21999);
    counts.Ortho = CountImagesInRange(PocketIndexes, 22000, 22999);
    return counts;
}

TStatusViewButtonImages StatusViewButtonImages(const TImageClassCounts& Counts, bool Ct2dImages, bool CtRecordings,
                                               int32_t FileCount)
{
    TStatusViewButtonImages images;
    // The comparison adds 0 or 1, so five X-rays turn picture 1 into 2, just as one does.
    images.Xrays += Counts.Xray > 0;
    images.Colour += Counts.Colour > 0;
    images.Implant += Counts.Implant > 0;
    images.Ortho += Counts.Ortho > 0;
    images.Docs += Counts.Documents > 0;
    // 2D images win when the patient has recordings too.
    images.CtView = Ct2dImages ? 61 : CtRecordings ? 52 : 51;
    images.Files = FileCount > 0 ? 31 : 30;
    return images;
}

std::optional<std::string> TimeRangeTabText(TDateTime Start, TDateTime End, const TFormatSettings& Format)
{
    try {
        if (Start != 0 && End != 0 && IsCalendarDate(Start) && IsCalendarDate(End)) {
            uint16_t startYear, startMonth, startDay, endYear, endMonth, endDay;
            DecodeDate(Start, startYear, startMonth, startDay);
            DecodeDate(End, endYear, endMonth, endDay);
            // The start must be exactly midnight, but the end may have any time on 31 December. A
            // start at 08:00 on 1 January therefore shows both dates.
            const bool yearStart = startMonth == 1 && startDay == 1 && Start == std::floor(Start);
            if (yearStart && endYear == startYear && endMonth == 12 && endDay == 31)
                return std::to_string(startYear) + "  ";
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return DateRangeText(Start, End, Format);
}

std::string AllImagesTabText(bool PatientOpen, const std::optional<std::pair<TDateTime, TDateTime>>& OldestNewest,
                             const std::string& All, const TFormatSettings& Format)
{
    if (!PatientOpen) return "---";
    if (!OldestNewest) return std::string();
    // An unshowable date leaves All and one blank here, whereas a range tab would get none.
    return All + " " + DateRangeText(OldestNewest->first, OldestNewest->second, Format).value_or(std::string());
}

}  // namespace orbenta
