/*
 * Edits the link program's ini file through a form that works on a copy in memory.
 * EditAdminLinkCfgFile drives the sequence: it resolves the path, loads the ini, fills the form,
 * runs it modally and, after OK, has the form write its values into the ini before the file is
 * updated. The form itself never touches the disk file, so leaving by Cancel changes nothing
 * there. LoadFrom and SaveTo must agree on sections, key names and value types.
 */
#include "settings_ui/external/AdminLinkCfgForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "exchange/import/SelectFolderDialog.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "links/programs/LinkPaths.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "settings_ui/external/ExternalDialogParts.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

// Section of the link's keys; the monitor number is the exception and sits in "StartUp", both when
// reading and when writing.
constexpr const char* DdeSection = "OrbentaDDE";

QSpinBox* UpDown(const char* Name, int Minimum, int Maximum, int Step, QWidget* Parent)
{
    auto* box = new QSpinBox(Parent);
    box->setObjectName(Name);
    box->setRange(Minimum, Maximum);
    box->setSingleStep(Step);
    return box;
}

}  // namespace

Tconfigadminlinkform::Tconfigadminlinkform(QWidget* Owner, std::function<void(const std::string&)> ShowHelp)
    : QDialog(Owner), showHelp_(std::move(ShowHelp))
{
    setObjectName("configadminlinkform");
    setWindowTitle(LangText(729));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);

    obworkingdiredit = new QLineEdit(this);
    obworkingdiredit->setObjectName("obworkingdiredit");
    selectworkingdirbtn = DialogButton("folder-open", QString(), "selectworkingdirbtn", this);
    auto* workingLine = new QHBoxLayout();
    workingLine->addWidget(obworkingdiredit);
    workingLine->addWidget(selectworkingdirbtn);
    form->addRow(LangText(730), workingLine);

    obprogramfileedit = new QLineEdit(this);
    obprogramfileedit->setObjectName("obprogramfileedit");
    selectprogramfilebtn = DialogButton("document-open", QString(), "selectprogramfilebtn", this);
    auto* programLine = new QHBoxLayout();
    programLine->addWidget(obprogramfileedit);
    programLine->addWidget(selectprogramfilebtn);
    form->addRow(LangText(731), programLine);

    startupmonitorud = UpDown("startupmonitorud", 1, 9, 1, this);
    form->addRow(LangText(732), startupmonitorud);
    debuglevelud = UpDown("debuglevelud", 0, 9, 1, this);
    form->addRow(LangText(1235, ":"), debuglevelud);
    // The step of 250 applies to the arrows alone and typed values need not be multiples of it:
    // from the default 400 one step up gives 650.
    startupdelayud = UpDown("startupdelayud", 0, 20000, 250, this);
    form->addRow(LangText(1236, ":"), startupdelayud);
    usemutexck = DialogCheck(LangText(1237), "usemutexck", this);
    useclipboardck = DialogCheck(LangText(1294), "useclipboardck", this);
    usepidck = DialogCheck(LangText(1295), "usepidck", this);
    for (QCheckBox* box : {usemutexck, useclipboardck, usepidck}) form->addRow(box);
    // A plain text field accepts any input, which is why its content is converted and checked on
    // OK, unlike the spin boxes that enforce their ranges themselves.
    forcedentistidedit = new QLineEdit(this);
    forcedentistidedit->setObjectName("forcedentistidedit");
    form->addRow(LangText(1238, ":"), forcedentistidedit);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    AddDialogButtons(*this, *buttons, OKBtn, CancelBtn, &HelpBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // The number is checked before the caller writes anything.
        ShowingErrors([this] {
            // The result is dropped; the call matters for its exception, which skips accept() and
            // so keeps the form open. SaveTo later converts the same text, so after an accepted OK
            // it does not fail on it.
            StrToInt(forcedentistidedit->text().toStdString());
            accept();
        });
    });
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        // The argument is the help topic. The test before it matters because calling an empty
        // std::function throws.
        if (showHelp_) showHelp_("ExternalAdminlink");
    });
    connect(selectworkingdirbtn, &QPushButton::clicked, this, [this] { selectworkingdirbtnClick(); });
    connect(selectprogramfilebtn, &QPushButton::clicked, this, [this] { selectprogramfilebtnClick(); });
    RestoreFormPlacement(this);
}

Tconfigadminlinkform::~Tconfigadminlinkform() { StoreFormPlacement(this); }

