/*
 * Builds a four-page tabbed dialog, two of its pages from the constant tables SpecialLinks and
 * OptionBoxes, and walks the same tables again to load the controls and to read them back. The
 * constructor creates the controls first, then copies the user's programs into extensions_ and
 * fills the pages from settings_, switches_ and extensions_. The add, edit and delete handlers
 * change extensions_ and rebuild the list box from it. OK passes StoreSettingsDialog three
 * callbacks that check the texts, write everything in one transaction and hand the result to the
 * program's globals; the autostart file follows after a successful store. The small gender codes
 * dialog at the end edits two strings of the common record by reference.
 */
#include "settings_ui/external/ConfigExtForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <variant>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/ProgramSettingsWriters.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/ui/SettingsDialogOk.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/AutoStartEntries.h"
#include "links/programs/Extensions.h"
#include "links/programs/LinkPaths.h"
#include "links/programs/ui/EditExtensionForm.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"
#include "settings_ui/external/AdminLinkCfgForm.h"
#include "settings_ui/external/ExternalDialogParts.h"
#include "settings_ui/external/LinkCfgForms.h"
#include "settings_ui/external/WebServiceCfgForms.h"

namespace orbenta {

namespace {

// Holds the index of the last open tab: the destructor writes it, the next constructor reads it.
constexpr const char* LastTabKey = "LastExtCfgTab";
constexpr const char* AutostartFileName = "Orbenta autostart.desktop";
// Starts with a blank line because it is appended directly to a system error message.
constexpr const char* AsAdminHint = "\r\n\r\nStart Orbenta once as admin and try again";

// Indexed by the tab's position, so the order must match the pages array in the constructor;
// HelpBtnClick also carries the count of four.
const char* const PageHelpKeywords[] = {"ExternalAdminlink", "ExternalPaintapplication", "ExternalExtensions",
                                        "ExternalSpecialPrograms"};

// The web-service dialogs, which have no table of fields.
enum class TWebServiceDialog { Threeshape, Rovuduze, SecondOpinion, RovuduzeInference };

// One built-in link of the special programs page: its check box, the switch it sets and the
// dialog of its Configure button (none for Sidexis and CliniView).
struct TSpecialLink {
    // Object name of the check box, by which LinkCheck finds it again. It must be unique within
    // the dialog and end in "LinkCk", because CfgButtonName cuts that ending off.
    const char* Check;
    TCaption Caption;
    // A pointer to member, so that one loop can read or write the switch in whichever
    // TExternalLinkSwitches object it is given.
    bool TExternalLinkSwitches::*Switch;
    // The held type picks the path in RunLinkDialog; monostate, written {} in the table, means the
    // row gets no button.
    std::variant<std::monostate, TProgramLinkDialog, TWebServiceDialog> Dialog;
};

// An entry's index is also its row in the grid and the argument its button passes to
// RunLinkDialog, so a new link needs one entry here and, for a new web-service dialog, a case in
// that switch.
const TSpecialLink SpecialLinks[] = {
    {"ExtDezuzOvorLinkCk", {1085}, &TExternalLinkSwitches::EnableDezuzOvorLink, TProgramLinkDialog::DezuzOvor},
    {"ExtCompuCephLinkCk", {1086}, &TExternalLinkSwitches::EnableCompuCephLink, TProgramLinkDialog::CompuCeph},
    {"ExtOrthViewLinkCk", {1242}, &TExternalLinkSwitches::EnableOrthViewLink, TProgramLinkDialog::OrthView},
    {"ExtOtpLinkCk", {1198}, &TExternalLinkSwitches::EnableOTPLink, TProgramLinkDialog::Otp},
    {"ExtTasqLinkCk", {1321}, &TExternalLinkSwitches::EnableTasqLink, TProgramLinkDialog::Tasq},
    {"ExtFacadLinkCk", {1413}, &TExternalLinkSwitches::EnableFacadLink, TProgramLinkDialog::Facad},
    {"ExtDigitalOrderLinkCk", {1531}, &TExternalLinkSwitches::EnableDigitalOrderLink, TProgramLinkDialog::DigitalOrder},
    {"ExtDigiModelLinkCk", {1687}, &TExternalLinkSwitches::EnableDigiModelLink, TProgramLinkDialog::DigiModel},
    {"ExtCephyLinkCk", {1700}, &TExternalLinkSwitches::EnableCephyLink, TProgramLinkDialog::Cephy},
    {"ExtSidexisLinkCk", {0, "Enable Sidexis Link"}, &TExternalLinkSwitches::EnableSidexisLink, {}},
    {"ExtCliniViewLinkCk", {0, "Enable CliniView Link"}, &TExternalLinkSwitches::EnableCliniViewLink, {}},
    {"ExtOrthoAnalyzerLinkCk", {2066}, &TExternalLinkSwitches::EnableOrthoAnalyzerLink,
     TProgramLinkDialog::OrthoAnalyzer},
    {"ExtQrayLinkCk", {2067}, &TExternalLinkSwitches::EnableQRayLink, TProgramLinkDialog::QRay},
    {"ExtNntLinkCk", {2068}, &TExternalLinkSwitches::EnableNntLink, TProgramLinkDialog::Nnt},
    {"Ext3ShapeLinkCk", {2069}, &TExternalLinkSwitches::EnableThreeshapeLink, TWebServiceDialog::Threeshape},
    {"ExtRovuduzeLinkCk", {2070}, &TExternalLinkSwitches::EnableRovuduzeLink, TWebServiceDialog::Rovuduze},
    {"ExtSecondOpinionLinkCk", {2133}, &TExternalLinkSwitches::EnableSecondOpinionLink,
     TWebServiceDialog::SecondOpinion},
    {"ExtRovuduzeInferenceLinkCk", {2157, "Ravar UZ"}, &TExternalLinkSwitches::EnableRovuduzeInferenceLink,
     TWebServiceDialog::RovuduzeInference},
    {"ExtIoScanLinkCk", {2157, "Shining 3D"}, &TExternalLinkSwitches::EnableIoScanLink, TProgramLinkDialog::Shining3D},
};

// The check boxes of the admin link page, in their order, with the option each sets (none for the
// start with the session, which is no setting).
struct TOptionBox {
    // Points to the form's field rather than to a widget: BuildAdminLinkPage creates the check box
    // and stores it through this pointer.
    QCheckBox* TConfigExtForm::*Box;
    int Text;
    const char* Name;
    // Null makes FillControls and SettingsOfControls pass over the box, whose state must then be
    // loaded and stored separately.
    bool TProgramSettings::*Option;
};

// The order decides the place on the page, eight boxes to a column: of these fifteen, the first
// eight fill the left column and the other seven the right one.
const TOptionBox OptionBoxes[] = {
    {&TConfigExtForm::StartupLinkedModeCk, 1436, "StartupLinkedModeCk", &TProgramSettings::StartupLinkedMode},
    {&TConfigExtForm::AutoStartOrbentaCk, 1437, "AutoStartOrbentaCk", nullptr},
    {&TConfigExtForm::AutoUpdModPatDataCk, 521, "AutoUpdModPatDataCk", &TProgramSettings::AutoUpdModPatData},
    {&TConfigExtForm::Use2WayLinkCk, 636, "Use2WayLinkCk", &TProgramSettings::Use2WayLink},
    {&TConfigExtForm::UseOrbeGb16Ck, 955, "UseOrbeGb16Ck", &TProgramSettings::UseOrbeGB16},
    {&TConfigExtForm::OpenPatOnSearchTStatCk, 723, "OpenPatOnSearchTStatCk", &TProgramSettings::OpenPatOnSearchTS},
    {&TConfigExtForm::toothlinkopenlargemodeck, 724, "toothlinkopenlargemodeck", &TProgramSettings::ToothLinkOpenLargeMode},
    {&TConfigExtForm::centercursoronopenpatck, 727, "centercursoronopenpatck", &TProgramSettings::CenterCursorOnOpenPat},
    {&TConfigExtForm::centercursoronopenphotock, 751, "centercursoronopenphotock",
     &TProgramSettings::CenterCursorOnOpenPhoto},
    {&TConfigExtForm::centercursoronreturnck, 728, "centercursoronreturnck", &TProgramSettings::CenterCursorOnReturn},
    {&TConfigExtForm::cdremulationck, 508, "cdremulationck", &TProgramSettings::CdrEmulation},
    {&TConfigExtForm::CloseBtnAlsoClosePatientCk, 1323, "CloseBtnAlsoClosePatientCk",
     &TProgramSettings::CloseBtnAlsoClosePatient},
    {&TConfigExtForm::CloseBtnNoWarningCk, 1438, "CloseBtnNoWarningCk", &TProgramSettings::CloseBtnNoWarning},
    // The link channel through the clipboard and the link's merging of patients are off until
    // switched on here.
    {&TConfigExtForm::ClipboardLinkCk, 1294, "ClipboardLinkCk", &TProgramSettings::ClipboardLink},
    {&TConfigExtForm::LinkMergePatCk, 2169, "LinkMergePatCk", &TProgramSettings::LinkMergePat},
};

// "ExtTasqLinkCk" gives "ExtTasqCfgBtn".
std::string CfgButtonName(const std::string& Check)
{
    // The last six characters are dropped without being compared, so a name with another ending
    // would give a wrong button name. "ExtTasqLinkCk" has 13 characters, of which the first 7,
    // "ExtTasq", stay.
    return Check.substr(0, Check.size() - std::string("LinkCk").size()) + "CfgBtn";
}

// Returns null while there is no settings manager; both callers test for that and then do without
// the stored tab index.
std::unique_ptr<TCustomIniFile> OpenDialogSettings()
{
    if (ObSettingsMgr == nullptr) return nullptr;
    return ObSettingsMgr->OpenDbIni("cfgdlg", GROUP_OBINI_DEFUSER);
}

// Builds the whole entry in memory and throws when the program's path is unusable, so that
// SetAutostart has touched nothing on disk by then.
std::string AutostartEntryText()
{
    const std::string program = ExecutablePath();
    if (program.empty()) throw Exception("The program's own file cannot be read");
    // The entry is a format of one key per line: a line break in the path would end the Exec value
    // early and start a line of its own.
    if (HoldsControlCharacter(program)) throw Exception("The program's file name cannot start the program");
    const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(program));
    // Exec and Path go through different helpers because an Exec value is split into arguments and
    // needs argument quoting, while Path is a plain string value. The switch -dde is added after
    // the quoted program, so it stays an argument of its own.
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=Orbenta\n" + "Comment=Autostart Orbenta\n" +
           "Exec=" + DesktopExecArgument(program) + " -dde\n" + "Path=" + DesktopStringValue(folder) + "\n" +
           "Icon=orbenta\n" + "Terminal=false\n";
}

// The error of removing File, or 0.
int RemoveAutostartFile(const std::string& File) { return ::unlink(File.c_str()) == 0 ? 0 : errno; }

// A read-only file system counts as a rights error too, so it also brings up the hint about
// starting as admin.
bool IsRightsError(int Error) { return Error == EACCES || Error == EPERM || Error == EROFS; }

}  // namespace

