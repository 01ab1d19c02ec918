// DICOM data elements and element lists: a data set (or one item of a sequence) as a list of
// elements sorted by tag, each element holding its values in order.
//
// Ownership runs downwards: a list owns its elements, an element owns its values. Options are
// never owned here. Element lists belong to one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/dicom/DicomVr.h"

namespace orbenta {

namespace DicomTag {
inline constexpr uint32_t FileMetaGroupLength = 0x00020000;
inline constexpr uint32_t TransferSyntaxUID = 0x00020010;
inline constexpr uint32_t SeriesDate = 0x00080021;
inline constexpr uint32_t ContentDate = 0x00080023;
inline constexpr uint32_t SeriesTime = 0x00080031;
inline constexpr uint32_t ContentTime = 0x00080033;
inline constexpr uint32_t ImagerPixelSpacing = 0x00181164;
inline constexpr uint32_t SamplesPerPixel = 0x00280002;
inline constexpr uint32_t PhotometricInterpretation = 0x00280004;
inline constexpr uint32_t NumberOfFrames = 0x00280008;
inline constexpr uint32_t Rows = 0x00280010;
inline constexpr uint32_t Columns = 0x00280011;
inline constexpr uint32_t PixelSpacing = 0x00280030;
inline constexpr uint32_t BitsAllocated = 0x00280100;
inline constexpr uint32_t BitsStored = 0x00280101;
inline constexpr uint32_t HighBit = 0x00280102;
inline constexpr uint32_t PixelMeasuresSequence = 0x00289110;
inline constexpr uint32_t SharedFunctionalGroupsSequence = 0x52009229;
inline constexpr uint32_t PixelData = 0x7FE00010;
inline constexpr uint32_t Item = 0xFFFEE000;
inline constexpr uint32_t ItemDelimitationItem = 0xFFFEE00D;
inline constexpr uint32_t SequenceDelimitationItem = 0xFFFEE0DD;
}  // namespace DicomTag

// A VR error met while adding a value, with the element it was meant for.
class EDicomValidationException : public Exception {
public:
    EDicomValidationException(const EDicomVrException& cause, std::string elementClassName, uint32_t tag,
                              uint16_t vr)
        : Exception(cause.Message),
          ElementClassName(std::move(elementClassName)),
          Tag(tag),
          VR(vr),
          VrClassName(cause.VrClassName),
          VrVR(cause.VR)
    {
    }
    const char* ClassName() const noexcept override { return "EDicomValidationException"; }

    std::string ElementClassName;
    uint32_t Tag;
    uint16_t VR;
    std::string VrClassName;
    uint16_t VrVR;
};

class TDicomDataElements;

class TDicomDataElement : public TObject {
public:
    TDicomDataElement(uint32_t tag, TDicomVrOptions* options, uint16_t vr) : Tag(tag), VR(vr), Options(options) {}
    TDicomDataElement(const TDicomDataElement&) = delete;
    TDicomDataElement& operator=(const TDicomDataElement&) = delete;

    // Appends a clone of every value of the other element and takes over its tag and value
    // length; the VR code stays.
    virtual void Assign(const TDicomDataElement& other);
    // The virtual constructor: a new element of this element's class without values.
    virtual std::unique_ptr<TDicomDataElement> Create(uint32_t tag, TDicomVrOptions* options, uint16_t vr) const;

    uint16_t GetGroup() const { return static_cast<uint16_t>(Tag >> 16); }
    int GetValueCount() const { return static_cast<int>(values_.size()); }
    // EListError for an index out of range.
    TDicomVrBase* GetValue(int index) const;
    // Takes ownership.
    void AddValue(std::unique_ptr<TDicomVrBase> value);
    void ClearValues() { values_.clear(); }
    // Same class, tag, options and VR code, clones of all values; header position and value
    // length are not copied.
    std::unique_ptr<TDicomDataElement> Clone() const;

