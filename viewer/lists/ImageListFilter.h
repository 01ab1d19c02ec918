// What the clinic-wide image list shows of the records it has read: a span of creation times,
// image categories by pocket index and a text in the notes; and the date ranges of the find
// dialog that produce the span.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class TSearchItem;

// Image selection modes.
inline constexpr int32_t ismAllImages = 0;
inline constexpr int32_t ismSpecificImages = 1;

// Category bits.
inline constexpr uint8_t icPanoramic = 1;
inline constexpr uint8_t icCephalometric = 2;
inline constexpr uint8_t icColour = 4;
inline constexpr uint8_t icDocument = 8;
inline constexpr uint8_t icBitewing = 16;
inline constexpr uint8_t icOcclusal = 32;
inline constexpr uint8_t icOther = 64;

// The filter the host hands to the list. Created times are kept from From (included) up to To
// (excluded); a bound of 0 is not set.
struct TImageListFilter {
    TDateTime From = 0;
    TDateTime To = 0;
    std::string Text;  // at most 251 characters; empty: no text condition
    int32_t SelectionMode = ismAllImages;
    uint8_t CategoryBits = 0;
};

// The category bit of a pocket index.
uint8_t ImageCategoryBit(int32_t PocketIndex);
// Whether the item passes: its created time in the span, its category selected (any mode but 0
// and 1 passes nothing), and the text, ignoring letter case, in its notes.
bool PassesImageListFilter(const TSearchItem& Item, const TImageListFilter& Filter);

// Range types of the find dialog.
inline constexpr int32_t rtOneDay = 0;
inline constexpr int32_t rtSevenDays = 1;
inline constexpr int32_t rtThirtyOneDays = 2;
inline constexpr int32_t rtCustom = 3;
inline constexpr int32_t rtAll = 4;

// The span a range type searches, as whole days: From is the first day's midnight, To the
// midnight after the last day (excluded). rtOneDay covers Day; the day counts end with Today;
// rtCustom runs from CustomFrom's day up to CustomTo's midnight, so its last day is the one before
// CustomTo; rtAll (and any unknown type) has neither bound.
void RangeOfType(int32_t RangeType, TDateTime Today, TDateTime Day, TDateTime CustomFrom, TDateTime CustomTo,
                 TDateTime& From, TDateTime& To);

// Whether the records already read for LoadedFrom..LoadedTo also hold every record of From..To,
// so the list can filter them again instead of reading the database (bounds of 0 are open).
bool CanReuseLoaded(bool Forced, bool LastLoadComplete, TDateTime From, TDateTime To, TDateTime LoadedFrom,
                    TDateTime LoadedTo);

}  // namespace orbenta
