/*
 * Turns stored DICOM values into C++ values and back, and creates a value object for a VR code.
 * Text values keep their raw string; getters check and convert it on demand, and only validation
 * mode 1 makes the length and character checks raise. Binary values are a range of a stream,
 * borrowed or owned, while sequences hold lists of elements that may be owned item by item.
 * Cloning creates an object for the same VR and options and then calls Assign, which accepts only
 * the exact same class and copies streams and sequence items in depth.
 */
#include "imaging/dicom/DicomVr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/util/NumberTexts.h"
#include "imaging/dicom/DicomDataElements.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kCsChars = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
constexpr std::string_view kDsChars = " +-.0123456789Ee";
constexpr std::string_view kIsChars = " +-0123456789";
// The colon admits the HH:MM:SS form. Blanks and '-' pass this check too, and the time parser
// skips them.
constexpr std::string_view kTmChars = " -.0123456789:";
constexpr std::string_view kUiChars = ".0123456789";
// The limit SetValue shortens a number to, the same 16 characters that GetValue accepts for a
// decimal string.
constexpr size_t kMaxDecimalStringLength = 16;

// Milliseconds of a fraction of a second given by its digits (0.d1..dn s), rounded half to even.
uint16_t FractionToMilliseconds(std::string_view digits)
{
    uint32_t micro = 0;
    // Missing digits count as zeros, so "5" becomes 500000 microseconds and an empty fraction
    // becomes 0. The digits must already be known to be '0' to '9'.
    for (size_t i = 0; i < 6; ++i) micro = micro * 10 + (i < digits.size() ? static_cast<uint32_t>(digits[i] - '0') : 0);
    uint32_t ms = micro / 1000;
    const uint32_t rest = micro % 1000;
    // An exact half goes to the even neighbour: "1235" gives 123 with rest 500 and becomes 124,
    // while "1225" stays 122.
    if (rest > 500 || (rest == 500 && (ms & 1) != 0)) ++ms;
    // The cap stops a fraction from carrying into the seconds: "9996" would round to 1000 and is
    // held at 999.
    return static_cast<uint16_t>(std::min<uint32_t>(ms, 999));
}

// The time parser: fields 0 hours, 1 minutes, 2 seconds, 3 fraction, 4 done; the form is
// undecided (0), without colons (1, HHMMSS) or with colons (2, HH:MM:SS).
class TTimeParser {
public:
    // Keeps only a view, so the text must outlive the parser. The state is not reset after a
    // parse, so each text needs a new parser.
    explicit TTimeParser(std::string_view text) : text_(text) {}

    TDateTime Parse(const TDicomVR_TM& owner)
    {
        // Only errors in the form are translated here, into one message that shows the whole text.
        // The range of the parts, such as hour 25, is left to EncodeTime outside the try block, so
        // its error passes through as it is.
        try {
            for (char c : text_) Feed(c);
            End();
        } catch (const FormatError&) {
            throw EDicomVrException(Format("TDicomVR_TM.GetValue: Invalid format (\"%s\")", text_), owner.VR,
                                    owner.ClassName());
        }
        return EncodeTime(fields_[0], fields_[1], fields_[2], fields_[3]);
    }

private:
    struct FormatError {};

    void Feed(char c)
    {
        if (field_ == 4) throw FormatError{};
        if (c >= '0' && c <= '9') {
            FeedDigit(c);
        } else if (c == ':') {
            // The first colon settles the form and is accepted only after exactly two hour digits.
            // Once a third digit has chosen the form without colons, a colon is an error.
            if (form_ == 0 && field_ == 0 && digits_.size() == 2) {
                form_ = 2;
                CloseField();
                field_ = 1;
            } else if (form_ == 2 && field_ == 1) {
                CloseField();
                field_ = 2;
            } else {
                throw FormatError{};
            }
        } else if (c == '.') {
            // A fraction may follow only the seconds, so "1230.5" is refused. The seconds are
            // closed before the field changes, because CloseField stores into the current field.
            if (field_ != 2 || form_ == 0) throw FormatError{};
            CloseField();
            field_ = 3;
        }
        // Any other character (blank, '-') is skipped.
    }

