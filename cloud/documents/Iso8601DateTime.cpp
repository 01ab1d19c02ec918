/*
 * Splits ISO 8601 text into fields, shifts them between UTC and local time and writes them back as
 * text. Parse stores the pieces without checking calendar ranges; EncodeValue turns them into a
 * TDateTime, which ToDateTime and ToUtcDateTime shift when IsUtc calls for it and a date is set.
 * The shift goes through the C library's time_t, in whole seconds. ToIso8601 starts from
 * ToUtcDateTime.
 */
#include "cloud/documents/Iso8601DateTime.h"

#include <time.h>

#include <cstdio>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

constexpr const char* IsoParseErrorText = "Error parsing date time string";

// Trims leading spaces only, so a trailing one stays and later fails as a non-digit. Without
// DropEmpty there is at least one piece, even for empty text, which is why Parse can read
// seconds[0] unchecked.
std::vector<std::string_view> IsoSplitPieces(std::string_view Text, char Separator, bool DropEmpty)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = Text.find(Separator, start);
        std::string_view piece = Text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        if (!(DropEmpty && piece.empty())) pieces.push_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

uint16_t IsoDecimalPiece(std::string_view Piece)
{
    // Decimal digits only (the platform's conversion allows a sign, but no field is negative).
    uint32_t value = 0;
    bool any = false;
    for (char c : Piece) {
        if (c < '0' || c > '9') {
            any = false;
            break;
        }
        any = true;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Checked after each digit, so value cannot overflow its 32 bits: "65535" is accepted,
        // "65536" is refused.
        if (value > 0xFFFF) {
            any = false;
            break;
        }
    }
    if (!any) throw EConvertError("'" + std::string(Piece) + "' is not a valid integer value");
    return static_cast<uint16_t>(value);
}

// The C library applies the zone rules of the day in question (TZ), so a summer date gets the
// summer offset and a winter date the winter one.
struct tm IsoFieldsOf(TDateTime Value)
{
    uint16_t y, mo, d, h, mi, s, ms;
    DecodeDateTime(Value, y, mo, d, h, mi, s, ms);
    struct tm fields {};
    // struct tm counts years from 1900 and months from 0: May 2023 is tm_year 123 and tm_mon 4.
    // The milliseconds are dropped.
    fields.tm_year = y - 1900;
    fields.tm_mon = mo - 1;
    fields.tm_mday = d;
    fields.tm_hour = h;
    fields.tm_min = mi;
    fields.tm_sec = s;
    return fields;
}

TDateTime IsoValueOf(const struct tm& Fields)
{
    return EncodeDateTime(static_cast<uint16_t>(Fields.tm_year + 1900), static_cast<uint16_t>(Fields.tm_mon + 1),
                          static_cast<uint16_t>(Fields.tm_mday), static_cast<uint16_t>(Fields.tm_hour),
                          static_cast<uint16_t>(Fields.tm_min), static_cast<uint16_t>(Fields.tm_sec), 0);
}

bool IsoInRange(const struct tm& Fields) { return Fields.tm_year >= 1 - 1900 && Fields.tm_year <= 9999 - 1900; }

TDateTime IsoUtcToLocal(TDateTime Utc)
{
    struct tm fields = IsoFieldsOf(Utc);
    const time_t t = timegm(&fields);
    struct tm local {};
    // When the shift leaves the years 1 to 9999 the value comes back unshifted, which keeps
    // IsoValueOf from encoding a year outside them.
    if (localtime_r(&t, &local) == nullptr || !IsoInRange(local)) return Utc;
    return IsoValueOf(local);
}

TDateTime IsoLocalToUtc(TDateTime Local)
{
    struct tm fields = IsoFieldsOf(Local);
    fields.tm_isdst = -1;  // the zone rules decide whether daylight saving applies
    const time_t t = mktime(&fields);
    struct tm utc {};
    if (gmtime_r(&t, &utc) == nullptr || !IsoInRange(utc)) return Local;
    return IsoValueOf(utc);
}

}  // namespace

void TIso8601DateTime::Parse(std::string_view Text)
{
    // No field of an earlier text survives; a throw further down leaves the fields read up to
    // then.
    Clear();
    if (Text.empty()) return;
    const size_t t = Text.find('T');
    const std::string_view dateText = Text.substr(0, t);
    std::string_view timeText = t == std::string_view::npos ? std::string_view() : Text.substr(t + 1);

    if (!dateText.empty()) {
        // Empty date pieces are dropped, whereas empty time pieces are kept and fail in
        // IsoDecimalPiece.
        const auto pieces = IsoSplitPieces(dateText, '-', true);
        if (pieces.size() != 3) throw EConvertError(IsoParseErrorText);
        Year = IsoDecimalPiece(pieces[0]);
        Month = IsoDecimalPiece(pieces[1]);
        Day = IsoDecimalPiece(pieces[2]);
    }
    // The Z has to go before the split, or it would stay in the last piece and fail as a
    // non-digit. A zone offset is not cut off: "10:20:30+02:00" splits into four pieces and is
    // refused.
    if (const size_t z = timeText.find('Z'); z != std::string_view::npos) {
        IsUtc = true;
        timeText = timeText.substr(0, z);
    }
    if (!timeText.empty()) {
        const auto pieces = IsoSplitPieces(timeText, ':', false);
        if (pieces.size() != 3) throw EConvertError(IsoParseErrorText);
        Hour = IsoDecimalPiece(pieces[0]);
        Minute = IsoDecimalPiece(pieces[1]);
        const auto seconds = IsoSplitPieces(pieces[2], '.', false);
        if (seconds.size() > 2) throw EConvertError(IsoParseErrorText);
        Second = IsoDecimalPiece(seconds[0]);
        if (seconds.size() == 2) Millisecond = IsoDecimalPiece(seconds[1]);
    }
}

void TIso8601DateTime::SetDateTime(TDateTime Value, bool Utc)
{
    DecodeDateTime(Value, Year, Month, Day, Hour, Minute, Second, Millisecond);
    IsUtc = Utc;
}

TDateTime TIso8601DateTime::EncodeValue() const
{
    const TDateTime time = EncodeTime(Hour, Minute, Second, 0);
    // One non-zero date field counts as a date, so year 2023 with month 0 goes to EncodeDateTime
    // and is not taken for a time alone.
    return HasDate() ? EncodeDateTime(Year, Month, Day, Hour, Minute, Second, 0) : time;
}

TDateTime TIso8601DateTime::ToDateTime() const
{
    const TDateTime value = EncodeValue();
    // A time without a day has no zone rule to follow.
    return IsUtc && HasDate() ? IsoUtcToLocal(value) : value;
}

TDateTime TIso8601DateTime::ToUtcDateTime() const
{
    const TDateTime value = EncodeValue();
    return !IsUtc && HasDate() ? IsoLocalToUtc(value) : value;
}

std::string TIso8601DateTime::ToIso8601() const
{
    uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    const TDateTime utc = ToUtcDateTime();
    DecodeTime(utc, h, mi, s, ms);
    if (HasDate()) DecodeDate(utc, y, mo, d);
    char text[64] = "";
    int length = 0;
    // Without a date, length stays 0 and the time part starts the text; a value with neither part
    // gives an empty string.
    if (y != 0 || mo != 0 || d != 0) length = std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", y, mo, d);
    if (h != 0 || mi != 0 || s != 0)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "T%.2d:%.2d:%.2d.%.3dZ", h, mi, s, ms);
    return text;
}

}  // namespace orbenta
