/*
 * Builds the dialog from a label and a button, and passes clicks to the handler that SetOnCancel
 * stored last. Because ShowProgress processes events itself, that handler can run inside a
 * ShowProgress call, in the middle of the merge's own call stack.
 */
#include "exchange/merge/MergePatientsProgressForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/DialogParts.h"

namespace orbenta {

namespace {
constexpr int MergeCaptionText = 2169;  // "Merge patients"
constexpr int MergeCancelText = 119;    // "Cancel"
}  // namespace

TMergePatientsProgressForm::TMergePatientsProgressForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("MergePatientsProgressForm");
    setWindowTitle(LangText(MergeCaptionText));
    auto* layout = new QVBoxLayout(this);
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName("InfoLabel");
    InfoLabel->setAlignment(Qt::AlignCenter);
    // Text containing markup characters is shown literally.
    InfoLabel->setTextFormat(Qt::PlainText);
    InfoLabel->setMinimumWidth(360);
    layout->addWidget(InfoLabel);
    CancelButton = DialogButton("process-stop", LangText(MergeCancelText), "CancelButton", this);
    CancelButton->setEnabled(false);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (onCancel_) onCancel_();
    });
}

void TMergePatientsProgressForm::SetOnCancel(std::function<void()> Handler)
{
    onCancel_ = std::move(Handler);
    CancelButton->setEnabled(bool(onCancel_));
}

void TMergePatientsProgressForm::ShowProgress(const std::string& Text, bool Force)
{
    const auto now = std::chrono::steady_clock::now();
    // With the 300 ms interval, texts at 0, 100 and 350 ms show the first and third. The second is
    // dropped, not queued, and no events are processed for it.
    if (!Force && shownOnce_ && now - lastShown_ < UpdateInterval) return;
    shownOnce_ = true;
    lastShown_ = now;
    InfoLabel->setText(QString::fromStdString(Text));
    QApplication::processEvents();
}

}  // namespace orbenta
