// Nullable value holders: every field of a web-service reply is one of them, so that a member
// the reply left out is told apart from a zero or an empty one. A new holder is not null and
// holds zero; the readers make every field the document does not provide null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/documents/Iso8601DateTime.h"

namespace orbenta {

class TDataValue {
public:
    virtual ~TDataValue() = default;
    // Makes the holder null; descendants also reset the value.
    virtual void Clear() { IsNull = true; }

    bool IsNull = false;
};

// The text as the UTF-8 bytes the document carried.
class TStringValue : public TDataValue {
public:
    void Assign(const TStringValue& Source);
    void Clear() override;
    void SetValue(std::string NewValue);
    // The text in the ANSI code page.
    std::string AnsiValue() const;

    std::string Value;
};

class TBooleanValue : public TDataValue {
public:
    void Assign(const TBooleanValue& Source);
    void Clear() override;
    void SetValue(bool NewValue);

    bool Value = false;
};

class TIntegerValue : public TDataValue {
public:
    void Assign(const TIntegerValue& Source);
    void Clear() override;
    void SetValue(int64_t NewValue);

    int64_t Value = 0;
};

class TNumberValue : public TDataValue {
public:
    void Assign(const TNumberValue& Source);
    void Clear() override;
    void SetValue(double NewValue);

    double Value = 0;
};

// Owns its date-time; null exactly when it holds none.
class TIso8601DateTimeValue : public TDataValue {
public:
    TIso8601DateTimeValue() = default;
    TIso8601DateTimeValue(const TIso8601DateTimeValue&) = delete;
    TIso8601DateTimeValue& operator=(const TIso8601DateTimeValue&) = delete;

    // A copy of the source's date-time (none when it has none).
    void Assign(const TIso8601DateTimeValue& Source);
    void Clear() override;
    // Takes ownership of NewValue, freeing the previous one; null when NewValue is empty.
    void SetValue(std::unique_ptr<TIso8601DateTime> NewValue);

    std::unique_ptr<TIso8601DateTime> Value;
};

}  // namespace orbenta
