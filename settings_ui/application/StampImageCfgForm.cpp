/*
 * Edits one stamp template in a modal dialog and hands the result back through Execute. Text
 * passes through MemoTextOf on the way in, so the memo sees plain line feeds, and Execute restores
 * CR LF on the way out. The placeholder buttons are built from the two tables below, and a click
 * sends the row's text to InsertPlaceholder, which works on the memo's cursor. Nothing reaches the
 * caller's string until the dialog is accepted.
 */
#include "settings_ui/application/StampImageCfgForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <span>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

namespace {

QString StampQ(const std::string& Text) { return QString::fromStdString(Text); }

struct TPlaceholderButton {
    const char* Name;
    int32_t Text;  // 0: the full name's caption
    const char* Inserts;
};

const TPlaceholderButton PatientPlaceholders[] = {
    {"FirstNameBtn", 516, "%PATFNAME%"}, {"LastNameBtn", 517, "%PATLNAME%"},
    {"FullnameBtn", 0, "%PATLNAME%[, %PATFNAME%]"}, {"SsnNumberBtn", 342, "%PATSSN%"},
    {"PatBDateBtn", 250, "%PATBDATE%"}, {"PatIDBtn", 161, "%PATID%"}};
const TPlaceholderButton ImagePlaceholders[] = {
    {"ImgTimeBtn", 386, "%IMGTIME%"}, {"ModalityBtn", 1937, "%MODALITY%"}, {"ImgNotesBtn", 143, "%IMGNOTES%"}};

// The memo holds plain line feeds; the settings keep CR LF.
QString MemoTextOf(const std::string& Template)
{
    // The pairs go first and lone carriage returns after them. The other way round, "a\r\nb" would
    // become "a\n\nb" and gain an empty line.
    return StampQ(Template).replace("\r\n", "\n").replace('\r', '\n');
}

}  // namespace

TStampImageCfgForm::TStampImageCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("StampImageCfgForm");
    setWindowTitle(StampQ(GetLangStr(1774)));
    resize(488, 424);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(StampQ(GetLangStr(1690) + ":"), this);
    label->setObjectName("FormatLabel");
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("FormatMemo");
    label->setBuddy(memo_);
    layout->addWidget(label);
    layout->addWidget(memo_, 1);

    auto group = [this](const char* Name, int32_t Text, std::span<const TPlaceholderButton> Buttons) {
        auto* box = new QGroupBox(StampQ(GetLangStr(Text)), this);
        box->setObjectName(Name);
        auto* grid = new QGridLayout(box);
        int32_t index = 0;
        for (const TPlaceholderButton& entry : Buttons) {
            // The composed caption puts text 517 before text 516, in the same order as the
            // inserted "%PATLNAME%[, %PATFNAME%]".
            const std::string caption =
                entry.Text != 0 ? GetLangStr(entry.Text) : GetLangStr(517) + ", " + GetLangStr(516);
            auto* button = new QPushButton(StampQ(caption), box);
            button->setObjectName(entry.Name);
            // An auto-default button takes over the Enter key once it has the focus; switching
            // this off leaves Enter to the OK button.
            button->setAutoDefault(false);
            const QString inserts = QString::fromLatin1(entry.Inserts);
            connect(button, &QPushButton::clicked, this, [this, inserts] { InsertPlaceholder(inserts); });
            // Three buttons to a row in table order: index 3 gives row 1, column 0.
            grid->addWidget(button, index / 3, index % 3);
            ++index;
        }
        return box;
    };
    layout->addWidget(group("PatientGroupBox", 10, PatientPlaceholders));
    layout->addWidget(group("ImageGroupBox", 14, ImagePlaceholders));

    auto* buttons = new QDialogButtonBox(this);
    auto* defaultBtn = buttons->addButton(StampQ(GetLangStr(139)), QDialogButtonBox::ResetRole);
    defaultBtn->setObjectName("DefaultBtn");
    defaultBtn->setAutoDefault(false);
    auto* ok = buttons->addButton(StampQ(GetLangStr(118)), QDialogButtonBox::AcceptRole);
    ok->setObjectName("OKBtn");
    ok->setIcon(QIcon::fromTheme("dialog-ok"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(StampQ(GetLangStr(119)), QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    cancel->setIcon(QIcon::fromTheme("dialog-cancel"));
    connect(defaultBtn, &QPushButton::clicked, this, [this] { memo_->setPlainText(MemoTextOf(TSharedImageSettings().StampImages)); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

TStampImageCfgForm::~TStampImageCfgForm()
{
    // Runs after OK and Cancel alike, so the placement is kept either way.
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
}

bool TStampImageCfgForm::Execute(std::string& Template)
{
    memo_->setPlainText(MemoTextOf(Template));
    if (exec() != QDialog::Accepted) return false;
    // toPlainText separates lines by single line feeds, so each one becomes exactly one CR LF.
    Template = memo_->toPlainText().replace('\n', "\r\n").toStdString();
    return true;
}

void TStampImageCfgForm::InsertPlaceholder(const QString& Placeholder)
{
    QTextCursor cursor = memo_->textCursor();
    // Moving the position without keeping the anchor drops the selection of this cursor, so
    // insertText adds text instead of replacing it. With characters 4 to 7 selected, the
    // placeholder goes in at 4.
    cursor.setPosition(cursor.selectionStart());
    cursor.insertText(Placeholder);
    // textCursor returned a copy, so the memo's caret moves only here. It ends up behind the new
    // text, and a second click puts its placeholder after the first.
    memo_->setTextCursor(cursor);
    memo_->setFocus();
}

}  // namespace orbenta
