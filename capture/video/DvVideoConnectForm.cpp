/*
 * Shows a modeless window with one button that ends nothing itself but raises a flag, which the
 * waiting code has to read through Cancelled().
 */
#include "capture/video/DvVideoConnectForm.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

TDvVideoConnectForm::TDvVideoConnectForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("DvVideoConnectForm");
    setWindowTitle("Connecting to video source...");
    setModal(false);
    CancelBtn = new QPushButton(QString::fromStdString(GetLangStrDots(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    // Nothing here clears the flag again, so each new wait needs a new form.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CancelBtn);
}

}  // namespace orbenta
