// The setup program's wizard: the shared folder, the components to install, their installation
// and the outcome, one page each. With auto-next it walks through the pages by itself and presses
// Finish at the end. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace orbenta {

class TDriverSetupLog;
class TMyObClientDependencyInstaller;
struct TDriverSetupWizardArgs;
struct TPackageTools;

class TSelectSharedFolderFrame : public QWidget {
public:
    explicit TSelectSharedFolderFrame(QWidget* Owner);
    QLineEdit* FolderEdit;
    QToolButton* BrowseBtn;
};

class TDepsToBeInstalledFrame : public QWidget {
public:
    explicit TDepsToBeInstalledFrame(QWidget* Owner);
    QListWidget* DependenciesList;
};

class TInstallProgressFrame : public QWidget {
public:
    explicit TInstallProgressFrame(QWidget* Owner);
    QLabel* InstallingLabel;
    QProgressBar* ProgressBar;
};

class TFinishFrame : public QWidget {
public:
    explicit TFinishFrame(QWidget* Owner);
    QLabel* ResultLabel;
    QListWidget* ErrorsList;
};

class TSetupForm : public QDialog {
public:
    // Tools and Log must outlive the window.
    TSetupForm(const TDriverSetupWizardArgs& Args, const TPackageTools& Tools, TDriverSetupLog& Log,
               QWidget* Owner = nullptr);
    ~TSetupForm() override;

    // 0 to 3; 4 when done.
    int Page() const { return page_; }
    QWidget* PageFrame() const { return frame_; }
    // Everything needed was installed (or was already).
    bool Succeeded() const { return result_; }
    const std::string& ErrorText() const { return errorText_; }
    const std::string& SharedFolder() const { return sharedFolder_; }

    void NextFinishBtnClick();
    void BackBtnClick();

    QLabel* TitleLabel;
    QLabel* DescriptionLabel;
    QWidget* PagePanel;
    QPushButton* BackBtn;
    QPushButton* NextFinishBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void GoToPage(int Page);
    // Makes the engine again from the shared folder (or the program folder without one).
    void MakeInstaller();
    void Install();
    void AutoRun();

    std::string programFolder_;
    std::string sharedFolder_;
    bool autoNext_ = false;
    const TPackageTools& tools_;
    TDriverSetupLog& log_;
    std::unique_ptr<TMyObClientDependencyInstaller> installer_;
    int page_ = -1;
    QWidget* frame_ = nullptr;
    bool result_ = true;
    std::string errorText_;
};

// Runs the wizard modally: true when it ended with OK and everything installed.
bool RunSetupWizard(const TDriverSetupWizardArgs& Args, const TPackageTools& Tools, TDriverSetupLog& Log);

}  // namespace orbenta
