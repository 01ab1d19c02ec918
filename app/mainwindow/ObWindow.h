// The main window: menus, tool bars, the notebook of view pages and the status bar; its
// creation, deferred start-up, close and destruction, and its reactions to the core's stages.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/mainwindow/PatientCheckClock.h"

class QStackedWidget;
class QTimer;
class QToolBar;

namespace orbenta {

class TMainStatusBarManager;
class TObAppCoreLinked;
class TToolBarFlowPanel;

// The one main window of the run, or nullptr before it is created and while it is destroyed.
class TObWindow;
TObWindow* ObWindow();

class TObWindow : public QMainWindow {
public:
    // The core must outlive the window; the window binds itself to it.
    explicit TObWindow(TObAppCoreLinked& Core);
    ~TObWindow() override;

    TMainStatusBarManager& StatusBarManager() { return *statusBar_; }
    QStackedWidget* MainNotebook() const { return notebook_; }
    QTimer* SysTimer() const { return sysTimer_; }
    // True after the deferred start-up opened the database and started the system timer.
    bool IsReady() const { return ready_; }
    bool IsClosing() const { return closing_; }

    // True once the saved placements are applied; moves and sizes are kept from then on.
    bool IsPlacementLoaded() const { return placementLoaded_; }

    // The caption from the settings, the current clinic and the open patient.
    void UpdateCaption();
    // The user's role changed: the role panel of the status bar and the tool-bar layout follow.
    void OnRoleChanged();

    // The core's stage change, with the stages from and to.
    void OnStageChanged(uint8_t OldStage, uint8_t NewStage);

    // Normal (0) or tiny (1) mode; ApplyPlacement also restores the mode's saved bounds and state.
    void SetWindowMode(int32_t Mode, bool ApplyPlacement);
    // The Return command: by BackButtonBehaviour close, minimise or send the window behind others.
    void BackItemClick();
    // The window's messages, each handled once the event loop runs again (the sender never waits):
    // a client asks the program to end (closed as forced, unless InhibitLinkExit); bring the
    // window forward; send it behind the other windows; the open patient's images changed
    // (Changed 1) elsewhere.
    void PostTerminateRequest();
    void PostWakeUp();
    void PostSendToBack();
    void PostPatientImagesChanged(int32_t Changed);
    // The command line a second start of the program handed over (each argument in double
    // quotes); it is logged when the event loop runs again.
    void PostCommandLine(const std::string& CommandLine);
    // The system timer's work, every 100 ms while the program runs.
    void OnSysTimer();
    // Reads the open patient again and posts PostPatientImagesChanged(1) when its change time moved.
    void CheckPatientImagesChanged();
    // Whether a practice program's link to this instance is open (set by the link code); a close
    // in linked mode then asks first.
    void SetLinkActive(bool Active) { linkActive_ = Active; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void FormShow();
    void LoadStartupSettings();
    void PlaceOnStartMonitor();
    bool FormCloseQuery();
    void SaveCloseTimeValues();
    void SetupAfterDatabaseOpen();
    void EndHangingInstances();
    void ApplyOptions();
    void SetTopMost(bool TopMost);
    // The window's state as a placement state, and its bookkeeping after a size or state change.
    uint8_t PlacementKind() const;
    void NoteWindowSize();

    void CreateMenus();
    // The tools-menu commands of the user roles, each gated by its role function.
    void ConnectRoleCommands();
    void CreateToolBars();
    void CreatePages();
    // Commands that need the open database are off until it is open.
    void EnableDatabaseCommands(bool Enabled);
    void DeferredStartUp();
    void FormClose();

    TObAppCoreLinked& core_;
    std::unique_ptr<TMainStatusBarManager> statusBar_;
    QStackedWidget* notebook_ = nullptr;
    TToolBarFlowPanel* toolBarPanel_ = nullptr;
    QTimer* sysTimer_ = nullptr;
    bool ready_ = false;
    bool closing_ = false;
    bool shown_ = false;
    // Set while the window re-arranges itself or goes away: moves and sizes are not the user's.
    bool layoutBusy_ = false;
    bool placementLoaded_ = false;
    bool linkActive_ = false;
    TPatientCheckClock patientCheckClock_;
    // The change time of the open patient as last seen, with the patient's ID.
    std::string checkedPatientId_;
    double checkedPatientChange_ = 0;
    // StartupLinkedMode as read at the first show; written back at close when the setting changed.
    bool startupLinkedMode_ = false;
};

}  // namespace orbenta