// ---- the start with the desktop session ----

std::string TConfigExtForm::GetAutostartShortcutPath(bool Common)
{
    const std::string folder = Common ? AllUsersAutoStartFolder() : UserAutoStartFolder();
    // An unknown folder gives an empty path instead of a bare file name; IsAutostartEnabled and
    // the all users' branch of SetAutostart test for that.
    return folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder) + AutostartFileName;
}

bool TConfigExtForm::IsAutostartEnabled()
{
    // The user's entry is looked at first, then the all users' one. Existence alone counts; the
    // content of the file is not read.
    for (const bool common : {false, true}) {
        const std::string file = GetAutostartShortcutPath(common);
        if (!file.empty() && FileExists(file)) return true;
    }
    return false;
}

void TConfigExtForm::SetAutostart(bool On)
{
    const std::string user = GetAutostartShortcutPath(false);
    if (On) {
        // An entry that is already there is left as it is and not rewritten.
        if (FileExists(user)) return;
        ShowingErrors([&] {
            // Comes before the folder is created, so that a throw here leaves no new folder
            // behind.
            const std::string entry = AutostartEntryText();
            std::error_code made;
            // The overload with an error code reports a failure in made instead of throwing. A
            // folder that already exists is no error, so made stays 0 and the write goes ahead.
            std::filesystem::create_directories(ExcludeTrailingPathDelimiter(ExtractFilePath(user)), made);
            int error = made.value();
            // The file is written only when the folder step gave no error. Both steps share the
            // variable error, so the message below serves a failure of either.
            if (error == 0 &&
                TryWriteFileSafely(user, [&](int fd) { return WriteAllBytes(fd, entry.data(), entry.size()); }, error))
                return;
            ShowErrorMsg("Error creating startup shortcut:\r\n\r\n" + SysErrorMessage(error) +
                         (IsRightsError(error) ? AsAdminHint : ""));
        });
        // The return after a successful write leaves just the lambda; this one keeps the On case
        // from running on into the removal code.
        return;
    }
    if (FileExists(user)) {
        // RemoveAutostartFile gives 0 on success, which is false here, so the box appears only
        // with a real error number.
        if (const int error = RemoveAutostartFile(user))
            ShowErrorMsg("Error removing startup shortcut:\r\n\r\n" + SysErrorMessage(error));
        return;
    }
    const std::string common = GetAutostartShortcutPath(true);
    // With neither entry present there is nothing to switch off, and the method ends without a
    // message.
    if (common.empty() || !FileExists(common)) return;
    // The hint is added whatever the error is, unlike in the creation branch, where IsRightsError
    // decides.
    if (const int error = RemoveAutostartFile(common))
        ShowErrorMsg("Error removing startup shortcut:\r\n\r\n" + SysErrorMessage(error) + AsAdminHint);
}

