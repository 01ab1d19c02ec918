// The scanner cases of a patient: the subfolders of the case root that hold an order file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TStringList;

class TCaseFolder : public TObject {
public:
    TCaseFolder(std::string Name, std::string Path, TDateTime Date)
        : Name(std::move(Name)), Path(std::move(Path)), Date(Date)
    {
    }
    std::string Name;
    std::string Path;
    // The order's date and time; 0 when the order has none.
    TDateTime Date;
};

class TCaseFolders {
public:
    void Add(const std::string& Name, const std::string& Path, TDateTime Date);
    void Clear() { cases_.clear(); }
    // Newer dates first; cases without a date after all dated ones, by name without regard to
    // letter case.
    void Sort();
    // Clears Lines and adds one line per case, the case as the line's object: a dated case shows
    // its date and time in the user's short date and long time form (no time at midnight), an
    // undated one its folder name.
    void FillStrings(TStringList& Lines) const;

    int Count() const { return static_cast<int>(cases_.size()); }
    const TCaseFolder& operator[](int Index) const { return *cases_.at(static_cast<size_t>(Index)); }

    // The cases below CaseRoot: every subfolder with an order file, dated by that order. A root
    // that cannot be listed gives no cases.
    void Load(const std::string& CaseRoot);

private:
    std::vector<std::unique_ptr<TCaseFolder>> cases_;
};

}  // namespace orbenta
