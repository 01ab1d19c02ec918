// The modal dialog that edits one user-defined program of the extensions list: its name, program,
// parameter template, start folder, start mode and monitor, menu placement and shortcut. The caller
// sets Extension (a new entry when adding) and OldName (empty when adding) before showing it; on
// OK the entry holds the edited values and the caller (re)inserts it under its Name. Cancel leaves
// the entry unchanged. GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orbenta {

class TExtension;
class TExtensionsList;

class TEditExtensionForm : public QDialog {
public:
    // List: the entries whose names the edited name must not repeat.
    TEditExtensionForm(const TExtensionsList& List, QWidget* Parent = nullptr);
    ~TEditExtensionForm() override;

    TExtension* Extension = nullptr;
    std::string OldName;

    QLineEdit* ExtNameEdit = nullptr;
    QLineEdit* ExtCmdLineEdit = nullptr;
    QPushButton* ExtCmdLineBtn = nullptr;
    QLineEdit* ExtParmsEdit = nullptr;
    QLineEdit* ExtStartInEdit = nullptr;
    QPushButton* ExtStartInBtn = nullptr;
    QComboBox* ExtStartupCb = nullptr;
    QSpinBox* ExtMonitorUd = nullptr;
    QComboBox* ExtPlacementCb = nullptr;
    QLineEdit* ShortcutEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // The shortcut field's key: Backspace and Delete clear it; 0-9, A-Z and F1-F12 with the
    // modifiers held become its text ("Ctrl+Shift+F5"); other keys change nothing.
    void ShortcutEditKeyDown(const QKeyEvent& Key);
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormShow();
    void ExtCmdLineBtnClick();
    void ExtStartInBtnClick();

    const TExtensionsList& list_;
};

}  // namespace orbenta