// ---- the dialog ----

TConfigExtForm::TConfigExtForm(QWidget* Owner, TProgramSettings& Settings, TGdCommonSettings& Common, TConfigExtHost Host)
    : QDialog(Owner),
      settings_(Settings),
      common_(Common),
      host_(std::move(Host)),
      extensions_(std::make_unique<TExtensionsList>()),
      switches_(std::make_unique<TExternalLinkSwitches>(ExternalLinkSwitches))
{
    setObjectName("ConfigExtForm");
    setWindowTitle(LangText(1082));
    auto* layout = new QVBoxLayout(this);
    OptionsNb = new QTabWidget(this);
    OptionsNb->setObjectName("OptionsNb");
    layout->addWidget(OptionsNb);
    // The order fixes the tab indexes, on which the four Build calls below, PageHelpKeywords and
    // the stored last tab all depend. Moving a page means changing those calls and the keywords
    // with it.
    const std::pair<const char*, int> pages[] = {
        {"AdminLinkPage", 725}, {"paintapppage", 561}, {"extensionspage", 809}, {"SpecialProgramsPage", 1319}};
    for (const auto& [name, caption] : pages) {
        auto* page = new QWidget(OptionsNb);
        page->setObjectName(name);
        OptionsNb->addTab(page, LangText(caption));
    }
    // The Build methods assign the control fields, which hold no valid pointers before; the Fill
    // methods further down use them and therefore have to come later.
    BuildAdminLinkPage(OptionsNb->widget(0));
    BuildPaintPage(OptionsNb->widget(1));
    BuildExtensionsPage(OptionsNb->widget(2));
    BuildSpecialProgramsPage(OptionsNb->widget(3));
    ShowWholeTabNames(*OptionsNb);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    AddDialogButtons(*this, *buttons, OKBtn, CancelBtn, &HelpBtn);
    layout->addLayout(buttons);
    // OK leads to OKBtnClick and not straight to accept, so the dialog can stay open when the
    // settings are not stored.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    // Counterpart of StoreFormPlacement in the destructor.
    RestoreFormPlacement(this);

    // Stays 0, the first page, when there is no settings manager or the reading fails.
    int lastTab = 0;
    ShowingErrors([&] {
        if (const std::unique_ptr<TCustomIniFile> dialogs = OpenDialogSettings())
            lastTab = dialogs->ReadInteger("Settings", LastTabKey, 0);
    });
    // The stored number is checked against the tabs that exist: with four pages 0 to 3 are taken,
    // while -1 or 4 falls back to the first page.
    OptionsNb->setCurrentIndex(lastTab >= 0 && lastTab < OptionsNb->count() ? lastTab : 0);

    // The user's own programs: the built-in entries come from the switches.
    if (ExtensionsList)
        for (int i = 0; i < ExtensionsList->Count(); ++i)
            if (ExtensionsList->Extension(i).Kind == ekUserProgram)
                extensions_->Append(std::make_unique<TExtension>(ExtensionsList->Extension(i)));
    FillControls();
    // No row is selected at the start, so Edit and Delete do nothing until the user picks one.
    FillExtensionsList(-1);
    FillBackButtonList();
}