    int64_t HeaderPosition = 0;  // stream position of the element's header, set by the reader
    uint32_t Tag;
    uint16_t VR;
    uint32_t ValueLength = 0;  // as read from the header; DicomUndefinedLength = undefined
    TDicomDataElements* Owner = nullptr;  // the list holding the element
    TDicomVrOptions* Options;  // not owned

protected:
    std::vector<std::unique_ptr<TDicomVrBase>> values_;
};

// Boilerplate of a concrete element class: its own VR code, the virtual constructor.
template <class Derived, class Base, uint16_t Code>
class TDicomDataElementImpl : public Base {
public:
    TDicomDataElementImpl(uint32_t tag, TDicomVrOptions* options) : Base(tag, options, Code) {}
    TDicomDataElementImpl(uint32_t tag, TDicomVrOptions* options, uint16_t vr) : Base(tag, options, vr) {}
    std::unique_ptr<TDicomDataElement> Create(uint32_t tag, TDicomVrOptions* options, uint16_t vr) const override
    {
        return std::make_unique<Derived>(tag, options, vr);
    }
};

// Text elements that hold several values (the reader splits the text at backslashes).
class TDicomStringsDataElement : public TDicomDataElement {
public:
    using TDicomDataElement::TDicomDataElement;
    // Appends a new value of the element's VR holding the text, unchecked.
    virtual void AddString(const std::string& text);
};

// Text elements that hold one value (the reader does not split them).
class TDicomStringDataElement : public TDicomDataElement {
public:
    using TDicomDataElement::TDicomDataElement;
    virtual void AddString(const std::string& text);
};

#define OB_DICOM_ELEMENT_CLASS(Name, Base, Code)                                          \
    class Name final : public TDicomDataElementImpl<Name, Base, Code> {                   \
    public:                                                                               \
        using TDicomDataElementImpl<Name, Base, Code>::TDicomDataElementImpl;             \
    }

OB_DICOM_ELEMENT_CLASS(TDicomDataElement_AE, TDicomStringsDataElement, DicomVr::AE);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_AS, TDicomStringsDataElement, DicomVr::AS);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_CS, TDicomStringsDataElement, DicomVr::CS);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_DA, TDicomStringsDataElement, DicomVr::DA);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_DS, TDicomStringsDataElement, DicomVr::DS);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_DT, TDicomStringsDataElement, DicomVr::DT);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_IS, TDicomStringsDataElement, DicomVr::IS);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_LO, TDicomStringsDataElement, DicomVr::LO);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_PN, TDicomStringsDataElement, DicomVr::PN);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_SH, TDicomStringsDataElement, DicomVr::SH);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_TM, TDicomStringsDataElement, DicomVr::TM);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_UC, TDicomStringsDataElement, DicomVr::UC);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_UI, TDicomStringsDataElement, DicomVr::UI);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_UT, TDicomStringsDataElement, DicomVr::UT);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_ST, TDicomStringDataElement, DicomVr::ST);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_UR, TDicomStringDataElement, DicomVr::UR);

// LT keeps one value: adding a text replaces the previous one.
class TDicomDataElement_LT final
    : public TDicomDataElementImpl<TDicomDataElement_LT, TDicomStringDataElement, DicomVr::LT> {
public:
    using TDicomDataElementImpl::TDicomDataElementImpl;
    void AddString(const std::string& text) override;
};

// Binary elements: values are byte ranges of a stream.
class TDicomStreamDataElement : public TDicomDataElement {
public:
    using TDicomDataElement::TDicomDataElement;
    // Appends a value over `length` bytes of `stream` from `startPosition`; the value frees the
    // stream when ownsStream is set.
    void AddStreamValue(TStream* stream, bool ownsStream, uint32_t length, int64_t startPosition);
};

OB_DICOM_ELEMENT_CLASS(TDicomDataElement_OB, TDicomStreamDataElement, DicomVr::OB);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_OD, TDicomStreamDataElement, DicomVr::OD);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_OF, TDicomStreamDataElement, DicomVr::OF);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_OL, TDicomStreamDataElement, DicomVr::OL);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_OW, TDicomStreamDataElement, DicomVr::OW);
OB_DICOM_ELEMENT_CLASS(TDicomDataElement_UN, TDicomStreamDataElement, DicomVr::UN);

