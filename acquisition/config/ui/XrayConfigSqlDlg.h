// The hardware configuration dialog of the X-ray configuration kept in the database: one page
// per kind of record and a location filter over all pages. Every change is written at once by
// the page that makes it; closing or leaving a page asks before unsaved edits are lost.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/config/AvailableScopes.h"
#include "acquisition/config/ui/AssignmentsFrame.h"
#include "acquisition/config/ui/DeviceCombinationsFrame.h"
#include "model/storage_api/DbServiceConnections.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace orbenta {

class TConfigListFrame;
class TDeviceButtonSetsFrame;
class TDeviceConnectionsFrame;
class TMxModulesCache;
class TMxXRayModuleManager;
struct ISessionData;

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
    TBindingDirectory Directory;
    // The program's help at a help context.
    std::function<void(int32_t HelpContext)> ShowHelp;
    // Properties of a combination: the program opens the input form on the manager made for it
    // (saving disabled, settings mode) and returns once the form has closed. Empty: Properties
    // is disabled.
    TSettingsFormRunner ShowSettingsForm;
    // The program settings that manager reads.
    const TProgramSettings* Settings = nullptr;
    // This workstation's session: a first toolbar of a workstation without a binding is offered
    // to it. None: nothing is offered.
    ISessionData* Session = nullptr;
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
    QPushButton* HelpBtn;
    TDeviceConnectionsFrame* Connections;
    TDeviceCombinationsFrame* Combinations;
    TDeviceButtonSetsFrame* ButtonSets;
    TAssignmentsFrame* Assignments;

private:
    void Load();
    // After a toolbar was added: offered to this workstation when no binding reaches it.
    void OfferBinding(TCfgButtonSet* Added);
    void FilterChanged();
    void PageChanged(int Index);
    TConfigListFrame* FrameOf(int Index) const;
    // The four pages in their order.
    std::array<TConfigListFrame*, 4> Frames() const;
    void ClearFrames();

    TXrayConfigSqlSources sources_;
    TAvailableScopes scopes_;
    int currentPage_ = 0;
    bool reverting_ = false;
};

}  // namespace orbenta
