// "Send notes to admin": a tooth position, a code and a note about the open patient, which go to
// the practice program as its admin notification ("adminnotes|<clinic>|<patient>|<teeth>|<code>|
// <notes>"). Modal; its placement is kept in the user's settings.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TSendToDlg : public QDialog {
public:
    explicit TSendToDlg(QWidget* Parent);
    ~TSendToDlg() override;

    QLabel* ToothLabel;
    QLabel* CodeLabel;
    QLabel* NotesLabel;
    QLineEdit* toothposedit;
    QLineEdit* codeedit;
    QLineEdit* notesedit;
    QPushButton* sendbtn;
    QPushButton* cancelbtn;
    QPushButton* HelpBtn;

    // The Help button's action (the program's help for the dialog).
    std::function<void()> OnHelp;
};

// The notification of the admin notes, the texts as they stand.
std::string AdminNotesNotification(int32_t ClinicId, const std::string& PatientSrcId, const std::string& Teeth,
                                   const std::string& Code, const std::string& Notes);

}  // namespace orbenta
