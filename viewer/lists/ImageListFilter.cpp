#include "viewer/lists/ImageListFilter.h"

#include <QString>

#include "viewer/lists/DbLoadQueue.h"

namespace orbenta {

uint8_t ImageCategoryBit(int32_t PocketIndex)
{
    if (PocketIndex >= 21000 && PocketIndex <= 21999) return icPanoramic;
    if (PocketIndex >= 22000 && PocketIndex <= 22999) return icCephalometric;
    if (PocketIndex >= 10000 && PocketIndex <= 19999) return icColour;
    if (PocketIndex >= 20000 && PocketIndex <= 20999) return icDocument;
    if (PocketIndex >= 100 && PocketIndex <= 201) return icBitewing;
    if (PocketIndex >= 2010 && PocketIndex <= 2020) return icOcclusal;
    return icOther;
}

bool PassesImageListFilter(const TSearchItem& Item, const TImageListFilter& Filter)
{
    // The span starts at midnight: an image stamped 00:00:00 belongs to its own day.
    if (Filter.From != 0 && Item.CreatedTime < Filter.From) return false;
    if (Filter.To != 0 && Item.CreatedTime >= Filter.To) return false;
    if (Filter.SelectionMode == ismSpecificImages) {
        if ((ImageCategoryBit(Item.PocketIndex) & Filter.CategoryBits) == 0) return false;
    } else if (Filter.SelectionMode != ismAllImages) {
        return false;
    }
    if (!Filter.Text.empty() &&
        !QString::fromStdString(Item.Notes).contains(QString::fromStdString(Filter.Text), Qt::CaseInsensitive))
        return false;
    return true;
}

void RangeOfType(int32_t RangeType, TDateTime Today, TDateTime Day, TDateTime CustomFrom, TDateTime CustomTo,
                 TDateTime& From, TDateTime& To)
{
    const TDateTime today = DateOf(Today);
    switch (RangeType) {
    case rtOneDay:
        From = DateOf(Day);
        To = From + 1;
        return;
    case rtSevenDays:
    case rtThirtyOneDays:
        From = today - (RangeType == rtSevenDays ? 7 : 31);
        To = today + 1;
        return;
    case rtCustom:
        From = DateOf(CustomFrom);
        To = DateOf(CustomTo);
        return;
    default:
        From = 0;
        To = 0;
        return;
    }
}

bool CanReuseLoaded(bool Forced, bool LastLoadComplete, TDateTime From, TDateTime To, TDateTime LoadedFrom,
                    TDateTime LoadedTo)
{
    if (Forced || !LastLoadComplete) return false;
    const bool fromInside = LoadedFrom == 0 || (From != 0 && From >= LoadedFrom);
    const bool toInside = LoadedTo == 0 || (To != 0 && To <= LoadedTo);
    return fromInside && toInside;
}

}  // namespace orbenta