    // Adds a digit to the current field. Without colons, fields have no separator, so a digit that
    // arrives after two others closes the field and is fed again as the first of the next. For
    // "1230", the '3' stores hour 12 and starts the minutes. After the seconds, this step leads
    // into the fraction even without a dot.
    void FeedDigit(char c)
    {
        if (form_ == 0) {
            if (field_ != 0) throw FormatError{};
            if (digits_.size() == 2) {
                form_ = 1;
                CloseField();
                field_ = 1;
                FeedDigit(c);
                return;
            }
        } else if (form_ == 1 && (field_ == 1 || field_ == 2) && digits_.size() == 2) {
            CloseField();
            ++field_;
            FeedDigit(c);
            return;
        }
        digits_ += c;
    }

    void End()
    {
        // The last field has no separator after it and is closed here. Hours alone, as in "12",
        // are refused because field 0 was never left; hours with minutes are enough, and the
        // seconds then stay 0.
        if (field_ < 1 || field_ > 3) throw FormatError{};
        CloseField();
        field_ = 4;
    }

    void CloseField()
    {
        if (field_ <= 2) {
            // Both digits are required, so "1:30" and "12:3" fail. This also catches a field with
            // three digits in the colon form, where FeedDigit does not split.
            if (digits_.size() != 2) throw FormatError{};
            fields_[field_] = static_cast<uint16_t>((digits_[0] - '0') * 10 + (digits_[1] - '0'));
        } else {
            if (digits_.size() > 6) throw FormatError{};
            fields_[3] = FractionToMilliseconds(digits_);
        }
        digits_.clear();
    }

    std::string_view text_;
    int field_ = 0;
    int form_ = 0;
    std::string digits_;
    uint16_t fields_[4] = {0, 0, 0, 0};
};

}  // namespace

// The first letter is in the low byte: 0x4241 gives "AB".
std::string DicomVrToStr(uint16_t vr)
{
    return std::string{static_cast<char>(vr & 0xFF), static_cast<char>(vr >> 8)};
}

std::string DicomTagToStr(uint32_t tag)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // Filling with colons leaves the separator at index 4 once the eight hex digits are written.
    // The group comes from the upper 16 bits, so 0x7FE00010 becomes "7fe0:0010".
    std::string text(9, ':');
    for (int i = 0; i < 4; ++i) {
        text[static_cast<size_t>(3 - i)] = kHex[(tag >> (16 + 4 * i)) & 0xF];
        text[static_cast<size_t>(8 - i)] = kHex[(tag >> (4 * i)) & 0xF];
    }
    return text;
}

// Tells which padding belongs to a VR. An unknown code raises here, while CreateDicomVr answers
// null for it, so a new VR needs a case in both switches.
int DicomGetPaddingType(uint16_t vr)
{
    switch (vr) {
    case DicomVr::AE: case DicomVr::AS: case DicomVr::CS: case DicomVr::DA: case DicomVr::DS:
    case DicomVr::DT: case DicomVr::IS: case DicomVr::LO: case DicomVr::LT: case DicomVr::PN:
    case DicomVr::SH: case DicomVr::ST: case DicomVr::TM: case DicomVr::UC: case DicomVr::UR:
    case DicomVr::UT:
        return DicomPaddingSpace;
    case DicomVr::UI: case DicomVr::OB:
        return DicomPaddingZero;
    case DicomVr::OD: case DicomVr::OF: case DicomVr::OL: case DicomVr::OW: case DicomVr::UN:
    case DicomVr::FD: case DicomVr::FL: case DicomVr::UL: case DicomVr::SL: case DicomVr::US:
    case DicomVr::SS: case DicomVr::AT: case DicomVr::SQ:
        return DicomPaddingNone;
    default:
        throw Exception(Format("GetPaddingType: unknown for valuetype %s", DicomVrToStr(vr)));
    }
}

// --- TDicomVrBase -------------------------------------------------------------------------------

std::unique_ptr<TDicomVrBase> TDicomVrBase::Clone() const
{
    // The copy gets the same options pointer, not options of its own. Assign compares exact
    // classes, so this relies on a VR code leading to the class of the original.
    auto copy = Create(VR, Options);
    copy->Assign(*this);
    return copy;
}

