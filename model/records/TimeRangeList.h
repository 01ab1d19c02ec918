// Named time ranges of a patient's status views (one list for the X-ray view, one for the
// intra-oral view). The list owns its items; its interfaces do no reference counting.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

struct ITimeRangeItem : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{297AF421-19D9-424F-BB01-012561B7D8EA}");
    virtual TDateTime GetRangeBegin() = 0;
    virtual TDateTime GetRangeEnd() = 0;
    virtual const char* GetRangeName() = 0;
    virtual void SetRangeBegin(TDateTime Value) = 0;
    virtual void SetRangeEnd(TDateTime Value) = 0;
    virtual void SetRangeName(const char* Value) = 0;
};

struct ITimeRangeList : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{14700324-BC5D-4FF5-8ED0-2038EC399BE1}");
    virtual int32_t Count() const = 0;
    // Raises EListError for an index outside 0..Count-1.
    virtual ITimeRangeItem* GetItem(int32_t Index) = 0;
    // Appends a new range (begin 0, end 0, no name) under the key "??".
    virtual ITimeRangeItem* Add() = 0;
    // Deletes the entry holding Item; an item not in the list is ignored.
    virtual void Remove(ITimeRangeItem* Item) = 0;
    virtual void Clear() = 0;
    virtual int32_t GetCurRangeIx() = 0;
    virtual int32_t GetKind() = 0;
    virtual void SetCurRangeIx(int32_t Value) = 0;
    virtual void SetKind(int32_t Value) = 0;
};

class TTimeRangeItem : public TUnknownObject, public ITimeRangeItem {
public:
    TTimeRangeItem() = default;
    TTimeRangeItem(TDateTime Begin, TDateTime End) : RangeBegin(Begin), RangeEnd(End) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ITimeRangeItem>(this, iid, obj);
    }
    TDateTime GetRangeBegin() override { return RangeBegin; }
    TDateTime GetRangeEnd() override { return RangeEnd; }
    const char* GetRangeName() override { return RangeName.c_str(); }
    void SetRangeBegin(TDateTime Value) override { RangeBegin = Value; }
    void SetRangeEnd(TDateTime Value) override { RangeEnd = Value; }
    void SetRangeName(const char* Value) override { RangeName = Value ? Value : ""; }

    // Copies begin, end and name.
    void Assign(const TTimeRangeItem& Source);

    TDateTime RangeBegin = 0;
    TDateTime RangeEnd = 0;
    std::string RangeName;
};

// Each entry's string is a key ("??" for new entries; copies keep their source's key) and its
// object the owned TTimeRangeItem.
class TTimeRangeList : public TObjStringList, public TUncounted<ITimeRangeList> {
public:
    // Kind: 0 the X-ray list, 1 the intra-oral list.
    explicit TTimeRangeList(int32_t Kind) : Kind(Kind) {}

    int32_t Count() const override { return TObjStringList::Count(); }
    ITimeRangeItem* GetItem(int32_t Index) override { return &Item(Index); }
    ITimeRangeItem* Add() override;
    void Remove(ITimeRangeItem* Item) override;
    void Clear() override { TObjStringList::Clear(); }
    int32_t GetCurRangeIx() override { return CurRangeIx; }
    int32_t GetKind() override { return Kind; }
    void SetCurRangeIx(int32_t Value) override { CurRangeIx = Value; }
    void SetKind(int32_t Value) override { Kind = Value; }

    // Raises EListError for an index outside 0..Count-1.
    TTimeRangeItem& Item(int32_t Index) const;
    // Empties the list, then appends a copy of each of Source's items under its key.
    void Assign(const TTimeRangeList& Source);

    int32_t Kind;
    int32_t CurRangeIx = 0;
};

}  // namespace orbenta
