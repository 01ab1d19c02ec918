// The cursor of every query result of the storage: a dataset hands out one row at a time into a
// record object of the caller. The receiver of a dataset holds its only reference; releasing it
// frees the query and ends the transaction level the dataset holds.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <typeinfo>

#include "foundation/lang/HvxLangIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"

namespace orbenta {

// A typed reference to the caller's record object (clinic, patient, image, workstation ...), so
// that one ReadCurrent serves every record class and a wrong class is caught before anything is
// written. Records derived from TObject also match a dataset of one of their base classes.
class TDbRecordRef {
public:
    template <class T>
    TDbRecordRef(T& Record)  // NOLINT(google-explicit-constructor): any record converts
        : type_(&typeid(T)), record_(&Record)
    {
        if constexpr (std::is_base_of_v<TObject, T>) object_ = &Record;
    }

    // The record as a T, or nullptr when it is of another class.
    template <class T>
    T* TryAs() const
    {
        if (*type_ == typeid(T)) return static_cast<T*>(record_);
        if constexpr (std::is_base_of_v<TObject, T>) return dynamic_cast<T*>(object_);
        return nullptr;
    }
    // The record as a T; EInvalidCast when it is of another class.
    template <class T>
    T& As() const
    {
        if (T* record = TryAs<T>()) return *record;
        throw EInvalidCast();
    }

private:
    const std::type_info* type_;
    void* record_;
    TObject* object_ = nullptr;
};

struct IObDbDataSet : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{32B328EF-4EBC-47BB-A3FD-40E8D2BBF396}");
    // True when there is no current row (no rows, or past the last).
    virtual bool Eof() = 0;
    // Copies the current row into Target, which must be of the dataset's record class; another
    // class raises EInvalidCast and nothing is read.
    virtual void ReadCurrent(TDbRecordRef Target) = 0;
    virtual void Next() = 0;
    // The number of rows, or -1 when the backend cannot tell (walk with Eof and Next then).
    virtual int32_t GetRecordCount() = 0;
};

// A table cursor that moves both ways. Opened in reverse order, Bof/Eof, First/Last and
// Next/Prior swap.
struct IObDbDataSetDynamic : virtual IObDbDataSet {
    static constexpr TGUID IID = TGUID::Literal("{0B1EE6ED-CE6C-49E8-ABA8-A1EABC625C6B}");
    virtual bool Bof() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Prior() = 0;
    // 1-based.
    virtual int32_t GetRecNo() = 0;
    virtual void SetRecNo(int32_t RecNo) = 0;
};

struct IObDbDataSetFindKey : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{5221FDA8-E3BB-42A3-842F-9C7D189F7414}");
    // Positions on the row whose current index key equals KeyValues; false when there is none.
    virtual bool FindKey(std::span<const TVarRec> KeyValues) = 0;
};

struct IObDbDataSetFindNearest : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{54370572-5C01-4C48-9561-6AA10A391EDA}");
    // Positions on the first row whose key is not less than KeyValues.
    virtual void FindNearest(std::span<const TVarRec> KeyValues) = 0;
};

}  // namespace orbenta