void Tconfigadminlinkform::LoadFrom(const TCustomIniFile& Ini)
{
    // Unless the file says otherwise, the link starts this program from its own folder.
    obworkingdiredit->setText(QString::fromStdString(Ini.ReadString(DdeSection, "OBWorkingDir", ExecutableFolder())));
    obprogramfileedit->setText(QString::fromStdString(Ini.ReadString(DdeSection, "OBProgram", ExecutablePath())));
    // setValue limits what the file holds to the range of the box, here and for the two numbers
    // below: a StartUpDelay of 30000 shows as 20000, and OK then writes 20000 back.
    startupmonitorud->setValue(Ini.ReadInteger("StartUp", "MonitorNumber", 1));
    debuglevelud->setValue(Ini.ReadInteger(DdeSection, "Debug", 0));
    startupdelayud->setValue(Ini.ReadInteger(DdeSection, "StartUpDelay", 400));
    usemutexck->setChecked(Ini.ReadBool(DdeSection, "UseMutex", true));
    useclipboardck->setChecked(Ini.ReadBool(DdeSection, "UseClipboard", false));
    usepidck->setChecked(Ini.ReadBool(DdeSection, "UsePID", false));
    // A missing key shows as 0, the same value that makes SaveTo remove the key, so an untouched
    // field leaves the file without it.
    forcedentistidedit->setText(QString::number(Ini.ReadInteger(DdeSection, "ForceDentistID", 0)));
}

void Tconfigadminlinkform::SaveTo(TCustomIniFile& Ini) const
{
    // Converted ahead of the first write, so that a bad number raises while the ini is still
    // unchanged.
    const int32_t forcedDentist = StrToInt(forcedentistidedit->text().toStdString());
    Ini.WriteString(DdeSection, "OBWorkingDir", obworkingdiredit->text().toStdString());
    Ini.WriteString(DdeSection, "OBProgram", obprogramfileedit->text().toStdString());
    Ini.WriteInteger("StartUp", "MonitorNumber", startupmonitorud->value());
    Ini.WriteInteger(DdeSection, "Debug", debuglevelud->value());
    Ini.WriteInteger(DdeSection, "StartUpDelay", startupdelayud->value());
    Ini.WriteBool(DdeSection, "UseMutex", usemutexck->isChecked());
    Ini.WriteBool(DdeSection, "UseClipboard", useclipboardck->isChecked());
    Ini.WriteBool(DdeSection, "UsePID", usepidck->isChecked());
    if (forcedDentist != 0)
        Ini.WriteInteger(DdeSection, "ForceDentistID", forcedDentist);
    else
        Ini.DeleteKey(DdeSection, "ForceDentistID");
}

void Tconfigadminlinkform::selectworkingdirbtnClick()
{
    THvxBrowseFolder browser;
    browser.Title = GetLangStr(740);
    // The field may hold the stored form with "\", so it is converted to give the browser its
    // starting folder; the field itself changes only when a folder is chosen.
    browser.Folder = LinkPathOf(obworkingdiredit->text().toStdString());
    // The form takes no input while the folder browser is open and is enabled again whether or not
    // a folder was chosen.
    setEnabled(false);
    const bool chosen = browser.Execute(this);
    setEnabled(true);
    if (chosen) obworkingdiredit->setText(QString::fromStdString(browser.Folder));
}

void Tconfigadminlinkform::selectprogramfilebtnClick()
{
    // Offers two filters, programs first and then all files. Cancelling returns an empty string,
    // which must not overwrite the path already entered.
    const QString chosen = QFileDialog::getOpenFileName(
        this, QString::fromStdString(Format(GetLangStr(742), "Orbenta")),
        QString::fromStdString(LinkPathOf(obprogramfileedit->text().toStdString())),
        LangText(741, " (*.exe)") + ";;" + LangText(741, " (*)"));
    if (!chosen.isEmpty()) obprogramfileedit->setText(chosen);
}

bool EditAdminLinkCfgFile(QWidget* Owner, const std::string& FileName, std::function<void(const std::string&)> ShowHelp)
{
    const std::string file = LinkPathOf(FileName);
    if (!FileExists(file)) {
        ShowErrorMsg("File does not exists.");
        return false;
    }
    TMemIniFile ini(file);
    Tconfigadminlinkform form(Owner, std::move(ShowHelp));
    // The form does not load itself, so this has to come before exec(); otherwise OK would store
    // the bare initial state of the controls.
    form.LoadFrom(ini);
    if (form.exec() != QDialog::Accepted) return false;
    // SaveTo changes the ini object in memory, and UpdateFile then writes the file once with all
    // values.
    form.SaveTo(ini);
    ini.UpdateFile();
    return true;
}

}  // namespace orbenta
