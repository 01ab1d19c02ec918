// The hardware configuration dialog of the X-ray configuration kept in the database: one page
// per kind of record and a location filter over all pages. Every change is written at once by
// the page that makes it; closing or leaving a page asks before unsaved edits are lost.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "acquisition/config/AvailableScopes.h"
#include "model/storage_api/DbServiceConnections.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace orbenta {

class TConfigListFrame;
class TDeviceCombinationsFrame;
class TDeviceConnectionsFrame;
class TMxModulesCache;
class TMxXRayModuleManager;

struct TXrayConfigSqlSources {
    // None while the database is not open.
    IntfPtr<IO3DbMxSettingsConnection> Storage;
    const TMxModulesCache& Cache;
    // The program's module manager: the device dialogs are its modules'.
    TMxXRayModuleManager& Manager;
    // Where the scope files are (the program's folder).
    std::string ScopeFolder;
    // Empty while the directory plug-in is not active.
    TDirectoryLocations DirectoryLocations;
};

class TXrayConfigSqlDlg : public QDialog {
public:
    // Raises when the database is not open or the locations file is faulty.
    TXrayConfigSqlDlg(TXrayConfigSqlSources Sources, QWidget* Parent);
    ~TXrayConfigSqlDlg() override;

    int Execute() { return exec(); }
    // Closes unless a page keeps unsaved edits the user did not give up.
    void reject() override;

    QTabWidget* Pages;
    QCheckBox* LocationCheckBox;
    QComboBox* LocationCombo;
    QPushButton* CloseBtn;
    TDeviceConnectionsFrame* Connections;
    TDeviceCombinationsFrame* Combinations;

private:
    void Load();
    void FilterChanged();
    void PageChanged(int Index);
    TConfigListFrame* FrameOf(int Index) const;

    TXrayConfigSqlSources sources_;
    TAvailableScopes scopes_;
    int currentPage_ = 0;
    bool reverting_ = false;
};

}  // namespace orbenta