TConfigExtForm::~TConfigExtForm()
{
    // Runs after OK and after Cancel alike, so the placement and the last page are kept even when
    // the settings are not.
    StoreFormPlacement(this);
    // An exception leaving a destructor would end the program, so a failure to store the tab index
    // is only logged.
    try {
        if (const std::unique_ptr<TCustomIniFile> dialogs = OpenDialogSettings()) {
            // OptionsNb can still be used here: Qt deletes child widgets in the base class
            // destructor, which runs after this body.
            dialogs->WriteInteger("Settings", LastTabKey, OptionsNb->currentIndex());
            dialogs->UpdateFile();
        }
    } catch (const std::exception& e) {
        CoreLogMessage(std::string("The last page of the external programs settings cannot be kept: ") + e.what(), 0, 1);
    }
}

void TConfigExtForm::BuildAdminLinkPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    auto* grid = new QGridLayout();
    int row = 0;
    for (const TOptionBox& option : OptionBoxes) {
        // Creates the box and sets the public field in one step; until this loop has run, the
        // check box fields must not be used.
        this->*option.Box = DialogCheck(LangText(option.Text), option.Name, Page);
        // Fills column by column: index 7 goes to row 7 of column 0, index 8 to row 0 of column 1,
        // and index 9 to row 1 of column 1.
        grid->addWidget(this->*option.Box, row % 8, row / 8);
        ++row;
    }
    // The tooltips have to follow the loop, which is what sets these two pointers.
    ClipboardLinkCk->setToolTip(QStringLiteral("Practice programs may send link commands through the clipboard "
                                               "(from the next start)"));
    LinkMergePatCk->setToolTip(QStringLiteral("Practice programs may merge patients through the link"));
    layout->addLayout(grid);
    auto* back = new QFormLayout();
    // Left empty here; FillBackButtonList adds the items at the end of the constructor.
    BackButtonBehaviourCb = new QComboBox(Page);
    BackButtonBehaviourCb->setObjectName("BackButtonBehaviourCb");
    auto* backLabel = new QLabel(LangText(2115), Page);
    backLabel->setObjectName("lblBackButtonBehaviour");
    back->addRow(backLabel, BackButtonBehaviourCb);
    layout->addLayout(back);

    auto* group = new QGroupBox(LangText(733), Page);
    group->setObjectName("AdminLinkGrp");
    auto* groupLayout = new QHBoxLayout(group);
    auto* fileLabel = new QLabel(LangText(734, ":"), group);
    fileLabel->setObjectName("AdminLinkCfgFileLabel");
    AdminLinkCfgFileEdit = DialogEdit("AdminLinkCfgFileEdit", group);
    SetAdminLinkCfgFileBtn = DialogButton("document-open", QString(), "SetAdminLinkCfgFileBtn", group);
    SetAdminLinkCfgFileBtn->setToolTip(LangText(737));
    ConfigAdminLinkBtn = DialogButton("configure", LangText(296, "..."), "ConfigAdminLinkBtn", group);
    groupLayout->addWidget(fileLabel);
    groupLayout->addWidget(AdminLinkCfgFileEdit, 1);
    groupLayout->addWidget(SetAdminLinkCfgFileBtn);
    groupLayout->addWidget(ConfigAdminLinkBtn);
    layout->addWidget(group);
    layout->addStretch();
    connect(SetAdminLinkCfgFileBtn, &QPushButton::clicked, this, [this] { SetAdminLinkCfgFileBtnClick(); });
    connect(ConfigAdminLinkBtn, &QPushButton::clicked, this, [this] { ConfigAdminLinkBtnClick(); });
}

