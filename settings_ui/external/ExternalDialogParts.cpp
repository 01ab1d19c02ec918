/*
 * Builds the parts that the link dialogs share, so that captions, edits and the bottom button row
 * are made the same way in each of them. Check boxes and edits belong to the parent widget passed
 * in, which deletes them, so callers hold plain pointers.
 */
#include "settings_ui/external/ExternalDialogParts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QDialog>
#include <QPushButton>

#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// The suffix is added only to language texts: {1197, nullptr, ":"} gives text 1197 and a colon,
// while a caption with Id 0 must bring its own colon, as "NNTBridge file path:" does.
QString CaptionText(const TCaption& Caption)
{
    if (Caption.Id == 0) return QString::fromUtf8(Caption.Text ? Caption.Text : "");
    const std::string text = Caption.Text ? Format(GetLangStr(Caption.Id), Caption.Text) : GetLangStr(Caption.Id);
    return QString::fromStdString(text + Caption.Suffix);
}

// A null Help makes no help button. Only Cancel is connected here, so the caller has to connect Ok
// itself.
void AddDialogButtons(QDialog& Dialog, QBoxLayout& Buttons, QPushButton*& Ok, QPushButton*& Cancel,
                      QPushButton** Help)
{
    Ok = DialogButton("dialog-ok", LangText(118), "OKBtn", &Dialog);
    Ok->setDefault(true);
    Cancel = DialogButton("dialog-cancel", LangText(119), "CancelBtn", &Dialog);
    Buttons.addWidget(Ok);
    Buttons.addWidget(Cancel);
    QObject::connect(Cancel, &QPushButton::clicked, &Dialog, &QDialog::reject);
    if (Help) {
        *Help = DialogButton("help-browser", LangText(29), "HelpBtn", &Dialog);
        Buttons.addWidget(*Help);
    }
}

QCheckBox* DialogCheck(const QString& Caption, const char* Name, QWidget* Parent)
{
    auto* box = new QCheckBox(Caption, Parent);
    box->setObjectName(Name);
    return box;
}

QLineEdit* DialogEdit(const char* Name, QWidget* Parent, bool Masked)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    if (Masked) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

std::string EditText(const QLineEdit* Edit) { return Edit->text().toStdString(); }

}  // namespace orbenta
