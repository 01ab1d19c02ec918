/*
 * Implements the typed properties: the value and its assigned mark, the conversion from and to
 * text, and copying between properties of one kind. Text setters go through SetValue or Clear,
 * which keep value and mark in step; the gender's handling of unknown names is the exception. The
 * New functions at the end hand the objects out as interface pointers.
 */
#include "links/ioscan/HvxProperty.h"

#include "foundation/util/IsoDates.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

HRESULT TPropertyImpl::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IHvxProperty>(this, iid, obj);
}

void TPropertyImpl::CheckAssigned()
{
    if (null_) throw Exception(Format("Property '%s' is not assigned", name_));
}

template <class Intf, class T>
void TTypedPropertyImpl<Intf, T>::Assign(IHvxProperty* Source)
{
    const IntfPtr<Intf> source = Supports<Intf>(Source);
    // A null Source ends here as well and is reported with an empty name.
    if (!source) throw Exception(Format(NotOfKindMessage(), Source != nullptr ? Source->GetName() : std::string()));
    // A source that is not assigned clears this property, so a value it may still hold is not
    // carried over.
    if (source->IsNull())
        Clear();
    else
        SetValue(source->GetValue());
}

// The body of Assign is visible only in this file, so each kind needs its instantiation here; a
// new kind without one fails to link.
template class TTypedPropertyImpl<IIntegerProperty, int32_t>;
template class TTypedPropertyImpl<IBooleanProperty, bool>;
template class TTypedPropertyImpl<IDateTimeProperty, TDateTime>;
template class TTypedPropertyImpl<IUtf8StringProperty, std::string>;
template class TTypedPropertyImpl<IIoScanGenderProperty, TIoScanGender>;

std::string TIntegerPropertyImpl::GetValueText() { return std::to_string(value_); }

void TIntegerPropertyImpl::SetValueText(const std::string& Text)
{
    if (Text.empty()) {
        Clear();
        return;
    }
    // StrToInt raises before SetValue runs, which leaves the old value and mark in place.
    SetValue(StrToInt(Text));
}

void TBooleanPropertyImpl::SetValueText(const std::string& Text)
{
    if (Text.empty())
        Clear();
    else
        SetValue(Text == "1");
}

std::string TDateTimePropertyImpl::GetValueText() { return DateTimeToIsoStr(value_); }

void TDateTimePropertyImpl::SetValueText(const std::string& Text)
{
    if (Text.empty())
        Clear();
    else
        SetValue(IsoStrToDateTime(Text, false));
}

namespace {
const char* const IoScanGenderNames[] = {"sgMale", "sgFemale"};
}  // namespace

std::string TIoScanGenderPropertyImpl::GetValueText()
{
    // A property never assigned also reads "sgMale", so callers have to ask IsNull first.
    return value_ == TIoScanGender::sgFemale ? IoScanGenderNames[1] : IoScanGenderNames[0];
}

void TIoScanGenderPropertyImpl::SetValueText(const std::string& Text)
{
    // An unknown name keeps the value the property had: only the assigned mark goes.
    if (SameText(Text, IoScanGenderNames[0]))
        SetValue(TIoScanGender::sgMale);
    else if (SameText(Text, IoScanGenderNames[1]))
        SetValue(TIoScanGender::sgFemale);
    else
        null_ = true;
}

IntfPtr<IIntegerProperty> NewIntegerProperty(const std::string& Name) { return MakeIntf<TIntegerPropertyImpl>(Name); }
IntfPtr<IBooleanProperty> NewBooleanProperty(const std::string& Name) { return MakeIntf<TBooleanPropertyImpl>(Name); }
IntfPtr<IDateTimeProperty> NewDateTimeProperty(const std::string& Name)
{
    return MakeIntf<TDateTimePropertyImpl>(Name);
}
IntfPtr<IUtf8StringProperty> NewUtf8StringProperty(const std::string& Name)
{
    return MakeIntf<TUtf8StringPropertyImpl>(Name);
}
IntfPtr<IIoScanGenderProperty> NewIoScanGenderProperty(const std::string& Name)
{
    return MakeIntf<TIoScanGenderPropertyImpl>(Name);
}

}  // namespace orbenta
