// Small helpers on the current row of a Paradox table that the connection instance's operations
// share: typed values (null gives "" and 0), a change that leaves no row in edit or insert state
// when it fails, and the log line of an image removed.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "platform/rtl/Format.h"
#include "storage/paradox/engine/ParadoxTable.h"

namespace orbenta {

inline std::string TextOf(TParadoxTable& Table, const char* Field)
{
    const TParadoxValue value = Table.GetValue(Field);
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

inline int64_t IntegerOf(TParadoxTable& Table, const char* Field)
{
    const TParadoxValue value = Table.GetValue(Field);
    const auto* number = std::get_if<int64_t>(&value);
    return number ? *number : 0;
}

// A time stamp column; 0 when null.
inline double DateOf(TParadoxTable& Table, const char* Field)
{
    const TParadoxValue value = Table.GetValue(Field);
    const auto* date = std::get_if<double>(&value);
    return date ? *date : 0;
}

template <class F>
void CancelOnFailure(TParadoxTable& Table, F&& Change)
{
    try {
        Change();
    } catch (...) {
        if (Table.Active()) Table.Cancel();
        throw;
    }
}

// The tables keep no deleted images: every image removed goes for good, which the database log
// tells.
inline void LogImageDeletedForGood(int32_t ClinicID, const std::string& PatientID, const std::string& ImageID)
{
    LogDatabase(Format("Deleting image %d:%s:%s for good: the Paradox database keeps no deleted images", ClinicID, UnpadIdKey(PatientID),
                       IdKeyToStr(ImageID)),
                llInfo);
}

}  // namespace orbenta
