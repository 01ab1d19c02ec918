#include "viewer/window/AnalysisOverlays.h"

#include <QPainter>

#include <cmath>

#include "model/records/PhotoData.h"
#include "model/records/SecondOpinionData.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {

namespace {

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

ISoUploadManager* UploadManager = nullptr;

uint8_t AnnotationFlags(const TO3BitmapWindow& Window) { return Window.WindowSettings().AnalysisAnnotationFlags; }

// The hover rule of both managers: a new finding under the mouse is stored, the cursor shows
// whether one is hit, and the window is drawn again; the same finding changes nothing.
void Hover(TO3BitmapWindow& Window, const TAnalysisFinding*& Stored, const TAnalysisFinding* Hit) {
    if (Hit == Stored) return;
    Stored = Hit;
    Window.setCursor(Hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
    Window.InvalidateImage(false);
}

bool ToolBoxBoundTo(const TO3BitmapWindow& Window) {
    TSecondOpinionToolBoxForm* ToolBox = SecondOpinionToolBox();
    return ToolBox && ToolBox->BoundWindow() == &Window;
}

}  // namespace

void SetAnalysisDisplayFactory(TAnalysisDisplayFactory Value) { Factory() = std::move(Value); }
const TAnalysisDisplayFactory& AnalysisDisplayFactory() { return Factory(); }

void TSoAnnotationDisplayProperties::SetShowToothParts(bool Value) {
    if (Value == showToothParts_) return;
    showToothParts_ = Value;
    Changed = true;
}

void TSoAnnotationDisplayProperties::SetVisibleKinds(uint16_t Value) {
    if (Value == visibleKinds_) return;
    visibleKinds_ = Value;
    Changed = true;
}

void TSoAnnotationDisplayProperties::SetVisibleGroups(uint8_t Value) {
    if (Value == visibleGroups_) return;
    visibleGroups_ = Value;
    Changed = true;
}

void TSoAnnotationDisplayProperties::SetDetectionLevel(int32_t Value) {
    if (Value == detectionLevel_) return;
    detectionLevel_ = Value;
    Changed = true;
}

TSoAnnotationDisplayProperties& GetSoAnnotationDisplayProperties() {
    static TSoAnnotationDisplayProperties Properties;
    return Properties;
}

QColor ContrastTextColor(const QColor& Colour) {
    auto Linear = [](double C) { return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4); };
    const double L =
        0.2126 * Linear(Colour.redF()) + 0.7152 * Linear(Colour.greenF()) + 0.0722 * Linear(Colour.blueF());
    QColor Text = std::lround(L) == 0 ? QColor(Qt::white) : QColor(Qt::black);
    Text.setAlpha(Colour.alpha());
    return Text;
}

ISoUploadManager* GetSecondOpinionUploadManager() { return UploadManager; }
void SetSecondOpinionUploadManager(ISoUploadManager* Manager) { UploadManager = Manager; }

TRovuduzeInferenceDisplayManager* TRovuduzeInferenceDisplayManager::GetInstance() {
    if (!InferenceManager()) InferenceManager() = std::make_unique<TRovuduzeInferenceDisplayManager>();
    return InferenceManager().get();
}

void TRovuduzeInferenceDisplayManager::SetInstance(std::unique_ptr<TRovuduzeInferenceDisplayManager> Manager) {
    InferenceManager() = std::move(Manager);
}

void TRovuduzeInferenceDisplayManager::MouseMove(TO3BitmapWindow& Window, int32_t X, int32_t Y,
                                                 Qt::KeyboardModifiers /*Shift*/) {
    TRovuduzeInferenceDisplay* Display = Window.RovuduzeInferenceDisplay();
    if (!Window.PhotoData() || !Display) return;
    Hover(Window, Window.RovuduzeInferenceHitAnnotation, Display->HitTest(X, Y));
}

void TRovuduzeInferenceDisplayManager::Paint(TO3BitmapWindow& Window, QPainter& Canvas) {
    TRovuduzeInferenceDisplay* Display = Window.RovuduzeInferenceDisplay();
    if (!Window.PhotoData() || !Display || !(AnnotationFlags(Window) & ShowInferenceFindings)) return;
    Window.BindInferenceDisplay(false);
    Display->Draw(Canvas);
    if (Window.RovuduzeInferenceHitAnnotation) Display->DrawPopup(Canvas, *Window.RovuduzeInferenceHitAnnotation);
}

TSecondOpinionDisplayManager* TSecondOpinionDisplayManager::GetInstance() { return CloudManager().get(); }

