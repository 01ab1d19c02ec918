// The X-ray hardware dialog as a user works it in the tests of the real program: a first device
// connection of a module added there.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/config/CfgDeviceConnection.h"
#include "acquisition/config/ui/AddDeviceConnectionForm.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "app/tests/mainwindow/ModalFormDriver.h"

namespace orbenta::window_flow_test {

// What the hardware dialog showed and kept.
struct THardwareDialogRun {
    std::vector<std::string> Offered;  // the module's connection types in the choice of a new one
    std::vector<std::string> Stored;   // the module names of the saved connections
};

// Opens the hardware dialog by Open, adds the connection type Connection (the first when empty)
// of the module named Module, sets the new device up in its own dialog with Configure when given
// (which presses OK there) and saves.
inline THardwareDialogRun AddConnectionOf(const std::string& Module, const std::string& Connection,
                                          const std::function<void()>& Open,
                                          const std::function<void(QDialog&)>& Configure)
{
    THardwareDialogRun run;
    OnNextModal<TXrayConfigSqlDlg>([&](TXrayConfigSqlDlg& Dialog) {
        Dialog.Pages->setCurrentIndex(0);
        OnNextModal<TAddDeviceConnectionForm>([&](TAddDeviceConnectionForm& Form) {
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; i < Form.Tree->topLevelItemCount(); ++i)
                if (Form.Tree->topLevelItem(i)->text(0).toStdString() == Module) found = Form.Tree->topLevelItem(i);
            ASSERT_NE(nullptr, found) << Module << " is not offered";
            QTreeWidgetItem* chosen = Connection.empty() ? found->child(0) : nullptr;
            for (int i = 0; i < found->childCount(); ++i) {
                run.Offered.push_back(found->child(i)->text(0).toStdString());
                if (run.Offered.back() == Connection) chosen = found->child(i);
            }
            ASSERT_NE(nullptr, chosen) << Connection << " is not among " << ::testing::PrintToString(run.Offered);
            Form.Tree->setCurrentItem(chosen);
            Form.findChild<QPushButton*>("OKBtn")->click();
        });
        Dialog.Connections->NewBtn->click();
        if (Configure) {
            OnNextModal<QDialog>(Configure);
            Dialog.Connections->ConfigureBtn->click();
        }
        Dialog.Connections->SaveBtn->click();
        for (const TCfgDeviceConnection* connection : Dialog.Connections->AllConnections())
            run.Stored.push_back(connection->ModuleName);
        Dialog.CloseBtn->click();
    });
    Open();
    return run;
}

inline THardwareDialogRun AddFirstConnectionOf(const std::string& Module, const std::function<void()>& Open,
                                               const std::function<void(QDialog&)>& Configure)
{
    return AddConnectionOf(Module, {}, Open, Configure);
}

}  // namespace orbenta::window_flow_test
