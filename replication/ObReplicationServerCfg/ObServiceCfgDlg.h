// The settings dialog of one replication service instance: its port and time-outs, its shared
// folder with the database that folder's storage settings name (chosen and configured in the
// storage configuration dialog) and the images folder of backends that keep images outside the
// database, its logging, and starting and stopping its service. The instance's settings are
// written when the dialog closes.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "model/storage_api/DbConnection.h"
#include "replication/ObReplicationServerCfg/ServerManagerApp.h"
#include "replication/server/ObSharedFolder.h"
#include "replication/server/ReplicationSrvSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace orbenta {

class TObServiceCfgDlg : public QDialog {
public:
    TObServiceCfgDlg(QWidget* Owner, const TServerManagerSetup& Setup, TServiceInstanceAdmin& Admin);
    ~TObServiceCfgDlg() override;

    // Reads the instance's settings and its shared folder's database into the controls; a
    // failure of the database part is shown and the rest stays.
    void Load(const std::string& ServiceName, const std::string& DisplayName, const std::string& InstanceName);
    // Writes the controls into the instance's settings and the images folder into the shared
    // folder's storage settings.
    void Save();

    // The database part again after the shared folder changed. Raises with the message to show.
    void LoadDatabase();
    // The state of the service into the LED and the buttons.
    void UpdateServiceButtons();
    void StartServiceBtnClick();
    void StopServiceBtnClick();
    // The storage configuration dialog on the shared folder's storage settings.
    void DbTypeCfgBtnClick();
    // Folders chosen in the folder dialogs; empty changes nothing.
    void SharedFolderChosen(const std::string& Folder);
    void ImagesFolderChosen(const std::string& Folder);
    void ExploreLogsBtnClick();

    // The chosen backend; none without a database type.
    TSettingsObjectFactory* Backend() const { return backend_; }
    TObDbConnectionFactoryList& Factories() { return *factories_; }
    const std::string& LogFolder() const { return logFolder_; }

    QTabWidget* PageControl;
    QLineEdit* edPort;
    QLineEdit* seResponseTimeOut;
    QLineEdit* seReadTimeout;
    QLineEdit* seWriteTimeOut;
    QGroupBox* AdvGroupDatabase;
    QLineEdit* SharedFolderEdit;
    QToolButton* SelectServerFolderBtn;
    QLineEdit* ImagesFolderEdit;
    QToolButton* SelectImagesFolderBtn;
    QLabel* DatabaseTypeValueLabel;
    QPushButton* DbTypeCfgBtn;
    QPlainTextEdit* DbParametersView;
    QGroupBox* ServiceGroupBox;
    QLabel* ServiceLed;
    QPushButton* StartServiceBtn;
    QPushButton* StopServiceBtn;
    QLineEdit* edLogDir;
    QComboBox* cbMinLogLevel;
    QCheckBox* cbReplication;
    QCheckBox* cbDatabase;
    QCheckBox* cbOrbentaServer;
    QPushButton* ExploreLogsBtn;
    QPushButton* bnClose;
    QTimer* Timer;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QWidget* MakeGeneralPage();
    QWidget* MakeLogPage();
    void ShowDatabase();
    void SetLed(bool Lit);

    const TServerManagerSetup& setup_;
    TServiceInstanceAdmin& admin_;
    std::string serviceName_;
    std::string settingsFolder_;
    std::string logFolder_;
    TReplicationSrvSettings settings_;
    std::unique_ptr<TObDbConnectionFactoryList> factories_;
    TSettingsObjectFactory* backend_ = nullptr;
    TObSharedFolderMgr sharedFolder_;
    IntfPtr<ISettingsStorage> storage_;  // the shared folder's storage settings, while there is one
    std::string versionText_;
};

// Runs the dialog of the instance once, modally, and saves its settings when it closes.
void ShowServiceCfgDlg(QWidget* Owner, const TServerManagerSetup& Setup, TServiceInstanceAdmin& Admin,
                       const std::string& ServiceName, const std::string& InstanceName, const std::string& DisplayName);

}  // namespace orbenta
