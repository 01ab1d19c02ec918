// Named, typed, optional values: the fields of the scanner orders and of some scanner events.
//
// A property knows its name, whether it is assigned, its typed value and a text form. A property
// that is not assigned still holds a value (the type's zero, or for the gender the last one); the
// order writer emits only assigned properties. Each typed interface also answers its value as a
// std::optional, empty while the property is not assigned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "links/ioscan/IoScanCommandInterface.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

struct IHvxProperty : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{4E75761C-485A-43B3-85E1-B132D4ADC57C}");
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& Name) = 0;
    // True while the property holds no value.
    virtual bool IsNull() = 0;
    // Sets the value from its text form (the rules of each kind are in HvxProperty.h).
    virtual void SetValueText(const std::string& Text) = 0;
    virtual std::string GetValueText() = 0;
    // Resets the value to the type's zero and marks the property not assigned.
    virtual void Clear() = 0;
    // Raises "Property '<name>' is not assigned" while IsNull.
    virtual void CheckAssigned() = 0;
    // Copies value and state from a property of the same kind; another kind raises, naming it.
    virtual void Assign(IHvxProperty* Source) = 0;
};

// SetValue stores the value and marks the property assigned; AsText is GetValueText.
#define OB_TYPED_PROPERTY_INTERFACE(Name, Guid, ValueType)                 \
    struct Name : virtual IHvxProperty {                                   \
        static constexpr TGUID IID = TGUID::Literal(Guid);                 \
        virtual void SetValue(ValueType Value) = 0;                        \
        virtual ValueType GetValue() = 0;                                  \
        virtual std::string AsText() = 0;                                  \
        virtual std::optional<ValueType> TryGetValue() = 0;                \
    }

OB_TYPED_PROPERTY_INTERFACE(IIntegerProperty, "{BFAB5EB7-5D29-4609-9A75-839EB842131F}", int32_t);
OB_TYPED_PROPERTY_INTERFACE(IBooleanProperty, "{404A26BE-C5DA-43D2-BB8D-4D414D1131D8}", bool);
// Days since 1899-12-30, the fraction the time of day.
OB_TYPED_PROPERTY_INTERFACE(IDateTimeProperty, "{DDC6930F-F269-474B-8F4F-F087F5A3F6AE}", TDateTime);
// Bytes holding UTF-8 text.
OB_TYPED_PROPERTY_INTERFACE(IUtf8StringProperty, "{7EFFCC11-A184-43D4-BC66-56AD53665E69}", std::string);
OB_TYPED_PROPERTY_INTERFACE(IIoScanGenderProperty, "{55AAA2BF-FDAF-46A6-A53A-E110354D898F}", TIoScanGender);

#undef OB_TYPED_PROPERTY_INTERFACE

}  // namespace orbenta