void TConfigExtForm::BuildPaintPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    auto* form = new QFormLayout();
    painttemppathedit = DialogEdit("painttemppathedit", Page);
    paintappfilepathedit = DialogEdit("paintappfilepathedit", Page);
    paintappswitchesedit = DialogEdit("paintappswitchesedit", Page);
    paintappbrowsebtn = DialogButton("document-open", QString(), "paintappbrowsebtn", Page);
    paintappbrowsebtn->setToolTip(LangText(558));
    auto* program = new QHBoxLayout();
    program->addWidget(paintappfilepathedit);
    program->addWidget(paintappbrowsebtn);
    form->addRow(LangText(562), painttemppathedit);
    form->addRow(LangText(563), program);
    form->addRow(LangText(564), paintappswitchesedit);
    layout->addLayout(form);
    auto* group = new QGroupBox(LangText(565), Page);
    // The box carries this object name, but the field paintlinkmodegrp holds the QButtonGroup
    // created below, which is no widget and has no object name.
    group->setObjectName("paintlinkmodegrp");
    auto* groupLayout = new QVBoxLayout(group);
    paintlinkmodegrp = new QButtonGroup(this);
    const QString modes[] = {"DDE-Link", LangText(566)};
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(modes[i], group);
        // The id is the value kept in PaintAppLinkMode: 0 for "DDE-Link", 1 for the second mode.
        // Reordering modes would change the meaning of stored settings.
        paintlinkmodegrp->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    layout->addWidget(group);
    layout->addStretch();
    connect(paintappbrowsebtn, &QPushButton::clicked, this, [this] { paintappbrowsebtnClick(); });
}

void TConfigExtForm::BuildExtensionsPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    auto* label = new QLabel(LangText(811), Page);
    label->setObjectName("extensionslabel");
    layout->addWidget(label);
    auto* row = new QHBoxLayout();
    ExtensionsLb = new QListWidget(Page);
    ExtensionsLb->setObjectName("ExtensionsLb");
    row->addWidget(ExtensionsLb, 1);
    auto* buttons = new QVBoxLayout();
    ExtAddBtn = DialogButton("list-add", LangText(538), "ExtAddBtn", Page);
    ExtDelBtn = DialogButton("list-remove", LangText(492), "ExtDelBtn", Page);
    ExtEditBtn = DialogButton("document-properties", LangText(123), "ExtEditBtn", Page);
    for (QPushButton* button : {ExtAddBtn, ExtDelBtn, ExtEditBtn}) buttons->addWidget(button);
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row);
    connect(ExtAddBtn, &QPushButton::clicked, this, [this] { ExtAddBtnClick(); });
    connect(ExtDelBtn, &QPushButton::clicked, this, [this] { ExtDelBtnClick(); });
    connect(ExtEditBtn, &QPushButton::clicked, this, [this] { ExtEditBtnClick(); });
    // A double click makes its item the current row, which is the one ExtEditBtnClick reads.
    connect(ExtensionsLb, &QListWidget::itemDoubleClicked, this, [this] { ExtEditBtnClick(); });
}

