// A user at the first start of the program: the database has no clinic yet, so the program asks
// for one in the clinic dialog; this answers it with a name and Save, as the user would (after
// cancelling it the first Cancels times).
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

namespace orbenta::testing {

class TClinicDialogAnswer {
public:
    explicit TClinicDialogAnswer(std::string Name = "Main practice", int Cancels = 0)
        : name_(std::move(Name)), cancels_(Cancels)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal->objectName() != "EditClinicSqlForm") return;
            if (OnShown) OnShown(*modal);
            if (Cancelled < cancels_) {
                ++Cancelled;
                modal->findChild<QPushButton*>("CancelBtn")->click();
                return;
            }
            modal->findChild<QLineEdit*>("ClinicNameEdit")->setText(QString::fromStdString(name_));
            ++Answered;
            modal->findChild<QPushButton*>("SaveBtn")->click();
        });
        timer_.start();
    }

    int Answered = 0;
    int Cancelled = 0;
    // Looks at the dialog as the user sees it, before it is answered.
    std::function<void(QWidget& Dialog)> OnShown;

private:
    std::string name_;
    int cancels_;
    QTimer timer_;
};

}  // namespace orbenta::testing
