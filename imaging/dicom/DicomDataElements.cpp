/*
 * Holds DICOM data elements by tag and builds, copies and reads them. An element owns its values,
 * and a list owns its elements in a map sorted by tag; the pointers handed out are borrowed from
 * these owners. The typed Add methods build an element complete with its values and pass it to
 * AddDataElement, the one place that refuses duplicate tags and sets the owner. The typed getters
 * mostly go through GetFirstValue, which treats a missing element and an empty one alike but
 * raises when the VR differs. Access by index uses a cached vector that is rebuilt after the map
 * has changed.
 */
#include "imaging/dicom/DicomDataElements.h"

#include <algorithm>

#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

// --- TDicomDataElement --------------------------------------------------------------------------

void TDicomDataElement::Assign(const TDicomDataElement& other)
{
    // Without this test a self-assignment would append to the vector the loop is walking and
    // invalidate its iterators.
    if (&other == this) return;
    for (const auto& value : other.values_) AddValue(value->Clone());
    Tag = other.Tag;
    ValueLength = other.ValueLength;
}

std::unique_ptr<TDicomDataElement> TDicomDataElement::Create(uint32_t tag, TDicomVrOptions* options,
                                                             uint16_t vr) const
{
    return std::make_unique<TDicomDataElement>(tag, options, vr);
}

TDicomVrBase* TDicomDataElement::GetValue(int index) const
{
    if (index < 0 || index >= GetValueCount()) throw EListError::IndexOutOfBounds(index);
    // The element keeps ownership: the pointer is good until the value is cleared or the element
    // is destroyed.
    return values_[static_cast<size_t>(index)].get();
}

void TDicomDataElement::AddValue(std::unique_ptr<TDicomVrBase> value)
{
    values_.push_back(std::move(value));
}

std::unique_ptr<TDicomDataElement> TDicomDataElement::Clone() const
{
    // The values are cloned one by one, so the copy shares no value objects with this element. The
    // list it is later added to becomes its Owner in AddDataElement.
    auto copy = Create(Tag, Options, VR);
    for (const auto& value : values_) copy->AddValue(value->Clone());
    return copy;
}

namespace {

// A new text value of the element's VR holding the text, unchecked.
std::unique_ptr<TDicomVrBase> NewTextValue(const TDicomDataElement& element, const std::string& text)
{
    auto value = CreateDicomVr(element.VR, element.Options);
    // The element's VR decides the class at run time, so the cast is what tells whether the value
    // can take text. On failure the new value is freed as the exception leaves.
    auto* textValue = dynamic_cast<TDicomStringVR*>(value.get());
    if (!textValue)
        throw Exception(Format("%s.AddString: VR %s holds no text", element.ClassName(), DicomVrToStr(element.VR)));
    textValue->Value = text;
    return value;
}

}  // namespace

void TDicomStringsDataElement::AddString(const std::string& text)
{
    // Appends: two calls leave two values, in call order.
    AddValue(NewTextValue(*this, text));
}

void TDicomStringDataElement::AddString(const std::string& text)
{
    AddValue(NewTextValue(*this, text));
}

void TDicomDataElement_LT::AddString(const std::string& text)
{
    // Clearing first makes this a replacement: after adding "a" and then "b", "b" is the one value
    // left. The inherited method alone would keep both.
    ClearValues();
    TDicomStringDataElement::AddString(text);
}

void TDicomStreamDataElement::AddStreamValue(TStream* stream, bool ownsStream, uint32_t length,
                                             int64_t startPosition)
{
    auto value = CreateDicomVr(VR, Options);
    auto* streamValue = dynamic_cast<TDicomStreamVR*>(value.get());
    if (!streamValue) {
        // The caller has already handed over an owned stream, so it is deleted before the throw; a
        // stream that is not owned stays with the caller.
        if (ownsStream) delete stream;
        throw Exception(Format("%s.AddStreamValue: VR %s holds no bytes", ClassName(), DicomVrToStr(VR)));
    }
    // The value records the stream pointer and the range, and no bytes are read here. A stream
    // that is not owned must therefore stay alive for as long as the value may be read.
    streamValue->Stream = stream;
    streamValue->OwnsStream = ownsStream;
    streamValue->Length = length;
    streamValue->StartPosition = startPosition;
    AddValue(std::move(value));
}

TDicomVR_SQ* TDicomDataElement_SQ::SetSequence(std::unique_ptr<TDicomVR_SQ> sequence)
{
    ClearValues();
    // Taken before the move, which leaves the unique_ptr empty. The pointer stays valid while the
    // element keeps this sequence.
    TDicomVR_SQ* result = sequence.get();
    AddValue(std::move(sequence));
    return result;
}

