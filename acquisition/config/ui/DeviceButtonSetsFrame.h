// The third page of the hardware configuration dialog: the toolbars, each four X-ray buttons
// with a device combination each and a description. All buttons of a toolbar share one location.
// It follows the combinations page: a new combination gets a toolbar with it on button 1, a
// changed one re-saves the toolbars holding it, a deleted one is taken off them and a toolbar
// left without buttons is deleted.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "acquisition/config/CfgButtonSet.h"
#include "acquisition/config/ui/ConfigListFrame.h"
#include "model/storage_api/DbServiceConnections.h"

class QLabel;
class QLineEdit;

namespace orbenta {

class TCfgDeviceCombination;
class TCfgDeviceConnection;
class TDropDownCombo;

class TDeviceButtonSetsFrame : public TConfigListFrame {
public:
    explicit TDeviceButtonSetsFrame(QWidget* Parent);
    ~TDeviceButtonSetsFrame() override;

    // AllCombinations answers the combinations page's current list.
    void Setup(IntfPtr<IO3DbMxSettingsConnection> Storage,
               std::function<std::vector<TCfgDeviceCombination*>()> AllCombinations);
    // The reaction to the combinations page.
    void CombinationChanged(TCfgDeviceCombination* Combination, TConfigChange Kind);
    void SelectFirstHoldingCombination(const TCfgDeviceCombination* Combination);
    void SelectFirstUsingConnection(const TCfgDeviceConnection* Connection);
    const TCfgButtonSets& ButtonSets() const { return sets_; }
    const TCfgButtonSet& EditCopy() const { return edit_; }

    std::array<TDropDownCombo*, TCfgButtonSet::kButtons> InformComboBoxes{};
    std::array<QLabel*, TCfgButtonSet::kButtons> InformImages{};
    QLineEdit* DescriptionEdit;

private:
    std::vector<TObject*> Records() const override;
    std::string LocationOf(TObject* Record) const override;
    void FillNode(QTreeWidgetItem& Node, TObject* Record) const override;
    bool Less(int Column, TObject* A, TObject* B) const override;
    bool HasMissingDriver(TObject* Record) const override;
    void CopyToEdit(TObject* Record) override;
    void ShowEdit() override;
    std::string EditName() const override { return edit_.GetDisplayName(); }
    std::string NameOf(TObject* Record) const override;
    void StoreEdit() override;
    TObject* CreateRecord() override;
    void DestroyRecord(TObject* Record) override;
    void ClearRecords() override { sets_.Clear(); }
    void resizeEvent(QResizeEvent* Event) override;

    void ButtonDropDown(int Button);
    void ButtonChosen(int Button, int Index);
    // Writes Set and reports it changed.
    void Save(TCfgButtonSet& Set);
    // A toolbar of its own for a new combination, stored and listed.
    void AddForCombination(TCfgDeviceCombination& Combination);
    TCfgButtonSet* SelectedSet() const;
    TCfgButtonSet* SetAt(TObject* Record) const;

    IntfPtr<IO3DbMxSettingsConnection> storage_;
    std::function<std::vector<TCfgDeviceCombination*>()> combinations_;
    TCfgButtonSets sets_;
    TCfgButtonSet edit_;
    bool filling_ = false;
};

}  // namespace orbenta
