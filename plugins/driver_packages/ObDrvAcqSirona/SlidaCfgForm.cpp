/*
 * Builds the SLIDA settings dialog and moves values between its widgets and a TSironaSettings
 * object. LoadFrom has to run before the form is shown and StoreTo after it was accepted, since OK
 * stores nothing itself: it only closes the form once the code page field passes its test. The
 * check button stands apart from this exchange. It works on the Sidexis configuration at once and
 * ignores what the form's fields hold, so Cancel does not take its effect back.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SlidaCfgForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/Processes.h"
#include "foundation/system/SessionData.h"
#include "links/programs/SidexisLink.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidexisConfiguration.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaFormParts.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaSettings.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

QString SlidaLang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
std::string SlidaText(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// The placeholder shows only while the edit is empty and is not part of text(), so an untouched
// edit is still stored as an empty string.
QLineEdit* SlidaEdit(QWidget* Owner, const char* Name)
{
    QLineEdit* edit = NamedEdit(Owner, Name);
    edit->setPlaceholderText(SlidaLang(1839));
    return edit;
}

// Edit with its select button, which asks for a file in the dialog Name titled Title, starting
// at the folder and name of the edit's file.
QHBoxLayout* FileRow(QLineEdit* Edit, QPushButton* Select, const char* Name, const char* Title, const char* Suffix,
                     const char* Filter)
{
    // The chooser runs after FileRow has returned, hence the capture by value. Only the pointers
    // are copied, so Name, Title, Suffix and Filter must live as long as the form, as string
    // literals do.
    return ChooserRow(Edit, Select, [=](const QString& Current) {
        QFileDialog dialog(Edit->window(), Title, QFileInfo(Current).path(), Filter);
        dialog.setObjectName(Name);
        // Completes a name typed without an extension: with the suffix "sdx", "mail" is taken as
        // "mail.sdx".
        dialog.setDefaultSuffix(Suffix);
        // Only a file that is already there can be chosen; a path that does not exist yet has to
        // be typed into the edit.
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!Current.isEmpty()) dialog.selectFile(QFileInfo(Current).fileName());
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    });
}

}  // namespace

// All widgets end up as children of the form, so Qt frees them with it and the public pointers own
// nothing.
TSlidaCfgForm::TSlidaCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("SlidaCfgForm");
    setWindowTitle("Sidexis SLIDA configuration");
    SidexisExeFnEdit = SlidaEdit(this, "SidexisExeFnEdit");
    SelectExeFnBtn = NamedButton(this, "SelectExeFnBtn", "...");
    SidexisTypeCombo = new QComboBox(this);
    SidexisTypeCombo->setObjectName("SidexisTypeCombo");
    // The position of an entry is the number stored as SidexisType (0, 1, 2). Reordering the
    // entries would change the meaning of stored settings, and an added one also needs a wider
    // range in LoadFrom.
    SidexisTypeCombo->addItems({"Autodetect", "Sidexis XG or older", "Sidexis4"});
    SidexisMailslotFnEdit = SlidaEdit(this, "SidexisMailslotFnEdit");
    SelectMailslotBtn = NamedButton(this, "SelectMailslotBtn", "...");
    OrbentaMailslotFnEdit = SlidaEdit(this, "OrbentaMailslotFnEdit");
    SelectOrbentaMailslotBtn = NamedButton(this, "SelectOrbentaMailslotBtn", "...");
    CodePageEdit = SlidaEdit(this, "CodePageEdit");
    OpenPatientCk = new QCheckBox("\"TakeXray\" ==> \"Open patient\"", this);
    OpenPatientCk->setObjectName("OpenPatientCk");
    CheckSlidaCfgBtn = NamedButton(this, "CheckSlidaCfgBtn", "Check SLIDA configuration");
    // Push buttons in a dialog are auto-default, so with the focus on this one Enter would start
    // the check instead of pressing OK.
    CheckSlidaCfgBtn->setAutoDefault(false);
    OKBtn = NamedButton(this, "OKBtn", SlidaLang(118));
    OKBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", SlidaLang(119));

    const char* mailslots = "Sidexis mailslot files (*.sdx);;All files (*)";
    const char* exeFilter = "Executable files (*.exe)";
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow("Sidexis executable:", FileRow(SidexisExeFnEdit, SelectExeFnBtn, "SelectSidexisExeDlg",
                                                "Select Sidexis executable (Sidexis.exe)", "exe", exeFilter));
    form->addRow("Sidexis type:", SidexisTypeCombo);
    form->addRow("Sidexis mailslot:",
                 FileRow(SidexisMailslotFnEdit, SelectMailslotBtn, "SelectMailslotDlg", "Select Sidexis mailslot file",
                         "sdx", mailslots));
    form->addRow("Orbenta mailslot:",
                 FileRow(OrbentaMailslotFnEdit, SelectOrbentaMailslotBtn, "SelectMailslotDlg", "Select Orbenta mailslot file",
                         "sdx", mailslots));
    form->addRow("Codepage:", CodePageEdit);
    layout->addLayout(form);
    layout->addWidget(OpenPatientCk);
    layout->addWidget(CheckSlidaCfgBtn, 0, Qt::AlignLeft);
    AddButtonRow(*layout, OKBtn, CancelBtn);
    // OK goes through Confirm rather than straight to accept, so that a wrong code page keeps the
    // form open.
    connect(OKBtn, &QPushButton::clicked, this, &TSlidaCfgForm::Confirm);
    connect(CheckSlidaCfgBtn, &QPushButton::clicked, this, &TSlidaCfgForm::CheckConfiguration);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSlidaCfgForm::LoadFrom(const TSironaSettings& Values)
{
    SidexisExeFnEdit->setText(QString::fromStdString(Values.SidexisExeFn()));
    const int32_t type = Values.SidexisType();
    // A stored number outside 0 to 2 is shown as "Autodetect", and StoreTo then writes that choice
    // back: a stored 7 becomes 0 once the form is confirmed and stored.
    SidexisTypeCombo->setCurrentIndex(type >= 0 && type <= 2 ? type : 0);
    SidexisMailslotFnEdit->setText(QString::fromStdString(Values.SidexisMailslotFn()));
    OrbentaMailslotFnEdit->setText(QString::fromStdString(Values.OrbentaMailslotFn()));
    CodePageEdit->setText(Values.SlidaCodePage() == 0 ? QString() : QString::number(Values.SlidaCodePage()));
    OpenPatientCk->setChecked(Values.ChangeTakeXrayToOpenPatient());
}

void TSlidaCfgForm::StoreTo(TSironaSettings& Values) const
{
    Values.SetSidexisExeFn(SlidaText(SidexisExeFnEdit));
    Values.SetSidexisType(SidexisTypeCombo->currentIndex());
    Values.SetSidexisMailslotFn(SlidaText(SidexisMailslotFnEdit));
    Values.SetOrbentaMailslotFn(SlidaText(OrbentaMailslotFnEdit));
    int32_t codePage = 0;
    // An empty field is no number and becomes 0, which LoadFrom shows as empty again. The second
    // assignment makes the result independent of what a failed conversion leaves in codePage.
    if (!TryStrToInt(SlidaText(CodePageEdit), codePage)) codePage = 0;
    Values.SetSlidaCodePage(codePage);
    Values.SetChangeTakeXrayToOpenPatient(OpenPatientCk->isChecked());
}

void TSlidaCfgForm::CheckConfiguration()
{
    // Exceptions end here as a message, because one must not pass from a clicked handler into Qt's
    // event loop.
    try {
        if (!ConfigureSidexis(SystemComputerName())) return;
        const std::optional<TSidexisInstallation> installation = FindSidexisInstallation();
        // The restart hint appears only if an installation is found and its program has a process;
        // otherwise the check ends without a message.
        if (installation && FindProgramProcess(installation->Program(), true, false, true) != 0)
            ShowInfoMsg("Please restart Sidexis to use the changed configuration");
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

// The number read here serves only as the test and is then discarded; StoreTo reads the text
// again.
void TSlidaCfgForm::Confirm()
{
    int32_t codePage = 0;
    if (ReadWholeNumber(*CodePageEdit, true, codePage)) accept();
}

}  // namespace orbenta::ObDrvAcqSirona