void TConfigExtForm::BuildSpecialProgramsPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    auto* grid = new QGridLayout();
    int row = 0;
    for (const TSpecialLink& link : SpecialLinks) {
        auto* box = new QCheckBox(CaptionText(link.Caption), Page);
        box->setObjectName(link.Check);
        grid->addWidget(box, row, 0);
        // Rows without a dialog get no button, so RunLinkDialog is not reached for them and its
        // std::get finds one of the two dialog types.
        if (!std::holds_alternative<std::monostate>(link.Dialog)) {
            auto* button = DialogButton("configure", LangText(296, "..."), CfgButtonName(link.Check).c_str(), Page);
            grid->addWidget(button, row, 1);
            // row is captured by value, so that each button keeps its own number; a reference
            // would point to a local variable that is gone when the button is clicked.
            connect(button, &QPushButton::clicked, this, [this, row] { RunLinkDialog(row); });
        }
        // Counts rows without a button as well, which keeps row equal to the index in
        // SpecialLinks.
        ++row;
    }
    layout->addLayout(grid);
    ConfigureGenderCodesBtn = DialogButton("configure", LangText(1807, "..."), "ConfigureGenderCodesBtn", Page);
    layout->addWidget(ConfigureGenderCodesBtn, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(ConfigureGenderCodesBtn, &QPushButton::clicked, this, [this] { ConfigureGenderCodesBtnClick(); });
}

// Searches the whole tree of children and gives null for an unknown name. FillControls and
// OKBtnClick use the result unchecked, which holds because they take the names from the table that
// created the boxes.
QCheckBox* TConfigExtForm::LinkCheck(const char* Name) const { return findChild<QCheckBox*>(Name); }

void TConfigExtForm::FillControls()
{
    const TProgramSettings& s = settings_;
    for (const TOptionBox& option : OptionBoxes)
        if (option.Option) (this->*option.Box)->setChecked(s.*option.Option);
    // Read from the autostart folders and not from the settings, so it shows the state on disk at
    // the moment the dialog opens.
    AutoStartOrbentaCk->setChecked(IsAutostartEnabled());
    AdminLinkCfgFileEdit->setText(QString::fromStdString(s.AdminLinkCfgFile));
    painttemppathedit->setText(QString::fromStdString(s.PaintTempPath));
    paintappfilepathedit->setText(QString::fromStdString(s.PaintAppFilePath));
    paintappswitchesedit->setText(QString::fromStdString(s.PaintAppSwitches));
    // button gives null for an id other than 0 or 1. Both radio buttons then stay off, and
    // SettingsOfControls turns that into 0.
    if (QAbstractButton* mode = paintlinkmodegrp->button(s.PaintAppLinkMode)) mode->setChecked(true);
    for (const TSpecialLink& link : SpecialLinks) LinkCheck(link.Check)->setChecked((*switches_).*link.Switch);
}

void TConfigExtForm::FillBackButtonList()
{
    BackButtonBehaviourCb->clear();
    const std::pair<int, TBackButtonBehaviour> items[] = {{1354, TBackButtonBehaviour::bbbCloseApplication},
                                                          {1709, TBackButtonBehaviour::bbbSendToBack},
                                                          {2114, TBackButtonBehaviour::bbbMinimize}};
    for (const auto& [text, value] : items) {
        // The enum value travels as the item's data, so the order of the list is free and need not
        // follow the enum.
        BackButtonBehaviourCb->addItem(LangText(text), static_cast<int>(value));
        // The item just added is the last one, hence count() - 1. If no value matches, the first
        // item stays current, because Qt selects the first item put into an empty combo box.
        if (value == settings_.BackButtonBehaviour) BackButtonBehaviourCb->setCurrentIndex(BackButtonBehaviourCb->count() - 1);
    }
}

void TConfigExtForm::FillExtensionsList(int Selected)
{
    // The list is rebuilt from extensions_ in the same order, so a row number is also an index
    // into extensions_; the edit and delete handlers rely on this.
    ExtensionsLb->clear();
    for (int i = 0; i < extensions_->Count(); ++i)
        ExtensionsLb->addItem(QString::fromStdString(extensions_->Strings(i)));
    // A value out of range, such as -1, is allowed and selects nothing.
    if (Selected >= 0 && Selected < ExtensionsLb->count()) ExtensionsLb->setCurrentRow(Selected);
}

TProgramSettings TConfigExtForm::SettingsOfControls() const
{
    // Starts from the present record, so that options without a control in this dialog keep their
    // values.
    TProgramSettings s = settings_;
    for (const TOptionBox& option : OptionBoxes)
        if (option.Option) s.*option.Option = (this->*option.Box)->isChecked();
    // Without a current item the old behaviour value is kept.
    if (BackButtonBehaviourCb->currentIndex() >= 0)
        s.BackButtonBehaviour = static_cast<TBackButtonBehaviour>(BackButtonBehaviourCb->currentData().toInt());
    // As typed: unlike the original's file system, this one tells letter cases apart.
    s.AdminLinkCfgFile = EditText(AdminLinkCfgFileEdit);
    s.PaintTempPath = EditText(painttemppathedit);
    s.PaintAppFilePath = EditText(paintappfilepathedit);
    s.PaintAppSwitches = EditText(paintappswitchesedit);
    // checkedId is -1 when no radio button is on; 0 is stored instead, so no negative mode gets
    // into the settings.
    s.PaintAppLinkMode = paintlinkmodegrp->checkedId() < 0 ? 0 : paintlinkmodegrp->checkedId();
    return s;
}