// Must not return: the Assign methods cast the other value right after calling it, and that cast
// is valid only when the classes match.
void TDicomVrBase::AssignError(const TDicomVrBase& other) const
{
    throw EConvertError(Format("Cannot assign a %s to a %s", other.ClassName(), ClassName()));
}

// --- Text values --------------------------------------------------------------------------------

void TDicomStringVR::Assign(const TDicomVrBase& other)
{
    if (typeid(other) != typeid(*this)) AssignError(other);
    Value = static_cast<const TDicomStringVR&>(other).Value;
}

// Outside validation mode 1 the text comes back unchecked, so callers must still cope with
// malformed text. A maxLength of 0 means no limit, and lengths count bytes.
std::string TDicomStringVR::CheckValue(std::string_view text, int maxLength, std::string_view allowed) const
{
    if (GetValidationMode() != 1) return std::string(text);
    if (maxLength > 0 && text.size() > static_cast<size_t>(maxLength))
        throw EDicomVrException(Format("\"%s\" exceeds maximum length of %d characters", text, maxLength), VR,
                                ClassName());
    for (char c : text) {
        if (allowed.find(c) == std::string_view::npos)
            throw EDicomVrException(Format("\"%s\" contains invalid character \"%s\"", text, std::string(1, c)), VR,
                                    ClassName());
    }
    return std::string(text);
}

std::string TDicomStringVR::CheckFixedValue(std::string_view text, int length, std::string_view allowed) const
{
    if (GetValidationMode() != 1) return std::string(text);
    if (text.size() > static_cast<size_t>(length))
        throw EDicomVrException(Format("\"%s\" should have %d characters", text, length), VR, ClassName());
    // The length has been tested above with its own message, so 0 switches off the second length
    // test.
    return CheckValue(text, 0, allowed);
}

std::string TDicomVR_CS::GetValue() const
{
    return CheckValue(Trim(Value), 16, kCsChars);
}

std::string TDicomVR_UI::GetValue() const
{
    // Checked as stored, without trimming. A zero padding byte is not among the allowed
    // characters, so padding has to be removed before the value is stored.
    return CheckValue(Value, 64, kUiChars);
}

double TDicomVR_DS::GetValue() const
{
    if (Value.empty()) return 0;
    // The large number is the fallback for text that does not parse; an empty value has already
    // been answered with 0.
    return StrToFloatDotDef(CheckValue(Value, 16, kDsChars), 1.7e308);
}

int32_t TDicomVR_IS::GetValue() const
{
    CheckValue(Trim(Value), 12, kIsChars);
    return StrToInt(Value);
}

TDateTime TDicomVR_DA::GetValue() const
{
    // An empty value and one of eight zero bytes both mean no date and are answered before the
    // digit check, which would refuse the zero bytes in mode 1.
    if (Value.empty() || Value == std::string(8, '\0')) return 0;
    const std::string text = CheckFixedValue(Value, 8, kDigits);
    // Copy counts positions from 1, so "20240229" splits into 2024, 02 and 29.
    const int32_t year = StrToInt(Copy(text, 1, 4));
    const int32_t month = StrToInt(Copy(text, 5, 2));
    const int32_t day = StrToInt(Copy(text, 7, 2));
    // Out-of-range parts become values EncodeDate refuses with its own error.
    auto part = [](int32_t v) { return static_cast<uint16_t>(v < 0 || v > 0xFFFF ? 0 : v); };
    return EncodeDate(part(year), part(month), part(day));
}

void TDicomVR_DS::SetValue(double number)
{
    // Infinity and NaN have no decimal string form, and shortening the digits below could not give
    // them one.
    if (!std::isfinite(number)) throw EConvertError("A decimal string cannot hold " + FloatToStrDot(number));
    std::string text = FloatToStrDot(number);
    // Fewer significant digits until the text fits (an exponent or a long fraction).
    for (int precision = 14; text.size() > kMaxDecimalStringLength && precision > 0; --precision) {
        char buffer[32];
        // Writes a dot whatever the locale. Minus one third takes 17 characters with 14 digits, so
        // the loop goes on to 13, which gives exactly 16. The shortened text can lose precision
        // against the number passed in.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, precision);
        text.assign(buffer, result.ptr);
    }
    Value = text;
}

