// The scanner profile dialog: edits one scanner definition (source, where it is offered, the
// capabilities to set, turn, mirror and scan area), lists the sources to pick one, learns the
// settings from a scan made in the scanner's own window and makes test scans into the preview.
// The definition changes on OK only; "As default" stores the controls as the template of new
// profiles. The dialog receives the program's scan engine's images and state changes while it
// lives. GUI thread only.
#pragma once

#include <QDialog>
#include <QPointer>

#include <string>

#include "capture/scan/ScanPreview.h"
#include "capture/scan/ScannerDefs.h"
#include "platform/win/GlobalMemory.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TOb3TwainManager;
struct THvxScannerProfile;

class TScannerDefDlg : public QDialog {
public:
    // Def (the caller's) is edited; OldName is its name before editing, empty for a new one. The
    // program's scan engine is made when there is none.
    TScannerDefDlg(QWidget* Owner, TScannerDef& Def, const std::string& OldName);
    ~TScannerDefDlg() override;
    TScannerDefDlg(const TScannerDefDlg&) = delete;
    TScannerDefDlg& operator=(const TScannerDefDlg&) = delete;

    // ---- handlers ----
    void OKBtnClick();
    void AsDefaultBtnClick();
    void LearnBtnClick();
    void TestScanBtnClick();
    void ScannerNameDropDown();
    void UpdateEnabling();
    void DriverModelCbSelect();

    QLineEdit* NameEdit;
    QComboBox* ScannerNameCb;
    QCheckBox* MainMenuCk;
    QCheckBox* DocumentViewCk;
    QCheckBox* InputWindowCk;
    QCheckBox* UseUiCk;
    QCheckBox* KeepOpenCk;
    QCheckBox* SetParametersCk;
    QComboBox* DriverModelCb;
    QComboBox* PixelTypeCb;
    QLineEdit* ResolutionEdit;
    QLineEdit* ContrastEdit;
    QLineEdit* BrightnessEdit;
    QLabel* ExposureScaleLabel;
    QComboBox* ExposureScaleCb;
    QLineEdit* GammaEdit;
    QComboBox* AutoBrightCb;
    QComboBox* LightPathCb;
    QComboBox* RotationCb;
    QComboBox* MirrorCb;
    QComboBox* XferMechCb;
    QGroupBox* AreaGrp;
    QCheckBox* NoFrameCk;
    QComboBox* UnitsCb;
    QLineEdit* FrameLeftEdit;
    QLineEdit* FrameTopEdit;
    QLineEdit* FrameRightEdit;
    QLineEdit* FrameBottomEdit;
    QPushButton* LearnBtn;
    QPushButton* LearnAreaBtn;
    QPushButton* TestScanBtn;
    QPushButton* AsDefaultBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The preview of the test scans; none before the first one or after the user closed it.
    Tscanpreviewdlg* Preview() const { return preview_; }
    bool Learning() const { return learning_; }

protected:
    void done(int Result) override;

private:
    void DefToControls(const TScannerDef& Def);
    // The controls into Into; false (after the conversion error) when a number is not one.
    bool ControlsToDef(TScannerDef& Into);
    void ShowLearnedSettings(const THvxScannerProfile& Learned);
    void ImageArrived(HGLOBAL Dib);

    TScannerDef& def_;
    std::string oldName_;
    TOb3TwainManager& manager_;
    QPointer<Tscanpreviewdlg> preview_;
    bool learning_ = false;
};

// The device settings' scanner page on the program's list: a new profile from the template named
// "untitled", edited in the dialog and kept on OK with a name; the profile of Row edited and
// filed again under its (maybe new) name; the profile of Row removed. The first two give the row
// the profile then has, or -1 when nothing changed. The caller saves the list.
int32_t AddScannerDefByDialog(QWidget* Owner);
int32_t EditScannerDefByDialog(QWidget* Owner, int32_t Row);
void DeleteScannerDef(int32_t Row);

}  // namespace orbenta
