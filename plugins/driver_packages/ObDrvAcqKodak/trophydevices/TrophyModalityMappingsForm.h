// The "Device connections" dialog: one tab per modality of a device, where the user types or picks
// from the Trophy library's inventory the sensor type, device and line a modality's acquisitions
// go to. It edits a copy; the mappings change only on OK.
#pragma once

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappings.h"

class QLabel;
class QPushButton;
class QTabBar;

namespace orbenta::ObDrvAcqKodak {

// An editable combo box that says when its list opens and closes.
class TDropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;
    void showPopup() override;
    void hidePopup() override;

private:
    bool dropped_ = false;
};

class TTrophyModalityMappingsForm : public QDialog {
public:
    explicit TTrophyModalityMappingsForm(QWidget* Parent);
    bool Execute(const std::vector<std::string>& Modalities, TTrophyModalityMappings& Mappings);

    QTabBar* TabControl;
    QLabel* SensorTypeLabel;
    TDropDownComboBox* SensorTypeCombobox;
    QLabel* DeviceIDLabel;
    TDropDownComboBox* DeviceIDComboBox;
    QLabel* LineIDLabel;
    TDropDownComboBox* LineIDComboBox;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The devices' and lines' drop-downs, callable as the list opening does.
    void DeviceDropDown();
    void LineDropDown();

private:
    TTrophyModalityMapping* TabMapping(int Index) const;
    void ShowTab(int Index);
    void StoreTab(int Index);
    void UpdateVisibility();

    TTrophyModalityMappings working_;
    std::vector<TTrophyModalityMapping*> tabs_;
    int shownTab_ = -1;
    std::string lineId_;
    QString remembered_;
    bool filling_ = false;
};

}  // namespace orbenta::ObDrvAcqKodak
