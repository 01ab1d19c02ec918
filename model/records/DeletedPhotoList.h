// The ids of the images deleted from a patient, in the order they were added, each at most once.
// Its interface does no reference counting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/base/HvxClasses.h"

namespace orbenta {

struct IDeletedPhotoList : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7C5DC811-6EDB-4B09-9696-822AEB83969C}");
    virtual void Clear() = 0;
    // Appends Id unless the list holds exactly that text already.
    virtual void Add(const char* Id) = 0;
    virtual int32_t Count() const = 0;
    // Raises EListError for an index outside 0..Count-1.
    virtual const char* Get(int32_t Index) = 0;
    // The ids joined by ";" in list order.
    virtual std::string GetText() = 0;
    // Replaces the list by the ids of Text (SetIdsText).
    virtual void SetText(const char* Text) = 0;
};

class TDeletedPhotoList : public TStringList, public TUncounted<IDeletedPhotoList> {
public:
    void Clear() override { TStringList::Clear(); }
    void Add(const char* Id) override { AddId(Id ? Id : ""); }
    int32_t Count() const override { return TStringList::Count(); }
    const char* Get(int32_t Index) override { return Strings(Index).c_str(); }
    std::string GetText() override;
    void SetText(const char* Text) override { SetIdsText(Text ? Text : ""); }

    void AddId(const std::string& Id);
    // Clears the list, then adds the ids of Text: split at tab, comma, semicolon and line breaks,
    // blanks at the start of an id skipped, empty pieces left out, a part in single or double
    // quotes kept together (ExtractStrings); an id already in the list is not added again.
    void SetIdsText(std::string_view Text);
};

}  // namespace orbenta
