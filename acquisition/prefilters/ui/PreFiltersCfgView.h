// The frame that edits one pre-filter set. It keeps a working copy of the set it shows, so that
// "Default" restores that set's own defaults; Take writes the controls into a set.
#pragma once

#include <QWidget>

#include "acquisition/prefilters/PreFiltersCfg.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace orbenta {

class TPreFiltersCfgView : public QWidget {
public:
    explicit TPreFiltersCfgView(QWidget* Parent = nullptr);

    // Copies Cfg into the working copy and fills the controls from it.
    void Show(const TPreFiltersCfg& Cfg);
    // The controls' values into Cfg. Edited numbers accept "," as the decimal separator. Raises
    // EConvertError ("Invalid number:" and the text, or the whole-number message for a plate
    // value) when a value is none; Cfg then stays as it was.
    void Take(TPreFiltersCfg& Cfg) const;
    // Sets that come with their image already illuminated: the pre-equalisation, gamma and clip
    // controls are disabled.
    void SetWithoutIllumination(bool Value);

    QGroupBox* SuppressCornersGrp;
    QCheckBox* SuppressCornersCk;
    QLineEdit* PlateInsetText;
    QLineEdit* PlateRadiusText;
    QGroupBox* PreEqualizeGrp;
    QCheckBox* PreEqualizeCheck;
    QSlider* PreEqualizeTrackBar;
    QGroupBox* IlluminationGrp;
    QLineEdit* GammaEdit;
    QLineEdit* BlackClipEdit;
    QLineEdit* WhiteClipEdit;
    QGroupBox* NoiseFilterGrp;
    QCheckBox* EnableNoiseFilterCk;
    QLineEdit* NoiseFilterStrengthEdit;
    QGroupBox* SuperFilterGrp;
    QCheckBox* EnableSuperFilterCk;
    QSlider* SuperFilterSfSdTb;
    QLabel* SuperFilterSfSdLbl;
    QSlider* SuperFilterSfAmTb;
    QLabel* SuperFilterSfAmLbl;
    QSlider* SuperFilterThrTb;
    QLabel* SuperFilterThrLbl;
    QGroupBox* NegativeGrp;
    QCheckBox* NegativeCk;
    QGroupBox* UnsharpFilterGrp;
    QCheckBox* UnsharpFilterEnabledCk;
    QSlider* UnsharpRadiusTb;
    QLabel* UnsharpRadiusLbl;
    QSlider* UnsharpAmountTb;
    QLabel* UnsharpAmountLbl;
    QSlider* UnsharpThresholdTb;
    QLabel* UnsharpThresholdLbl;
    QGroupBox* MedianFilterGrp;
    QCheckBox* EnableMedianFilterCk;
    QPushButton* DefaultBtn;

private:
    void Fill();

    TPreFiltersCfg work_;
};

}  // namespace orbenta
