// The second page of the hardware configuration dialog: the device combinations, each a
// button's devices (four intra-oral slots, panoramic, cephalographic, tomographic, occlusal) with
// their auto-connect flags. It follows the device connections page: a new connection gets a
// combination of its own, a changed one re-saves the combinations holding it, a deleted one is
// taken out of them and a combination left without devices is deleted. Properties edits a
// combination's options in the X-ray input form itself.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "acquisition/config/CfgDeviceCombination.h"
#include "acquisition/config/ui/ConfigListFrame.h"
#include "model/storage_api/DbServiceConnections.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace orbenta {

class TCfgDeviceConnection;
class TDropDownCombo;
class TMxModulesCache;
class TMxXRayModuleManager;
struct TProgramSettings;

// Opens the X-ray input form on Manager to edit its configuration's options (saving disabled) and
// returns once the form has closed.
using TSettingsFormRunner = std::function<void(TMxXRayModuleManager& Manager)>;

class TDeviceCombinationsFrame : public TConfigListFrame {
public:
    static constexpr int kRows = 8;
    struct TSlotRow {
        TXrayDeviceCategory Category;
        int32_t Slot;  // the intra-oral slot, -1 for the other categories
        QLabel* Label;
        TDropDownCombo* Combo;
        QCheckBox* AutoConnect;
    };

    // ShowSettingsForm opens the input form of Properties (empty: Properties is disabled) on a
    // manager that reads Settings.
    TDeviceCombinationsFrame(const TMxModulesCache& Cache, TSettingsFormRunner ShowSettingsForm,
                             const TProgramSettings* Settings, QWidget* Parent);
    ~TDeviceCombinationsFrame() override;

    // AllConnections answers the connections page's current list.
    void Setup(IntfPtr<IO3DbMxSettingsConnection> Storage,
               std::function<std::vector<TCfgDeviceConnection*>()> AllConnections);
    // The reaction to the connections page.
    void ConnectionChanged(TCfgDeviceConnection* Connection, TConfigChange Kind);
    void SelectFirstUsingConnection(const TCfgDeviceConnection* Connection);
    std::vector<TCfgDeviceCombination*> AllCombinations() const;
    const TCfgDeviceCombination& EditCopy() const { return edit_; }

    std::array<TSlotRow, kRows> Rows;
    QPushButton* PropertiesBtn;

private:
    std::vector<TObject*> Records() const override;
    std::string LocationOf(TObject* Record) const override;
    void FillNode(QTreeWidgetItem& Node, TObject* Record) const override;
    bool Less(int Column, TObject* A, TObject* B) const override;
    bool HasMissingDriver(TObject* Record) const override;
    void CopyToEdit(TObject* Record) override;
    void ShowEdit() override;
    std::string EditName() const override { return edit_.GetCaption(); }
    std::string NameOf(TObject* Record) const override;
    void StoreEdit() override;
    TObject* CreateRecord() override;
    void DestroyRecord(TObject* Record) override;
    void ClearRecords() override { combinations_.clear(); }
    void resizeEvent(QResizeEvent* Event) override;

    void SlotDropDown(TSlotRow& Row);
    void SlotChosen(TSlotRow& Row, int Index);
    void AutoConnectClicked(TSlotRow& Row, bool Checked);
    void ShowIntraOralFlags();
    // The input form, on a module manager of the edit copy's settings and devices, edits the
    // options; its settings become the edit copy's.
    void PropertiesBtnClick();
    // Writes Combination and reports it changed.
    void Save(TCfgDeviceCombination& Combination);
    // The listed combination made from one new connection.
    void AddForConnection(TCfgDeviceConnection& Connection);
    TCfgDeviceCombination* SelectedCombination() const;

    const TMxModulesCache& cache_;
    TSettingsFormRunner showSettingsForm_;
    const TProgramSettings* settings_;
    IntfPtr<IO3DbMxSettingsConnection> storage_;
    std::function<std::vector<TCfgDeviceConnection*>()> connections_;
    std::vector<std::unique_ptr<TCfgDeviceCombination>> combinations_;
    TCfgDeviceCombination edit_;
    bool filling_ = false;
};

}  // namespace orbenta