void TDicomVR_DA::SetValue(TDateTime date)
{
    // Zero stands for no date in both directions: it is stored as empty text, which GetValue reads
    // back as 0.
    if (date == 0) {
        Value.clear();
        return;
    }
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    Value = Format("%.4d%.2d%.2d", year, month, day);
}

void TDicomVR_TM::SetValue(TDateTime time)
{
    // Zero is stored as empty text, which GetValue reads back as 0.
    if (time == 0) {
        Value.clear();
        return;
    }
    uint16_t hour = 0, minute = 0, second = 0, millisecond = 0;
    DecodeTime(time, hour, minute, second, millisecond);
    Value = Format("%.2d%.2d%.2d", hour, minute, second);
    // Milliseconds are written only when present, always with three digits: 13:05:09 and 40 ms
    // becomes "130509.040".
    if (millisecond != 0) Value += Format(".%.3d", millisecond);
}

TDateTime TDicomVR_TM::GetValue() const
{
    if (Value.empty()) return 0;
    const std::string text = CheckValue(Value, 16, kTmChars);
    return TTimeParser(text).Parse(*this);
}

// --- Binary values ------------------------------------------------------------------------------

TDicomStreamVR::~TDicomStreamVR()
{
    ReleaseStream();
}

// Frees the stream only when it is owned. Clearing both fields makes a second call harmless and
// leaves the value without data.
void TDicomStreamVR::ReleaseStream()
{
    if (OwnsStream) delete Stream;
    Stream = nullptr;
    OwnsStream = false;
}

void TDicomStreamVR::Assign(const TDicomVrBase& other)
{
    if (typeid(other) != typeid(*this)) AssignError(other);
    const auto& source = static_cast<const TDicomStreamVR&>(other);
    auto copy = std::make_unique<TMemoryStream>();
    if (source.Stream) {
        // An undefined length (encapsulated data) covers the rest of the source stream.
        const int64_t size = source.Stream->Size();
        // Limits the copy to what the source stream holds. With a size of 1000 and a start of 400,
        // a length of 200 copies 200 bytes, while an undefined length copies the remaining 600.
        int64_t count = size >= 0 ? size - source.StartPosition : static_cast<int64_t>(source.Length);
        if (source.Length != DicomUndefinedLength) count = std::min<int64_t>(count, source.Length);
        if (count > 0) {
            // Moves the position of the source stream and does not restore it, so other users of
            // that stream must seek before they read.
            source.Stream->Seek(source.StartPosition, TSeekOrigin::soBeginning);
            copy->CopyFrom(*source.Stream, count);
        }
    }
    copy->Seek(0, TSeekOrigin::soBeginning);
    // The old stream goes only after the copy is complete. A failed read therefore leaves this
    // value unchanged, and assigning a value to itself works.
    ReleaseStream();
    Stream = copy.release();
    OwnsStream = true;
    StartPosition = 0;
    // The source's length is kept as it is, including the undefined marker, so encapsulated data
    // stays recognisable in the copy.
    Length = source.Length;
}

int64_t TDicomStreamVR::ReadBytes(void* buffer, int64_t offset, int64_t count) const
{
    if (!Stream || count <= 0) return 0;
    // The offset counts from the start of the value, not of the stream. The seek is needed each
    // time because the stream may be shared; the result can be smaller than count.
    Stream->Seek(StartPosition + offset, TSeekOrigin::soBeginning);
    return Stream->Read(buffer, count);
}

// --- Sequences ----------------------------------------------------------------------------------

TDicomVR_SQ::~TDicomVR_SQ()
{
    Clear();
}

void TDicomVR_SQ::Clear()
{
    for (auto& item : items_) {
        // Lists added without ownership are only forgotten; their owner must free them.
        if (item.Owns) delete item.Elements;
    }
    items_.clear();
}

void TDicomVR_SQ::Assign(const TDicomVrBase& other)
{
    if (typeid(other) != typeid(*this)) AssignError(other);
    const auto& source = static_cast<const TDicomVR_SQ&>(other);
    // Without this test, Clear would destroy the items about to be copied.
    if (&source == this) return;
    Clear();
    // Every copied list is a clone of its own, whoever owned the original. The data number
    // attached to an item is not carried over and starts at 0.
    for (const auto& item : source.items_) AddItem(item.Elements->Clone());
}

