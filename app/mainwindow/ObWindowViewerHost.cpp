/*
 * Answers the questions of the image area, its windows and the enhancement dialogs by passing them
 * to the main window, its tools and its status pages. It installs itself in two process-wide
 * pointers, through which the viewer code reaches it without knowing the main window. What it
 * holds itself is a snapshot of the drawing settings, which LoadSettings rebuilds from the program
 * settings, and the wheel mode. Several parts of the main window can be absent when a call
 * arrives, so many methods test for them and fall back to null, false, zero or doing nothing.
 */
#include "app/mainwindow/ObWindowViewerHost.h"

#include <QMimeData>

#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/StatusPages.h"
#include "app/mainwindow/ObWindowDragDrop.h"
#include "app/mainwindow/ObWindowTools.h"
#include "app/mainwindow/SplitButtons.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/IniFiles.h"
#include "model/annotations/ui/AnnotPainter.h"
#include "model/records/PhotoData.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3StatView.h"
#include "viewer/window/AnalysisOverlays.h"

namespace orbenta {

TObWindowViewerHost::TObWindowViewerHost(TObWindow& Window, TObAppCoreLinked& Core) : window_(Window), core_(Core)
{
    // The settings are loaded before the two pointers are set, so whoever finds this host through
    // them gets filled settings and not the defaults.
    LoadSettings();
    ImageAreaHost = this;
    ImageWindowHost = this;
}

TObWindowViewerHost::~TObWindowViewerHost()
{
    // Each pointer is cleared only while it still names this object. A host installed later stays
    // in place when this one is destroyed.
    if (ImageAreaHost == this) ImageAreaHost = nullptr;
    if (ImageWindowHost == this) ImageWindowHost = nullptr;
}

// Builds a complete new set in a local and assigns it at the end. A field that is neither filled
// from the program settings nor carried over therefore returns to its default on every call, so a
// new run-time field needs a line here to survive.
void TObWindowViewerHost::LoadSettings()
{
    // Stands in while the program settings are not loaded. It is static so that the reference
    // below stays valid and the defaults are built once.
    static const TProgramSettings defaults;
    const TProgramSettings& s = GdSettings ? *GdSettings : defaults;
    TImageWindowSettings w;
    w.OutsideColor = AnnotColorToQColor(static_cast<uint32_t>(s.OutsideColor));
    w.UseResampling = s.BWUseResampling;
    w.CaptionPhotoId = s.ImgCaptionPhotoID;
    w.CaptionCreatedDate = s.ImgCaptionCDate;
    w.CaptionToothPos = s.ImgCaptionToothPos;
    w.ToothNumbering = s.DefToothNumberMode;
    w.CaptionNotes = s.ImgCaptionPhNotes;
    w.ContrastFactor = s.contrastfactor;
    w.BrightnessFactor = s.brightnessfactor;
    w.DefAutoContrast = s.defautocontrast;
    w.BlinkMarkers = s.BlinkMarkers;
    w.OleDragDropExt = s.OleDragDropExt;
    w.OleDragSizeLimit = s.OleDragSizeLimit;
    w.LoupeZoomIndex = s.ZoomIndex;
    w.LoupeSizeIndex = s.SizeIndex;
    // The open tool box and the hidden rulers are run-time states set through SetToolBoxOpen and
    // SetHideTomoRulers, not program settings. They are carried over from the old set; otherwise
    // reloading the settings with the tool box open would reset both.
    w.AnnotPaint.ToolBoxOpen = settings_.AnnotPaint.ToolBoxOpen;
    w.AnnotPaint.HideTomoRulers = settings_.AnnotPaint.HideTomoRulers;
    w.AnnotPaint.NonSelectedColor = static_cast<uint32_t>(s.NonSelectedColor);
    w.AnnotPaint.SelectedColor = static_cast<uint32_t>(s.SelectedColor);
    w.AnnotPaint.ActiveColor = static_cast<uint32_t>(s.ActiveColor);
    w.AnnotPaint.TextFont = s.TextFont;
    w.AnnotPaint.TextSize = s.TextSize;
    w.AnnotPaint.ViewMeasurements = s.ViewMeasurements;
    w.AnnotPaint.ViewMarkers = s.ViewMarkers;
    w.AnnotMeasure.LineMinDist = s.linemindist;
    w.AnnotMeasure.EndoMinDist = s.endomindist;
    w.AnnotMeasure.SliderMinDist = s.slidermindist;
    w.AnnotMeasure.SliderLen = s.sliderlen;
    w.AnnotMeasure.DefaultXMuPD = s.DefaultXMuPD;
    w.AnnotMeasure.DefaultYMuPD = s.DefaultYMuPD;
    w.AnnotMeasure.TomoScaleFactor = s.TomoScaleFactor;
    // Two separate options are packed into one byte of flags. With only ViewSoAnnotations on, the
    // value is ShowCloudFindings alone; with both off it is 0.
    w.AnalysisAnnotationFlags = static_cast<uint8_t>((s.ViewBoiAnnotations ? ShowInferenceFindings : 0) |
                                                     (s.ViewSoAnnotations ? ShowCloudFindings : 0));
    settings_ = w;

    // The thumbnail lists share the background color and the resampling switch with the image
    // windows but have caption options of their own. These are written through a reference, so
    // they take effect without an assignment.
    TPhotoListSettings& list = PhotoListSettings();
    list.BackgroundColor = w.OutsideColor;
    list.UseResampling = s.BWUseResampling;
    list.CaptionPhotoId = s.ThumbCaptionPhotoID;
    list.CaptionCreatedDate = s.ThumbCaptionCDate;
    list.CaptionToothPos = s.ThumbCaptionToothPos;
    list.CaptionNotes = s.ThumbCaptionPhNotes;
    // The refresh comes last so that the list redraws with the new values. The list can be
    // missing, for instance when the settings are loaded before it exists.
    if (window_.PhotoList() != nullptr) window_.PhotoList()->RefreshAll();
}

// The window answers with a list index, so 0, the first photo, counts as found and a negative
// index means the record is not in the list.
bool TObWindowViewerHost::SelectPhotoInList(TPhotoData* Record) { return window_.SelectPhotoInList(Record, true) >= 0; }

void TObWindowViewerHost::RefreshImageCommands()
{
    window_.UpdateCommandStates(ckImage);
    window_.UpdateFilterChecks();
}

TPhotoData* TObWindowViewerHost::SelectedListPhoto()
{
    return window_.PhotoList() != nullptr ? window_.PhotoList()->CurrentPhoto() : nullptr;
}

void TObWindowViewerHost::OpenPhoto(TO3BitmapWindow& Target)
{
    // The opening call below takes a list index and no window, so Target has to be made the
    // selected one first.
    window_.CompareArea()->SelectWindow(&Target, false);
    window_.OpenPhoto(window_.PhotoList()->ItemIndex(), false, true, false);
}

// The caller's status view flag is ignored; the window is always asked with false.
void TObWindowViewerHost::SavePatientRecord(bool) { window_.SavePatientRecord(false); }

// A small area of a status page: an empty window or a drag that ended nowhere leads to the
// compare page.
void TObWindowViewerHost::MiniImgAreaClick(TO3BitmapWindow& Window)
{
    // A click on a window that holds a photo does nothing here. Only an empty one leads to the
    // compare page.
    if (Window.PhotoData() == nullptr && window_.StatusPages()) window_.StatusPages()->ShowComparePage();
}

void TObWindowViewerHost::MiniImgAreaEndDrag(TO3BitmapWindow&)
{
    if (window_.StatusPages()) window_.StatusPages()->ShowComparePage();
}

void TObWindowViewerHost::RequestClose(TO3BitmapWindow& Window)
{
    // CloseCurrentImage takes no window, so the one to close is selected first. In the other order
    // the image of a different window could be closed.
    window_.CompareArea()->SelectWindow(&Window, false);
    window_.CloseCurrentImage();
}

void TObWindowViewerHost::CloseImageToolForms()
{
    // The caption is cleared in every case, also when the tools do not exist and there is no tool
    // box to close.
    window_.ClearCompareCaption();
    if (TObWindowTools* tools = window_.Tools()) tools->CloseToolBoxes();
}

void TObWindowViewerHost::ImageWindowChanged(TO3BitmapWindow& Window) { window_.ImageWindowChanged(Window); }

void TObWindowViewerHost::RefreshToolForms() { window_.RefreshImageToolForms(); }

void TObWindowViewerHost::RefreshEnhancementDialog(TO3BitmapWindow& Window) { window_.RefreshTransformations(Window); }

bool TObWindowViewerHost::ImageToolBoxOpen()
{
    return window_.Tools() != nullptr && window_.Tools()->IsMeasureToolBoxOpen();
}

bool TObWindowViewerHost::BindToolBoxes(TO3BitmapWindow& Window)
{
    // False means that nothing was bound, whether the tools are missing or no tool box is open.
    return window_.Tools() != nullptr && window_.Tools()->BindToolBoxes(Window);
}

std::pair<double, double> TObWindowViewerHost::RulerLengthAndAngle()
{
    // A length of 15 and an angle of 0 apply when there is no settings manager or no ini file. The
    // same two values are the defaults for a missing key and for text that cannot be read as a
    // number, so all these cases give the same ruler.
    std::pair<double, double> ruler{15, 0};
    if (ObSettingsMgr == nullptr) return ruler;
    const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("annotation", GROUP_OBINI_DEFUSER);
    if (!ini) return ruler;
    ruler.first = StrToFloatCommaDef(ini->ReadString("Settings", "RulerLength", "15"), 15);
    ruler.second = StrToFloatCommaDef(ini->ReadString("Settings", "RulerAngle", "0"), 0);
    return ruler;
}

int32_t TObWindowViewerHost::StatusViewMode()
{
    return window_.StatusPages() != nullptr ? window_.StatusPages()->StatusViewMode() : 0;
}

TAreaDragSource TObWindowViewerHost::DragSourceOf(const QMimeData& Data)
{
    // The first match decides. The compare button is recognized by its data format, the status box
    // by the C++ type of the drag object, which only a drag started inside this program can have.
    // Anything else that carries no list photo is None.
    if (Data.hasFormat(CompareRulerMimeType)) return TAreaDragSource::CompareButton;
    if (dynamic_cast<const TStatBoxDragData*>(&Data) != nullptr) return TAreaDragSource::StatusBox;
    if (DraggedPhoto(&Data) != nullptr) return TAreaDragSource::PhotoList;
    return TAreaDragSource::None;
}

TPhotoData* TObWindowViewerHost::StatusBoxRecord(const QMimeData& Data)
{
    // For any other kind of drag the cast gives null, and so does the method.
    const auto* drag = dynamic_cast<const TStatBoxDragData*>(&Data);
    return drag != nullptr ? drag->Box().CurrentPhoto() : nullptr;
}

void TObWindowViewerHost::RunImageDragOut(TO3BitmapWindow& Source, QMimeData* Data)
{
    // The window's drag-and-drop object runs the drag when there is one; without it the drag is
    // executed directly, so dragging out does not depend on that object.
    if (TObWindowDragDrop* dragDrop = window_.DragDrop())
        dragDrop->RunImageDragOut(Source, Data);
    else
        ExecImageDragOut(Source, Data);
}

void TObWindowViewerHost::ShowAnnotItem(TO3BitmapWindow& Window, TAnnotItem& Item, bool IsNew)
{
    if (TObWindowTools* tools = window_.Tools()) tools->ShowAnnotItem(Window, Item, IsNew);
}

void TObWindowViewerHost::ToolBoxPick(TO3BitmapWindow& Window, const TPoint& AnnotPoint)
{
    if (TObWindowTools* tools = window_.Tools()) tools->ToolBoxPick(Window, AnnotPoint);
}

void TObWindowViewerHost::WindowPopup(TO3BitmapWindow& Window, const QPoint& Point)
{
    window_.ShowImageWindowPopup(Window, Point);
}

bool TObWindowViewerHost::IsCurrentWindow(const TO3BitmapWindow& Window)
{
    // Windows are compared by address. While there is no current window the answer is false for
    // every window.
    return window_.CurrentImageWindow() == &Window;
}

bool TObWindowViewerHost::IsSmallAreaWindow(const TO3BitmapWindow& Window)
{
    // Only the direct parent counts. A window without a parent, or inside a widget that is no
    // image area, gives a null cast and so false.
    const auto* area = dynamic_cast<const TO3ImageArea*>(Window.parentWidget());
    return area != nullptr && (area->Kind() == TImageAreaKind::XrMini || area->Kind() == TImageAreaKind::IoMini);
}

bool TObWindowViewerHost::CheckRoleFunction(int32_t Function) { return core_.IsFunctionAllowed(Function, 0); }

void TObWindowViewerHost::RefreshThumbnail(TO3BitmapWindow& Window) { window_.UpdateThumbImage(Window); }

void TObWindowViewerHost::SaveImageChanges(TO3BitmapWindow& Window)
{
    // An empty window has no record to save, so the call is skipped.
    if (Window.PhotoData() != nullptr) window_.SaveImageChanges(*Window.PhotoData());
}

TO3BitmapWindow* TObWindowViewerHost::GetActiveImageWindow() { return window_.GetActiveImageWindow(); }

void TObWindowViewerHost::UpdateThumbImage(TO3BitmapWindow& Window) { window_.UpdateThumbImage(Window); }

void TObWindowViewerHost::UpdateFilterChecks() { window_.UpdateFilterChecks(); }

void TObWindowViewerHost::RepaintMainWindow() { window_.InvalidateImageWindows(); }

void TObWindowViewerHost::SetLayoutButtons(int32_t /*Layout*/, QObject* Button)
{
    // The checks follow the button alone; the layout number is not used.
    window_.SplitButtons().UpdateLayoutChecks(Button);
}

}  // namespace orbenta
