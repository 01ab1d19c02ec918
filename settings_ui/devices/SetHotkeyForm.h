// The dialog in which the user defines a keyboard shortcut by pressing it. The shortcut travels as
// the toolkit's portable shortcut text ("Ctrl+Alt+F5"), the form in which it is stored; the key
// name shown while capturing is the same naming, so that it converts back on OK. GUI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

// Whether Text is the shortcut text of one key with its modifiers.
bool IsShortcutText(const std::string& Text);

class TSetHotkeyForm : public QDialog {
public:
    // ShowHelp: what the help button opens.
    TSetHotkeyForm(QWidget* Owner, std::function<void()> ShowHelp);
    ~TSetHotkeyForm() override;

    // Set before showing, read after OK.
    std::string HotkeyText;

    QLabel* keynamelabel;
    QLineEdit* keynameedit;
    QCheckBox* altck;
    QCheckBox* shiftck;
    QCheckBox* controlck;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void showEvent(QShowEvent* Event) override;
    // Key preview: every key reaches the dialog before the control that has the focus.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // True when the key was taken as the shortcut's key.
    bool CaptureKey(const class QKeyEvent& Key);
    void OKBtnClick();

    std::function<void()> showHelp_;
};

}  // namespace orbenta