std::unique_ptr<TDicomDataElement> CreateDicomDataElement(uint32_t tag, uint16_t vr, TDicomVrOptions* options)
{
    // Each class listed fixes its own VR, so the code is passed on in the default case alone. A VR
    // outside the list gives a plain element that carries the code as it came, not an error.
    switch (vr) {
    case DicomVr::AE: return std::make_unique<TDicomDataElement_AE>(tag, options);
    case DicomVr::AS: return std::make_unique<TDicomDataElement_AS>(tag, options);
    case DicomVr::CS: return std::make_unique<TDicomDataElement_CS>(tag, options);
    case DicomVr::DA: return std::make_unique<TDicomDataElement_DA>(tag, options);
    case DicomVr::DS: return std::make_unique<TDicomDataElement_DS>(tag, options);
    case DicomVr::DT: return std::make_unique<TDicomDataElement_DT>(tag, options);
    case DicomVr::IS: return std::make_unique<TDicomDataElement_IS>(tag, options);
    case DicomVr::LO: return std::make_unique<TDicomDataElement_LO>(tag, options);
    case DicomVr::PN: return std::make_unique<TDicomDataElement_PN>(tag, options);
    case DicomVr::SH: return std::make_unique<TDicomDataElement_SH>(tag, options);
    case DicomVr::TM: return std::make_unique<TDicomDataElement_TM>(tag, options);
    case DicomVr::UC: return std::make_unique<TDicomDataElement_UC>(tag, options);
    case DicomVr::UI: return std::make_unique<TDicomDataElement_UI>(tag, options);
    case DicomVr::UT: return std::make_unique<TDicomDataElement_UT>(tag, options);
    case DicomVr::LT: return std::make_unique<TDicomDataElement_LT>(tag, options);
    case DicomVr::ST: return std::make_unique<TDicomDataElement_ST>(tag, options);
    case DicomVr::UR: return std::make_unique<TDicomDataElement_UR>(tag, options);
    case DicomVr::OB: return std::make_unique<TDicomDataElement_OB>(tag, options);
    case DicomVr::OD: return std::make_unique<TDicomDataElement_OD>(tag, options);
    case DicomVr::OF: return std::make_unique<TDicomDataElement_OF>(tag, options);
    case DicomVr::OL: return std::make_unique<TDicomDataElement_OL>(tag, options);
    case DicomVr::OW: return std::make_unique<TDicomDataElement_OW>(tag, options);
    case DicomVr::UN: return std::make_unique<TDicomDataElement_UN>(tag, options);
    case DicomVr::FD: return std::make_unique<TDicomDataElement_FD>(tag, options);
    case DicomVr::FL: return std::make_unique<TDicomDataElement_FL>(tag, options);
    case DicomVr::SL: return std::make_unique<TDicomDataElement_SL>(tag, options);
    case DicomVr::SS: return std::make_unique<TDicomDataElement_SS>(tag, options);
    case DicomVr::UL: return std::make_unique<TDicomDataElement_UL>(tag, options);
    case DicomVr::US: return std::make_unique<TDicomDataElement_US>(tag, options);
    case DicomVr::AT: return std::make_unique<TDicomDataElement_AT>(tag, options);
    case DicomVr::SQ: return std::make_unique<TDicomDataElement_SQ>(tag, options);
    default: return std::make_unique<TDicomDataElement>(tag, options, vr);
    }
}

// --- TDicomDataElements -------------------------------------------------------------------------

TDicomDataElements::~TDicomDataElements()
{
    // Destroys the elements while the list's other members still exist; left to member
    // destruction, that would depend on the order of declaration.
    elements_.clear();
}

void TDicomDataElements::Clear()
{
    elements_.clear();
    // The vector borrows its pointers from the map, so both must be emptied together. An empty
    // vector matches an empty map, hence the flag is true.
    ordered_.clear();
    orderedValid_ = true;
}

void TDicomDataElements::Assign(const TDicomDataElements& other)
{
    // Clear would otherwise empty the very list that is about to be copied.
    if (&other == this) return;
    Clear();
    for (const auto& entry : other.elements_) AddDataElement(entry.second->Clone());
}

std::unique_ptr<TDicomDataElements> TDicomDataElements::Clone() const
{
    // The copy uses the same Options object as this list, while Assign clones the elements
    // themselves.
    auto copy = std::make_unique<TDicomDataElements>(Options);
    copy->Assign(*this);
    return copy;
}

