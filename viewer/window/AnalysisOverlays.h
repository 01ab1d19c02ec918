// Findings of two image analyses drawn over an image window: the cloud analysis and the AI
// inference. Each window owns one painter per analysis, made by the factory that the analysis
// code installs; two program-wide managers decide when the painters draw and answer hover, so
// that either analysis can be switched on and off as a whole. GUI thread only.
#pragma once

#include <QColor>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <Qt>

class QPainter;

namespace orbenta {

class TImageViewCalculator;
class TO3BitmapWindow;
class TPhotoData;
class TSecondOpinionData;

// One finding under the mouse; the analysis code defines what it holds.
class TAnalysisFinding {
public:
    virtual ~TAnalysisFinding() = default;
};

// What the cloud-analysis painter counted while it painted: per finding kind (0 to 11) a count
// and a colour (opacity in the low byte, then red, green and blue), per finding group (0 to 5)
// and per detection level (0 to 4) a count.
struct TSoCounters {
    int32_t KindCount[12] = {};
    uint32_t KindColour[12] = {};
    int32_t GroupCount[6] = {};
    int32_t LevelCount[5] = {};
};

// The cloud-analysis painter of one window.
class TSoAnnotationsDisplay {
public:
    virtual ~TSoAnnotationsDisplay() = default;
    virtual void Clear() = 0;
    virtual void ClearItems() = 0;
    // Loads the findings of the analysis data (none: no findings) for the window's geometry and
    // marks the display loaded.
    virtual void Load(const TImageViewCalculator& Calculator, const TSecondOpinionData* Data) = 0;
    virtual bool Loaded() const = 0;
    // The finding under the client point, or none.
    virtual const TAnalysisFinding* HitTest(int32_t X, int32_t Y) = 0;
    virtual void Draw(QPainter& Canvas) = 0;
    virtual void DrawHighlight(QPainter& Canvas, const TAnalysisFinding& Finding) = 0;
    virtual const TSoCounters& Counters() const = 0;
    // The window's callback for changes of the display.
    std::function<void()> OnChanged;
};

// The inference painter of one window.
class TRovuduzeInferenceDisplay {
public:
    virtual ~TRovuduzeInferenceDisplay() = default;
    virtual void Clear() = 0;
    // Binds the record's inference result (none: nothing to draw) and marks the display bound.
    virtual void Bind(const TImageViewCalculator& Calculator, const TPhotoData* Result) = 0;
    virtual bool Bound() const = 0;
    virtual const TAnalysisFinding* HitTest(int32_t X, int32_t Y) = 0;
    virtual void Draw(QPainter& Canvas) = 0;
    virtual void DrawPopup(QPainter& Canvas, const TAnalysisFinding& Finding) = 0;
};

// Installed by the analysis code: the painters of a new window and the inference state of a
// record (1: a result is available). Without it windows have no painters.
struct TAnalysisDisplayFactory {
    std::function<std::unique_ptr<TSoAnnotationsDisplay>()> CreateSoDisplay;
    std::function<std::unique_ptr<TRovuduzeInferenceDisplay>()> CreateInferenceDisplay;
    std::function<int32_t(const TPhotoData&)> InferenceState;
};
void SetAnalysisDisplayFactory(TAnalysisDisplayFactory Factory);
const TAnalysisDisplayFactory& AnalysisDisplayFactory();

// Which cloud-analysis findings every window draws (one program-wide object). Every setter sets
// the changed flag only when the value differs; its user reads and clears the flag.
class TSoAnnotationDisplayProperties {
public:
    bool ShowToothParts() const { return showToothParts_; }
    uint16_t VisibleKinds() const { return visibleKinds_; }
    uint8_t VisibleGroups() const { return visibleGroups_; }
    int32_t DetectionLevel() const { return detectionLevel_; }
    void SetShowToothParts(bool Value);
    void SetVisibleKinds(uint16_t Value);
    void SetVisibleGroups(uint8_t Value);
    void SetDetectionLevel(int32_t Value);
    bool Changed = false;

private:
    bool showToothParts_ = false;
    uint16_t visibleKinds_ = 0x0FFE;
    uint8_t visibleGroups_ = 0x1C;
    int32_t detectionLevel_ = 3;
};
TSoAnnotationDisplayProperties& GetSoAnnotationDisplayProperties();

// Black or white, whichever contrasts more with the colour (its relative luminance rounded).
QColor ContrastTextColor(const QColor& Colour);

// The cloud analysis's queue, installed by the analysis code while its link exists.
class ISoUploadManager {
public:
    virtual ~ISoUploadManager() = default;
    virtual bool IsLinkActive() = 0;
    virtual bool CanAnalyze(const TPhotoData& Record) = 0;
    // The entry's index in the queue, or -1.
    virtual int32_t FindQueued(int32_t ClinicId, const std::string& PatientId, const std::string& ImageId) = 0;
    virtual bool AddImage(int32_t ClinicId, const std::string& PatientId, const std::string& PatientSrcId,
                          const std::string& ImageId, int32_t VNumber, bool Mark, bool Force) = 0;
};
ISoUploadManager* GetSecondOpinionUploadManager();
void SetSecondOpinionUploadManager(ISoUploadManager* Manager);

// Inference findings: drawn while switch bit 0 is on; hover answered in the arrow mode.
class TRovuduzeInferenceDisplayManager {
public:
    // Created on first use.
    static TRovuduzeInferenceDisplayManager* GetInstance();
    // Replaces (and frees) the instance; none clears it.
    static void SetInstance(std::unique_ptr<TRovuduzeInferenceDisplayManager> Manager);
    virtual ~TRovuduzeInferenceDisplayManager() = default;
    virtual void MouseMove(TO3BitmapWindow& Window, int32_t X, int32_t Y, Qt::KeyboardModifiers Shift);
    virtual void Paint(TO3BitmapWindow& Window, QPainter& Canvas);
};

// Cloud-analysis findings: drawn while the tool box is open or switch bit 1 is on; hover
// answered in the cloud-analysis mode. Exists once the main window made it.
class TSecondOpinionDisplayManager {
public:
    static TSecondOpinionDisplayManager* GetInstance();
    static void SetInstance(std::unique_ptr<TSecondOpinionDisplayManager> Manager);
    virtual ~TSecondOpinionDisplayManager() = default;
    // The tool box refreshes when it is bound to the window.
    virtual void DisplayChanged(TO3BitmapWindow& Window);
    virtual void MouseMove(TO3BitmapWindow& Window, int32_t X, int32_t Y, Qt::KeyboardModifiers Shift);
    virtual void Paint(TO3BitmapWindow& Window, QPainter& Canvas);
};

// Switch bits of the program-wide annotation flags.
inline constexpr uint8_t ShowInferenceFindings = 0x01;
inline constexpr uint8_t ShowCloudFindings = 0x02;

}  // namespace orbenta