// With owns set, the sequence deletes the list later. If adding the item throws, ownership stays
// with the caller, which the overload below relies on.
int TDicomVR_SQ::AddItem(TDicomDataElements* items, bool owns)
{
    items_.push_back({items, owns, 0});
    return static_cast<int>(items_.size()) - 1;
}

int TDicomVR_SQ::AddItem(std::unique_ptr<TDicomDataElements> items)
{
    // Released only once the item is in: a failing push_back must not leak the list.
    const int index = AddItem(items.get(), true);
    items.release();
    return index;
}

const TDicomVR_SQ::TItem& TDicomVR_SQ::ItemAt(int index) const
{
    if (index < 0 || index >= GetItemCount()) throw EListError::IndexOutOfBounds(index);
    return items_[static_cast<size_t>(index)];
}

TDicomDataElements* TDicomVR_SQ::GetItem(int index) const
{
    return ItemAt(index).Elements;
}

void TDicomVR_SQ::SetItemData(int index, intptr_t datum)
{
    // Called only for its range check, which raises on a bad index; it returns a const item, so
    // the write goes to the vector directly.
    ItemAt(index);
    items_[static_cast<size_t>(index)].Data = datum;
}

intptr_t TDicomVR_SQ::GetItemData(int index) const
{
    return ItemAt(index).Data;
}

// --- Factory ------------------------------------------------------------------------------------

std::unique_ptr<TDicomVrBase> CreateDicomVr(uint16_t vr, TDicomVrOptions* options)
{
    switch (vr) {
    case DicomVr::AE: return std::make_unique<TDicomVR_AE>(options);
    case DicomVr::AS: return std::make_unique<TDicomVR_AS>(options);
    case DicomVr::CS: return std::make_unique<TDicomVR_CS>(options);
    case DicomVr::DA: return std::make_unique<TDicomVR_DA>(options);
    case DicomVr::DS: return std::make_unique<TDicomVR_DS>(options);
    case DicomVr::DT: return std::make_unique<TDicomVR_DT>(options);
    case DicomVr::IS: return std::make_unique<TDicomVR_IS>(options);
    case DicomVr::LO: return std::make_unique<TDicomVR_LO>(options);
    case DicomVr::LT: return std::make_unique<TDicomVR_LT>(options);
    case DicomVr::PN: return std::make_unique<TDicomVR_PN>(options);
    case DicomVr::SH: return std::make_unique<TDicomVR_SH>(options);
    case DicomVr::ST: return std::make_unique<TDicomVR_ST>(options);
    case DicomVr::TM: return std::make_unique<TDicomVR_TM>(options);
    case DicomVr::UC: return std::make_unique<TDicomVR_UC>(options);
    case DicomVr::UI: return std::make_unique<TDicomVR_UI>(options);
    case DicomVr::UR: return std::make_unique<TDicomVR_UR>(options);
    case DicomVr::UT: return std::make_unique<TDicomVR_UT>(options);
    case DicomVr::OB: return std::make_unique<TDicomVR_OB>(options);
    case DicomVr::OD: return std::make_unique<TDicomVR_OD>(options);
    case DicomVr::OF: return std::make_unique<TDicomVR_OF>(options);
    case DicomVr::OL: return std::make_unique<TDicomVR_OL>(options);
    case DicomVr::OW: return std::make_unique<TDicomVR_OW>(options);
    case DicomVr::UN: return std::make_unique<TDicomVR_UN>(options);
    case DicomVr::FD: return std::make_unique<TDicomVR_FD>(options);
    case DicomVr::FL: return std::make_unique<TDicomVR_FL>(options);
    case DicomVr::UL: return std::make_unique<TDicomVR_UL>(options);
    case DicomVr::SL: return std::make_unique<TDicomVR_SL>(options);
    case DicomVr::US: return std::make_unique<TDicomVR_US>(options);
    case DicomVr::SS: return std::make_unique<TDicomVR_SS>(options);
    case DicomVr::AT: return std::make_unique<TDicomVR_AT>(options);
    case DicomVr::SQ: return std::make_unique<TDicomVR_SQ>(options);
    // An unknown code gives null instead of an error, so callers must test the result before using
    // it.
    default: return nullptr;
    }
}

}  // namespace orbenta
