// The status view: the main window's overview of the open patient's images by kind and tooth
// position. It owns the status panels of the X-ray and colour pages, switches the status-view mode
// under the role rights, files every image of the patient into its box, filters the boxes by the
// patient's time ranges or by year, and keeps them current when images are added or removed.
//
// The main window creates one, takes the panels into its pages (the panels become its children;
// panels it does not take are freed with the view) and answers IStatusViewHost. The boxes list the
// patient's records without owning them: the main window clears the view before it frees them.
// GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <QPointer>

#include "viewer/status/O3StatView.h"
#include "viewer/status/StatusPlacement.h"

namespace orbenta {

class IStatusViewHost;
struct ITimeRangeList;
class TPhotoData;

// The role function a mode needs besides the general 2500 ("View-StatusView"); 0 for none.
int32_t StatusModeRoleFunction(int32_t Mode);

// The photo-list pocket range of modes 3 to 5 (implant, ortho, documents); modes 0 to 2 show all.
struct TPocketRange {
    int32_t Low = 0;
    int32_t High = 2147483647;
};
TPocketRange StatusModePocketRange(int32_t Mode);

// The sizes of the X-ray page's bottom strip and the colour page's bottom panel for the notebook,
// the main window and the text height of "H" in the new-image panel's font.
struct TXrStatusSizes {
    int BottomPanelHeight = 0;  // XrBottomPanel, and the width of XrMiniImgArea
    int ExtraPanelWidth = 0;    // XrExtraPanel
    int SingleBoxWidth = 0;     // xrOcclLStatusView, XrOtherStatusView, XrNewStatusView
    bool operator==(const TXrStatusSizes&) const = default;
};
TXrStatusSizes XrStatusSizes(QSize Notebook, int TimeRangePanelHeight, QSize MainWindow, int TextHeight);
struct TIoStatusSizes {
    int BottomPanelHeight = 0;  // IoBottomPanel
    int NewBoxWidth = 0;        // IoMiniImgArea and IoNewStatusView
    bool operator==(const TIoStatusSizes&) const = default;
};
TIoStatusSizes IoStatusSizes(QSize Notebook);

class TStatusView {
public:
    explicit TStatusView(IStatusViewHost& Host);
    ~TStatusView();
    TStatusView(const TStatusView&) = delete;
    TStatusView& operator=(const TStatusView&) = delete;

    // The panel; raises std::out_of_range for None.
    TO3StatViewPanel& Panel(TStatPanelId Id) const;

    // Create the boxes: the X-ray main and split panels the 20-box layout with guide lines, the
    // four single-box panels one box each; the colour main panel two rows of four and its new
    // panel one box (any boxes they held are destroyed first).
    void BuildXrStatusViews();
    void BuildIoStatusViews();

    // The entry of the mode items, buttons and commands: without role function 2500 the mode
    // becomes 0; a mode whose own function is denied returns false and changes nothing.
    bool SelectStatusView(int32_t Mode, bool RunRefresh, bool CheckMenu, bool PressButton, bool PostRefresh,
                          bool Focus);
    // Shows the current mode. Always true.
    bool UpdateStatusView(bool Reload, bool RunRefresh, bool UpdateMenuState, bool CheckMenu, bool PressButton,
                          bool PostRefresh, bool Focus);

    // Empty the boxes of a page and fill them again from the patient's images in the page's
    // selected time range.
    void RefreshXrStatusViews();
    void RefreshIoStatusViews();
    void ClearXrStatusViews();
    void ClearIoStatusViews();
    // Fills the split panels with the images of a year (only by the 20-box index); the top panel
    // is left as it is with BottomOnly.
    void UpdateSplitStatusViews(bool BottomOnly, int32_t TopYear, int32_t BottomYear);
    void ShowStatusYear(TStatPanelId Panel, int32_t Year);

    // Sizes the status pages to the main window (after every resize and mode switch): on the
    // X-ray page (mode 1) the single-box panels get their width; on the colour page (mode 2) the
    // new-image panel. Returns the sizes of the main window's own panels of that page; nothing
    // for other modes.
    TXrStatusSizes LayoutXrStatusViews(QSize Notebook, int TimeRangePanelHeight, QSize MainWindow);
    TIoStatusSizes LayoutIoStatusViews(QSize Notebook);

    // Adds a newly stored image to the page of the current mode and shows it in its box.
    void ShowPhotoInStatusView(TPhotoData& Photo);
    // Removes the image from every box of the normal X-ray and the colour panels.
    void RemoveImageFromStatusViews(const std::string& ImageId);

private:
    void ShowStatusPage(int32_t Mode, TPocketRange Range, void (TStatusView::*Refresh)(), bool Reload,
                        bool RunRefresh, bool CheckMenu, bool PressButton);
    void FillStatusViews(ITimeRangeList* Ranges, TStatBoxPlace (*Place)(int32_t));
    void ClearPanels(std::initializer_list<TStatPanelId> Panels);
    void InvalidatePanels(std::initializer_list<TStatPanelId> Panels);

    IStatusViewHost& host_;
    std::map<TStatPanelId, QPointer<TO3StatViewPanel>> panels_;
};

}  // namespace orbenta
