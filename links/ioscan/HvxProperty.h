// The property kinds behind HvxPropertyIntf.h. Made with MakeIntf (or the New... helpers) and held
// through their typed interface; every new property is not assigned and holds its type's zero.
//
// Text forms:
//   integer   decimal digits ("0" also when not assigned); the empty text clears; a text that is no
//             integer raises EConvertError and changes nothing
//   boolean   "1" / "0"; the empty text clears; any other text is assigned, true only for "1"
//   datetime  "" for 0, else "yyyy-mm-dd HH:nn:ss" or "yyyy-mm-dd" at midnight; the empty text
//             clears; a text that is no date is assigned with the value 0
//   utf8      the bytes unchanged; the empty text is assigned too
//   gender    "sgMale" / "sgFemale", read without regard to case; the empty text or an unknown
//             name marks the property not assigned and keeps the value
#pragma once

#include <string>

#include "foundation/base/HvxClasses.h"
#include "links/ioscan/HvxPropertyIntf.h"

namespace orbenta {

// The name and the null flag; the kinds add the value and its text form.
class TPropertyImpl : public THvxInterfacedObject, public virtual IHvxProperty {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;

    std::string GetName() override { return name_; }
    void SetName(const std::string& Name) override { name_ = Name; }
    bool IsNull() override { return null_; }
    void CheckAssigned() override;
    // Marks the property not assigned; the kinds also reset the value.
    void Clear() override { null_ = true; }

protected:
    explicit TPropertyImpl(std::string Name) : name_(std::move(Name)) {}

    std::string name_;
    bool null_ = true;
};

// One kind: its interface Intf with the value type T.
template <class Intf, class T>
class TTypedPropertyImpl : public TPropertyImpl, public virtual Intf {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<Intf, IHvxProperty>(this, iid, obj);
    }
    void SetValue(T Value) override
    {
        value_ = std::move(Value);
        null_ = false;
    }
    T GetValue() override { return value_; }
    std::string AsText() override { return this->GetValueText(); }
    std::optional<T> TryGetValue() override
    {
        if (null_) return std::nullopt;
        return value_;
    }
    void Clear() override
    {
        value_ = T{};
        TPropertyImpl::Clear();
    }
    void Assign(IHvxProperty* Source) override;

protected:
    using TPropertyImpl::TPropertyImpl;
    // "Source property '%s' is not an integer property" and the like.
    virtual const char* NotOfKindMessage() const = 0;

    T value_{};
};

class TIntegerPropertyImpl final : public TTypedPropertyImpl<IIntegerProperty, int32_t> {
public:
    std::string GetValueText() override;
    void SetValueText(const std::string& Text) override;

private:
    friend class TInterfacedCreation;
    using TTypedPropertyImpl::TTypedPropertyImpl;
    const char* NotOfKindMessage() const override { return "Source property '%s' is not an integer property"; }
};

class TBooleanPropertyImpl final : public TTypedPropertyImpl<IBooleanProperty, bool> {
public:
    std::string GetValueText() override { return value_ ? "1" : "0"; }
    void SetValueText(const std::string& Text) override;

private:
    friend class TInterfacedCreation;
    using TTypedPropertyImpl::TTypedPropertyImpl;
    const char* NotOfKindMessage() const override { return "Source property '%s' is not a boolean property"; }
};

class TDateTimePropertyImpl final : public TTypedPropertyImpl<IDateTimeProperty, TDateTime> {
public:
    std::string GetValueText() override;
    void SetValueText(const std::string& Text) override;

private:
    friend class TInterfacedCreation;
    using TTypedPropertyImpl::TTypedPropertyImpl;
    const char* NotOfKindMessage() const override { return "Source property '%s' is not a datetime property"; }
};

class TUtf8StringPropertyImpl final : public TTypedPropertyImpl<IUtf8StringProperty, std::string> {
public:
    std::string GetValueText() override { return value_; }
    void SetValueText(const std::string& Text) override { SetValue(Text); }

private:
    friend class TInterfacedCreation;
    using TTypedPropertyImpl::TTypedPropertyImpl;
    const char* NotOfKindMessage() const override { return "Source property '%s' is not a Utf string property"; }
};

class TIoScanGenderPropertyImpl final : public TTypedPropertyImpl<IIoScanGenderProperty, TIoScanGender> {
public:
    std::string GetValueText() override;
    void SetValueText(const std::string& Text) override;

private:
    friend class TInterfacedCreation;
    using TTypedPropertyImpl::TTypedPropertyImpl;
    const char* NotOfKindMessage() const override { return "Source property '%s' is not an IoScanGenderProperty"; }
};

IntfPtr<IIntegerProperty> NewIntegerProperty(const std::string& Name);
IntfPtr<IBooleanProperty> NewBooleanProperty(const std::string& Name);
IntfPtr<IDateTimeProperty> NewDateTimeProperty(const std::string& Name);
IntfPtr<IUtf8StringProperty> NewUtf8StringProperty(const std::string& Name);
IntfPtr<IIoScanGenderProperty> NewIoScanGenderProperty(const std::string& Name);

}  // namespace orbenta
