// The main window of the replication server manager: the instances of this computer with their
// state (read again every second), port and shared folder; it creates, edits and removes them
// through the instance administration.
#pragma once

#include <QDialog>

#include <vector>

#include "replication/ObReplicationServerCfg/NewObServiceForm.h"
#include "replication/ObReplicationServerCfg/ServerManagerApp.h"

class QPushButton;
class QTimer;
class QTreeWidget;

namespace orbenta {

class TServerMgrMainForm : public QDialog {
public:
    TServerMgrMainForm(TServerManagerSetup Setup, QWidget* Owner = nullptr);

    // The proposals of the new-instance dialog: the first free port from 31000 up that no
    // instance uses; with instances, the first free "instance_<n>" and "Orbenta Service <n>",
    // without, the default instance and "Orbenta Replication Server".
    TNewInstanceEntry Proposals();
    // Refuses a port or instance name that an instance has, installs the instance, lists and
    // selects it, then offers to start it. Raises with the message to show.
    void InstallNewInstance(const TNewInstanceEntry& Entry);
    // Reads every instance's state; rows whose state changed are shown anew.
    void TimerTick();

    void NewBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();

    const std::vector<TReplicationSvrInst>& Instances() const { return instances_; }
    TServiceInstanceAdmin& Admin() { return admin_; }

    QTreeWidget* ServerInstancesTreeView;
    QPushButton* NewBtn;
    QPushButton* EditBtn;
    QPushButton* DeleteBtn;
    QPushButton* CloseBtn;
    QTimer* Timer;

private:
    void FillList();
    void ShowRow(int Row);
    int SelectedRow() const;
    void UpdateButtons();
    // Asks whether to start the instance just installed.
    void OfferStart(const std::string& ServiceName);

    TServerManagerSetup setup_;
    TServiceInstanceAdmin admin_;
    std::vector<TReplicationSvrInst> instances_;  // in the list's row order
};

}  // namespace orbenta
