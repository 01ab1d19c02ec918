// The question for the network camera's host name.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace orbenta {

class TAxisVideoForm : public QDialog {
public:
    explicit TAxisVideoForm(QWidget* Owner);

    // Shown modally with Host; OK stores the edited host and answers true.
    bool Execute(std::string& Host);

    QLineEdit* HostEdit;
};

}  // namespace orbenta
