// The choice of an existing scanner case of the patient, newest first.
#pragma once

#include <QDialog>

#include <string>

#include "links/ioscan/CaseFolders.h"

class QListWidget;
class QPushButton;

namespace orbenta {

class TShining3DSelectCaseForm : public QDialog {
public:
    explicit TShining3DSelectCaseForm(QWidget* Owner);

    // Lists the cases below CaseRoot and shows the dialog modally: true with the chosen case's
    // folder, false with the empty text.
    bool SelectCase(const std::string& CaseRoot, std::string& CaseFolder);

    QListWidget* lbCases = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    // Closes with OK only while a case is selected.
    void btnOkClick();

    TCaseFolders cases_;
};

}  // namespace orbenta