void TConfigExtForm::OKBtnClick()
{
    // Declared outside the callbacks because the second one fills it and the third one passes it
    // on.
    TProgramSettings settings = settings_;
    const bool stored = StoreSettingsDialog(
        "ExternalProgramsSettings",
        {[this] { CheckStoredTexts({AdminLinkCfgFileEdit, painttemppathedit, paintappfilepathedit, paintappswitchesedit}); },
         [&](TSettingsTransaction& Transaction) {
             // Read into the local record and not into settings_, which stays unchanged until
             // ApplyStored runs.
             settings = SettingsOfControls();
             // switches_ is overwritten even if the saving below fails. That does no harm to the
             // program's switches, which are a separate object, and a second OK reads the boxes
             // again.
             for (const TSpecialLink& link : SpecialLinks)
                 (*switches_).*link.Switch = LinkCheck(link.Check)->isChecked();
             // The programs, the switches and the options are written through the same
             // Transaction, the first two into its "ext" group.
             SaveExtensions(Transaction.Group("ext", GROUP_OBINI_DEFCOMPUTER), *extensions_, *switches_);
             SaveOptionsSettings(settings, common_, Transaction);
         },
         [&] { ApplyStored(settings); }});
    // The dialog stays open with all entries, so the user can correct them and press OK again.
    if (!stored) return;
    // The autostart entry is a file outside the transaction, so it is touched only after the
    // settings are stored, and only when the box differs from the disk. SetAutostart shows its own
    // errors and returns nothing, so the dialog closes in either case.
    if (AutoStartOrbentaCk->isChecked() != IsAutostartEnabled()) SetAutostart(AutoStartOrbentaCk->isChecked());
    accept();
}

void TConfigExtForm::ApplyStored(const TProgramSettings& Settings)
{
    // settings_ is a reference, so this writes into the record of the caller that opened the
    // dialog.
    settings_ = Settings;
    // The program's list takes the user's programs; the built-in entries follow from the switches.
    if (!ExtensionsList) ExtensionsList = std::make_unique<TExtensionsList>();
    // Clear drops the built-in entries too. The list gets copies, so it shares no TExtension
    // object with the dialog's extensions_.
    ExtensionsList->Clear();
    for (int i = 0; i < extensions_->Count(); ++i)
        ExtensionsList->Append(std::make_unique<TExtension>(extensions_->Extension(i)));
    // Has to be set before the hook is called: the hook gets no arguments and works from the
    // program's switches.
    ExternalLinkSwitches = *switches_;
    // Calling an empty std::function throws, so a host may leave the hook unset; the new values
    // are then in place but nothing is rebuilt.
    if (host_.ApplyExternalLinkSettings) host_.ApplyExternalLinkSettings();
}

void TConfigExtForm::HelpBtnClick()
{
    // currentIndex can be -1 when no tab is current; that case falls back to the keyword of the
    // first page.
    const int page = OptionsNb->currentIndex();
    if (host_.ShowHelp) host_.ShowHelp(page >= 0 && page < 4 ? PageHelpKeywords[page] : "ExternalAdminlink");
}

void TConfigExtForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    // Other keys must go on to QDialog, which among other things closes the dialog on Escape.
    QDialog::keyPressEvent(Event);
}

void TConfigExtForm::SetAdminLinkCfgFileBtnClick()
{
    QFileDialog dialog(this, LangText(737), QString(), LangText(736, " (*.ini)"));
    dialog.setObjectName("AdminLinkCfgFileDialog");
    dialog.setDefaultSuffix("ini");
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Preselects the file now named in the edit box. The box changes only when a file is accepted,
    // and the settings only with OK.
    dialog.selectFile(QString::fromStdString(LinkPathOf(EditText(AdminLinkCfgFileEdit))));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        AdminLinkCfgFileEdit->setText(dialog.selectedFiles().front());
}

void TConfigExtForm::ConfigAdminLinkBtnClick()
{
    // Takes the name as it stands in the edit box, so a file just typed or chosen can be
    // configured before OK has stored it.
    ShowingErrors([this] { EditAdminLinkCfgFile(this, EditText(AdminLinkCfgFileEdit), host_.ShowHelp); });
}

void TConfigExtForm::paintappbrowsebtnClick()
{
    // Opens in the folder of the program named in the edit box, not with the file itself selected.
    QFileDialog dialog(this, LangText(558), QString::fromStdString(ExtractFilePath(LinkPathOf(EditText(paintappfilepathedit)))),
                       "Executable files (*.exe);;Executable files (*)");
    dialog.setObjectName("PaintAppFileDialog");
    dialog.setDefaultSuffix("exe");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        paintappfilepathedit->setText(dialog.selectedFiles().front());
}

