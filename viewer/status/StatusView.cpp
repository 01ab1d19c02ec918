/*
 * Switches the viewer between its numbered modes and fills the X-ray and colour panels from the
 * current patient's images. SelectStatusView checks permission and stores the mode in the host;
 * UpdateStatusView reads it back, has the host load lists and show the page, and runs the page's
 * refresh. A refresh clears the panels, files each image that passes the time range through a
 * placement function, then invalidates the boxes. The boxes hold pointers to the patient's
 * records, so a record has to leave the panels before it is freed. The split panels are filled
 * separately, by year.
 */
#include "viewer/status/StatusView.h"

#include <QFontMetrics>

#include <stdexcept>

#include "foundation/util/LogCategories.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/records/TimeRangeList.h"
#include "platform/rtl/RtlMath.h"
#include "viewer/status/StatusViewHost.h"

namespace orbenta {

// A result of 0 means the mode has no permission of its own, as for 0, 7, 9 and 10;
// SelectStatusView then asks only for the general one.
int32_t StatusModeRoleFunction(int32_t Mode)
{
    switch (Mode) {
    case 1: return 2512;  // "View-StatusView-Xray"
    case 2: return 2513;  // "View-StatusView-Color"
    case 3: return 2514;  // "View-StatusView-Implant"
    case 4: return 2515;  // "View-StatusView-Ortho"
    case 5: return 2516;  // "View-StatusView-Documents"
    case 6: return 2517;  // "View-StatusView-Files"
    case 8: return 2518;  // "View-StatusView-CT recordings"
    default: return 0;
    }
}

// Modes outside 3 to 5 get the default range, the same value UpdateStatusView passes to load
// images of every pocket.
TPocketRange StatusModePocketRange(int32_t Mode)
{
    switch (Mode) {
    case 3: return {21000, 21999};
    case 4: return {22000, 22999};
    case 5: return {20000, 20999};
    default: return {};
    }
}

TXrStatusSizes XrStatusSizes(QSize Notebook, int TimeRangePanelHeight, QSize MainWindow, int TextHeight)
{
    TXrStatusSizes sizes;
    // Returning the default sizes here also protects the aspect ratio from a division by zero
    // height.
    if (MainWindow.width() <= 0 || MainWindow.height() <= 0) return sizes;
    const double aspect = double(MainWindow.width()) / MainWindow.height();
    // The bottom panel gets the height left over by an image area 63% of the notebook's width in
    // the main window's proportions, at most a fifth of that width. A 1000 by 900 notebook with a
    // 30 pixel range panel and a 1600 by 1000 window leaves 900 - 30 - 394 = 476, which is cut to
    // 200.
    int v = Notebook.height() - TimeRangePanelHeight - int(Round(Notebook.width() * 0.63 / aspect));
    if (Notebook.width() < 5 * v) v = Notebook.width() / 5;
    sizes.BottomPanelHeight = v;
    // Three text lines come off for the boxes: 200 with a text height of 16 gives boxes 152 wide
    // and an extra panel of 608. The minimum of 100 applies to these widths, not to the panel
    // height stored above.
    v = std::max(v - 3 * TextHeight, 100);
    sizes.ExtraPanelWidth = 4 * v;
    sizes.SingleBoxWidth = v;
    return sizes;
}

TIoStatusSizes IoStatusSizes(QSize Notebook)
{
    TIoStatusSizes sizes;
    // The floor of 90 takes effect below a notebook height of about 360: at 300 a quarter would be
    // 75, so the panel is 90 high and the box 108 wide.
    sizes.BottomPanelHeight = std::max(int(Round(Notebook.height() * 0.25)), 90);
    sizes.NewBoxWidth = int(Round(sizes.BottomPanelHeight * 1.2));
    return sizes;
}

TStatusView::TStatusView(IStatusViewHost& Host) : host_(Host)
{
    using P = TStatPanelId;
    for (P id : {P::XrMain, P::XrNew, P::XrOther, P::XrOcclL, P::XrOcclU, P::XrSplitTop, P::XrSplitBottom})
        panels_[id] = new TO3XrStatView(id, host_);
    for (P id : {P::IoMain, P::IoNew}) panels_[id] = new TO3IoStatView(id, host_);
    for (auto& [id, panel] : panels_)
        panel->OnSelectCompareMode = [this] { SelectStatusView(0, false, true, true, false, true); };
}

TStatusView::~TStatusView()
{
    for (auto& [id, panel] : panels_) {
        if (!panel) continue;
        // Boxes are emptied even in panels that live on, so those keep no record pointers. A panel
        // with a parent is left to it, as Qt deletes children with their parent and a second
        // delete would be an error.
        panel->ClearBoxes();
        if (!panel->parent()) delete panel.data();
    }
}

// Throws for an unknown id or a null entry, so callers can use the reference without testing it.
TO3StatViewPanel& TStatusView::Panel(TStatPanelId Id) const
{
    const auto found = panels_.find(Id);
    if (found == panels_.end() || !found->second) throw std::out_of_range("no status panel");
    return *found->second;
}

void TStatusView::BuildXrStatusViews()
{
    using P = TStatPanelId;
    // The split panels get the same 20-box layout as XrMain, which is why ShowStatusYear can use
    // XrMainBoxIndex for them.
    for (P id : {P::XrMain, P::XrSplitTop, P::XrSplitBottom}) {
        Panel(id).SetLayoutKind(XrLayoutMain);
        Panel(id).SetGuideLines(true);
        Panel(id).BuildBoxes();
    }
    for (P id : {P::XrNew, P::XrOther, P::XrOcclL, P::XrOcclU}) {
        Panel(id).SetLayoutKind(XrLayoutSingle);
        Panel(id).BuildBoxes();
    }
}

void TStatusView::BuildIoStatusViews()
{
    Panel(TStatPanelId::IoMain).SetLayoutKind(IoLayoutTwoRows);
    Panel(TStatPanelId::IoMain).BuildBoxes();
    Panel(TStatPanelId::IoNew).SetLayoutKind(IoLayoutSingle);
    Panel(TStatPanelId::IoNew).BuildBoxes();
}

bool TStatusView::SelectStatusView(int32_t Mode, bool RunRefresh, bool CheckMenu, bool PressButton, bool PostRefresh,
                                   bool Focus)
{
    // The two refusals differ. Without function 2500 the request falls back to mode 0 and still
    // goes through; without the mode's own function, such as 2514 for mode 3, the call returns
    // false and the current view stays untouched.
    if (!host_.IsFunctionAllowed(2500)) {
        Mode = 0;
    } else if (const int32_t function = StatusModeRoleFunction(Mode); function != 0 && !host_.IsFunctionAllowed(function)) {
        return false;
    }
    // The mode must be stored first, because UpdateStatusView takes no mode and reads it from the
    // host.
    host_.SetStatusViewMode(Mode);
    return UpdateStatusView(true, RunRefresh, true, CheckMenu, PressButton, PostRefresh, Focus);
}

bool TStatusView::UpdateStatusView(bool Reload, bool RunRefresh, bool UpdateMenuState, bool CheckMenu,
                                   bool PressButton, bool PostRefresh, bool Focus)
{
    LogDatabase("UpdateStatusView", llInfo);
    const int32_t mode = host_.StatusViewMode();
    if (UpdateMenuState) host_.UpdateImageMenuStates();
    if (mode != 0) host_.CloseImageToolForm();
    const TPocketRange all;
    // Stays null for the modes that name no image to reselect, among them 1 and 2; a reload then
    // passes null to SelectPhotoInList.
    TPhotoData* reselect = nullptr;
    switch (mode) {
    case 0:
        if (Reload) host_.ReloadPhotoList(0, all.Low, all.High);
        else host_.RecomputeToothSelector();
        host_.AdoptPhotoList(0);
        if (CheckMenu) {
            host_.ShowModePage(0, true, PressButton);
            host_.UpdateFilterCheckMarks();
        }
        reselect = host_.ImageToReselect(0);
        break;
    case 1: ShowStatusPage(1, all, &TStatusView::RefreshXrStatusViews, Reload, RunRefresh, CheckMenu, PressButton); break;
    case 2: ShowStatusPage(2, all, &TStatusView::RefreshIoStatusViews, Reload, RunRefresh, CheckMenu, PressButton); break;
    case 3:
    case 4:
    case 5:
        // These pages reload two lists: list 0 with every pocket here, then the page's own list
        // with its pocket range in ShowStatusPage.
        if (Reload) host_.ReloadPhotoList(0, all.Low, all.High);
        ShowStatusPage(mode, StatusModePocketRange(mode), nullptr, Reload, RunRefresh, CheckMenu, PressButton);
        reselect = host_.ImageToReselect(mode);
        break;
    case 6:
        if (Reload) host_.ReloadPhotoList(0, all.Low, all.High);
        host_.ShowModePage(6, false, PressButton);
        break;
    case 8:
        host_.ShowModePage(8, false, PressButton);
        host_.UpdateStatusViewButtons(true);
        break;
    case 9:
    case 10: host_.ShowModePage(mode, true, PressButton); break;
    default: break;  // 7 belongs to the main window
    }
    if (PostRefresh) {
        host_.ReloadSavedView();
        // The image is asked for again after ReloadSavedView, so a pointer obtained before that
        // call is not used after it.
        if (Reload && (mode == 0 || (mode >= 3 && mode <= 5))) reselect = host_.ImageToReselect(mode);
    }
    // Without a reload the selection is left alone. Focus counts only together with CheckMenu.
    if (Reload) host_.SelectPhotoInList(reselect, CheckMenu && Focus);
    host_.RefreshPrintProfileMenu();
    Panel(TStatPanelId::IoMain).repaint();
    Panel(TStatPanelId::IoNew).repaint();
    return true;
}

void TStatusView::ShowStatusPage(int32_t Mode, TPocketRange Range, void (TStatusView::*Refresh)(), bool Reload,
                                 bool RunRefresh, bool CheckMenu, bool PressButton)
{
    if (Reload) host_.ReloadPhotoList(Mode, Range.Low, Range.High);
    else host_.AdoptPhotoList(Mode);
    if (CheckMenu) host_.ShowModePage(Mode, true, PressButton);
    // Modes 3 to 5 pass a null Refresh, having no panels to fill. The refresh comes last, after
    // the list has been loaded or adopted.
    if (RunRefresh && Refresh) (this->*Refresh)();
}

void TStatusView::ClearPanels(std::initializer_list<TStatPanelId> Panels)
{
    for (TStatPanelId id : Panels) Panel(id).ClearBoxes();
}

void TStatusView::InvalidatePanels(std::initializer_list<TStatPanelId> Panels)
{
    for (TStatPanelId id : Panels) Panel(id).InvalidateBoxes();
}

// The split panels are left out on purpose: they follow their own years and are refilled by
// UpdateSplitStatusViews, so refreshing the page does not empty them.
void TStatusView::ClearXrStatusViews()
{
    using P = TStatPanelId;
    ClearPanels({P::XrMain, P::XrOcclU, P::XrOcclL, P::XrOther, P::XrNew});
}

void TStatusView::ClearIoStatusViews() { ClearPanels({TStatPanelId::IoMain, TStatPanelId::IoNew}); }

void TStatusView::FillStatusViews(ITimeRangeList* Ranges, TStatBoxPlace (*Place)(int32_t))
{
    TPatientData* patient = host_.CurrentPatient();
    if (!patient) return;
    // Null means no date filter. The current range index counts from 1, with 0 for all images, so
    // index 2 reads item 1.
    ITimeRangeItem* range = nullptr;
    // An index beyond the list (a list edited elsewhere) shows all images rather than failing.
    if (Ranges && Ranges->GetCurRangeIx() >= 1 && Ranges->GetCurRangeIx() <= Ranges->Count())
        range = Ranges->GetItem(Ranges->GetCurRangeIx() - 1);
    for (int32_t i = 0; i < patient->Photos.Count(); ++i) {
        TPhotoData* photo = patient->Photos.GetPhotoData(i);
        if (range && !IsInTimeRange(photo->CreatedTime, range->GetRangeBegin(), range->GetRangeEnd())) continue;
        const TStatBoxPlace place = Place(photo->PocketIndex);
        // An image without a place carries box -1, so Found has to be tested before the box is
        // used.
        if (place.Found()) Panel(place.Panel).AddPhotoToBox(place.Box, photo);
    }
}

void TStatusView::RefreshXrStatusViews()
{
    using P = TStatPanelId;
    // Clearing comes first, since filling only adds, and it happens even without a patient, so the
    // previous patient's images vanish from the panels.
    ClearXrStatusViews();
    TPatientData* patient = host_.CurrentPatient();
    FillStatusViews(patient ? &patient->XrTimeRanges : nullptr, &XrBoxOfPocket);
    InvalidatePanels({P::XrMain, P::XrOcclU, P::XrOcclL, P::XrOther, P::XrNew});
}

void TStatusView::RefreshIoStatusViews()
{
    ClearIoStatusViews();
    TPatientData* patient = host_.CurrentPatient();
    FillStatusViews(patient ? &patient->IoTimeRanges : nullptr, &IoBoxOfPocket);
    InvalidatePanels({TStatPanelId::IoMain, TStatPanelId::IoNew});
}

void TStatusView::ShowStatusYear(TStatPanelId Id, int32_t Year)
{
    TO3StatViewPanel& panel = Panel(Id);
    panel.ClearBoxes();
    if (TPatientData* patient = host_.CurrentPatient()) {
        for (int32_t i = 0; i < patient->Photos.Count(); ++i) {
            TPhotoData* photo = patient->Photos.GetPhotoData(i);
            // A year outside 1 to 9999 matches no image, which leaves the panel empty.
            if (!IsInYear(photo->CreatedTime, Year)) continue;
            const int32_t box = XrMainBoxIndex(photo->PocketIndex);
            // Images from other pockets give -1 and are skipped; the upper bound covers a panel
            // with fewer boxes than the layout, such as one not built yet.
            if (box >= 0 && box < panel.BoxCount()) panel.AddPhotoToBox(box, photo);
        }
    }
    panel.InvalidateBoxes();
}

void TStatusView::UpdateSplitStatusViews(bool BottomOnly, int32_t TopYear, int32_t BottomYear)
{
    // BottomOnly leaves the top panel's images in place, and TopYear is then ignored.
    if (!BottomOnly) ShowStatusYear(TStatPanelId::XrSplitTop, TopYear);
    ShowStatusYear(TStatPanelId::XrSplitBottom, BottomYear);
}

TXrStatusSizes TStatusView::LayoutXrStatusViews(QSize Notebook, int TimeRangePanelHeight, QSize MainWindow)
{
    // The text height comes from the panel's own font, so the box width follows font changes at
    // the next layout call.
    const int textHeight = QFontMetrics(Panel(TStatPanelId::XrNew).font()).height();
    const TXrStatusSizes sizes = XrStatusSizes(Notebook, TimeRangePanelHeight, MainWindow, textHeight);
    for (TStatPanelId id : {TStatPanelId::XrOcclL, TStatPanelId::XrOther, TStatPanelId::XrNew})
        Panel(id).setFixedWidth(sizes.SingleBoxWidth);
    return sizes;
}

TIoStatusSizes TStatusView::LayoutIoStatusViews(QSize Notebook)
{
    const TIoStatusSizes sizes = IoStatusSizes(Notebook);
    Panel(TStatPanelId::IoNew).setFixedWidth(sizes.NewBoxWidth);
    return sizes;
}

void TStatusView::ShowPhotoInStatusView(TPhotoData& Photo)
{
    const int32_t mode = host_.StatusViewMode();
    TStatBoxPlace place;
    if (mode == 1) place = XrBoxOfPocket(Photo.PocketIndex);
    else if (mode == 2) place = IoBoxOfPocket(Photo.PocketIndex);
    if (place.Found()) {
        TO3StatViewBox& box = Panel(place.Panel).Box(place.Box);
        // AddPhoto must run first, as its result is the position to select.
        box.SetCurrentIndex(box.AddPhoto(&Photo));
    }
    // Modes 3 to 5 have their own photo list; any other mode repaints list 0, also when the image
    // has no box on the page.
    host_.RepaintPhotoList(mode >= 3 && mode <= 5 ? mode : 0);
}

void TStatusView::RemoveImageFromStatusViews(const std::string& ImageId)
{
    // The split panels list the same records: they drop it too, so no box keeps a freed record.
    for (auto& [id, panel] : panels_)
        if (panel) panel->RemoveImage(ImageId);
}

}  // namespace orbenta
