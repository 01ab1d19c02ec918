// Tables the Paradox tests share: a keyed table with a field of every kind the engine writes,
// and the values of a few rows for it.
#pragma once

#include <string>
#include <vector>

#include "storage/paradox/engine/ParadoxTableFile.h"

namespace orbenta::paradox_testing {

inline TParadoxTableDef EveryKindTable(const std::string& Name, int KeyFields = 1)
{
    using T = TParadoxFieldType;
    return {Name,
            KeyFields,
            {{"ID", T::LongInt, 0},
             {"Name", T::Alpha, 40},
             {"Count", T::ShortInt, 0},
             {"Amount", T::Number, 0},
             {"Born", T::Date, 0},
             {"Stamp", T::Timestamp, 0},
             {"Flag", T::Logical, 0},
             {"Serial", T::AutoInc, 0},
             {"Notes", T::Memo, 20},
             {"Data", T::Blob, 10},
             {"Pic", T::Graphic, 10}}};
}

// Rows in the field order above; Serial left null (the engine numbers it).
inline std::vector<std::vector<TParadoxValue>> EveryKindRows()
{
    const std::string big(10000, 'x');
    return {
        {int64_t{7}, std::string("M\xC3\xBCller \xC3\x86r\xC3\xB8 \xC3\xB1o\xC3\xB1o \xC3\x9F"), int64_t{-3}, -2.5, 45000.0,
         45000.5, int64_t{1}, std::monostate{}, std::string("short memo"), TParadoxBytes{std::string("\x00\x01\x02", 3)},
         TParadoxBytes{big + "end"}},
        {int64_t{2}, std::string("Zed"), int64_t{32767}, 1e300, 1.0, 2.25, int64_t{0}, std::monostate{},
         std::string("a memo longer than its twenty bytes: \xC3\xA9\xC3\xA8\xC3\xAA \xC3\x85"), std::monostate{},
         TParadoxBytes{std::string(5000, '\xFF')}},
        {int64_t{-40}, std::monostate{}, std::monostate{}, 0.0, std::monostate{}, std::monostate{}, std::monostate{},
         std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
    };
}

}  // namespace orbenta::paradox_testing
