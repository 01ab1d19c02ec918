// Findings of two image analyses drawn over an image window: the cloud analysis and the AI
// inference. Each window owns one painter per analysis, made by the factory that the analysis
// code installs; two program-wide managers decide when the painters draw and answer hover, so
// that either analysis can be switched on and off as a whole. GUI thread only.
#pragma once

#include <QFont>
#include <QString>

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

// What the cloud-analysis painter counted while it painted: per category (0 to 11) a count and
// the stroke colour of its first finding (a TSoColor), per group (0 to 5) and per detection level
// (0 to 4) a count. Compared and copied as a whole.
struct TSoAnnotationsDisplayCounters {
    int32_t CategoryCount[12] = {};
    uint32_t CategoryColor[12] = {};
    int32_t GroupCount[6] = {};
    int32_t LevelCount[5] = {};
    friend bool operator==(const TSoAnnotationsDisplayCounters&, const TSoAnnotationsDisplayCounters&) = default;
};

// The cloud-analysis painter of one window.
class ISoAnnotationsDisplay {
public:
    virtual ~ISoAnnotationsDisplay() = default;
    virtual void Clear() = 0;
    virtual void ClearItems() = 0;
    // Loads the findings of the analysis data (none: no findings) for the window's geometry and
    // marks the display loaded.
    virtual void Load(const TImageViewCalculator& Calculator, const TSecondOpinionData* Data) = 0;
    virtual bool Loaded() const = 0;
    // The finding under the client point, or none.
    virtual const TAnalysisFinding* HitTest(int32_t X, int32_t Y) = 0;
    // Draws the findings in client coordinates; Hot is the finding under the mouse, or none.
    virtual void Paint(QPainter& Canvas, const TAnalysisFinding* Hot) = 0;
    // Draws the information card of the finding; nothing for none.
    virtual void ShowPopup(QPainter& Canvas, const TAnalysisFinding* Finding) = 0;
    virtual const TSoAnnotationsDisplayCounters& Counters() const = 0;
    // The window's callback for changes of the display.
    std::function<void()> OnChanged;
};

// The inference painter of one window.
class IRovuduzeInferenceDisplay {
public:
    virtual ~IRovuduzeInferenceDisplay() = default;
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
    std::function<std::unique_ptr<ISoAnnotationsDisplay>()> CreateSoDisplay;
    std::function<std::unique_ptr<IRovuduzeInferenceDisplay>()> CreateInferenceDisplay;
    std::function<int32_t(const TPhotoData&)> InferenceState;
};
void SetAnalysisDisplayFactory(TAnalysisDisplayFactory Factory);
const TAnalysisDisplayFactory& AnalysisDisplayFactory();

// Which cloud-analysis findings every window draws and how (one program-wide object, changed by
// the AI tool box). Every setter sets the changed flag only when the value differs; its user
// reads and clears the flag. Font heights are negative pixel heights, as the platform's fonts.
class TSoAnnotionsDisplayProperties {
public:
    // SetDefaults, then Changed cleared.
    TSoAnnotionsDisplayProperties();
    void SetDefaults();

    bool ShowToothParts() const { return showToothParts_; }
    // Bit n set: category n (1 to 11) drawn.
    uint16_t VisibleCategories() const { return visibleCategories_; }
    // Bit n set: group n (0 to 5) drawn.
    uint8_t VisibleGroups() const { return visibleGroups_; }
    // The lowest detection level drawn (1 low to 4 no level).
    int32_t DetectionLevel() const { return detectionLevel_; }
    int32_t BoxCornerRadius() const { return boxCornerRadius_; }
    int32_t PopupCornerRadius() const { return popupCornerRadius_; }
    int32_t PointRadius() const { return pointRadius_; }
    const QString& FaceName() const { return faceName_; }
    int32_t TextHeight() const { return textHeight_; }
    int32_t LineHeight() const { return lineHeight_; }
    int32_t LineValueWeight() const { return lineValueWeight_; }
    int32_t TextOffsetX() const { return textOffsetX_; }
    bool IsLevelShown(int32_t Level) const { return Level >= detectionLevel_; }

    void SetShowToothParts(bool Value);
    void SetVisibleCategories(uint16_t Value);
    void SetVisibleGroups(uint8_t Value);
    void SetDetectionLevel(int32_t Value);
    void SetBoxCornerRadius(int32_t Value);
    void SetPopupCornerRadius(int32_t Value);
    void SetPointRadius(int32_t Value);
    void SetTextHeight(int32_t Value);
    void SetLineHeight(int32_t Value);
    void SetLineValueWeight(int32_t Value);
    // Leaves Changed as it is.
    void SetFaceName(const QString& Value) { faceName_ = Value; }
    void MarkChanged() { Changed = true; }

    // The finding texts' font, its bold form, and the popup's label and value fonts.
    QFont CreateTextFont() const;
    QFont CreateBoldTextFont() const;
    QFont CreateLineFont() const;
    QFont CreateLineValueFont() const;

    bool Changed = false;

private:
    QFont BaseFont(int32_t Height, int32_t Weight) const;

    bool showToothParts_ = false;
    uint16_t visibleCategories_ = 0x0FFE;
    uint8_t visibleGroups_ = 0x1C;
    int32_t detectionLevel_ = 3;
    int32_t boxCornerRadius_ = 4;
    int32_t popupCornerRadius_ = 15;
    int32_t pointRadius_ = 2;
    QString faceName_ = QStringLiteral("Tahoma");
    int32_t textHeight_ = -12;
    int32_t lineHeight_ = -14;
    int32_t lineValueWeight_ = 700;
    int32_t textOffsetX_ = 7;
};
TSoAnnotionsDisplayProperties& GetSoAnnotationDisplayProperties();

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
