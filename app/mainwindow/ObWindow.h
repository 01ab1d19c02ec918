// The main window: menus, tool bars, the notebook of view pages and the status bar; its
// creation, deferred start-up, close and destruction, and its reactions to the core's stages.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

class QStackedWidget;
class QTimer;
class QToolBar;

namespace orbenta {

class TMainStatusBarManager;
class TObAppCoreLinked;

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

    void UpdateCaption();
    // The core's stage change, with the stages from and to.
    void OnStageChanged(uint8_t OldStage, uint8_t NewStage);

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void CreateMenus();
    void CreateToolBars();
    void CreatePages();
    // Commands that need the open database are off until it is open.
    void EnableDatabaseCommands(bool Enabled);
    void DeferredStartUp();
    void FormClose();

    TObAppCoreLinked& core_;
    std::unique_ptr<TMainStatusBarManager> statusBar_;
    QStackedWidget* notebook_ = nullptr;
    QTimer* sysTimer_ = nullptr;
    bool ready_ = false;
    bool closing_ = false;
};

}  // namespace orbenta
