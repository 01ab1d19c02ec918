// The main window's status bar: the panels it is made of and every change the window makes to
// them (progress, status text, user, role, version, image counter).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace orbenta {

class TMainStatusBarManager {
public:
    // The language texts by number (the role caption).
    using TLangText = std::function<std::string(int32_t Id)>;

    // Clears the bar and builds its ten panels in their fixed order.
    TMainStatusBarManager(QStatusBar* Bar, TLangText LangText);
    TMainStatusBarManager(const TMainStatusBarManager&) = delete;
    TMainStatusBarManager& operator=(const TMainStatusBarManager&) = delete;

    void StartProgress(int Min, int Max, int Position);
    void StepProgress(int Delta);
    // Repaints at once, so that progress shows during a blocking operation on the main thread.
    void SetProgress(int Position);
    void SetStatusText(const std::string& Text);
    void SetUserText(const std::string& Text);
    // "Role" (language text) + " " + the role name.
    void SetRoleText(const std::string& RoleName);
    void ClearRoleText();
    // Off gives the role panel width 0, which hides it; on lets it size to its text.
    void ShowRolePanel(bool On);
    void SetVersionText(const std::string& Text);
    // Number < 0: "?"; Total <= 0: the number alone; else "number/total". A number widens or
    // narrows the panel to its text width + 25.
    void SetImageCounter(int Number, int Total);

    QProgressBar* ProgressPanel() const { return progress_; }
    QLabel* StatusPanel() const { return status_; }
    QLabel* UserPanel() const { return user_; }
    QLabel* RolePanel() const { return role_; }
    QLabel* VersionPanel() const { return version_; }
    QLabel* ImageCounterPanel() const { return counter_; }

private:
    QLabel* AddTextPanel(const char* Name, int Width, bool AutoSize, int Stretch = 0);

    QStatusBar* bar_;
    TLangText langText_;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* user_ = nullptr;
    QLabel* role_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* counter_ = nullptr;
};

}  // namespace orbenta