void TSecondOpinionDisplayManager::SetInstance(std::unique_ptr<TSecondOpinionDisplayManager> Manager) {
    CloudManager() = std::move(Manager);
}

void TSecondOpinionDisplayManager::DisplayChanged(TO3BitmapWindow& Window) {
    if (ToolBoxBoundTo(Window)) SecondOpinionToolBox()->UpdateView();
}

void TSecondOpinionDisplayManager::MouseMove(TO3BitmapWindow& Window, int32_t X, int32_t Y,
                                             Qt::KeyboardModifiers /*Shift*/) {
    TSoAnnotationsDisplay* Display = Window.SecondOpinionDisplay();
    if (!Window.PhotoData() || !Display) return;
    Hover(Window, Window.SecondOpinionHitAnnotation, Display->HitTest(X, Y));
}

void TSecondOpinionDisplayManager::Paint(TO3BitmapWindow& Window, QPainter& Canvas) {
    TSoAnnotationsDisplay* Display = Window.SecondOpinionDisplay();
    if (!Window.PhotoData() || !Display) return;
    if (!SecondOpinionToolBox() && !(AnnotationFlags(Window) & ShowCloudFindings)) return;
    Window.LoadSecondOpinionDisplay(false);
    Display->Draw(Canvas);
    if (Window.SecondOpinionHitAnnotation) Display->DrawHighlight(Canvas, *Window.SecondOpinionHitAnnotation);
    if (ToolBoxBoundTo(Window)) SecondOpinionToolBox()->UpdateView();
}

// ---- the window's side ---------------------------------------------------------------------------

void TO3BitmapWindow::CreateAnalysisDisplays() {
    const TAnalysisDisplayFactory& F = AnalysisDisplayFactory();
    if (F.CreateSoDisplay) soDisplay_ = F.CreateSoDisplay();
    if (F.CreateInferenceDisplay) inferenceDisplay_ = F.CreateInferenceDisplay();
    if (soDisplay_) soDisplay_->OnChanged = [this] { SecondOpinionDisplayChanged(); };
}

void TO3BitmapWindow::ClearInferenceDisplay() {
    RovuduzeInferenceHitAnnotation = nullptr;
    if (inferenceDisplay_) inferenceDisplay_->Clear();
}

void TO3BitmapWindow::ClearSoAnnotations() {
    SecondOpinionHitAnnotation = nullptr;
    if (soDisplay_) soDisplay_->Clear();
}

void TO3BitmapWindow::BindInferenceDisplay(bool Force) {
    if (!inferenceDisplay_ || (!Force && inferenceDisplay_->Bound())) return;
    const TAnalysisDisplayFactory& F = AnalysisDisplayFactory();
    const bool Done = photoData_ && F.InferenceState && F.InferenceState(*photoData_) == 1;
    inferenceDisplay_->Bind(GetCalculator(), Done ? photoData_ : nullptr);
}

void TO3BitmapWindow::LoadSecondOpinionDisplay(bool Force) {
    if (!soDisplay_ || (!Force && soDisplay_->Loaded())) return;
    const TSecondOpinionData* Data = photoData_ ? photoData_->SecondOpinion.get() : nullptr;
    const bool Result =
        Data && Data->State == TSecondOpinionDataState::sodastImageAnalysisCached && !Data->ImgResponseBson.empty();
    soDisplay_->Load(GetCalculator(), Result ? Data : nullptr);
}

void TO3BitmapWindow::SecondOpinionDisplayChanged() {
    if (TSecondOpinionDisplayManager* Manager = TSecondOpinionDisplayManager::GetInstance())
        Manager->DisplayChanged(*this);
}

void TO3BitmapWindow::PaintAnalysisOverlays(QImage& PaintBm) {
    if (!photoData_ || !HasAnalysisDisplays()) return;
    QPainter Canvas(&PaintBm);
    const TRect Dest = GetDestRect();
    Canvas.setClipRect(QRect(Dest.Left, Dest.Top, Dest.Right - Dest.Left, Dest.Bottom - Dest.Top));
    TSecondOpinionDisplayManager* Cloud = TSecondOpinionDisplayManager::GetInstance();
    if (Cloud && (Options & OptCloudOverlay) &&
        photoData_->SecondOpinion->State == TSecondOpinionDataState::sodastImageAnalysisCached)
        Cloud->Paint(*this, Canvas);
    const TAnalysisDisplayFactory& F = AnalysisDisplayFactory();
    if ((Options & OptInferenceOverlay) && F.InferenceState && F.InferenceState(*photoData_) == 1)
        TRovuduzeInferenceDisplayManager::GetInstance()->Paint(*this, Canvas);
}

}  // namespace orbenta
