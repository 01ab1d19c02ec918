// The fourth page of the hardware configuration dialog: the bindings, each giving a toolbar to a
// scope of computer, terminal client, user or directory group (the location follows from the
// toolbar). New drafts a binding that Save stores; a binding for a scope that another binding
// already holds is refused naming that binding. The list filters by computer, client and
// user/group. It follows the toolbars page: a changed toolbar re-saves its bindings, a deleted
// toolbar deletes them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/config/CfgButtonSet.h"
#include "acquisition/config/ui/ConfigListFrame.h"
#include "model/storage_api/DbServiceConnections.h"

class QCheckBox;
class QLineEdit;

namespace orbenta {

class TAvailableScopes;
class TDropDownCombo;

// What the bindings page may use of the directory; both are empty while the directory plug-in is
// not active.
struct TBindingDirectory {
    // Lets the user pick an object of Kind ("computer", "user", "group", "usergroup"): 0 with its
    // distinguished name and name, 1 when cancelled, a negative system error code on failure.
    std::function<int32_t(const std::string& Kind, std::string& Dn, std::string& Name)> Pick;
    // The directory's display name of a distinguished name; false with the reason.
    std::function<bool(const std::string& Dn, std::string& Name, std::string& ErrorText)> DisplayName;
    bool Active() const { return static_cast<bool>(Pick); }
};

class TAssignmentsFrame : public TConfigListFrame {
public:
    explicit TAssignmentsFrame(QWidget* Parent);
    ~TAssignmentsFrame() override;

    void Setup(TBindingDirectory Directory, IntfPtr<IO3DbMxSettingsConnection> Storage, const TAvailableScopes& Scopes,
               const TCfgButtonSets& ButtonSets);
    // The reaction to the toolbars page.
    void ButtonSetChanged(TCfgButtonSet* ButtonSet, TConfigChange Kind);
    // A binding of ButtonSet to the computer named Computer, stored and listed.
    void BindToComputer(TCfgButtonSet& ButtonSet, const std::string& Computer);
    std::vector<TCfgAssignment*> AllAssignments() const;
    const TCfgAssignment& EditCopy() const { return edit_; }

    TDropDownCombo* ToolbarCombo;
    QLineEdit* ComputerEdit;
    QLineEdit* ClientEdit;
    QLineEdit* UserEdit;
    QLineEdit* GroupEdit;
    QPushButton* ComputerBrowseBtn;
    QPushButton* UserBrowseBtn;
    QPushButton* GroupBrowseBtn;
    QPushButton* ComputerClearBtn;
    QPushButton* ClientClearBtn;
    QPushButton* UserClearBtn;
    QPushButton* GroupClearBtn;
    QCheckBox* ClientFilterCheck;
    QLineEdit* ClientFilterEdit;
    QPushButton* ClientFilterBrowseBtn;
    QCheckBox* ComputerFilterCheck;
    QLineEdit* ComputerFilterEdit;
    QPushButton* ComputerFilterBrowseBtn;
    QCheckBox* UserFilterCheck;
    QLineEdit* UserFilterEdit;
    QPushButton* UserFilterBrowseBtn;

private:
    std::vector<TObject*> Records() const override;
    std::string LocationOf(TObject* Record) const override;
    bool Listed(TObject* Record) const override;
    void FillNode(QTreeWidgetItem& Node, TObject* Record) const override;
    bool Less(int Column, TObject* A, TObject* B) const override;
    bool HasMissingDriver(TObject* Record) const override;
    void CopyToEdit(TObject* Record) override;
    void ShowEdit() override;
    std::string EditName() const override { return edit_.GetButtonSetName(); }
    std::string NameOf(TObject* Record) const override;
    void StoreEdit() override;
    TObject* CreateRecord() override;
    void DestroyRecord(TObject* Record) override;
    void ClearRecords() override { assignments_.clear(); }
    void resizeEvent(QResizeEvent* Event) override;

    // The text an edit shows for a scope ID: a distinguished name by its directory display name.
    std::string ScopeText(const std::string& ID, bool Quiet) const;
    void ShowScope(QLineEdit& Edit, const std::string& ID);
    void ToolbarDropDown();
    // The directory's pick of Kind; false when cancelled.
    bool Pick(const std::string& Kind, std::string& Dn, std::string& Name);
    void PickComputer();
    void PickUserOrGroup(bool Group);
    void PickFilter(const std::string& Kind, QCheckBox& Check, QLineEdit& Edit);
    void PickClientFilter();
    // Writes Assignment with its toolbar's location and reports it changed.
    void Update(TCfgAssignment& Assignment);
    TCfgAssignment* AssignmentAt(TObject* Record) const { return static_cast<TCfgAssignment*>(Record); }

    TBindingDirectory directory_;
    IntfPtr<IO3DbMxSettingsConnection> storage_;
    const TAvailableScopes* scopes_ = nullptr;
    const TCfgButtonSets* sets_ = nullptr;
    std::vector<std::unique_ptr<TCfgAssignment>> assignments_;
    TCfgAssignment edit_;
    bool filling_ = false;
};

}  // namespace orbenta
