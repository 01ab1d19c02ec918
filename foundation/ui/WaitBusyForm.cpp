#include "foundation/ui/WaitBusyForm.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

#include "foundation/lang/HvxLang.h"
#include "platform/ui/MainForm.h"

namespace orbenta {

namespace {
constexpr int32_t LangPleaseWait = 950;
}

Twaitbusyform::Twaitbusyform(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("waitbusyform");
    // No system buttons: only the timer closes the box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QString::fromStdString(GetLangStr(LangPleaseWait)));
    setModal(true);
    setFixedSize(296, 88);
    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName("MessageLabel");
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setAlignment(Qt::AlignCenter);
    MessageLabel->setWordWrap(true);
    QFont font = MessageLabel->font();
    font.setBold(true);
    font.setPixelSize(16);
    MessageLabel->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MessageLabel);
}

void ShowWaitBusyForm(const std::string& Text, int32_t Milliseconds)
{
    if (Milliseconds < 1 || Milliseconds > WaitBusyFormMaxMilliseconds) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
        return;
    }
    QWidget* owner = ApplicationMainForm();
    if (owner == nullptr) owner = QApplication::activeWindow();
    Twaitbusyform form(owner);
    form.MessageLabel->setText(QString::fromStdString(Text));
    QTimer::singleShot(Milliseconds, &form, [&form] { form.accept(); });
    form.exec();
}

}  // namespace orbenta
