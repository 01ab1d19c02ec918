// DICOM values: one object per value of a data element, one class per value representation.
//
// A value object refers to a TDicomVrOptions it does not own (the reader's, or none); the
// options decide whether the checking getters validate. Text values hold bytes as read (no
// character-set conversion). Binary values stay in a stream and are read on demand; such a value
// frees its stream only when it owns it. A sequence value owns the item lists whose owns flag is
// set. Objects of this unit belong to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TStream;
class TDicomDataElements;

// A VR code holds the two letters, the first in the low byte ("CS" is 0x5343).
constexpr uint16_t DicomVrCode(char first, char second)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(first) | (static_cast<uint8_t>(second) << 8));
}

namespace DicomVr {
inline constexpr uint16_t AE = DicomVrCode('A', 'E');
inline constexpr uint16_t AS = DicomVrCode('A', 'S');
inline constexpr uint16_t AT = DicomVrCode('A', 'T');
inline constexpr uint16_t CS = DicomVrCode('C', 'S');
inline constexpr uint16_t DA = DicomVrCode('D', 'A');
inline constexpr uint16_t DS = DicomVrCode('D', 'S');
inline constexpr uint16_t DT = DicomVrCode('D', 'T');
inline constexpr uint16_t FD = DicomVrCode('F', 'D');
inline constexpr uint16_t FL = DicomVrCode('F', 'L');
inline constexpr uint16_t IS = DicomVrCode('I', 'S');
inline constexpr uint16_t LO = DicomVrCode('L', 'O');
inline constexpr uint16_t LT = DicomVrCode('L', 'T');
inline constexpr uint16_t OB = DicomVrCode('O', 'B');
inline constexpr uint16_t OD = DicomVrCode('O', 'D');
inline constexpr uint16_t OF = DicomVrCode('O', 'F');
inline constexpr uint16_t OL = DicomVrCode('O', 'L');
inline constexpr uint16_t OW = DicomVrCode('O', 'W');
inline constexpr uint16_t PN = DicomVrCode('P', 'N');
inline constexpr uint16_t SH = DicomVrCode('S', 'H');
inline constexpr uint16_t SL = DicomVrCode('S', 'L');
inline constexpr uint16_t SQ = DicomVrCode('S', 'Q');
inline constexpr uint16_t SS = DicomVrCode('S', 'S');
inline constexpr uint16_t ST = DicomVrCode('S', 'T');
inline constexpr uint16_t TM = DicomVrCode('T', 'M');
inline constexpr uint16_t UC = DicomVrCode('U', 'C');
inline constexpr uint16_t UI = DicomVrCode('U', 'I');
inline constexpr uint16_t UL = DicomVrCode('U', 'L');
inline constexpr uint16_t UN = DicomVrCode('U', 'N');
inline constexpr uint16_t UR = DicomVrCode('U', 'R');
inline constexpr uint16_t US = DicomVrCode('U', 'S');
inline constexpr uint16_t UT = DicomVrCode('U', 'T');
}  // namespace DicomVr

// The two letters of a VR code ("CS"); bytes are kept as they are.
std::string DicomVrToStr(uint16_t vr);
// "gggg:eeee" in lowercase hexadecimal ("0028:0010"); also the key of an element in a list.
std::string DicomTagToStr(uint32_t tag);

// How odd-length text values are padded: 2 space, 1 zero byte, 0 none. A code that is not one
// of the value classes below raises Exception "GetPaddingType: unknown for valuetype <VR>".
inline constexpr int DicomPaddingNone = 0;
inline constexpr int DicomPaddingZero = 1;
inline constexpr int DicomPaddingSpace = 2;
int DicomGetPaddingType(uint16_t vr);

// Length value meaning "undefined length".
inline constexpr uint32_t DicomUndefinedLength = 0xFFFFFFFFu;

class TDicomVrOptions : public TObject {
public:
    // 1 validates text values in the checking getters; 0 returns them unchecked.
    uint8_t ValidationMode = 1;
};

// A value failed its check. VR and VrClassName name the value object that raised it.
class EDicomVrException : public Exception {
public:
    EDicomVrException(std::string message, uint16_t vr, std::string vrClassName)
        : Exception(std::move(message)), VR(vr), VrClassName(std::move(vrClassName))
    {
    }
    const char* ClassName() const noexcept override { return "EDicomVrException"; }

