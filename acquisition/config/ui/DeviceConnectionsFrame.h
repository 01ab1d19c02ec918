// The first page of the hardware configuration dialog: the device connections of the database
// with their location, type and description; a new one is of a connection type the user
// chooses, and its device is configured through its module's own device dialog.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/ConfigListFrame.h"
#include "foundation/ui/DropDownCombo.h"
#include "model/storage_api/DbServiceConnections.h"

class QPushButton;

namespace orbenta {

class TAvailableScopes;
class TMxModulesCache;
class TMxXRayModuleManager;
struct TMxDriverInfo;

class TDeviceConnectionsFrame : public TConfigListFrame {
public:
    // Manager is the program's module manager, whose modules show the device dialogs.
    TDeviceConnectionsFrame(const TMxModulesCache& Cache, TMxXRayModuleManager& Manager, QWidget* Parent);
    ~TDeviceConnectionsFrame() override;

    void Setup(const TAvailableScopes& Scopes, IntfPtr<IO3DbMxSettingsConnection> Storage);
    // In the storage's order.
    std::vector<TCfgDeviceConnection*> AllConnections() const;
    // The module's device dialog for the edit copy; confirmed, its configuration becomes the
    // edit copy's settings.
    void Configure();
    const TCfgDeviceConnection& EditCopy() const { return edit_; }

    TDropDownCombo* LocationComboBox;
    QPushButton* ConfigureBtn;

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
    void ClearRecords() override { connections_.clear(); }

    void LocationDropDown();
    void LocationChosen(int Index);
    TCfgDeviceConnection* SelectedConnection() const;

    const TMxModulesCache& cache_;
    TMxXRayModuleManager& manager_;
    const TAvailableScopes* scopes_ = nullptr;
    IntfPtr<IO3DbMxSettingsConnection> storage_;
    std::vector<std::unique_ptr<TCfgDeviceConnection>> connections_;
    TCfgDeviceConnection edit_;
};

}  // namespace orbenta