// Numeric elements: `AddNumber` appends a value of the element's VR class; a VR error on the
// way becomes an EDicomValidationException naming this element.
template <class Derived, class ValueClass, uint16_t Code>
class TDicomNumberDataElement : public TDicomDataElementImpl<Derived, TDicomDataElement, Code> {
public:
    using TDicomDataElementImpl<Derived, TDicomDataElement, Code>::TDicomDataElementImpl;
    using ValueType = typename ValueClass::ValueType;

    void AddNumber(ValueType number)
    {
        try {
            auto value = std::make_unique<ValueClass>(this->VR, this->Options);
            value->SetValue(number);
            this->AddValue(std::move(value));
        } catch (const EDicomVrException& e) {
            throw EDicomValidationException(e, this->ClassName(), this->Tag, this->VR);
        }
    }
};

#define OB_DICOM_NUMBER_ELEMENT_CLASS(Name, ValueClass, Code)                             \
    class Name final : public TDicomNumberDataElement<Name, ValueClass, Code> {           \
    public:                                                                               \
        using TDicomNumberDataElement<Name, ValueClass, Code>::TDicomNumberDataElement;   \
    }

OB_DICOM_NUMBER_ELEMENT_CLASS(TDicomDataElement_FD, TDicomVR_FD, DicomVr::FD);
OB_DICOM_NUMBER_ELEMENT_CLASS(TDicomDataElement_FL, TDicomVR_FL, DicomVr::FL);
OB_DICOM_NUMBER_ELEMENT_CLASS(TDicomDataElement_SL, TDicomVR_SL, DicomVr::SL);
OB_DICOM_NUMBER_ELEMENT_CLASS(TDicomDataElement_SS, TDicomVR_SS, DicomVr::SS);
OB_DICOM_NUMBER_ELEMENT_CLASS(TDicomDataElement_UL, TDicomVR_UL, DicomVr::UL);
OB_DICOM_NUMBER_ELEMENT_CLASS(TDicomDataElement_US, TDicomVR_US, DicomVr::US);
OB_DICOM_NUMBER_ELEMENT_CLASS(TDicomDataElement_AT, TDicomVR_AT, DicomVr::AT);

#undef OB_DICOM_ELEMENT_CLASS
#undef OB_DICOM_NUMBER_ELEMENT_CLASS

class TDicomDataElement_SQ final
    : public TDicomDataElementImpl<TDicomDataElement_SQ, TDicomDataElement, DicomVr::SQ> {
public:
    using TDicomDataElementImpl::TDicomDataElementImpl;
    // Removes any values, then holds the given sequence; returns it.
    TDicomVR_SQ* SetSequence(std::unique_ptr<TDicomVR_SQ> sequence);
};

// The element class for the VR code (the table of element classes), or a plain
// TDicomDataElement with that code for any other code.
std::unique_ptr<TDicomDataElement> CreateDicomDataElement(uint32_t tag, uint16_t vr, TDicomVrOptions* options);

// An element list sorted by tag, refusing duplicate tags.
class TDicomDataElements : public TObject {
public:
    explicit TDicomDataElements(TDicomVrOptions* options = nullptr) : Options(options) {}
    TDicomDataElements(const TDicomDataElements&) = delete;
    TDicomDataElements& operator=(const TDicomDataElements&) = delete;
    ~TDicomDataElements() override;

    // Frees all elements.
    virtual void Clear();
    // Clears, then adds a clone of every element of the other list in its order.
    void Assign(const TDicomDataElements& other);
    // A new plain list with the same options, assigned from this one.
    std::unique_ptr<TDicomDataElements> Clone() const;

    // Takes the element; gives it the list's options when it has none and sets its owner.
    // A tag already present raises Exception "<list class>.AddDataElement: Item <tag> already
    // exists"; the list is unchanged and `element` still holds the refused element then.
    TDicomDataElement* AddDataElement(std::unique_ptr<TDicomDataElement>&& element);

