/*
 * A dialog for the settings of the SIDIIN interface. The constructor builds the fields; the caller
 * fills them with LoadFrom, runs the dialog and takes the values back with StoreTo. The dialog
 * itself changes no settings: OK goes through Confirm, which checks the wait time before it closes
 * the dialog. A new setting needs a widget in the constructor and a line in both LoadFrom and
 * StoreTo.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinCfgForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaFormParts.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaSettings.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

QString SidiinLang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
// Two overloads for the two directions, chosen by the argument: a std::string becomes a QString
// for display, a line edit gives its text back. Both convert as UTF-8.
QString FormText(const std::string& Value) { return QString::fromStdString(Value); }
std::string FormText(const QLineEdit* Edit) { return Edit->text().toStdString(); }

QCheckBox* NewCheck(QWidget* Owner, const char* Name, const QString& Caption)
{
    // The owner becomes the Qt parent and deletes the box. The object name lets the box be found
    // by name with findChild.
    auto* box = new QCheckBox(Caption, Owner);
    box->setObjectName(Name);
    return box;
}

// Edit with its select button, which asks for a folder titled Title (dialog "SelectFolderDlg"),
// starting at the edit's folder.
QHBoxLayout* FolderRow(QLineEdit* Edit, QPushButton* Select, const char* Title)
{
    Edit->setPlaceholderText(SidiinLang(1839));
    // The lambda runs at a later click, long after this function has returned, so it captures the
    // pointers by value. Title must therefore outlive the dialog; the callers pass string
    // literals. A cancelled choice yields a null QString.
    return ChooserRow(Edit, Select, [Edit, Title](const QString& Current) {
        QFileDialog dialog(Edit->window(), Title, Current);
        dialog.setObjectName("SelectFolderDlg");
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    });
}

}  // namespace

TSidiinCfgForm::TSidiinCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("SidiinCfgForm");
    setWindowTitle("Sidexis SIDIIN configuration");
    SidiinFolderEdit = NamedEdit(this, "SidiinFolderEdit");
    SelectSidiinFolderBtn = NamedButton(this, "SelectSidiinFolderBtn", "...");
    DatapathEdit = NamedEdit(this, "DatapathEdit");
    SelectDataPathBtn = NamedButton(this, "SelectDataPathBtn", "...");
    ImagePathEdit = NamedEdit(this, "ImagePathEdit");
    SelectImagePathBtn = NamedButton(this, "SelectImagePathBtn", "...");
    FileFormatEdit = NamedEdit(this, "FileFormatEdit");
    // A preset for a form shown without LoadFrom, which replaces it with the stored format, even
    // an empty one.
    FileFormatEdit->setText("TIF");
    WaitTimeEdit = NamedEdit(this, "WaitTimeEdit");
    AutoPostProcessCk = NewCheck(this, "AutoPostProcessCk", "Auto post processing");
    Assure8BitCk = NewCheck(this, "Assure8BitCk", "Assure 8 bit");
    PassParentWndCk = NewCheck(this, "PassParentWndCk", "Give parent window");
    DemoModeCk = NewCheck(this, "DemoModeCk", SidiinLang(1004));
    Utf8Ck = NewCheck(this, "Utf8Ck", "UTF-8");
    CanRestartSidiinServerCk = NewCheck(this, "CanRestartSidiinServerCk", "Can restart SidiinServer");
    OKBtn = NamedButton(this, "OKBtn", SidiinLang(118));
    // Makes the Enter key trigger this button, and with it the check in Confirm.
    OKBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", SidiinLang(119));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The three folder rows differ just in edit, button and title. The paths can also be typed,
    // and Confirm does not check whether the folders exist.
    form->addRow("Sidiin folder:", FolderRow(SidiinFolderEdit, SelectSidiinFolderBtn, "Select SIDIIN folder"));
    form->addRow("Data path:", FolderRow(DatapathEdit, SelectDataPathBtn, "Select SIDIIN data path"));
    form->addRow("Image path:", FolderRow(ImagePathEdit, SelectImagePathBtn, "Select SIDIIN image path"));
    form->addRow("File format:", FileFormatEdit);
    // A nested row, so that the unit stands beside the edit; the number is in milliseconds.
    auto* wait = new QHBoxLayout;
    wait->addWidget(WaitTimeEdit);
    wait->addWidget(new QLabel("ms", this));
    form->addRow("Wait time:", wait);
    layout->addLayout(form);
    // The order of this list is the order on screen. A check box left out of it would still exist
    // as a child of the dialog but have no place in the layout.
    for (QCheckBox* box : {AutoPostProcessCk, Assure8BitCk, PassParentWndCk, DemoModeCk, Utf8Ck, CanRestartSidiinServerCk})
        layout->addWidget(box);
    AddButtonRow(*layout, OKBtn, CancelBtn);
    // Connected to Confirm rather than to accept, so that a wrong wait time keeps the dialog open.
    // Cancel closes without any check.
    connect(OKBtn, &QPushButton::clicked, this, &TSidiinCfgForm::Confirm);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Overwrites every field, so call it before the dialog is shown; anything typed earlier is lost.
void TSidiinCfgForm::LoadFrom(const TSironaSettings& Values)
{
    SidiinFolderEdit->setText(FormText(Values.SidiinFolder()));
    DatapathEdit->setText(FormText(Values.DataPath()));
    ImagePathEdit->setText(FormText(Values.ImagePath()));
    FileFormatEdit->setText(FormText(Values.FileFormat()));
    // Shown as plain digits without group separators, 1500 rather than 1,500, so that StrToInt in
    // StoreTo can read the text back.
    WaitTimeEdit->setText(QString::number(Values.WaitTimeBetween()));
    AutoPostProcessCk->setChecked(Values.DoAutoPostProc());
    Assure8BitCk->setChecked(Values.Assure8Bit());
    PassParentWndCk->setChecked(Values.PassParentWnd());
    DemoModeCk->setChecked(Values.DemoMode());
    Utf8Ck->setChecked(Values.SidiinUsesUtf8());
    CanRestartSidiinServerCk->setChecked(Values.SidiinCanRestartServer());
}

// Meant for after the dialog was accepted, since the texts go over as typed and the wait time is
// converted here without a check of its own.
void TSidiinCfgForm::StoreTo(TSironaSettings& Values) const
{
    Values.SetSidiinFolder(FormText(SidiinFolderEdit));
    Values.SetDataPath(FormText(DatapathEdit));
    Values.SetImagePath(FormText(ImagePathEdit));
    Values.SetFileFormat(FormText(FileFormatEdit));
    // Converts the text anew, as Confirm keeps no number; it relies on the check made there.
    Values.SetWaitTimeBetween(StrToInt(FormText(WaitTimeEdit)));
    Values.SetDoAutoPostProc(AutoPostProcessCk->isChecked());
    Values.SetAssure8Bit(Assure8BitCk->isChecked());
    Values.SetPassParentWnd(PassParentWndCk->isChecked());
    Values.SetDemoMode(DemoModeCk->isChecked());
    Values.SetSidiinUsesUtf8(Utf8Ck->isChecked());
    Values.SetSidiinCanRestartServer(CanRestartSidiinServerCk->isChecked());
}

void TSidiinCfgForm::Confirm()
{
    // Only the success of the check counts; the number itself is dropped. When the check fails,
    // the dialog stays open with the input unchanged.
    int32_t value = 0;
    if (ReadWholeNumber(*WaitTimeEdit, false, value)) accept();
}

}  // namespace orbenta::ObDrvAcqSirona
