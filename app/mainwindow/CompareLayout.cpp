/*
 * Maps layout numbers to window counts and converts between the live compare area and its stored
 * record. Both directions check the current window against the same table, so an index outside the
 * layout is neither stored nor restored.
 */
#include "app/mainwindow/CompareLayout.h"

#include <array>

namespace orbenta {

namespace {

// Indexed by layout number: layout 7 has 6 windows.
constexpr std::array<int32_t, 16> WindowsOfLayout{0, 1, 2, 2, 3, 3, 4, 6, 8, 6, 8, 9, 4, 5, 16, 12};

}  // namespace

int32_t LayoutWindowCount(int32_t Layout)
{
    if (Layout < 0 || Layout >= static_cast<int32_t>(WindowsOfLayout.size())) return 0;
    return WindowsOfLayout[static_cast<size_t>(Layout)];
}

std::string CompareImageKey(int32_t VNumber) { return "v" + std::to_string(VNumber); }

TImgViewRecord StoreCompareLayout(int32_t Layout, int32_t CurrentWindow, const std::vector<int32_t>& ShownVNumbers)
{
    TImgViewRecord record;
    record.SplitType = static_cast<uint8_t>(Layout);
    const int32_t windows = LayoutWindowCount(Layout);
    record.SelectedIndex = CurrentWindow >= 0 && CurrentWindow < windows ? CurrentWindow : -1;
    // With layout 4 and versions 7, -1, 9, slot 0 gets "v7", slot 1 is left alone and slot 2 gets
    // "v9".
    for (int32_t i = 0; i < windows && i < static_cast<int32_t>(ShownVNumbers.size()); ++i)
        if (ShownVNumbers[static_cast<size_t>(i)] >= 0)
            record.ImageIds[static_cast<size_t>(i)] = CompareImageKey(ShownVNumbers[static_cast<size_t>(i)]);
    return record;
}

int32_t RestoredCurrentWindow(const TImgViewRecord& Record)
{
    const int32_t windows = LayoutWindowCount(Record.SplitType);
    // The result is 0 even for a layout without windows.
    return Record.SelectedIndex >= 0 && Record.SelectedIndex < windows ? Record.SelectedIndex : 0;
}

}  // namespace orbenta