void TConfigExtForm::ExtAddBtnClick()
{
    auto entry = std::make_unique<TExtension>();
    TEditExtensionForm form(*extensions_, this);
    // The form works on a plain pointer while entry keeps the ownership. On Cancel the object is
    // deleted on return, and extensions_ has not been touched.
    form.Extension = entry.get();
    // An accepted form without a name is dropped as well, so no nameless entry is added here.
    if (form.exec() != QDialog::Accepted || entry->Name.empty()) return;
    extensions_->Append(std::move(entry));
    FillExtensionsList(extensions_->Count() - 1);
}

void TConfigExtForm::ExtEditBtnClick()
{
    const int index = ExtensionsLb->currentRow();
    // currentRow is -1 when nothing is selected, which also covers an empty list.
    if (index < 0 || index >= extensions_->Count()) return;
    // The form edits a copy, so Cancel leaves the entry in the list as it was.
    auto edited = std::make_unique<TExtension>(extensions_->Extension(index));
    TEditExtensionForm form(*extensions_, this);
    form.Extension = edited.get();
    form.OldName = extensions_->Strings(index);
    if (form.exec() != QDialog::Accepted) return;
    // The edited copy replaces the old entry at the end of the list and not in its place: of three
    // programs, editing row 0 leaves the result in row 2, which is then selected.
    extensions_->Delete(index);
    extensions_->Append(std::move(edited));
    FillExtensionsList(extensions_->Count() - 1);
}

void TConfigExtForm::ExtDelBtnClick()
{
    const int index = ExtensionsLb->currentRow();
    if (index < 0 || index >= extensions_->Count()) return;
    extensions_->Delete(index);
    // Selects the entry that moved up, or the new last one: deleting row 2 of three gives min(2,
    // 1) = 1. After the only entry is deleted, min(0, -1) = -1 selects nothing.
    FillExtensionsList(std::min(index, extensions_->Count() - 1));
}

void TConfigExtForm::ConfigureGenderCodesBtnClick()
{
    TConfigGenderCodesForm form(this);
    // Passes the strings of the common record by reference. The result is not needed here, since
    // Execute leaves them alone on Cancel.
    form.Execute(common_.GenderCodesMale, common_.GenderCodesFemale);
}

void TConfigExtForm::RunLinkDialog(int Row)
{
    // Row is not checked; it comes from the button's handler and is an index into SpecialLinks.
    const TSpecialLink& link = SpecialLinks[Row];
    ShowingErrors([&] {
        // get_if gives null when the entry holds another type, which leads on to the web-service
        // dialogs.
        if (const auto* program = std::get_if<TProgramLinkDialog>(&link.Dialog)) {
            TProgramLinkCfgForm form(this, *program, host_.ShowHelp);
            form.exec();
            return;
        }
        switch (std::get<TWebServiceDialog>(link.Dialog)) {
        // The form is a temporary that lives until exec returns, so it is destroyed as soon as the
        // user closes it.
        case TWebServiceDialog::Threeshape: TThreeshapeCfgForm(this, host_.ShowHelp).exec(); break;
        case TWebServiceDialog::Rovuduze: TRovuduzeCfgForm(this, host_.ShowHelp).exec(); break;
        case TWebServiceDialog::SecondOpinion: TSecondOpinionCfgForm(this).exec(); break;
        case TWebServiceDialog::RovuduzeInference: TRovuduzeInferenceCfgForm(this).exec(); break;
        }
    });
}

// ---- the gender codes ----

TConfigGenderCodesForm::TConfigGenderCodesForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("ConfigGenderCodesForm");
    setWindowTitle(LangText(1808));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    MaleCodesEdit = DialogEdit("MaleCodesEdit", this);
    FemaleCodesEdit = DialogEdit("FemaleCodesEdit", this);
    form->addRow(LangText(1809, ":"), MaleCodesEdit);
    form->addRow(LangText(1810, ":"), FemaleCodesEdit);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    // Null in place of the help button's address: this dialog has no HelpBtn field.
    AddDialogButtons(*this, *buttons, OKBtn, CancelBtn, nullptr);
    layout->addLayout(buttons);
    // Goes straight to accept, because Execute copies the texts out after exec has returned.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    RestoreFormPlacement(this);
}

TConfigGenderCodesForm::~TConfigGenderCodesForm() { StoreFormPlacement(this); }

bool TConfigGenderCodesForm::Execute(std::string& MaleCodes, std::string& FemaleCodes)
{
    MaleCodesEdit->setText(QString::fromStdString(MaleCodes));
    FemaleCodesEdit->setText(QString::fromStdString(FemaleCodes));
    // Cancel returns before the assignments below, so both strings change together or not at all.
    // The texts are taken as entered, without a check.
    if (exec() != QDialog::Accepted) return false;
    MaleCodes = EditText(MaleCodesEdit);
    FemaleCodes = EditText(FemaleCodesEdit);
    return true;
}

}  // namespace orbenta
