// The notes of one file of a patient's file database: a memo of lines, which the caller fills and
// reads back after OK. Modal; main thread.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orbenta {

class Teditfdbitemdlg : public QDialog {
public:
    explicit Teditfdbitemdlg(QWidget* Parent = nullptr);
    ~Teditfdbitemdlg() override;

    void SetNotes(const std::vector<std::string>& Lines);
    // The memo's text, lines broken by LF.
    std::string NotesText() const;

    // The help button shows the dialog's help through it; without it the button is disabled.
    void SetHelp(std::function<void()> Help);

    QPlainTextEdit* notesmemo;

private:
    QLabel* noteslabel_;
    QPushButton* helpBtn_;
    std::function<void()> help_;
};

}  // namespace orbenta
