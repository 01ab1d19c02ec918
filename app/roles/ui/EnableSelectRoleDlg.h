// The password prompt that unlocks role editing: one masked edit; Enter closes with OK, Escape
// with Cancel.
#pragma once

#include <QDialog>

class QLineEdit;

namespace orbenta {

class TEnableSelectRoleForm : public QDialog {
public:
    explicit TEnableSelectRoleForm(QWidget* Owner);
    ~TEnableSelectRoleForm() override;

    QLineEdit* PasswordEdit() const { return passwordEdit_; }

private:
    QLineEdit* passwordEdit_;
};

}  // namespace orbenta
