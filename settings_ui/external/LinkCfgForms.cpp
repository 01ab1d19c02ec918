/*
 * Turns one table row into a complete settings dialog and writes the patient file for the TASQ
 * link. The constructor looks up the row, reads the stored values, makes one control per field and
 * remembers each control with the position of its field; browsing, key lookup and OK all go back
 * to the row through that position. A row with a section works on the extension settings, a row
 * without one on the Facad settings, and this choice has to be the same when reading and when
 * writing. Nothing typed, browsed or detected is stored before OK.
 */
#include "settings_ui/external/LinkCfgForms.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

#include "exchange/import/SelectFolderDialog.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/FileUtils.h"
#include "links/programs/Extensions.h"
#include "links/programs/FacadLink.h"
#include "links/programs/LinkPaths.h"
#include "model/records/PatientData.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "settings_ui/external/ExternalDialogParts.h"

namespace orbenta {

namespace {

enum class TFieldKind {
    ProgramFile,    // a program, chosen with the file dialog
    ProgramFolder,  // a program's folder, chosen with the folder browser
    Folder,         // a data folder, chosen with the folder browser
    ImageFormat,    // the radio group "Image file format": 0 BMP, 1 JPG
    Text,           // typed only
    Number,         // typed, a whole number
};

// Default is text even for numbers and radio ids, because each value is first read as a string and
// converted afterwards. Control becomes the object name of the edit or radio group, and the name
// of the browse button is derived from it.
struct TFieldRow {
    TFieldKind Kind;
    const char* Key;
    const char* Default;
    const char* Control;
    TCaption Label;
    TCaption BrowseTitle = {};
    // The file dialog's filter; none: "Application files (*.exe)" with the title and the folder of
    // the entry.
    const char* Filter = nullptr;
    TCaption Hint = {};
};

// Section decides more than where values are stored: a null one also adds the Detect button and
// sends OK through the Facad path functions. Help has to be switched off explicitly at the end of
// a row.
struct TDialogRow {
    TProgramLinkDialog Dialog;
    const char* Name;
    TCaption Caption;
    const char* Section;  // of the link settings; null: the Facad link's own settings
    std::vector<TFieldRow> Fields;
    bool Help = true;
};

constexpr TCaption ProgramPathLabel{1070};

// The table is built on the first call and lives until the program ends, so the references that
// RowOf and RowOfField return stay valid. The order of Fields in a row is the order of the
// controls on screen. A new dialog needs an enum value and a row here.
const std::vector<TDialogRow>& DialogRows()
{
    static const std::vector<TDialogRow> rows = {
        {TProgramLinkDialog::DezuzOvor, "DezuzOvorCfgForm", {1069}, "DezuzOvorLink",
         {{TFieldKind::ProgramFile, "ExeFilePath", "c:\\smtceph\\smtceph.exe", "ExePathEdit", ProgramPathLabel, {1072}}}},
        {TProgramLinkDialog::CompuCeph, "CompuCephCfgForm", {1074}, "CompuCephLink",
         {{TFieldKind::ProgramFile, "ExeFilePath", "c:\\cceph\\cceph.exe", "exepathedit", ProgramPathLabel, {1073}},
          {TFieldKind::ImageFormat, "ImageFileFormat", "1", "ImgFormatGrp", {1075}}}},
        {TProgramLinkDialog::OrthView, "OrthViewCfgForm", {1241}, "OrthViewLink",
         {{TFieldKind::ProgramFolder, "ExeFilePath", "c:\\aortho", "ExePathEdit", ProgramPathLabel, {1243}},
          {TFieldKind::ImageFormat, "ImageFileFormat", "1", "ImgFormatGrp", {1075}}}},
        {TProgramLinkDialog::Otp, "OtpCfgForm", {1194}, "OTPLink",
         {{TFieldKind::ProgramFile, "ExeFilePath", "c:\\otp\\otp.exe", "ExePathEdit", ProgramPathLabel, {1195}},
          {TFieldKind::Folder, "PatientsPath", "c:\\otp\\patients", "PatPathEdit", {1197, nullptr, ":"},
           {1196, nullptr, ":"}}}},
        {TProgramLinkDialog::Tasq, "EditTasqCfgForm", {1320}, "TasqLink",
         {{TFieldKind::Folder, "DataFilePath", "C:\\Program Files\\Tasq", "TasqDataPathEdit", {1322, nullptr, ":"},
           {1318, nullptr, ":"}}}},
        {TProgramLinkDialog::Facad, "FacadCfgForm", {1406}, nullptr,
         {{TFieldKind::ProgramFile, "FacadExe", "", "ExePathEdit", ProgramPathLabel, {1410}},
          {TFieldKind::Folder, "FacadWorklistDir", "", "WorklistPathEdit", {1412, nullptr, ":"}, {1411}}}},
        {TProgramLinkDialog::DigitalOrder, "DigitalOrderCfgForm", {1530}, "DigitalOrderLink",
         {{TFieldKind::ProgramFile, "ExeFilePath", "OpdrachtDisk.exe", "ExePathEdit", ProgramPathLabel, {1530}}}},
        {TProgramLinkDialog::DigiModel, "DigiModelCfgForm", {1693}, "DigiModelLink",
         {{TFieldKind::ProgramFile, "ExeFilePath", "DigiModel.exe", "ExePathEdit", ProgramPathLabel},
          {TFieldKind::Folder, "CrmRootPath", "C:\\CrmData", "CrmPathEdit", {1689, nullptr, ":"},
           {0, "Select CRM data folder"}}}},
        {TProgramLinkDialog::Cephy, "CephyCfgForm", {1696}, "CephyLink",
         {{TFieldKind::Text, "URL", "", "UrlEdit", {1697}}}},
        {TProgramLinkDialog::OrthoAnalyzer, "OrthoAnalyzerCfgForm", {0, "OrthoAnalyzer Configuration"},
         "OrthoAnalyzerLink",
         {{TFieldKind::ProgramFile, "ExeFilePath", "", "ExePathEdit", ProgramPathLabel, {}, "OrthoAnalyzer (*.exe)"}}},
        {TProgramLinkDialog::QRay, "QRayCfgForm", {0, "Q-Ray configuration"}, "Q-Ray",
         {{TFieldKind::ProgramFile, "ExeFilePath", "", "ExePathEdit", ProgramPathLabel}},
         false},
        {TProgramLinkDialog::Nnt, "NntCfgForm", {0, "NNT configuration"}, "NNT",
         {{TFieldKind::ProgramFile, "ExeFilePath", "NNTBridge.exe", "ExePathEdit", {0, "NNTBridge file path:"},
           {0, "NNT configuration"}, "NNTBridge (*.exe)"}},
         false},
        {TProgramLinkDialog::Shining3D, "Shining3DIoScanLocalCfgForm", {2157, "Shining 3D"}, "IoScanLocalLink",
         {{TFieldKind::ProgramFile, "ExeFn", "", "DentalLauncherExePathEdit", {0, "DentalLauncher Exe path:"}, {},
           "Executable file (*.exe)", {1839}},
          {TFieldKind::Number, "Port", "61398", "PortEdit", {3201, nullptr, ":"}}},
         false},
    };
    return rows;
}

// Searches from the top, so the first row for a dialog wins. A value without a row raises an
// exception, which in the constructor happens before any control is made.
const TDialogRow& RowOf(TProgramLinkDialog Dialog)
{
    for (const TDialogRow& row : DialogRows())
        if (row.Dialog == Dialog) return row;
    throw Exception("Unknown link dialog");
}

// The kinds that get a browse button beside the edit. Text and Number are typed only, and
// ImageFormat has no edit at all.
bool IsBrowsed(TFieldKind Kind)
{
    return Kind == TFieldKind::ProgramFile || Kind == TFieldKind::ProgramFolder || Kind == TFieldKind::Folder;
}

}  // namespace

// A field of the dialog's row by its position (the rows live in this unit only).
struct TProgramLinkCfgForm::TFieldControl {
    // Position in the Fields of the dialog's own row; it means nothing for another dialog. Edit
    // stays null for the image format, whose value is held by the radio group instead.
    size_t Field = 0;
    QLineEdit* Edit = nullptr;
};

namespace {

// Field must be a position taken from the row of this same Dialog, since the index is not checked.
const TFieldRow& RowOfField(TProgramLinkDialog Dialog, size_t Field) { return RowOf(Dialog).Fields[Field]; }

}  // namespace

TProgramLinkCfgForm::TProgramLinkCfgForm(QWidget* Owner, TProgramLinkDialog Dialog,
                                         std::function<void(const std::string&)> ShowHelp)
    : QDialog(Owner), dialog_(Dialog), showHelp_(std::move(ShowHelp))
{
    // The row is a reference into the static table, so it can be used throughout the constructor
    // without a copy.
    const TDialogRow& row = RowOf(Dialog);
    setObjectName(row.Name);
    setWindowTitle(CaptionText(row.Caption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);

    // One settings object serves all the fields and is released when the constructor ends; OK
    // opens the settings anew.
    const std::unique_ptr<TCustomIniFile> settings = row.Section ? OpenExtensionSettings() : OpenFacadSettings();
    TFacadPaths facad;
    // The Facad link hands over both its paths in one call, so they are fetched once before the
    // loop and not key by key.
    if (!row.Section) FacadGetPathSettings(*settings, false, facad);
    for (size_t position = 0; position < row.Fields.size(); ++position) {
        const TFieldRow& field = row.Fields[position];
        // Without a section there are just two sources: the key "FacadExe" takes the program path
        // and any other key takes the worklist folder. A third Facad field would need a case of
        // its own here.
        const std::string stored = row.Section ? settings->ReadString(row.Section, field.Key, field.Default)
                                   : std::string(field.Key) == "FacadExe" ? facad.FacadExe
                                                                          : facad.WorklistDir;
        if (field.Kind == TFieldKind::ImageFormat) {
            auto* box = new QWidget(this);
            auto* boxLayout = new QVBoxLayout(box);
            ImgFormatGrp = new QButtonGroup(this);
            ImgFormatGrp->setObjectName(field.Control);
            // The first number is the button id, which is also the value stored; the second is the
            // language text. Id 0 therefore goes with text 1076 and id 1 with text 1077.
            for (const auto& [id, text] : {std::pair{0, 1076}, std::pair{1, 1077}}) {
                auto* radio = new QRadioButton(LangText(text), box);
                ImgFormatGrp->addButton(radio, id);
                boxLayout->addWidget(radio);
            }
            // Text that is no number counts as 1. A number without a button, such as 5, finds no
            // button and leaves both radios unchecked; OK then writes 1.
            const int32_t value = StrToIntDef(stored, 1);
            if (QAbstractButton* selected = ImgFormatGrp->button(value)) selected->setChecked(true);
            form->addRow(CaptionText(field.Label), box);
            // The entry is kept although it has no edit, because OK walks through fields_ and
            // would otherwise not write the image format.
            fields_.push_back({position, nullptr});
            continue;
        }
        auto* edit = new QLineEdit(QString::fromStdString(stored), this);
        edit->setObjectName(field.Control);
        // Only a hint with a language text is shown; a hint that had just a Text of its own would
        // be passed over here.
        if (field.Hint.Id != 0) edit->setPlaceholderText(CaptionText(field.Hint));
        fields_.push_back({position, edit});
        if (!IsBrowsed(field.Kind)) {
            form->addRow(CaptionText(field.Label), edit);
            continue;
        }
        auto* line = new QHBoxLayout();
        line->addWidget(edit);
        const bool file = field.Kind == TFieldKind::ProgramFile;
        // The button's object name follows from the edit's: "ExePathEdit" gives
        // "ExePathEditBrowseBtn". The button carries an icon and no caption, so the browse title
        // serves as its tool tip.
        auto* browse = DialogButton(file ? "document-open" : "folder-open", QString(),
                                    (std::string(field.Control) + "BrowseBtn").c_str(), this);
        browse->setToolTip(CaptionText(field.BrowseTitle));
        line->addWidget(browse);
        form->addRow(CaptionText(field.Label), line);
        // The handler keeps the index and not a reference to the entry, because fields_ still
        // grows in this loop and may move its entries to new memory.
        const size_t index = fields_.size() - 1;
        connect(browse, &QPushButton::clicked, this, [this, index] { Browse(fields_[index]); });
    }

    auto* buttons = new QHBoxLayout();
    if (!row.Section) {
        // Added before the stretch, so Detect stands at the left and the other buttons at the
        // right.
        DetectBtn = DialogButton("edit-find", LangText(1132), "DetectBtn", this);
        buttons->addWidget(DetectBtn);
        connect(DetectBtn, &QPushButton::clicked, this, [this] { DetectBtnClick(); });
    }
    buttons->addStretch();
    // With a null last argument HelpBtn keeps its initial null, which the test below relies on.
    AddDialogButtons(*this, *buttons, OKBtn, CancelBtn, row.Help ? &HelpBtn : nullptr);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    if (HelpBtn)
        connect(HelpBtn, &QPushButton::clicked, this, [this] {
            if (showHelp_) showHelp_("ExternalSpecialPrograms");
        });
    ShowWholeTitle(*this);
    ShowWholeFieldTexts(*this);
    RestoreFormPlacement(this);
}

// Runs after OK and after Cancel alike, so the placement is kept even when the settings are not.
TProgramLinkCfgForm::~TProgramLinkCfgForm() { StoreFormPlacement(this); }

// Upper and lower case make no difference: "facadexe" finds the edit of "FacadExe". The key of the
// image format gives null, because its entry holds no edit.
QLineEdit* TProgramLinkCfgForm::EditOf(const std::string& Key) const
{
    for (const TFieldControl& field : fields_)
        if (field.Edit && SameText(RowOfField(dialog_, field.Field).Key, Key)) return field.Edit;
    return nullptr;
}

// Needs an entry with an edit, which holds for the entries that were given a browse button. Either
// branch changes only the text of that edit, and a cancelled choice leaves it as it was.
void TProgramLinkCfgForm::Browse(const TFieldControl& Field)
{
    const TFieldRow& row = RowOfField(dialog_, Field.Field);
    const std::string current = LinkPathOf(Field.Edit->text().toStdString());
    if (row.Kind == TFieldKind::ProgramFile) {
        QString chosen;
        // A row with its own filter passes no start folder, so Qt begins in its default place.
        // Otherwise the dialog begins in the folder part of the current entry and offers two
        // filters, split by ";;": programs first, then all files.
        if (row.Filter)
            chosen = QFileDialog::getOpenFileName(this, CaptionText(row.BrowseTitle), QString(),
                                                  QString::fromUtf8(row.Filter));
        else
            chosen = QFileDialog::getOpenFileName(this, CaptionText(row.BrowseTitle),
                                                  QString::fromStdString(ExtractFilePath(current)),
                                                  LangText(1071, " (*.exe)") + ";;" + LangText(1071, " (*)"));
        if (!chosen.isEmpty()) Field.Edit->setText(chosen);
        return;
    }
    THvxBrowseFolder browser;
    browser.Title = CaptionText(row.BrowseTitle).toStdString();
    browser.Folder = current;
    // The form takes no input while the folder browser is open, so OK cannot be pressed in the
    // middle of a choice.
    setEnabled(false);
    const bool chosen = browser.Execute(this);
    setEnabled(true);
    // Both conditions count: a confirmed browser that reports an empty folder must not wipe the
    // entry.
    if (chosen && !browser.Folder.empty()) Field.Edit->setText(QString::fromStdString(browser.Folder));
}

// Only for the Facad dialog: its row holds both keys, so both lookups find an edit, whereas in
// another dialog they would give null. What is found replaces the text in both edits and is stored
// only by OK.
void TProgramLinkCfgForm::DetectBtnClick()
{
    const TFacadPaths found = ReadFacadPathsFromRegistry();
    EditOf("FacadExe")->setText(QString::fromStdString(found.FacadExe));
    EditOf("FacadWorklistDir")->setText(QString::fromStdString(found.WorklistDir));
}

void TProgramLinkCfgForm::OKBtnClick()
{
    const TDialogRow& row = RowOf(dialog_);
    // Closing is the last step inside this block, so an exception from any step before it skips
    // accept.
    ShowingErrors([&] {
        // Every number is checked first, so that a wrong one leaves the settings as they were.
        for (const TFieldControl& field : fields_)
            if (RowOfField(dialog_, field.Field).Kind == TFieldKind::Number) StrToInt(field.Edit->text().toStdString());
        const std::unique_ptr<TCustomIniFile> settings = row.Section ? OpenExtensionSettings() : OpenFacadSettings();
        // The two Facad paths go to the link in one call, the counterpart of the single read in
        // the constructor.
        if (!row.Section) {
            FacadSetPathSettings(*settings, {EditOf("FacadExe")->text().toStdString(),
                                             EditOf("FacadWorklistDir")->text().toStdString()});
        } else {
            for (const TFieldControl& field : fields_) {
                // The position stored with the control leads back to its key and kind, so the loop
                // does not depend on how the controls are laid out.
                const TFieldRow& key = row.Fields[field.Field];
                if (key.Kind == TFieldKind::ImageFormat)
                    settings->WriteInteger(row.Section, key.Key, ImgFormatGrp->checkedId() < 0 ? 1 : ImgFormatGrp->checkedId());
                else if (key.Kind == TFieldKind::Number)
                    settings->WriteInteger(row.Section, key.Key, StrToInt(field.Edit->text().toStdString()));
                else
                    settings->WriteString(row.Section, key.Key, field.Edit->text().toStdString());
            }
        }
        // The changes are saved before accept, so an error raised here keeps the dialog from
        // closing with OK.
        settings->UpdateFile();
        accept();
    });
}

// ---- the TASQ new-patient file ----

void WriteTasqNewPatientFile(const TCustomIniFile& LinkSettings, const TPatientData& Patient, int32_t ClinicId)
{
    // Section, key and default repeat those of the Tasq row in DialogRows. They have to be changed
    // together, or the file would go to another folder than the one the dialog shows.
    const std::string folder = LinkSettings.ReadString("TasqLink", "DataFilePath", "C:\\Program Files\\Tasq");
    if (folder.empty()) return;
    std::string name;
    // A delimiter at the end of the folder is dropped first, because the name added here brings
    // its own "/". The variant found comes back in name, so a patient file that is still there is
    // not overwritten.
    UniqueFileNameVariant(ExcludeTrailingPathDelimiter(LinkPathOf(folder)) + "/TasqNewPatient", "ini", name);
    // The entries are collected in memory and reach the disk with UpdateFile at the end.
    TMemIniFile file(name);
    const char* const s = "PatientData";
    file.WriteInteger(s, "DentistID", ClinicId);
    file.WriteString(s, "PatientID", Patient.PatientSrcID);
    file.WriteString(s, "OrderNumber", Patient.OrderNumber);
    file.WriteString(s, "SofiNumber", Patient.Ssn);
    file.WriteString(s, "FirstName", Patient.FirstName);
    file.WriteString(s, "LastName", Patient.LastName);
    // A BirthDate of 0 means that none is known and gives an empty entry, not day zero written out
    // as a date. Other dates follow the program's short date format, so their look depends on that
    // setting.
    file.WriteString(s, "Birthdate",
                     Patient.BirthDate == 0 ? std::string()
                                            : FormatDateTime(ProgramFormatSettings().ShortDateFormat, Patient.BirthDate,
                                                             ProgramFormatSettings()));
    file.WriteString(s, "Gender", Patient.Gender);
    file.WriteString(s, "Street", Patient.Street);
    file.WriteString(s, "Zip", Patient.Zip);
    file.WriteString(s, "City", Patient.City);
    file.WriteString(s, "Country", Patient.Country);
    file.WriteString(s, "Telephone", Patient.Telephone);
    file.WriteString(s, "Fax", Patient.Fax);
    file.WriteString(s, "Email", Patient.Email);
    file.UpdateFile();
}

void WriteTasqNewPatientFile(const TPatientData& Patient, int32_t ClinicId)
{
    try {
        // The settings object is a temporary that lives until this call returns, so the reference
        // passed on stays valid throughout.
        WriteTasqNewPatientFile(*OpenExtensionSettings(), Patient, ClinicId);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error writing Tasq Link file:\r\n\r\n") + e.what());
    }
}

}  // namespace orbenta
