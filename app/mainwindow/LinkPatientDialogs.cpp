/*
 * Runs two modal comparison dialogs, one for a patient's fields and one for a text of several
 * lines, each showing the current and the new state side by side. Both share the same pair of
 * buttons, whose accept or reject becomes the returned bool. The caller acts on that result:
 * nothing is stored here, except that the patient dialog writes two fields back into New. The
 * dialogs live on the stack and own their widgets, so values are read before the function returns.
 */
#include "app/mainwindow/LinkPatientDialogs.h"

#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "links/command/LinkCommand.h"
#include "model/records/PatientData.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

void CentreOnScreen(QDialog& Dialog)
{
    // The size must be final before centring, so call this after the layout is complete. On an
    // available area of 1000 by 800 at the origin, a 400 by 200 dialog moves to (499,399) -
    // (199,99) = (300,300).
    Dialog.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Dialog.move(screen->availableGeometry().center() - Dialog.rect().center());
}

// "Keep current" cancels; "Use new fields" is the default button and closes with OK.
QHBoxLayout* KeepButtons(QDialog& Dialog, const char* KeepName, const char* NewName)
{
    auto* keep = new QPushButton(Q(GetLangStr(518)), &Dialog);
    // The object names come from the caller, and RunFieldDifferenceDialog finds its button again
    // by the name it passed.
    keep->setObjectName(KeepName);
    auto* take = new QPushButton(Q(GetLangStr(519)), &Dialog);
    take->setObjectName(NewName);
    take->setDefault(true);
    QObject::connect(keep, &QPushButton::clicked, &Dialog, &QDialog::reject);
    QObject::connect(take, &QPushButton::clicked, &Dialog, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(keep);
    row->addWidget(take);
    return row;
}

QPlainTextEdit* Memo(QDialog& Dialog, const char* Name, const std::vector<std::string>& Lines)
{
    auto* memo = new QPlainTextEdit(&Dialog);
    memo->setObjectName(Name);
    memo->setReadOnly(true);
    QStringList lines;
    for (const std::string& line : Lines) lines << Q(line);
    memo->setPlainText(lines.join('\n'));
    return memo;
}

}  // namespace

bool RunUpdatePatientDialog(QWidget* Owner, const TPatientData& Current, TPatientData& New, const TFormatSettings& Forms)
{
    const auto date = [&](TDateTime Value) {
        // A date of 0 means none and shows as an empty field instead of the calendar's zero day.
        return Value == 0 ? std::string() : FormatDateTime(Forms.ShortDateFormat, Value, Forms);
    };
    struct TRow {
        int32_t Label;
        const char* Name;  // the edits are c<Name>Edit and n<Name>Edit
        std::string Current;
        std::string New;
    };
    // The rows hold copies of the texts. The names build the edits' object names and also pick out
    // the "Ssn" and "Birthdate" rows below, so renaming either of those would leave its pointer
    // null.
    const TRow rows[] = {
        {516, "FirstName", Current.FirstName, New.FirstName}, {517, "LastName", Current.LastName, New.LastName},
        {879, "Ordernum", Current.OrderNumber, New.OrderNumber}, {157, "Street", Current.Street, New.Street},
        {264, "Zip", Current.Zip, New.Zip},                     {265, "City", Current.City, New.City},
        {263, "Country", Current.Country, New.Country},         {160, "Telephone", Current.Telephone, New.Telephone},
        {261, "Fax", Current.Fax, New.Fax},                     {262, "Email", Current.Email, New.Email},
        {342, "Ssn", Current.Ssn, New.Ssn},                     {437, "Gender", Current.Gender, New.Gender},
        {250, "Birthdate", date(Current.BirthDate), date(New.BirthDate)},
    };
    QDialog dialog(Owner);
    dialog.setObjectName("updatepatdlg");
    dialog.setWindowTitle(Q(GetLangStr(515)));
    auto* grid = new QGridLayout;
    QLineEdit* newSsn = nullptr;
    QLineEdit* newBirthDate = nullptr;
    int row = 0;
    for (const TRow& r : rows) {
        auto* label = new QLabel(Q(GetLangStr(r.Label)), &dialog);
        label->setTextFormat(Qt::PlainText);
        auto* current = new QLineEdit(Q(r.Current), &dialog);
        current->setObjectName(Q(std::string("c") + r.Name + "Edit"));
        auto* fresh = new QLineEdit(Q(r.New), &dialog);
        fresh->setObjectName(Q(std::string("n") + r.Name + "Edit"));
        const bool ssn = std::string(r.Name) == "Ssn";
        // Only a social security number that no practice program fixed may be typed over.
        current->setReadOnly(!ssn || Current.SsnFlag);
        // Each side has its own flag: with Current.SsnFlag set and New.SsnFlag clear, only the
        // right-hand number can be edited. All other rows are read-only on both sides.
        fresh->setReadOnly(!ssn || New.SsnFlag);
        if (ssn) newSsn = fresh;
        if (std::string(r.Name) == "Birthdate") newBirthDate = fresh;
        grid->addWidget(label, row, 0);
        grid->addWidget(current, row, 1);
        grid->addWidget(fresh, row, 2);
        ++row;
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(grid);
    layout->addLayout(KeepButtons(dialog, "keepcurrentbtn", "keepnewbtn"));
    CentreOnScreen(dialog);
    // Keeping the current fields, or closing the dialog, leaves New untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    // Of the fields in New only the number and the birth date are taken from the dialog; the
    // others keep the values they came in with.
    New.Ssn = newSsn->text().toStdString();
    TDateTime birth = 0;
    // The text was written with Forms.ShortDateFormat and is read back with the same Forms. Any
    // result other than Read stores 0, no birth date.
    New.BirthDate = ReadLinkDate(newBirthDate->text().toStdString(), TLinkDateForms{Forms, {}, {}}, birth) ==
                            TLinkDateRead::Read
                        ? birth
                        : 0;
    return true;
}

bool RunFieldDifferenceDialog(QWidget* Owner, const std::string& Label, const std::vector<std::string>& CurrentLines,
                              const std::vector<std::string>& NewLines)
{
    QDialog dialog(Owner);
    dialog.setObjectName("AskMemoDiffForm");
    // Language text 1137 is a format string that takes the label.
    dialog.setWindowTitle(Q(Format(GetLangStr(1137), Label)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* memos = new QHBoxLayout;
    // The new text stands on the left here and the current one on the right, the reverse of the
    // patient dialog's columns.
    memos->addWidget(Memo(dialog, "SrcMemo", NewLines));
    memos->addWidget(Memo(dialog, "DstMemo", CurrentLines));
    layout->addLayout(memos);
    layout->addLayout(KeepButtons(dialog, "KeepCurrentBtn", "KeepNewBtn"));
    // Without this the focus would start in the first memo, which was created before the buttons.
    // The name must match the one passed to KeepButtons just above, since the result of findChild
    // is used unchecked.
    dialog.findChild<QPushButton*>("KeepNewBtn")->setFocus();
    CentreOnScreen(dialog);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace orbenta
