/*
 * Connects the installed analysis painters to the image windows and holds the program-wide state
 * they share: the factory, the two managers, the upload queue pointer and the display properties.
 * A window makes its painters from the factory, so the factory has to be installed before the
 * window creates them. When a window paints, it checks its options and the state of the record,
 * then hands over to a manager, which loads or binds the painter if needed and lets it draw. Mouse
 * moves go through the managers as well and store the finding hit in the window, where the next
 * paint picks it up.
 */
#include "viewer/window/AnalysisOverlays.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "model/records/PhotoData.h"
#include "model/records/SecondOpinionData.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/RectConversion.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {

namespace {

// A function-local static is built on the first call, so the factory can be installed even while
// other static objects are still being initialised. The two manager holders below work the same
// way.
TAnalysisDisplayFactory& Factory() {
    static TAnalysisDisplayFactory Installed;
    return Installed;
}

std::unique_ptr<TRovuduzeInferenceDisplayManager>& InferenceManager() {
    static std::unique_ptr<TRovuduzeInferenceDisplayManager> Instance;
    return Instance;
}

std::unique_ptr<TSecondOpinionDisplayManager>& CloudManager() {
    static std::unique_ptr<TSecondOpinionDisplayManager> Instance;
    return Instance;
}

// Not owned: whoever sets the pointer must reset it to null before the queue is destroyed.
ISoUploadManager* UploadManager = nullptr;

uint8_t AnnotationFlags(const TO3BitmapWindow& Window) { return Window.WindowSettings().AnalysisAnnotationFlags; }

// The hover rule of both managers: a new finding under the mouse is stored, the cursor shows
// whether one is hit, and the window is drawn again; the same finding changes nothing.
void Hover(TO3BitmapWindow& Window, const TAnalysisFinding*& Stored, const TAnalysisFinding* Hit) {
    if (Hit == Stored) return;
    // Stored refers to the window's own hit field, so it has to be set before the redraw that
    // reads it.
    Stored = Hit;
    Window.setCursor(Hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    Window.InvalidateImage(false);
}

// A true result also means that the tool box exists, and callers rely on this when they use
// SecondOpinionToolBox() without a null check of their own.
bool ToolBoxBoundTo(const TO3BitmapWindow& Window) {
    TSecondOpinionToolBoxForm* ToolBox = SecondOpinionToolBox();
    return ToolBox && ToolBox->BoundWindow() == &Window;
}

}  // namespace

void SetAnalysisDisplayFactory(TAnalysisDisplayFactory Value) { Factory() = std::move(Value); }
const TAnalysisDisplayFactory& AnalysisDisplayFactory() { return Factory(); }

TSoAnnotionsDisplayProperties::TSoAnnotionsDisplayProperties() {
    SetDefaults();
    // The setters raise the flag for any value that differs, so it is cleared last and a new
    // object reports no change.
    Changed = false;
}

// On a later call Changed is raised only if a value set through a flagging setter really differed.
// The face name and the text offset are restored without touching the flag.
void TSoAnnotionsDisplayProperties::SetDefaults() {
    // IsLevelShown compares with >=, so 3 lets levels 3 and 4 through and hides the lower ones.
    SetDetectionLevel(3);
    // Bits 1 to 11 are set and bit 0 is clear, so categories 1 to 11 are all visible.
    SetVisibleCategories(0x0FFE);
    // Binary 11100: groups 2, 3 and 4 are visible, groups 0, 1 and 5 are not.
    SetVisibleGroups(0x1C);
    SetShowToothParts(false);
    SetBoxCornerRadius(4);
    SetPointRadius(2);
    SetFaceName(QStringLiteral("Tahoma"));
    SetTextHeight(-12);
    textOffsetX_ = 7;
    SetLineHeight(-14);
    SetLineValueWeight(700);
    SetPopupCornerRadius(15);
}

namespace {
// Only ever raises Changed. Setting a value and then setting it back therefore leaves the flag on
// until its reader clears it.
template <class T>
void SoSetChanged(T& Field, T Value, bool& Changed) {
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}
}  // namespace

void TSoAnnotionsDisplayProperties::SetShowToothParts(bool Value) {
    if (Value == showToothParts_) return;
    showToothParts_ = Value;
    MarkChanged();
}
void TSoAnnotionsDisplayProperties::SetVisibleCategories(uint16_t Value) { SoSetChanged(visibleCategories_, Value, Changed); }
void TSoAnnotionsDisplayProperties::SetVisibleGroups(uint8_t Value) { SoSetChanged(visibleGroups_, Value, Changed); }
void TSoAnnotionsDisplayProperties::SetDetectionLevel(int32_t Value) { SoSetChanged(detectionLevel_, Value, Changed); }
void TSoAnnotionsDisplayProperties::SetBoxCornerRadius(int32_t Value) { SoSetChanged(boxCornerRadius_, Value, Changed); }
void TSoAnnotionsDisplayProperties::SetPopupCornerRadius(int32_t Value) {
    SoSetChanged(popupCornerRadius_, Value, Changed);
}
void TSoAnnotionsDisplayProperties::SetPointRadius(int32_t Value) { SoSetChanged(pointRadius_, Value, Changed); }
void TSoAnnotionsDisplayProperties::SetTextHeight(int32_t Value) { SoSetChanged(textHeight_, Value, Changed); }
void TSoAnnotionsDisplayProperties::SetLineHeight(int32_t Value) { SoSetChanged(lineHeight_, Value, Changed); }
void TSoAnnotionsDisplayProperties::SetLineValueWeight(int32_t Value) { SoSetChanged(lineValueWeight_, Value, Changed); }

// Only the size of Height counts, not its sign: -12 gives 12 pixels. Zero becomes 1, because Qt
// accepts only pixel sizes above zero. The weight is held within 1 to 1000, the range Qt allows.
QFont TSoAnnotionsDisplayProperties::BaseFont(int32_t Height, int32_t Weight) const {
    QFont Font(faceName_);
    // A negative height is the characters' pixel height; a positive one counts the cell, which
    // Qt does not tell apart.
    Font.setPixelSize(std::max(1, std::abs(Height)));
    Font.setWeight(QFont::Weight(std::clamp(Weight, 1, 1000)));
    return Font;
}

QFont TSoAnnotionsDisplayProperties::CreateTextFont() const { return BaseFont(textHeight_, 400); }
QFont TSoAnnotionsDisplayProperties::CreateBoldTextFont() const { return BaseFont(textHeight_, 700); }
QFont TSoAnnotionsDisplayProperties::CreateLineFont() const { return BaseFont(lineHeight_, 400); }
QFont TSoAnnotionsDisplayProperties::CreateLineValueFont() const { return BaseFont(lineHeight_, lineValueWeight_); }

TSoAnnotionsDisplayProperties& GetSoAnnotationDisplayProperties() {
    static TSoAnnotionsDisplayProperties Properties;
    return Properties;
}

ISoUploadManager* GetSecondOpinionUploadManager() { return UploadManager; }
void SetSecondOpinionUploadManager(ISoUploadManager* Manager) { UploadManager = Manager; }

// Never returns null: after SetInstance has cleared the instance, the next call makes a default
// one.
TRovuduzeInferenceDisplayManager* TRovuduzeInferenceDisplayManager::GetInstance() {
    if (!InferenceManager()) InferenceManager() = std::make_unique<TRovuduzeInferenceDisplayManager>();
    return InferenceManager().get();
}

void TRovuduzeInferenceDisplayManager::SetInstance(std::unique_ptr<TRovuduzeInferenceDisplayManager> Manager) {
    InferenceManager() = std::move(Manager);
}

// Without a record or a painter the stored finding stays as it was; it is not reset here.
void TRovuduzeInferenceDisplayManager::MouseMove(TO3BitmapWindow& Window, int32_t X, int32_t Y,
                                                 Qt::KeyboardModifiers /*Shift*/) {
    IRovuduzeInferenceDisplay* Display = Window.RovuduzeInferenceDisplay();
    if (!Window.PhotoData() || !Display) return;
    Hover(Window, Window.RovuduzeInferenceHitAnnotation, Display->HitTest(X, Y));
}

void TRovuduzeInferenceDisplayManager::Paint(TO3BitmapWindow& Window, QPainter& Canvas) {
    IRovuduzeInferenceDisplay* Display = Window.RovuduzeInferenceDisplay();
    if (!Window.PhotoData() || !Display || !(AnnotationFlags(Window) & ShowInferenceFindings)) return;
    // Binds only if the painter is not bound yet, so repeated paints do not repeat the work.
    Window.BindInferenceDisplay(false);
    Display->Draw(Canvas);
    // The popup is drawn after the findings so that it lies on top of them.
    if (Window.RovuduzeInferenceHitAnnotation) Display->DrawPopup(Canvas, *Window.RovuduzeInferenceHitAnnotation);
}

// Unlike the inference manager, this one is not made on demand, so callers must check for null.
TSecondOpinionDisplayManager* TSecondOpinionDisplayManager::GetInstance() { return CloudManager().get(); }

void TSecondOpinionDisplayManager::SetInstance(std::unique_ptr<TSecondOpinionDisplayManager> Manager) {
    CloudManager() = std::move(Manager);
}

void TSecondOpinionDisplayManager::DisplayChanged(TO3BitmapWindow& Window) {
    if (ToolBoxBoundTo(Window)) SecondOpinionToolBox()->UpdateView();
}

void TSecondOpinionDisplayManager::MouseMove(TO3BitmapWindow& Window, int32_t X, int32_t Y,
                                             Qt::KeyboardModifiers /*Shift*/) {
    ISoAnnotationsDisplay* Display = Window.SecondOpinionDisplay();
    if (!Window.PhotoData() || !Display) return;
    Hover(Window, Window.SecondOpinionHitAnnotation, Display->HitTest(X, Y));
}

void TSecondOpinionDisplayManager::Paint(TO3BitmapWindow& Window, QPainter& Canvas) {
    ISoAnnotationsDisplay* Display = Window.SecondOpinionDisplay();
    if (!Window.PhotoData() || !Display) return;
    // Either condition is enough: an open tool box shows the findings even with the switch bit
    // off, and the bit shows them without a tool box. The tool box does not have to be bound to
    // this window.
    if (!SecondOpinionToolBox() && !(AnnotationFlags(Window) & ShowCloudFindings)) return;
    // Must come before the hit finding is read below, because a load resets it to null.
    Window.LoadSecondOpinionDisplay(false);
    Display->Paint(Canvas, Window.SecondOpinionHitAnnotation);
    Display->ShowPopup(Canvas, Window.SecondOpinionHitAnnotation);
    // The painter counts its findings while it paints, so the tool box is refreshed afterwards to
    // see the new counts.
    if (ToolBoxBoundTo(Window)) SecondOpinionToolBox()->UpdateView();
}

// ---- the window's side ---------------------------------------------------------------------------

void TO3BitmapWindow::CreateAnalysisDisplays() {
    // The factory is read once, here. An empty function in it leaves that painter null, and the
    // other methods check for this.
    const TAnalysisDisplayFactory& F = AnalysisDisplayFactory();
    if (F.CreateSoDisplay) soDisplay_ = F.CreateSoDisplay();
    if (F.CreateInferenceDisplay) inferenceDisplay_ = F.CreateInferenceDisplay();
    // The callback captures the window, which is sound because the window owns the painter that
    // holds the callback.
    if (soDisplay_) soDisplay_->OnChanged = [this] { SecondOpinionDisplayChanged(); };
}

void TO3BitmapWindow::ClearInferenceDisplay() {
    // The hit points to a finding of the painter, so it is dropped before the painter clears its
    // findings.
    RovuduzeInferenceHitAnnotation = nullptr;
    if (inferenceDisplay_) inferenceDisplay_->Clear();
}

void TO3BitmapWindow::ClearSoAnnotations() {
    SecondOpinionHitAnnotation = nullptr;
    if (soDisplay_) soDisplay_->Clear();
}

// Force rebinds a painter that is already bound, for use when the record or its result has
// changed. Without it a bound painter is left alone.
void TO3BitmapWindow::BindInferenceDisplay(bool Force) {
    if (!inferenceDisplay_ || (!Force && inferenceDisplay_->Bound())) return;
    const TAnalysisDisplayFactory& F = AnalysisDisplayFactory();
    // Any state other than 1 binds null. That still marks the painter bound, so later unforced
    // calls return early instead of asking for the state again.
    const bool Done = photoData_ && F.InferenceState && F.InferenceState(*photoData_) == 1;
    inferenceDisplay_->Bind(GetCalculator(), Done ? photoData_ : nullptr);
}

void TO3BitmapWindow::LoadSecondOpinionDisplay(bool Force) {
    if (!soDisplay_ || (!Force && soDisplay_->Loaded())) return;
    // The display makes its findings anew.
    SecondOpinionHitAnnotation = nullptr;
    const TSecondOpinionData* Data = photoData_ ? photoData_->SecondOpinion.get() : nullptr;
    // A result needs both the cached state and a response that is not empty. Otherwise null is
    // loaded, which gives a loaded display without findings.
    const bool Result =
        Data && Data->State == TSecondOpinionDataState::sodastImageAnalysisCached && !Data->ImgResponseBson.empty();
    soDisplay_->Load(GetCalculator(), Result ? Data : nullptr);
}

void TO3BitmapWindow::SecondOpinionDisplayChanged() {
    if (TSecondOpinionDisplayManager* Manager = TSecondOpinionDisplayManager::GetInstance())
        Manager->DisplayChanged(*this);
}

// The cloud findings are drawn first, so inference findings lie over them where both are on. Each
// analysis needs its own option bit as well as a finished result.
void TO3BitmapWindow::PaintAnalysisOverlays(QImage& PaintBm) {
    if (!photoData_ || !HasAnalysisDisplays()) return;
    QPainter Canvas(&PaintBm);
    const TRect Dest = GetDestRect();
    // Findings that reach beyond the displayed image are cut off at its edge.
    Canvas.setClipRect(ToQRect(Dest));
    TSecondOpinionDisplayManager* Cloud = TSecondOpinionDisplayManager::GetInstance();
    if (Cloud && (Options & OptCloudOverlay) &&
        photoData_->SecondOpinion->State == TSecondOpinionDataState::sodastImageAnalysisCached)
        Cloud->Paint(*this, Canvas);
    // InferenceState may be an empty function, and calling one throws, so it is tested before the
    // call.
    const TAnalysisDisplayFactory& F = AnalysisDisplayFactory();
    if ((Options & OptInferenceOverlay) && F.InferenceState && F.InferenceState(*photoData_) == 1)
        TRovuduzeInferenceDisplayManager::GetInstance()->Paint(*this, Canvas);
}

}  // namespace orbenta