const std::vector<TDicomDataElement*>& TDicomDataElements::Ordered() const
{
    // Rebuilds the vector in ascending tag order when an addition or removal has marked it stale.
    // This const method can thus write to the object, so threads reading one list at the same time
    // need a lock of their own.
    if (!orderedValid_) {
        ordered_.clear();
        ordered_.reserve(elements_.size());
        for (const auto& entry : elements_) ordered_.push_back(entry.second.get());
        orderedValid_ = true;
    }
    return ordered_;
}

TDicomDataElement* TDicomDataElements::AddDataElement(std::unique_ptr<TDicomDataElement>&& element)
{
    // The map key is a copy of Tag. Changing Tag on an element already in the list would put the
    // two out of step and mislead the binary search in IndexOfTag.
    const uint32_t tag = element->Tag;
    // One search serves both the duplicate test and, as the hint, the insertion.
    auto it = elements_.lower_bound(tag);
    // The element has not been moved from yet, so after this exception the caller's unique_ptr
    // still owns it.
    if (it != elements_.end() && it->first == tag)
        throw Exception(Format("%s.AddDataElement: Item %s already exists", ClassName(), DicomTagToStr(tag)));
    TDicomDataElement* added = element.get();
    elements_.emplace_hint(it, tag, std::move(element));
    orderedValid_ = false;
    // An element that brings its own Options keeps them; the list's are a fallback.
    if (!added->Options) added->Options = Options;
    added->Owner = this;
    return added;
}

TDicomDataElement* TDicomDataElements::GetElement(int index) const
{
    if (index < 0 || index >= GetCount()) throw EListError::IndexOutOfBounds(index);
    // The index follows tag order, not the order of adding: after adding 0x00100020 and then
    // 0x00080018, index 0 is 0x00080018.
    return Ordered()[static_cast<size_t>(index)];
}

int TDicomDataElements::IndexOfTag(uint32_t tag) const
{
    // The search below finds the first tag not less than the wanted one, so absent tags must be
    // ruled out first. With tags 0x10, 0x20 and 0x30, 0x20 gives 1 and 0x25 gives -1, not 2. An
    // absent tag also costs no rebuild.
    if (!elements_.contains(tag)) return -1;
    const auto& ordered = Ordered();
    auto it = std::lower_bound(ordered.begin(), ordered.end(), tag,
                               [](const TDicomDataElement* e, uint32_t t) { return e->Tag < t; });
    return static_cast<int>(it - ordered.begin());
}

TDicomDataElement* TDicomDataElements::FindElement(uint32_t tag) const
{
    auto it = elements_.find(tag);
    return it != elements_.end() ? it->second.get() : nullptr;
}

TDicomDataElement* TDicomDataElements::FindElementOfType(uint32_t tag, uint16_t vr) const
{
    TDicomDataElement* element = FindElement(tag);
    // A missing tag passes through as null; an element stored under another VR raises.
    if (element && element->VR != vr)
        throw Exception(Format("Data element %s is not of type %s, but of type %s", DicomTagToStr(tag),
                               DicomVrToStr(vr), DicomVrToStr(element->VR)));
    return element;
}

TDicomVrBase* TDicomDataElements::GetFirstValue(uint32_t tag, uint16_t vr) const
{
    TDicomDataElement* element = FindElementOfType(tag, vr);
    // An element without values reads the same as no element, so callers need a single null test.
    if (!element || element->GetValueCount() == 0) return nullptr;
    return element->GetValue(0);
}

namespace {

// A new element of a text VR with one value per text.
template <class Element, class Value>
std::unique_ptr<TDicomDataElement> TextElement(uint32_t tag, TDicomVrOptions* options,
                                               const std::vector<std::string>& texts)
{
    // The texts go straight into the Value fields. An empty list gives an element without values,
    // while a list of one empty text gives one empty value.
    auto element = std::make_unique<Element>(tag, options);
    for (const std::string& text : texts) {
        auto value = std::make_unique<Value>(options);
        value->Value = text;
        element->AddValue(std::move(value));
    }
    return element;
}

template <class Element, class Value, class T>
std::unique_ptr<TDicomDataElement> ValueElement(uint32_t tag, TDicomVrOptions* options, T datum)
{
    auto element = std::make_unique<Element>(tag, options);
    auto value = std::make_unique<Value>(options);
    // Unlike TextElement, this goes through SetValue, so the value class turns the typed datum
    // into its own form.
    value->SetValue(datum);
    element->AddValue(std::move(value));
    return element;
}

}  // namespace

