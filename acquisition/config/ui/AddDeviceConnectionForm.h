// The choice of a new device connection's type: the installed X-ray modules with their
// connection types, narrowed by a filter text. Without any module it names the folder it looked in.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace orbenta {

class TMxModulesCache;
struct TMxDriverInfo;

class TAddDeviceConnectionForm : public QDialog {
public:
    TAddDeviceConnectionForm(const TMxModulesCache& Cache, QWidget* Parent);
    ~TAddDeviceConnectionForm() override;

    // The chosen connection type, Preselected shown chosen at first; nullptr when cancelled.
    const TMxDriverInfo* Execute(const TMxDriverInfo* Preselected);

    QLineEdit* FilterEdit;
    QTreeWidget* Tree;
    QLabel* NoModulesLabel;

private:
    void Fill();
    void Confirm();

    const TMxModulesCache& cache_;
    const TMxDriverInfo* result_ = nullptr;
};

}  // namespace orbenta