    int GetCount() const { return static_cast<int>(elements_.size()); }
    // EListError for an index out of range.
    TDicomDataElement* GetElement(int index) const;
    int IndexOfTag(uint32_t tag) const;
    TDicomDataElement* FindElement(uint32_t tag) const;
    // The element of the tag or nullptr; an element of another VR raises Exception "Data
    // element <tag> is not of type <VR>, but of type <VR>".
    TDicomDataElement* FindElementOfType(uint32_t tag, uint16_t vr) const;
    // The first value of that element, nullptr when absent or without values.
    TDicomVrBase* GetFirstValue(uint32_t tag, uint16_t vr) const;

    // Typed getters; absent gives the empty text, 0 or nullptr. The text getters check the value
    // as the value class does.
    std::string GetCS(uint32_t tag) const;
    std::string GetUI(uint32_t tag) const;
    uint16_t GetUS(uint32_t tag) const;
    int32_t GetIS(uint32_t tag) const;
    TDicomVR_OB* GetOB(uint32_t tag) const;
    TDicomVR_OW* GetOW(uint32_t tag) const;
    TDicomVR_SQ* GetSQ(uint32_t tag) const;

    // True with both numbers when the tag holds a DS element of exactly two values; otherwise
    // false and both 0.
    bool GetDSPair(uint32_t tag, double& first, double& second) const;
    // Pixel Spacing (0028,0030) and Imager Pixel Spacing (0018,1164): row spacing, then column
    // spacing, in millimetres.
    bool GetPixelSpacing(double& row, double& column) const;
    bool GetImagerPixelSpacing(double& row, double& column) const;
    // The date of the DA tag plus the time of the TM tag: false without a date (result 0) or
    // without a time (result the date alone).
    bool GetDateTime(uint32_t dateTag, uint32_t timeTag, TDateTime& dateTime) const;

    // One new element of the VR with its values, for writing; each raises as AddDataElement.
    // A text element given the empty text holds that one empty value (written with length 0).
    TDicomDataElement* AddCS(uint32_t tag, const std::string& text);
    TDicomDataElement* AddCS(uint32_t tag, const std::vector<std::string>& values);
    TDicomDataElement* AddLO(uint32_t tag, const std::string& text);
    TDicomDataElement* AddLT(uint32_t tag, const std::string& text);
    TDicomDataElement* AddPN(uint32_t tag, const std::string& text);
    TDicomDataElement* AddSH(uint32_t tag, const std::string& text);
    TDicomDataElement* AddUI(uint32_t tag, const std::string& text);
    // Date and time of a date-time; 0 writes the empty value.
    TDicomDataElement* AddDA(uint32_t tag, TDateTime date);
    TDicomDataElement* AddTM(uint32_t tag, TDateTime time);
    TDicomDataElement* AddDS(uint32_t tag, const std::vector<double>& numbers);
    TDicomDataElement* AddIS(uint32_t tag, int32_t number);
    TDicomDataElement* AddFD(uint32_t tag, double number);
    TDicomDataElement* AddUL(uint32_t tag, uint32_t number);
    TDicomDataElement* AddUS(uint32_t tag, uint16_t number);
    // A value over the first size bytes of the stream (from its start).
    TDicomDataElement* AddOB(uint32_t tag, TStream* stream, uint32_t size, bool ownsStream);
    // No value at all: written as its header with length 0.
    TDicomDataElement* AddEmpty(uint32_t tag, uint16_t vr);
    // A sequence without items; the caller adds them to the answer.
    TDicomVR_SQ* AddSQ(uint32_t tag);
    // Removes and frees the element of the tag, when there is one.
    void Remove(uint32_t tag);

    TDicomVrOptions* Options;  // handed to elements added without options; not owned

private:
    // The elements in tag order, for access by index; rebuilt after the list changed.
    const std::vector<TDicomDataElement*>& Ordered() const;

    // A map keeps adding cheap whatever order the elements arrive in (a sorted array would
    // make a file with descending tags cost quadratic time).
    std::map<uint32_t, std::unique_ptr<TDicomDataElement>> elements_;
    mutable std::vector<TDicomDataElement*> ordered_;
    mutable bool orderedValid_ = true;
};

// The list of a whole data set (file meta group and data set together).
class TMainDicomDataElements final : public TDicomDataElements {
public:
    using TDicomDataElements::TDicomDataElements;
};

}  // namespace orbenta
