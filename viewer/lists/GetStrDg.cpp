#include "viewer/lists/GetStrDg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

bool InputStringDialog(QWidget* Owner, const std::string& Caption, const std::string& Prompt, bool Masked,
                       std::string& Value, int32_t MaxLength)
{
    QDialog box(Owner);
    box.setObjectName("InputStringDlg");
    box.setWindowTitle(QString::fromStdString(Caption));
    auto* prompt = new QLabel(QString::fromStdString(Prompt), &box);
    prompt->setObjectName("PromptLabel");
    prompt->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(QString::fromStdString(Value), &box);
    edit->setObjectName("ValueEdit");
    if (Masked) edit->setEchoMode(QLineEdit::Password);
    if (MaxLength > 0) edit->setMaxLength(MaxLength);
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* ok = buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkBtn");
    ok->setDefault(true);
    buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    if (box.exec() != QDialog::Accepted) return false;
    Value = edit->text().toStdString();
    return true;
}

bool Is11TestValid(const std::string& Text)
{
    std::string digits;
    for (char c : Text)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() != 9) return false;
    int sum = 0;
    for (size_t i = 0; i < 8; ++i) sum += (9 - int(i)) * (digits[i] - '0');
    sum -= digits[8] - '0';
    return sum % 11 == 0;
}

}  // namespace orbenta
