// The configuration dialogs of the Kodak devices: the frame of the settings every Kodak device
// has (SDK folder, SDK type, stop state) and the dialogs of the RVG sensor and the
// panoramic/cephalometric/CT unit. Nothing is written on Cancel.
#pragma once

#include <QDialog>
#include <QFrame>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace orbenta::ObDrvAcqKodak {

class TKodakDevice;
class TKodakRvg;
class TKodakPanoCephCt;

class TKodakSharedCfgFrame : public QFrame {
public:
    explicit TKodakSharedCfgFrame(QWidget* Parent);

    void Load(TKodakDevice& Device);
    // In the order SDK location, SDK type, stop state.
    void Store(TKodakDevice& Device);

    QLabel* lbKodakSdkLocation;
    // The SDK folders the installation holds; empty for the default one.
    QComboBox* edSdkLocation;
    // SDK folders are the installation's own: there is nothing to browse for.
    QToolButton* SelectSdkPathBtn;
    QLabel* KodakSdkTypeLb;
    QComboBox* KodakSdkTypeCb;
    QLabel* StopStateLabel;
    QComboBox* StopstateComboBox;
};

class TKodakRvgConfigForm : public QDialog {
public:
    explicit TKodakRvgConfigForm(QWidget* Parent);
    bool Execute(TKodakRvg& Device);

    TKodakSharedCfgFrame* KodakSharedCfgFrame;
    QCheckBox* ckRvgBinningEnabled;
    QCheckBox* ckRvgCcxInstalled;
    QCheckBox* ckRvgFilterEnabled;
    QPushButton* bnRvgInfo;
    QGroupBox* gbRvgFilterProperties;
    QCheckBox* ckRvgSharpness;
    QLabel* lbRvgFilterMode;
    QComboBox* cbRvgFilterMode;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

class TKodakPanoCephCtCfgForm : public QDialog {
public:
    explicit TKodakPanoCephCtCfgForm(QWidget* Parent);
    bool Execute(TKodakPanoCephCt& Device);

    TKodakSharedCfgFrame* KodakSharedCfgFrame;
    QGroupBox* gbPanoFilterProperties;
    QCheckBox* ckPanoEnableFilter;
    QCheckBox* ckPanoSharpness;
    QLabel* lbPanoFilterStrength;
    QSpinBox* sePanoFilterStrength;
    QLabel* lbPanoContrastMode;
    QComboBox* cbPanoContrastMode;
    QGroupBox* gbCephFilterProperties;
    QCheckBox* ckCephEnableFilter;
    QLabel* lbCephFilterMode;
    QComboBox* cbCephFilterMode;
    QGroupBox* gbCtStitching;
    QCheckBox* ckSaveStitchSourceRecordings;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta::ObDrvAcqKodak
