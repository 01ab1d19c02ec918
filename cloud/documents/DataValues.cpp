/*
 * Keeps Value and IsNull in step for the nullable holders. SetValue stores a value and sets the
 * flag to match, Clear raises the flag through TDataValue::Clear and returns the value to its
 * empty or zero state, and Assign copies both, so a null source makes a null target. Code that
 * writes Value directly has to set IsNull itself.
 */
#include "cloud/documents/DataValues.h"

#include "platform/rtl/Convert.h"

namespace orbenta {

void TStringValue::Assign(const TStringValue& Source)
{
    Value = Source.Value;
    IsNull = Source.IsNull;
}

void TStringValue::Clear()
{
    TDataValue::Clear();
    Value.clear();
}

void TStringValue::SetValue(std::string NewValue)
{
    Value = std::move(NewValue);
    IsNull = false;
}

std::string TStringValue::AnsiValue() const { return Utf8ToAnsi(Value); }

void TBooleanValue::Assign(const TBooleanValue& Source)
{
    Value = Source.Value;
    IsNull = Source.IsNull;
}

void TBooleanValue::Clear()
{
    TDataValue::Clear();
    Value = false;
}

void TBooleanValue::SetValue(bool NewValue)
{
    Value = NewValue;
    IsNull = false;
}

void TIntegerValue::Assign(const TIntegerValue& Source)
{
    Value = Source.Value;
    IsNull = Source.IsNull;
}

void TIntegerValue::Clear()
{
    TDataValue::Clear();
    Value = 0;
}

void TIntegerValue::SetValue(int64_t NewValue)
{
    Value = NewValue;
    IsNull = false;
}

void TNumberValue::Assign(const TNumberValue& Source)
{
    Value = Source.Value;
    IsNull = Source.IsNull;
}

void TNumberValue::Clear()
{
    TDataValue::Clear();
    Value = 0;
}

void TNumberValue::SetValue(double NewValue)
{
    Value = NewValue;
    IsNull = false;
}

void TIso8601DateTimeValue::Assign(const TIso8601DateTimeValue& Source)
{
    // The copy is made before the old date-time is freed, so assigning a holder to itself keeps
    // its date-time.
    Value = Source.Value ? std::make_unique<TIso8601DateTime>(*Source.Value) : nullptr;
    IsNull = Source.IsNull;
}

void TIso8601DateTimeValue::Clear()
{
    TDataValue::Clear();
    Value.reset();
}

void TIso8601DateTimeValue::SetValue(std::unique_ptr<TIso8601DateTime> NewValue)
{
    Value = std::move(NewValue);
    // Tests Value, because NewValue is empty after the move.
    IsNull = !Value;
}

}  // namespace orbenta