    uint16_t VR;
    std::string VrClassName;
};

class TDicomVrBase : public TObject {
public:
    TDicomVrBase(uint16_t vr, TDicomVrOptions* options) : VR(vr), Options(options) {}
    TDicomVrBase(const TDicomVrBase&) = delete;
    TDicomVrBase& operator=(const TDicomVrBase&) = delete;

    // The virtual constructor: a new, empty object of this object's class.
    virtual std::unique_ptr<TDicomVrBase> Create(uint16_t vr, TDicomVrOptions* options) const = 0;
    // Copies the value of another object of the same class (EConvertError for another class).
    virtual void Assign(const TDicomVrBase& other) = 0;
    virtual void Clear() = 0;

    // The options' mode, or 1 when the value has no options.
    uint8_t GetValidationMode() const { return Options ? Options->ValidationMode : 1; }
    // A new object of the same class, VR code and options holding a copy of this value.
    std::unique_ptr<TDicomVrBase> Clone() const;

    uint16_t VR;
    TDicomVrOptions* Options;  // not owned

protected:
    [[noreturn]] void AssignError(const TDicomVrBase& other) const;
};

// --- Text values ----------------------------------------------------------------------------

class TDicomStringVR : public TDicomVrBase {
public:
    using TDicomVrBase::TDicomVrBase;
    void Assign(const TDicomVrBase& other) override;
    void Clear() override { Value.clear(); }

    std::string Value;

protected:
    // Under validation mode 1: a text longer than maxLength (when above 0) raises
    // "\"<text>\" exceeds maximum length of <n> characters", a character outside `allowed`
    // raises "\"<text>\" contains invalid character \"<c>\"". Returns the text.
    std::string CheckValue(std::string_view text, int maxLength, std::string_view allowed) const;
    // Under validation mode 1: longer than `length` raises "\"<text>\" should have <n>
    // characters" (shorter passes), then the character check.
    std::string CheckFixedValue(std::string_view text, int length, std::string_view allowed) const;
};

// Boilerplate of a concrete value class: its own VR code, the virtual constructor.
template <class Derived, class Base, uint16_t Code>
class TDicomVrImpl : public Base {
public:
    explicit TDicomVrImpl(TDicomVrOptions* options = nullptr) : Base(Code, options) {}
    TDicomVrImpl(uint16_t vr, TDicomVrOptions* options) : Base(vr, options) {}
    std::unique_ptr<TDicomVrBase> Create(uint16_t vr, TDicomVrOptions* options) const override
    {
        return std::make_unique<Derived>(vr, options);
    }
};

#define OB_DICOM_VR_CLASS(Name, Base, Code)                                   \
    class Name final : public TDicomVrImpl<Name, Base, Code> {                \
    public:                                                                   \
        using TDicomVrImpl<Name, Base, Code>::TDicomVrImpl;                   \
    }

OB_DICOM_VR_CLASS(TDicomVR_AE, TDicomStringVR, DicomVr::AE);
OB_DICOM_VR_CLASS(TDicomVR_AS, TDicomStringVR, DicomVr::AS);
OB_DICOM_VR_CLASS(TDicomVR_DT, TDicomStringVR, DicomVr::DT);
OB_DICOM_VR_CLASS(TDicomVR_LO, TDicomStringVR, DicomVr::LO);
OB_DICOM_VR_CLASS(TDicomVR_LT, TDicomStringVR, DicomVr::LT);
OB_DICOM_VR_CLASS(TDicomVR_PN, TDicomStringVR, DicomVr::PN);
OB_DICOM_VR_CLASS(TDicomVR_SH, TDicomStringVR, DicomVr::SH);
OB_DICOM_VR_CLASS(TDicomVR_ST, TDicomStringVR, DicomVr::ST);
OB_DICOM_VR_CLASS(TDicomVR_UC, TDicomStringVR, DicomVr::UC);
OB_DICOM_VR_CLASS(TDicomVR_UR, TDicomStringVR, DicomVr::UR);
OB_DICOM_VR_CLASS(TDicomVR_UT, TDicomStringVR, DicomVr::UT);

class TDicomVR_CS final : public TDicomVrImpl<TDicomVR_CS, TDicomStringVR, DicomVr::CS> {
public:
    using TDicomVrImpl::TDicomVrImpl;
    // The text trimmed at both ends, checked (16; space, 0-9, A-Z, _).
    std::string GetValue() const;
};

