// The non-modal dialog in which the user shapes the grey-level transformation of the image in the
// active image window: transformation kind, black and white level, parameter C and gamma, each
// movement applied to the image at once, with the image's histogram and the resulting curves
// drawn beside. OK keeps the result and saves the image record; Cancel and the close box put back
// what the image had when the dialog took it over. At most one exists (ImgTransformationsForm);
// it frees itself when closed. GUI thread only.
#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <vector>

#include "model/records/PhotoData.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace orbenta {

struct IImageToolHost;
struct TProgramSettings;
struct TSharedImageSettings;
class TO3BitmapWindow;
class TO3ImgHist;

class TImgTransformationsForm : public QDialog {
public:
    // The black and white bars' positions are thousandths of the level range, both ways.
    static constexpr int32_t LevelScale = 1000;
    static constexpr int32_t ParmCScale = 500;
    static constexpr int32_t GammaScale = 500;

    // Host, Settings and Shared (the program's) must outlive the dialog.
    TImgTransformationsForm(IImageToolHost& Host, TProgramSettings& Settings, const TSharedImageSettings& Shared,
                            QWidget* Parent = nullptr);
    ~TImgTransformationsForm() override;

    // Binds the window and the image it shows (none: unbound). With RestoreFirst the previously
    // bound image gets its saved settings back first. Binding only reads: the image keeps its
    // settings until a control moves. Called again for the same window, the dialog reads the
    // window's image as it is now, also when it is another image.
    void InitData(TO3BitmapWindow* Window, bool RestoreFirst);
    // The bound window is going away: its image gets its saved settings back, the dialog unbinds.
    void Detach();
    // The bound image's current settings become its saved state and are stored.
    void ApplyToImage();
    TO3BitmapWindow* BoundWindow() const { return window_.data(); }

    QGroupBox* TransformationGrp = nullptr;
    QButtonGroup* TransformationButtons = nullptr;
    QScrollBar* BlackSb = nullptr;
    QScrollBar* WhiteSb = nullptr;
    QScrollBar* ParmCSb = nullptr;
    QScrollBar* GammaSb = nullptr;
    QLineEdit* BlackEdit = nullptr;
    QLineEdit* WhiteEdit = nullptr;
    QLineEdit* ParmCEdit = nullptr;
    QLineEdit* GammaEdit = nullptr;
    QCheckBox* IgnoreBlackWhiteCk = nullptr;
    QCheckBox* IgnoreMaxCk = nullptr;
    QCheckBox* IgnoreBlackQCk = nullptr;
    QPushButton* AutoFindLinearBtn = nullptr;
    QPushButton* ConfigureBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    TO3ImgHist* ImgHist = nullptr;

    void done(int Result) override;

private:
    TPhotoData* Record() const;
    void RestoreSaved();
    void ComputeHistogram();
    void UpdateHistAndImage(bool Write);
    void ClearMarkers();
    void AutoFindLinearBtnClick();
    void IgnoreBlackWhiteCkClick();
    void ControlChanged();
    void OkBtnClick();
    void ConfigureBtnClick();

    IImageToolHost& host_;
    TProgramSettings& settings_;
    const TSharedImageSettings& shared_;
    // Cleared when the window goes away unannounced.
    QPointer<TO3BitmapWindow> window_;
    // The image whose settings saved_ holds: the dialog writes only while the window shows it,
    // so one image's settings never land in another.
    const TPhotoData* photo_ = nullptr;
    TPhotoDisplayRecord saved_;
    std::vector<int32_t> histogram_;
    std::vector<double> distribution_;
    int32_t maximum_ = 0;
    std::vector<int32_t> smoothed_;
    int32_t bandCentre_ = -1;
    int32_t bandWidth_ = 0;
    int32_t whiteMarker_ = -1;
    int32_t peakBin_ = -1;
    int32_t peakValue_ = 0;
    bool appliedOnce_ = false;
    bool updating_ = false;
};

// The dialog while it exists, else none.
extern TImgTransformationsForm* ImgTransformationsForm;

}  // namespace orbenta
