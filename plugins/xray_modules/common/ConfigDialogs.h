// The two settings dialogs every module library carries: the driver-settings dialog of a module
// (TConfModuleDlg, showing the module's settings frame) and the dialog of one configured device
// (TDevInstCfgDlg: its description, a gamma per image category in TDevInstCfgCommonFrame, and
// the settings frames of the device and of its module). Vendors supply only frames, derived from
// TXrayDeviceInstanceCfgFrame and made by TXRayModule::CreateConfigFrame and
// TXRayDeviceInstance::CreateConfigFrame.
//
// Main thread only; the dialogs live for one modal showing.
#pragma once

#include <QDialog>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "acquisition/interfaces/MxIntf.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orbenta::MxModuleBase {

class TXRayDeviceInstance;
class TXRayModule;

// The base of every vendor settings frame.
class TXrayDeviceInstanceCfgFrame : public QWidget {
public:
    explicit TXrayDeviceInstanceCfgFrame(QWidget* Owner) : QWidget(Owner) {}

    // Fills the controls from the edited object.
    virtual void LoadFromObject() {}
    // Writes the controls back into the edited object.
    virtual void SaveToObject() {}

    // The edited object, set by the dialog before it loads the frame: a configured device or a
    // module (the other stays none).
    TXRayDeviceInstance* EditedInstance = nullptr;
    TXRayModule* EditedModule = nullptr;
};

// The gamma of each image category the device's connection supports, with a check mark that
// enables it. Only the gamma column can be edited; "," and "." both read as decimal separator.
class TDevInstCfgCommonFrame : public QWidget {
public:
    explicit TDevInstCfgCommonFrame(QWidget* Owner);

    void LoadGamma(TXRayDeviceInstance& Instance);
    void SaveGamma(TXRayDeviceInstance& Instance) const;
    // The gamma of an edited cell's text: the row's value stays when the text is no number (the
    // warning "Invalid number:" was shown).
    void AcceptGammaText(int Row, const std::string& Text);

    struct TRow {
        std::string Name;  // the short category name
        bool Enabled = false;
        double Gamma = 0;
        TXrayDeviceCategory Category{};
    };
    const std::vector<TRow>& Rows() const { return rows_; }

    QTreeWidget* vtGamma;

private:
    void ShowRow(int Row);

    std::vector<TRow> rows_;
};

class TConfModuleDlg : public QDialog {
public:
    explicit TConfModuleDlg(QWidget* Owner);
    ~TConfModuleDlg() override;

    // Shows Module's settings frame modally; true on OK, when the frame has saved its controls
    // and the module is marked modified. Nothing is written otherwise.
    bool Execute(IXRayModule* Module);

    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
    QWidget* pnFrame;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> Frame;
};

class TDevInstCfgDlg : public QDialog {
public:
    explicit TDevInstCfgDlg(QWidget* Owner);
    ~TDevInstCfgDlg() override;

    // The button captions and the placement the user left the dialog in.
    void Prepare();
    // Shows Instance modally; true on OK, when the gammas, the frames and the description were
    // written into it and its module is marked modified. Nothing is written otherwise.
    bool Execute(IXrayDeviceInstance* Instance);

    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
    QWidget* DeviceInfoPanel;
    QLabel *lbDeviceType, *lbModulename, *lbInstanceDescription, *lb_DeviceType, *lb_modulename;
    QLineEdit* ed_Instancedescription;
    QFrame* Seperator;
    QWidget* CfgPanel;
    TDevInstCfgCommonFrame* GammaFrame;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> InstanceFrame, ModuleFrame;

private:
    bool prepared_ = false;
};

}  // namespace orbenta::MxModuleBase