class TDicomVR_UI final : public TDicomVrImpl<TDicomVR_UI, TDicomStringVR, DicomVr::UI> {
public:
    using TDicomVrImpl::TDicomVrImpl;
    // The text as it is, checked (64; '.', 0-9).
    std::string GetValue() const;
};

class TDicomVR_DS final : public TDicomVrImpl<TDicomVR_DS, TDicomStringVR, DicomVr::DS> {
public:
    using TDicomVrImpl::TDicomVrImpl;
    // Empty gives 0; otherwise checked (16) and converted with '.' as decimal separator; a
    // text that is no number is reported and gives 1.7e308.
    double GetValue() const;
    // The general form with "." (FloatToStrDot), fewer digits where that form would pass the
    // 16 characters a decimal string may have. A number that is not finite raises EConvertError.
    void SetValue(double number);
};

class TDicomVR_IS final : public TDicomVrImpl<TDicomVR_IS, TDicomStringVR, DicomVr::IS> {
public:
    using TDicomVrImpl::TDicomVrImpl;
    // The trimmed text checked (12), the text converted (EConvertError when no integer).
    int32_t GetValue() const;
    void SetValue(int32_t number) { Value = std::to_string(number); }
};

class TDicomVR_DA final : public TDicomVrImpl<TDicomVR_DA, TDicomStringVR, DicomVr::DA> {
public:
    using TDicomVrImpl::TDicomVrImpl;
    // YYYYMMDD as a date; empty or eight zero bytes give 0.
    TDateTime GetValue() const;
    // 0 (no date) gives the empty text, any other value its date as YYYYMMDD.
    void SetValue(TDateTime date);
};

class TDicomVR_TM final : public TDicomVrImpl<TDicomVR_TM, TDicomStringVR, DicomVr::TM> {
public:
    using TDicomVrImpl::TDicomVrImpl;
    // HHMMSS.FFFFFF or HH:MM:SS.FFFFFF (minutes and seconds optional, fraction rounded to
    // milliseconds) as a time of day; empty gives 0. A bad form raises EDicomVrException
    // "TDicomVR_TM.GetValue: Invalid format (\"<text>\")".
    TDateTime GetValue() const;
    // 0 (no time) gives the empty text, any other value its time of day as HHMMSS, with ".mmm"
    // when the milliseconds are not 0.
    void SetValue(TDateTime time);
};

// --- Binary values --------------------------------------------------------------------------

// A range of bytes in a stream. Length DicomUndefinedLength marks encapsulated data whose end
// is found by its items.
class TDicomStreamVR : public TDicomVrBase {
public:
    TDicomStreamVR(uint16_t vr, TDicomVrOptions* options) : TDicomVrBase(vr, options) {}
    TDicomStreamVR(TStream* stream, TDicomVrOptions* options, uint16_t vr, uint32_t length,
                   int64_t startPosition, bool ownsStream)
        : TDicomVrBase(vr, options),
          Stream(stream),
          StartPosition(startPosition),
          Length(length),
          OwnsStream(ownsStream)
    {
    }
    ~TDicomStreamVR() override;

    // Copies the other value's bytes into a memory stream that this value owns (start 0).
    void Assign(const TDicomVrBase& other) override;
    void Clear() override {}

    // Reads up to count bytes from StartPosition + offset; returns how many were read (0 when
    // the value has no stream).
    int64_t ReadBytes(void* buffer, int64_t offset, int64_t count) const;

    TStream* Stream = nullptr;
    int64_t StartPosition = 0;
    uint32_t Length = 0;
    bool OwnsStream = false;

private:
    void ReleaseStream();
};

template <class Derived, uint16_t Code>
class TDicomStreamVrImpl : public TDicomStreamVR {
public:
    explicit TDicomStreamVrImpl(TDicomVrOptions* options = nullptr) : TDicomStreamVR(Code, options) {}
    TDicomStreamVrImpl(uint16_t vr, TDicomVrOptions* options) : TDicomStreamVR(vr, options) {}
    TDicomStreamVrImpl(TStream* stream, TDicomVrOptions* options, uint32_t length,
                       int64_t startPosition, bool ownsStream)
        : TDicomStreamVR(stream, options, Code, length, startPosition, ownsStream)
    {
    }
    std::unique_ptr<TDicomVrBase> Create(uint16_t vr, TDicomVrOptions* options) const override
    {
        return std::make_unique<Derived>(vr, options);
    }
};