TDicomDataElement* TDicomDataElements::AddCS(uint32_t tag, const std::string& text)
{
    // The vector type is spelled out to reach the overload below; a bare {text} could match this
    // string overload again and recurse.
    return AddCS(tag, std::vector<std::string>{text});
}
TDicomDataElement* TDicomDataElements::AddCS(uint32_t tag, const std::vector<std::string>& values)
{
    return AddDataElement(TextElement<TDicomDataElement_CS, TDicomVR_CS>(tag, Options, values));
}
TDicomDataElement* TDicomDataElements::AddLO(uint32_t tag, const std::string& text)
{
    return AddDataElement(TextElement<TDicomDataElement_LO, TDicomVR_LO>(tag, Options, {text}));
}
TDicomDataElement* TDicomDataElements::AddLT(uint32_t tag, const std::string& text)
{
    return AddDataElement(TextElement<TDicomDataElement_LT, TDicomVR_LT>(tag, Options, {text}));
}
TDicomDataElement* TDicomDataElements::AddPN(uint32_t tag, const std::string& text)
{
    return AddDataElement(TextElement<TDicomDataElement_PN, TDicomVR_PN>(tag, Options, {text}));
}
TDicomDataElement* TDicomDataElements::AddSH(uint32_t tag, const std::string& text)
{
    return AddDataElement(TextElement<TDicomDataElement_SH, TDicomVR_SH>(tag, Options, {text}));
}
TDicomDataElement* TDicomDataElements::AddUI(uint32_t tag, const std::string& text)
{
    return AddDataElement(TextElement<TDicomDataElement_UI, TDicomVR_UI>(tag, Options, {text}));
}
TDicomDataElement* TDicomDataElements::AddDA(uint32_t tag, TDateTime date)
{
    return AddDataElement(ValueElement<TDicomDataElement_DA, TDicomVR_DA>(tag, Options, date));
}
TDicomDataElement* TDicomDataElements::AddTM(uint32_t tag, TDateTime time)
{
    return AddDataElement(ValueElement<TDicomDataElement_TM, TDicomVR_TM>(tag, Options, time));
}
TDicomDataElement* TDicomDataElements::AddDS(uint32_t tag, const std::vector<double>& numbers)
{
    auto element = std::make_unique<TDicomDataElement_DS>(tag, Options);
    // One value for each number, in order. Two numbers make the pair that GetDSPair accepts; an
    // empty vector adds an element without values.
    for (double number : numbers) {
        auto value = std::make_unique<TDicomVR_DS>(Options);
        value->SetValue(number);
        element->AddValue(std::move(value));
    }
    return AddDataElement(std::move(element));
}
TDicomDataElement* TDicomDataElements::AddIS(uint32_t tag, int32_t number)
{
    return AddDataElement(ValueElement<TDicomDataElement_IS, TDicomVR_IS>(tag, Options, number));
}
TDicomDataElement* TDicomDataElements::AddFD(uint32_t tag, double number)
{
    return AddDataElement(ValueElement<TDicomDataElement_FD, TDicomVR_FD>(tag, Options, number));
}
TDicomDataElement* TDicomDataElements::AddUL(uint32_t tag, uint32_t number)
{
    return AddDataElement(ValueElement<TDicomDataElement_UL, TDicomVR_UL>(tag, Options, number));
}
TDicomDataElement* TDicomDataElements::AddUS(uint32_t tag, uint16_t number)
{
    return AddDataElement(ValueElement<TDicomDataElement_US, TDicomVR_US>(tag, Options, number));
}
TDicomDataElement* TDicomDataElements::AddOB(uint32_t tag, TStream* stream, uint32_t size, bool ownsStream)
{
    auto element = std::make_unique<TDicomDataElement_OB>(tag, Options);
    // The recorded range starts at position 0, whatever the stream's current position is.
    element->AddStreamValue(stream, ownsStream, size, 0);
    return AddDataElement(std::move(element));
}
TDicomDataElement* TDicomDataElements::AddEmpty(uint32_t tag, uint16_t vr)
{
    // The element is present but has no values, so GetFirstValue returns null for it, as for a
    // missing tag, when asked with the same VR.
    return AddDataElement(CreateDicomDataElement(tag, vr, Options));
}
TDicomVR_SQ* TDicomDataElements::AddSQ(uint32_t tag)
{
    auto element = std::make_unique<TDicomDataElement_SQ>(tag, Options);
    // The sequence is returned instead of the element so the caller can go on filling it. Moving
    // the element into the list transfers ownership without relocating the sequence, so the
    // pointer remains good.
    TDicomVR_SQ* sequence = element->SetSequence(std::make_unique<TDicomVR_SQ>(Options));
    AddDataElement(std::move(element));
    return sequence;
}
void TDicomDataElements::Remove(uint32_t tag)
{
    // Erasing destroys the element, so pointers to it or its values must not be used afterwards.
    // An absent tag changes nothing and keeps the cached order.
    if (elements_.erase(tag) != 0) orderedValid_ = false;
}

