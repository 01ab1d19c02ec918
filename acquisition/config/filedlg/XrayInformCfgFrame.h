// One profile page of the X-ray device and profile configuration dialog: one input-form
// configuration of the dialog's working module manager with its driver, its devices, the
// devices' enable marks and the choice of the current intra-oral sensor, and the test of the
// profile in the input form. The page is empty (index -1) until ShowProfile. Main thread only.
#pragma once

#include <QWidget>

#include <functional>

#include "acquisition/interfaces/MxIntf.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace orbenta {

class TInformConfig;
class TInstanceNode;
class TInstanceTree;
class TMxXRayModuleManager;

class TXrayInformCfgFrame : public QWidget {
public:
    using TInstanceEvent = std::function<void(TXrayInformCfgFrame& Page, IXrayDeviceInstance* Instance)>;

    explicit TXrayInformCfgFrame(QWidget* Parent);
    ~TXrayInformCfgFrame() override;

    // Shows profile Index of Manager (not owned), normalised first.
    void ShowProfile(TMxXRayModuleManager& Manager, int Index);
    // Index -1, no profile, no module, an empty list.
    void Clear();
    // Selects the node of Instance (the same object); false when the page lists none.
    bool SelectInstance(IXrayDeviceInstance* Instance);
    // The instance of the first selected node; nullptr without one.
    IXrayDeviceInstance* SelectedInstance() const;
    int Index() const { return index_; }
    bool HasModule() const { return module_ != nullptr; }

    TInstanceEvent OnInstanceDoubleClicked;
    TInstanceEvent OnInstanceSelected;
    // Instance is nullptr when the profile itself changed.
    TInstanceEvent OnProfileChanged;
    std::function<void(TXrayInformCfgFrame& Page)> OnProfileTested;
    // Shows the input form on Manager, saving disabled, modally.
    std::function<void(TMxXRayModuleManager& Manager)> RunTestForm;

    QLabel* lbModuleLabel;
    QLabel* lbModule;
    QCheckBox* cbEnabled;
    QPushButton* bnTest;
    TInstanceTree* vtInstances;

private:
    void AddDevice(const IntfPtr<IXrayDeviceInstance>& Device);
    void FillNode(TInstanceNode& Node);
    void ShowModule();
    void CheckChanged(TInstanceNode& Node);
    void EnabledClicked(bool Checked);
    void DeleteSelected();
    void TestClicked();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    TMxXRayModuleManager* manager_ = nullptr;
    int index_ = -1;
    TInformConfig* profile_ = nullptr;
    IntfPtr<IXRayModule> module_;
    bool filling_ = false;
};

// The device's connection type supports the intra-oral category and sensor selection.
bool IsIntraOralWithSensorSelection(IXrayDeviceInstance& Instance);

}  // namespace orbenta