#define OB_DICOM_STREAM_VR_CLASS(Name, Code)                                                  \
    class Name final : public TDicomStreamVrImpl<Name, Code> {                                \
    public:                                                                                   \
        using TDicomStreamVrImpl<Name, Code>::TDicomStreamVrImpl;                             \
    }

OB_DICOM_STREAM_VR_CLASS(TDicomVR_OB, DicomVr::OB);
OB_DICOM_STREAM_VR_CLASS(TDicomVR_OD, DicomVr::OD);
OB_DICOM_STREAM_VR_CLASS(TDicomVR_OF, DicomVr::OF);
OB_DICOM_STREAM_VR_CLASS(TDicomVR_OL, DicomVr::OL);
OB_DICOM_STREAM_VR_CLASS(TDicomVR_OW, DicomVr::OW);
OB_DICOM_STREAM_VR_CLASS(TDicomVR_UN, DicomVr::UN);

// --- Numeric values -------------------------------------------------------------------------

template <class T>
class TDicomNumberVR : public TDicomVrBase {
public:
    using ValueType = T;
    TDicomNumberVR(uint16_t vr, TDicomVrOptions* options) : TDicomVrBase(vr, options) { Clear(); }
    void Assign(const TDicomVrBase& other) override
    {
        if (typeid(other) != typeid(*this)) AssignError(other);
        Value = static_cast<const TDicomNumberVR<T>&>(other).Value;
    }
    void Clear() override { Value = T{}; }
    void SetValue(T value) { Value = value; }

    T Value{};
};

OB_DICOM_VR_CLASS(TDicomVR_FD, TDicomNumberVR<double>, DicomVr::FD);
OB_DICOM_VR_CLASS(TDicomVR_FL, TDicomNumberVR<float>, DicomVr::FL);
OB_DICOM_VR_CLASS(TDicomVR_UL, TDicomNumberVR<uint32_t>, DicomVr::UL);
OB_DICOM_VR_CLASS(TDicomVR_SL, TDicomNumberVR<int32_t>, DicomVr::SL);
OB_DICOM_VR_CLASS(TDicomVR_US, TDicomNumberVR<uint16_t>, DicomVr::US);
OB_DICOM_VR_CLASS(TDicomVR_SS, TDicomNumberVR<int16_t>, DicomVr::SS);
// The four bytes of an AT value taken as one 32-bit number in the data set's byte order.
OB_DICOM_VR_CLASS(TDicomVR_AT, TDicomNumberVR<uint32_t>, DicomVr::AT);

#undef OB_DICOM_VR_CLASS
#undef OB_DICOM_STREAM_VR_CLASS

// --- Sequences ------------------------------------------------------------------------------

class TDicomVR_SQ final : public TDicomVrBase {
public:
    explicit TDicomVR_SQ(TDicomVrOptions* options = nullptr) : TDicomVrBase(DicomVr::SQ, options) {}
    TDicomVR_SQ(uint16_t vr, TDicomVrOptions* options) : TDicomVrBase(vr, options) {}
    ~TDicomVR_SQ() override;
    std::unique_ptr<TDicomVrBase> Create(uint16_t vr, TDicomVrOptions* options) const override
    {
        return std::make_unique<TDicomVR_SQ>(vr, options);
    }
    // Clears, then appends an owned clone of every item of the other sequence.
    void Assign(const TDicomVrBase& other) override;
    // Frees the item lists this sequence owns and empties it.
    void Clear() override;

    // Appends an item; the sequence frees the list later when owns is true. Returns its index.
    int AddItem(TDicomDataElements* items, bool owns);
    int AddItem(std::unique_ptr<TDicomDataElements> items);
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    // EListError for an index out of range.
    TDicomDataElements* GetItem(int index) const;
    void SetItemData(int index, intptr_t datum);
    intptr_t GetItemData(int index) const;

private:
    struct TItem {
        TDicomDataElements* Elements;
        bool Owns;
        intptr_t Data;
    };
    const TItem& ItemAt(int index) const;
    std::vector<TItem> items_;
};

// A new empty value object of the class for that VR code; nullptr for an unknown code.
std::unique_ptr<TDicomVrBase> CreateDicomVr(uint16_t vr, TDicomVrOptions* options);

}  // namespace orbenta