std::string TDicomDataElements::GetCS(uint32_t tag) const
{
    // The cast of a null pointer is null again, so a missing or empty element ends in the empty
    // string.
    auto* value = dynamic_cast<TDicomVR_CS*>(GetFirstValue(tag, DicomVr::CS));
    return value ? value->GetValue() : std::string();
}

std::string TDicomDataElements::GetUI(uint32_t tag) const
{
    auto* value = dynamic_cast<TDicomVR_UI*>(GetFirstValue(tag, DicomVr::UI));
    return value ? value->GetValue() : std::string();
}

uint16_t TDicomDataElements::GetUS(uint32_t tag) const
{
    auto* value = dynamic_cast<TDicomVR_US*>(GetFirstValue(tag, DicomVr::US));
    // A stored 0 and a missing element both give 0; FindElement tells them apart.
    return value ? value->Value : 0;
}

int32_t TDicomDataElements::GetIS(uint32_t tag) const
{
    auto* value = dynamic_cast<TDicomVR_IS*>(GetFirstValue(tag, DicomVr::IS));
    return value ? value->GetValue() : 0;
}

TDicomVR_OB* TDicomDataElements::GetOB(uint32_t tag) const
{
    return dynamic_cast<TDicomVR_OB*>(GetFirstValue(tag, DicomVr::OB));
}

TDicomVR_OW* TDicomDataElements::GetOW(uint32_t tag) const
{
    // An element stored as OB makes this raise, not return null, and GetOB does the same for OW. A
    // caller that accepts either has to check the VR first.
    return dynamic_cast<TDicomVR_OW*>(GetFirstValue(tag, DicomVr::OW));
}

TDicomVR_SQ* TDicomDataElements::GetSQ(uint32_t tag) const
{
    return dynamic_cast<TDicomVR_SQ*>(GetFirstValue(tag, DicomVr::SQ));
}

bool TDicomDataElements::GetDSPair(uint32_t tag, double& first, double& second) const
{
    first = 0;
    second = 0;
    TDicomDataElement* element = FindElement(tag);
    // FindElement is used here so that another VR gives false where the getters above would raise.
    // The count must be exactly two: three values are refused, not cut short.
    if (!element || element->VR != DicomVr::DS || element->GetValueCount() != 2) return false;
    auto* a = dynamic_cast<TDicomVR_DS*>(element->GetValue(0));
    auto* b = dynamic_cast<TDicomVR_DS*>(element->GetValue(1));
    // Both casts are checked before either output is written, so a false result leaves 0 and 0,
    // not half a pair.
    if (!a || !b) return false;
    first = a->GetValue();
    second = b->GetValue();
    return true;
}

bool TDicomDataElements::GetPixelSpacing(double& row, double& column) const
{
    // The first value is the row spacing: stored values 0.5 and 0.25 give row 0.5 and column 0.25.
    return GetDSPair(DicomTag::PixelSpacing, row, column);
}

bool TDicomDataElements::GetImagerPixelSpacing(double& row, double& column) const
{
    return GetDSPair(DicomTag::ImagerPixelSpacing, row, column);
}

bool TDicomDataElements::GetDateTime(uint32_t dateTag, uint32_t timeTag, TDateTime& dateTime) const
{
    dateTime = 0;
    auto* date = dynamic_cast<TDicomVR_DA*>(GetFirstValue(dateTag, DicomVr::DA));
    if (!date) return false;
    dateTime = date->GetValue();
    auto* time = dynamic_cast<TDicomVR_TM*>(GetFirstValue(timeTag, DicomVr::TM));
    // False can leave two states: dateTime is 0 without a date, but holds the bare date when just
    // the time is missing.
    if (!time) return false;
    // A TDateTime counts days, with the time of day as the fraction: date 45000 and time 0.75 give
    // 45000.75, which is 18:00 on that day.
    dateTime += time->GetValue();
    return true;
}

}  // namespace orbenta
