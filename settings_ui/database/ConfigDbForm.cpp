/*
 * Builds the database settings dialog, fills it from the records of the caller's context and from
 * the chosen shared folder's Config/StorageEngine.ini, and stores the result on OK. The
 * constructor makes the controls, loads the folder, fills the option pages if a database is open
 * and then decides which tabs show. Backend settings are edited in an in-memory copy of the ini,
 * which is replaced whenever another folder is loaded. OK validates, gathers the controls into
 * local copies of the records, stores those and then assigns them to the context's records. Change
 * flags set along the way feed AnyChange().
 */
#include "settings_ui/database/ConfigDbForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ObjectSettings.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/ProgramSettingsWriters.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/ui/SettingsDialogOk.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "settings_ui/database/WorkstationsViewFrame.h"
#include "settings_ui/storage/SqlStorageCfgDlg.h"

namespace orbenta {

namespace {

// QString::fromStdString reads UTF-8 and toStdString writes it, so valid UTF-8 text passes through
// an edit and back unchanged.
QString DbCfgText(const std::string& Text) { return QString::fromStdString(Text); }
std::string DbCfgStd(const QString& Text) { return Text.toStdString(); }

// The stored mode code of each list item.
constexpr int32_t CompressionModeCodes[] = {0, 1, 3, 2};

// A non-numeric port is kept as the default port.
constexpr int32_t DefaultReplicationPort = 31000;

QLineEdit* NewDbCfgEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

QCheckBox* NewDbCfgCheck(QWidget* Parent, const char* Name, const std::string& Text)
{
    auto* check = new QCheckBox(DbCfgText(Text), Parent);
    check->setObjectName(Name);
    return check;
}

// The text is the fallback for an icon theme without folder-open; a tool button that has an icon
// shows just the icon.
QToolButton* NewBrowseButton(QWidget* Parent, const char* Name)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setIcon(QIcon::fromTheme("folder-open"));
    button->setText("...");
    return button;
}

// An edit with its browse button beside it.
QWidget* WithBrowseButton(QWidget* Parent, QLineEdit* Edit, QToolButton* Button)
{
    auto* row = new QWidget(Parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row takes over both controls, so hiding or deleting the row takes them along. The
    // dialog's own pointers to them stay valid while the row lives.
    Edit->setParent(row);
    Button->setParent(row);
    layout->addWidget(Edit, 1);
    layout->addWidget(Button);
    return row;
}

QWidget* NewDbCfgPage(QTabWidget* Pages, const char* Name, const std::string& Caption, const char* HelpKeyword)
{
    auto* page = new QWidget(Pages);
    page->setObjectName(Name);
    // HelpBtnClick() reads this property from the current page, so a page made without it would
    // ask for help with an empty keyword.
    page->setProperty("helpKeyword", HelpKeyword);
    Pages->addTab(page, DbCfgText(Caption));
    return page;
}

}  // namespace

// Looks the code up in the table and returns its position: mode 3 is item 2 and mode 2 is item 3.
// An unknown code, say 7, shows as item 0, and a later OK then stores code 0 in its place.
int CompressionItemOfMode(int32_t Mode)
{
    // The bound 4 is the length of CompressionModeCodes and also the number of captions
    // MakeCompressionPage() adds to the list; the three have to change together.
    for (int item = 0; item < 4; ++item)
        if (CompressionModeCodes[item] == Mode) return item;
    return 0;
}

// The inverse of CompressionItemOfMode(): item 2 gives code 3 and item 3 gives code 2. A combo box
// with nothing selected reports -1, which falls outside the range and gives code 0.
int32_t CompressionModeOfItem(int Item) { return Item >= 0 && Item < 4 ? CompressionModeCodes[Item] : 0; }

// The order matters: the pages are made first because the loading and filling below write straight
// into their controls. Settings, Shared and Controller from the context are used again on OK or
// while the pages are shown, so what they point to has to outlive the dialog.
TConfigDbForm::TConfigDbForm(QWidget* Owner, const TConfigDbContext& Context) : QDialog(Owner), context_(Context)
{
    setObjectName("ConfigDbForm");
    setWindowTitle(DbCfgText(GetLangStr(1040)));
    setProperty("helpKeyword", "DatabaseSettings");
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // Wide enough for every tab and a shared folder's path.
    PageControl->setMinimumWidth(640);
    // The tabs stand in the order of these calls, which makes the database page index 0, the one
    // selected further down before ShowPages() may choose another.
    MakeDatabasePage();
    MakeGeneralPage();
    MakeCompressionPage();
    MakeWorkstationsPage();
    MakeSynchronizePage();
    MakeReplicationPage();
    MakeActiveDirectoryPage();

    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), DbCfgText(GetLangStr(118)), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), DbCfgText(GetLangStr(119)), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), DbCfgText(GetLangStr(29)), this);
    HelpBtn->setObjectName("HelpBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    if (context_.DatabaseOpen) {
        // A failure to read the workstations is reported and the dialog opens all the same, so the
        // other pages stay usable.
        try {
            WorkstationsFrame->Load(context_.Controller);
        } catch (const std::exception& Error) {
            ShowErrorMsg(std::string("Error loading workstations: ") + Error.what());
        }
    }
    PageControl->setCurrentIndex(0);
    // The shared folder: the one the database was configured from, else the program ini's. The
    // edit's change loads it.
    LoadSharedFolder();
    // The load just above covers the case of no configured folder. Setting an edit to the text it
    // already shows emits no textChanged, so without that load an empty folder would leave the
    // panel visible and the storage state never set up.
    std::string folder = context_.Gd != nullptr ? context_.Gd->ServerFolder : std::string();
    if (folder.empty() && context_.Settings != nullptr) folder = context_.Settings->DbServerFolder;
    // A folder that is not empty differs from the empty one loaded above, so the change handler
    // runs LoadSharedFolder() a second time, now with the real path.
    FilesRootEdit->setText(DbCfgText(folder));
    if (context_.DatabaseOpen) FillOptionPages();
    if (context_.DatabaseOpen && context_.Directory != nullptr) FillActiveDirectoryPage();
    // This comes last because it may select another page, which the switch to page 0 above would
    // undo if it ran later.
    ShowPages();
}

TConfigDbForm::~TConfigDbForm()
{
    // The frame is a child widget, which the QWidget base deletes after this body has run, so it
    // can still be called here.
    if (WorkstationsFrame != nullptr) WorkstationsFrame->Disable();
    if (ObSettingsMgr == nullptr) return;
    // An exception leaving a destructor ends the program, so errors from saving the placement or
    // the page number are caught and logged here.
    try {
        ObSettingsMgr->SaveFormPlacement(this);
        const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        user->WriteInteger("Settings", "LastDBCfgTab", PageControl->currentIndex());
        user->UpdateFile();
    } catch (const std::exception& Error) {
        // The next opening starts on the first page; nothing else depends on it.
        LogGeneral(std::string("Database settings: the last page was not kept: ") + Error.what(), llWarning);
    }
}

// The path flags record that an edit's text changed, not that it differs from the stored one: a
// path altered and typed back still counts. The flags are also set in a dialog that is cancelled
// later, so the answer is meaningful after an accepted one.
bool TConfigDbForm::AnyChange() const
{
    return storageChanged_ || fdbPathChanged_ || imagesPathChanged_ || locksPathChanged_ || implantsPathChanged_;
}

// ---- pages ----

void TConfigDbForm::MakeDatabasePage()
{
    DatabaseSqlPage = NewDbCfgPage(PageControl, "DatabaseSqlPage", GetLangStr(499), "DatabaseSettingsDatabaseSQL");
    FilesRootEdit = NewDbCfgEdit(DatabaseSqlPage, "FilesRootEdit");
    SelectFilesRootBtn = NewBrowseButton(DatabaseSqlPage, "SelectFilesRootBtn");
    // The backend and path controls share this panel so that LoadSharedFolder() can hide them
    // together when the folder does not exist. The folder edit itself stays outside it and remains
    // reachable.
    DbControlsPanel = new QWidget(DatabaseSqlPage);
    DbControlsPanel->setObjectName("DbControlsPanel");
    DatabaseTypeLabel = new QLabel(DbCfgText(GetLangStrColon(1548)), DbControlsPanel);
    DatabaseTypeLabel->setObjectName("DatabaseTypeLabel");
    DatabaseTypeValueLabel = new QLabel(DbControlsPanel);
    DatabaseTypeValueLabel->setObjectName("DatabaseTypeValueLabel");
    DbParametersView = new QPlainTextEdit(DbControlsPanel);
    DbParametersView->setObjectName("DbParametersView");
    DbParametersView->setReadOnly(true);
    DbParametersView->setMaximumHeight(60);
    DbTypeCfgBtn = new QPushButton(QIcon::fromTheme("configure"), DbCfgText(GetLangStrDots(296)), DbControlsPanel);
    DbTypeCfgBtn->setObjectName("DbTypeCfgBtn");
    FdbPathSqlEdit = NewDbCfgEdit(DbControlsPanel, "FdbPathSqlEdit");
    ImagesPathSqlEdit = NewDbCfgEdit(DbControlsPanel, "ImagesPathSqlEdit");
    LocksPathSqlEdit = NewDbCfgEdit(DbControlsPanel, "LocksPathSqlEdit");
    ImplantsPathSqlEdit = NewDbCfgEdit(DbControlsPanel, "ImplantsPathSqlEdit");

    auto* type = new QHBoxLayout;
    type->addWidget(DatabaseTypeValueLabel, 1);
    type->addWidget(DbTypeCfgBtn);
    auto* panel = new QFormLayout(DbControlsPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addRow(DatabaseTypeLabel, type);
    panel->addRow(QString(), DbParametersView);
    struct TPathRow {
        QLineEdit* Edit;
        const char* Button;
        std::string Caption;
        std::string Title;
        bool* Changed;
    };
    // Each row ties a path edit to its button, its caption, the title of its browse dialog and the
    // member flag that its changes set. A further path needs a row here, a flag in AnyChange() and
    // its own handling in LoadSharedFolder(), OkBtnClick() and ApplyStored().
    const TPathRow rows[] = {
        {FdbPathSqlEdit, "SelectFdbPathSqlBtn", GetLangStr(962), GetLangStr(963), &fdbPathChanged_},
        {ImagesPathSqlEdit, "SelectImagesPathSqlBtn", GetLangStrColon(2117), "Select external images folder",
         &imagesPathChanged_},
        {LocksPathSqlEdit, "SelectLocksPathSqlBtn", GetLangStrColon(1710), "Select locks folder", &locksPathChanged_},
        {ImplantsPathSqlEdit, "SelectImplantsPathSqlBtn", GetLangStrColon(1711), "Select implant database folder",
         &implantsPathChanged_},
    };
    for (const TPathRow& row : rows) {
        QToolButton* button = NewBrowseButton(DbControlsPanel, row.Button);
        panel->addRow(DbCfgText(row.Caption), WithBrowseButton(DbControlsPanel, row.Edit, button));
        // The handlers outlive this array, so they capture copies of the pointers and the title
        // and not the row. The flag pointed to is a member of the dialog, which lives as long as
        // the connection.
        bool* changed = row.Changed;
        // textChanged also fires when the program sets the text, so LoadSharedFolder() has to
        // clear the flags after it has filled the edits.
        connect(row.Edit, &QLineEdit::textChanged, this, [changed] { *changed = true; });
        QLineEdit* edit = row.Edit;
        const std::string title = row.Title;
        connect(button, &QToolButton::clicked, this, [this, edit, title] { BrowseFolder(edit, title); });
    }

    auto* form = new QFormLayout;
    form->addRow(DbCfgText(GetLangStrColon(1852)), WithBrowseButton(DatabaseSqlPage, FilesRootEdit, SelectFilesRootBtn));
    auto* layout = new QVBoxLayout(DatabaseSqlPage);
    layout->addLayout(form);
    layout->addWidget(DbControlsPanel);
    layout->addStretch();

    // This runs at every keystroke, so the panel comes and goes while a path is typed, depending
    // on whether the text so far names an existing folder.
    connect(FilesRootEdit, &QLineEdit::textChanged, this, [this] { FilesRootEditChange(); });
    connect(SelectFilesRootBtn, &QToolButton::clicked, this, [this] {
        // A chosen folder is read again even when it is the one shown.
        if (BrowseFolder(FilesRootEdit, "Select server folder")) LoadSharedFolder();
    });
    connect(DbTypeCfgBtn, &QPushButton::clicked, this, [this] { DbTypeCfgBtnClick(); });
}

void TConfigDbForm::MakeGeneralPage()
{
    GeneralPage = NewDbCfgPage(PageControl, "GeneralPage", GetLangStr(83), "DatabaseSettingsGeneral");
    AutoCreatePatIdCk = NewDbCfgCheck(GeneralPage, "AutoCreatePatIdCk", GetLangStr(300));
    AutoOpenPatListCk = NewDbCfgCheck(GeneralPage, "AutoOpenPatListCk", GetLangStr(1211));
    PhotosCannotBeDeletedCk = NewDbCfgCheck(GeneralPage, "PhotosCannotBeDeletedCk", GetLangStr(1653));
    Perform11TestCk = NewDbCfgCheck(GeneralPage, "Perform11TestCk", GetLangStr(1695));
    auto* polling = new QGroupBox(DbCfgText(GetLangStr(2004)), GeneralPage);
    AutoCheckImagesEnabledCk = NewDbCfgCheck(polling, "AutoCheckImagesEnabledCk", GetLangStr(1426));
    CheckImagesIntervalEdit = NewDbCfgEdit(polling, "CheckImagesIntervalEdit");
    CheckImagesIntervalEdit->setMaximumWidth(80);
    auto* interval = new QHBoxLayout;
    interval->addWidget(new QLabel(DbCfgText(GetLangStrColon(1888)), polling));
    interval->addWidget(CheckImagesIntervalEdit);
    interval->addWidget(new QLabel("s", polling));
    interval->addStretch();
    auto* pollLayout = new QVBoxLayout(polling);
    pollLayout->addWidget(AutoCheckImagesEnabledCk);
    pollLayout->addLayout(interval);
    auto* layout = new QVBoxLayout(GeneralPage);
    // The casts give the braced list a single element type, since check boxes and a group box
    // would not let it be deduced. The list order is the order on the page.
    for (QWidget* control : {static_cast<QWidget*>(AutoCreatePatIdCk), static_cast<QWidget*>(AutoOpenPatListCk),
                             static_cast<QWidget*>(PhotosCannotBeDeletedCk), static_cast<QWidget*>(Perform11TestCk),
                             static_cast<QWidget*>(polling)})
        layout->addWidget(control);
    layout->addStretch();
}

void TConfigDbForm::MakeCompressionPage()
{
    CompressionPage = NewDbCfgPage(PageControl, "CompressionPage", GetLangStr(165), "DatabaseSettingsCompression");
    auto* layout = new QVBoxLayout(CompressionPage);
    struct TGroupDef {
        TCompressionControls* Controls;
        const char* Name;
        int32_t Caption;
    };
    const TGroupDef groups[] = {{&XrCompression, "XrCompression", 365},
                                {&IoCompression, "IoCompression", 491},
                                {&IoTCompression, "IoTCompression", 653},
                                {&DocCompression, "DocCompression", 366}};
    for (const TGroupDef& def : groups) {
        // The reference leads to one of the dialog's own control sets, so the widgets made here
        // are the ones FillOptionPages() and StoreOptionPages() use later.
        TCompressionControls& controls = *def.Controls;
        const std::string name = def.Name;
        controls.Group = new QGroupBox(DbCfgText(GetLangStr(def.Caption)), CompressionPage);
        controls.Group->setObjectName(DbCfgText(name + "Grp"));
        controls.Mode = new QComboBox(controls.Group);
        controls.Mode->setObjectName(DbCfgText(name + "ModeCb"));
        // The order has to match CompressionModeCodes, because the item's position selects the
        // code: the third caption, 1201, stands for code 3 and the fourth, 369, for code 2.
        for (int32_t text : {367, 368, 1201, 369}) controls.Mode->addItem(DbCfgText(GetLangStr(text)));
        controls.Factor = new QSpinBox(controls.Group);
        controls.Factor->setObjectName(DbCfgText(name + "FactorEdit"));
        // The spin box clamps what it is given: a stored factor of 120 would show as 100, and OK
        // would then store 100.
        controls.Factor->setRange(0, 100);
        controls.Factor->setSingleStep(5);
        auto* row = new QHBoxLayout(controls.Group);
        row->addWidget(controls.Mode, 1);
        row->addWidget(new QLabel(DbCfgText(GetLangStrColon(167)), controls.Group));
        row->addWidget(controls.Factor);
        layout->addWidget(controls.Group);
    }
    layout->addStretch();
}

void TConfigDbForm::MakeWorkstationsPage()
{
    WorkstationsPage = NewDbCfgPage(PageControl, "WorkstationsPage", GetLangStr(992), "DatabaseSettingsWorkstations");
    auto* label = new QLabel(DbCfgText(GetLangStrColon(992)), WorkstationsPage);
    label->setObjectName("WorkstationsLabel");
    // The frame is made even without an open database and stays empty then; the constructor loads
    // it when one is open, and ShowPages() decides whether its tab shows.
    WorkstationsFrame = new TWorkstationsViewFrame(WorkstationsPage);
    WorkstationNameEdit = NewDbCfgEdit(WorkstationsPage, "WorkstationNameEdit");
    auto* hint = new QLabel(DbCfgText(GetLangStr(994)), WorkstationsPage);
    WorkstationsEnabledCk = NewDbCfgCheck(WorkstationsPage, "WorkstationsEnabledCk", GetLangStr(996));
    WorkstationDisplayDidCk = NewDbCfgCheck(WorkstationsPage, "WorkstationDisplayDidCk", GetLangStr(1013));
    auto* name = new QFormLayout;
    name->addRow(DbCfgText(GetLangStr(993)), WorkstationNameEdit);
    name->addRow(QString(), hint);
    auto* layout = new QVBoxLayout(WorkstationsPage);
    layout->addWidget(label);
    layout->addWidget(WorkstationsFrame, 1);
    layout->addLayout(name);
    layout->addWidget(WorkstationsEnabledCk);
    layout->addWidget(WorkstationDisplayDidCk);
}

void TConfigDbForm::MakeSynchronizePage()
{
    SynchronizePage = NewDbCfgPage(PageControl, "synchronizepage", GetLangStr(545), "DatabaseSettingsSynchronize");
    auto* master = new QGroupBox(DbCfgText(GetLangStr(602)), SynchronizePage);
    SyncSendRemoteCk = NewDbCfgCheck(master, "SyncSendRemoteCk", GetLangStr(546));
    SyncAutomaticCk = NewDbCfgCheck(master, "SyncAutomaticCk", GetLangStr(596));
    SyncAutoStartSlaveCk = NewDbCfgCheck(master, "SyncAutoStartSlaveCk", GetLangStr(1424));
    SyncSendRemoteEdit = NewDbCfgEdit(master, "SyncSendRemoteEdit");
    QToolButton* writeButton = NewBrowseButton(master, "SyncSelectWriteFileBtn");
    auto* masterLayout = new QVBoxLayout(master);
    masterLayout->addWidget(SyncSendRemoteCk);
    masterLayout->addWidget(SyncAutomaticCk);
    masterLayout->addWidget(SyncAutoStartSlaveCk);
    masterLayout->addWidget(new QLabel(DbCfgText(GetLangStr(547)), master));
    masterLayout->addWidget(WithBrowseButton(master, SyncSendRemoteEdit, writeButton));
    auto* slave = new QGroupBox(DbCfgText(GetLangStr(603)), SynchronizePage);
    SyncReceiveRemoteCk = NewDbCfgCheck(slave, "SyncReceiveRemoteCk", GetLangStr(548));
    SyncReceiveRemoteEdit = NewDbCfgEdit(slave, "SyncReceiveRemoteEdit");
    QToolButton* readButton = NewBrowseButton(slave, "SyncSelectReadFileBtn");
    auto* slaveLayout = new QVBoxLayout(slave);
    slaveLayout->addWidget(SyncReceiveRemoteCk);
    slaveLayout->addWidget(new QLabel(DbCfgText(GetLangStr(549)), slave));
    slaveLayout->addWidget(WithBrowseButton(slave, SyncReceiveRemoteEdit, readButton));
    auto* layout = new QVBoxLayout(SynchronizePage);
    layout->addWidget(master);
    layout->addWidget(slave);
    layout->addStretch();
    // The flag chooses the kind of dialog: the file written to may be a new one, while the file
    // read from has to exist.
    connect(writeButton, &QToolButton::clicked, this, [this] { BrowseSyncFile(SyncSendRemoteEdit, true); });
    connect(readButton, &QToolButton::clicked, this, [this] { BrowseSyncFile(SyncReceiveRemoteEdit, false); });
}

void TConfigDbForm::MakeReplicationPage()
{
    ReplicationPage = NewDbCfgPage(PageControl, "ReplicationPage", GetLangStr(3130), "DatabaseSettingsReplication");
    ReplicationCk = NewDbCfgCheck(ReplicationPage, "ReplicationCk", GetLangStr(3117));
    ReplicationHostEdit = NewDbCfgEdit(ReplicationPage, "ReplicationHostEdit");
    ReplicationPortEdit = NewDbCfgEdit(ReplicationPage, "ReplicationPortEdit");
    AutoReplicateCk = NewDbCfgCheck(ReplicationPage, "AutoReplicateCk", "Auto replicate");
    auto* form = new QFormLayout;
    form->addRow(DbCfgText(GetLangStrColon(3209)), ReplicationHostEdit);
    form->addRow(DbCfgText(GetLangStrColon(3210)), ReplicationPortEdit);
    auto* layout = new QVBoxLayout(ReplicationPage);
    layout->addWidget(ReplicationCk);
    layout->addLayout(form);
    layout->addWidget(AutoReplicateCk);
    layout->addStretch();
}

void TConfigDbForm::MakeActiveDirectoryPage()
{
    ActiveDirectoryPage =
        NewDbCfgPage(PageControl, "ActiveDirectoryPage", GetLangStr(1875), "DatabaseSettingsActiveDirectory");
    AdPluginComboBox = new QComboBox(ActiveDirectoryPage);
    AdPluginComboBox->setObjectName("AdPluginComboBox");
    ConfigureAdPluginBtn = NewBrowseButton(ActiveDirectoryPage, "ConfigureAdPluginBtn");
    AdDomainEdit = NewDbCfgEdit(ActiveDirectoryPage, "AdDomainEdit");
    // The edit shows a translated name, whereas the value kept is the distinguished name in
    // adDomainDn_. Typing here could not be turned back into one, so the domain changes through
    // the browse button.
    AdDomainEdit->setReadOnly(true);
    AdDomainEdit->setEnabled(false);
    AdBrowseDomainBtn = NewBrowseButton(ActiveDirectoryPage, "AdBrowseDomainBtn");
    auto* plugin = new QHBoxLayout;
    plugin->addWidget(AdPluginComboBox, 1);
    plugin->addWidget(ConfigureAdPluginBtn);
    auto* form = new QFormLayout;
    form->addRow(DbCfgText(GetLangStrColon(1874)), plugin);
    form->addRow(DbCfgText(GetLangStrColon(1921)), WithBrowseButton(ActiveDirectoryPage, AdDomainEdit, AdBrowseDomainBtn));
    auto* layout = new QVBoxLayout(ActiveDirectoryPage);
    layout->addLayout(form);
    layout->addStretch();
    connect(ConfigureAdPluginBtn, &QToolButton::clicked, this, [this] { ConfigureAdPluginBtnClick(); });
    connect(AdBrowseDomainBtn, &QToolButton::clicked, this, [this] { AdBrowseDomainBtnClick(); });
}

void TConfigDbForm::FillActiveDirectoryPage()
{
    const int32_t current = context_.Settings->ADirPluginID;
    // Each item carries its plug-in number as data, and 0 stands for no plug-in. Code that reads
    // the choice uses currentData(), not the position in the list.
    AdPluginComboBox->addItem("- " + DbCfgText(GetLangStr(277)) + " -", 0);
    for (const IDbDirectoryHost::TPlugin& plugin : context_.Directory->Plugins())
        AdPluginComboBox->addItem(DbCfgText(plugin.Name), plugin.Index);
    const int selected = AdPluginComboBox->findData(current);
    // findData gives -1 when the configured plug-in is not in the list, and the first item, no
    // plug-in, is selected instead. With a configured number 7 and no such plug-in, OK would
    // therefore store 0.
    AdPluginComboBox->setCurrentIndex(selected > 0 ? selected : 0);
    // Only the user's choice loads a plug-in: the configured one is loaded already.
    connect(AdPluginComboBox, QOverload<int>::of(&QComboBox::activated), this, [this] { AdPluginSelected(); });
    // The name is held in the dialog until ApplyStored() hands it on, so browsing for another
    // domain and then cancelling leaves the common settings as they were.
    adDomainDn_ = context_.Common != nullptr ? context_.Common->AdDomainDn : std::string();
    ShowAdDomain();
}

void TConfigDbForm::ShowAdDomain()
{
    // Clearing first means that a failed translation leaves the edit empty and does not show the
    // previous domain's name. The distinguished name itself is kept in either case.
    AdDomainEdit->clear();
    // "DC=" alone is the default of a computer outside any domain: there is no name to show.
    if (adDomainDn_.empty() || adDomainDn_ == "DC=") return;
    std::string canonical, error;
    if (context_.Directory->CanonicalName(adDomainDn_, canonical, error))
        AdDomainEdit->setText(DbCfgText(canonical));
    else
        ShowWarningMsg(Format("Error translating DN [%s] to CN: %s", adDomainDn_.c_str(), error.c_str()));
}

// The plug-in is loaded as soon as it is chosen, ahead of OK, which is why reject() has to bring
// back the configured one. After a failed load the message is shown and the list keeps the choice.
void TConfigDbForm::AdPluginSelected()
{
    try {
        context_.Directory->LoadPlugin(AdPluginComboBox->currentData().toInt());
    } catch (const std::exception& Error) {
        ShowErrorMsg(Error.what());
    }
}

void TConfigDbForm::ConfigureAdPluginBtnClick()
{
    try {
        context_.Directory->ConfigurePlugin(this);
    } catch (const std::exception& Error) {
        ShowErrorMsg(Error.what());
    }
}

void TConfigDbForm::AdBrowseDomainBtnClick()
{
    if (!context_.Directory->InDomain()) {
        ShowErrorMsg(Format("%s #%d%s", GetLangStr(2098).c_str(), 3004, ":") + " " + GetLangStr(2034));
        return;
    }
    std::string dn;
    // A cancelled browse returns here with the previous domain still in place, because the answer
    // goes into a local first.
    if (!context_.Directory->BrowseDomain(this, dn)) return;
    adDomainDn_ = dn;
    ShowAdDomain();
}

void TConfigDbForm::reject()
{
    // A plug-in chosen but not confirmed gives way to the configured one; with none configured,
    // the chosen one stays loaded.
    const int32_t configured = context_.Settings != nullptr ? context_.Settings->ADirPluginID : 0;
    // The list is filled just when a database is open and a directory is given, so its current
    // value is compared under the same two conditions. Besides the Cancel button, QDialog also
    // comes here for Escape and for closing the window.
    if (context_.DatabaseOpen && context_.Directory != nullptr && configured != 0 &&
        AdPluginComboBox->currentData().toInt() != configured) {
        try {
            context_.Directory->LoadPlugin(configured);
        } catch (const std::exception& Error) {
            ShowErrorMsg(Error.what());
        }
    }
    // This is reached after a failed load as well, so a plug-in that cannot be restored does not
    // keep the dialog open.
    QDialog::reject();
}

// Tabs are hidden, not removed, so page numbers stay the same whatever the database supports. The
// checks are chained so that the controller is asked for its interfaces after it is known to exist
// and to be connected.
void TConfigDbForm::ShowPages()
{
    TObDbController* controller = context_.Controller;
    const bool open = context_.DatabaseOpen;
    const bool connected = open && controller != nullptr && controller->IsConnected();
    const bool workstations = connected && controller->GetInterface<IO3DbWorkstationsConnection>();
    // Both replication interfaces are required; a controller that offers one of them leaves the
    // tab hidden.
    const bool replication = connected && controller->GetInterface<IO3DbReplicationConnection>() &&
                             controller->GetInterface<IO3DbReplicationV1Connection>();
    PageControl->setTabVisible(PageControl->indexOf(GeneralPage), open);
    PageControl->setTabVisible(PageControl->indexOf(CompressionPage), open);
    PageControl->setTabVisible(PageControl->indexOf(WorkstationsPage), workstations);
    PageControl->setTabVisible(PageControl->indexOf(SynchronizePage), open);
    PageControl->setTabVisible(PageControl->indexOf(ReplicationPage), replication);
    PageControl->setTabVisible(PageControl->indexOf(ActiveDirectoryPage), open && context_.Directory != nullptr);
    ShowWholeTabNames(*PageControl);
    if (ObSettingsMgr == nullptr) return;
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    const int32_t last = user->ReadInteger("Settings", "LastDbCfgTab", 0);
    // A number read from the ini is used just if it names a tab that shows now. With seven tabs, 5
    // is the replication page: if this database has no replication, or if the number is 7 or more,
    // the first page stays selected.
    if (last > 0 && last < PageControl->count() && PageControl->isTabVisible(last)) PageControl->setCurrentIndex(last);
}

// Copies the program's records into the controls and is called when a database is open. Without
// one these pages stay unfilled, which is why ValidatePages() and OkBtnClick() leave them out
// then.
void TConfigDbForm::FillOptionPages()
{
    const TProgramSettings& s = *context_.Settings;
    AutoCreatePatIdCk->setChecked(s.AutoCreatePatientID);
    AutoOpenPatListCk->setChecked(s.AutoOpenPatientList);
    // The box says that photos cannot be deleted while the setting says that they can, so the
    // value is inverted here and again in StoreOptionPages().
    PhotosCannotBeDeletedCk->setChecked(!s.EnableDeletePhotos);
    Perform11TestCk->setChecked(s.Perform11Test);
    AutoCheckImagesEnabledCk->setChecked(s.CheckPatEnabled);
    // The setting is in milliseconds and the edit in whole seconds. The division drops the rest:
    // 2500 shows as 2, and OK then stores 2000.
    CheckImagesIntervalEdit->setText(QString::number(s.CheckPatInterval / 1000));

    const TSharedImageSettings& shared = *context_.Shared;
    auto fill = [](TCompressionControls& Controls, int32_t Mode, int32_t Factor) {
        Controls.Mode->setCurrentIndex(CompressionItemOfMode(Mode));
        Controls.Factor->setValue(Factor);
    };
    fill(XrCompression, shared.XRImageCompressMode, shared.XRImageCompressFact);
    fill(IoCompression, shared.IOImageCompressMode, shared.IOImageCompressFact);
    fill(IoTCompression, shared.IOLargeThumbCompressMode, shared.IOLargeThumbCompressFact);
    fill(DocCompression, shared.DocCompressMode, shared.DocCompressFact);

    WorkstationNameEdit->setText(DbCfgText(s.WorkstationName));
    WorkstationsEnabledCk->setChecked(s.WorkstationEnabled);
    WorkstationDisplayDidCk->setChecked(s.WorkstationShowDID);

    SyncSendRemoteCk->setChecked(s.EnableSynchWrite);
    SyncAutomaticCk->setChecked(s.SynchAutomaticWrite);
    SyncAutoStartSlaveCk->setChecked(s.SyncAutoStartSlave);
    SyncSendRemoteEdit->setText(DbCfgText(s.SynchFilepathWrite));
    SyncReceiveRemoteCk->setChecked(s.EnableSynchRead);
    SyncReceiveRemoteEdit->setText(DbCfgText(s.SynchFilepathRead));

    ReplicationCk->setChecked(s.PatReplicationClient);
    ReplicationHostEdit->setText(DbCfgText(s.ReplicationHost));
    ReplicationPortEdit->setText(QString::number(s.ReplicationPort));
    AutoReplicateCk->setChecked(s.AutoReplicate);
}

void TConfigDbForm::StoreOptionPages(TProgramSettings& Settings, TSharedImageSettings& Shared,
                                     int32_t PollSeconds) const
{
    // The counterpart of FillOptionPages(); a control added to one needs its line in the other. It
    // writes into the caller's copies, so the program's own records remain unchanged if storing
    // fails afterwards.
    TProgramSettings& s = Settings;
    TSharedImageSettings& shared = Shared;
    s.AutoCreatePatientID = AutoCreatePatIdCk->isChecked();
    s.AutoOpenPatientList = AutoOpenPatListCk->isChecked();
    s.EnableDeletePhotos = !PhotosCannotBeDeletedCk->isChecked();
    s.Perform11Test = Perform11TestCk->isChecked();

    auto store = [](const TCompressionControls& Controls, int32_t& Mode, int32_t& Factor) {
        Mode = CompressionModeOfItem(Controls.Mode->currentIndex());
        Factor = Controls.Factor->value();
    };
    store(XrCompression, shared.XRImageCompressMode, shared.XRImageCompressFact);
    store(IoCompression, shared.IOImageCompressMode, shared.IOImageCompressFact);
    store(IoTCompression, shared.IOLargeThumbCompressMode, shared.IOLargeThumbCompressFact);
    store(DocCompression, shared.DocCompressMode, shared.DocCompressFact);

    s.WorkstationName = DbCfgStd(WorkstationNameEdit->text());
    // The name keeps its environment variables as typed, while the file name is derived from their
    // present values and has to be made anew whenever the name is stored.
    s.WorkstationFileName = MakeFileNameSafe(ExpandEnvVars(s.WorkstationName));
    s.WorkstationEnabled = WorkstationsEnabledCk->isChecked();
    s.WorkstationShowDID = WorkstationDisplayDidCk->isChecked();

    s.EnableSynchWrite = SyncSendRemoteCk->isChecked();
    s.SynchAutomaticWrite = SyncAutomaticCk->isChecked();
    s.SyncAutoStartSlave = SyncAutoStartSlaveCk->isChecked();
    s.SynchFilepathWrite = DbCfgStd(SyncSendRemoteEdit->text());
    s.EnableSynchRead = SyncReceiveRemoteCk->isChecked();
    s.SynchFilepathRead = DbCfgStd(SyncReceiveRemoteEdit->text());

    s.PatReplicationClient = ReplicationCk->isChecked();
    s.ReplicationHost = DbCfgStd(ReplicationHostEdit->text());
    // An edit that is empty or holds text such as abc gives 31000, and blanks around a number are
    // ignored. Unlike the polling interval, a port that is not a number does not refuse the OK.
    int32_t port = 0;
    s.ReplicationPort = TryStrToInt(Trim(DbCfgStd(ReplicationPortEdit->text())), port) ? port : DefaultReplicationPort;
    s.AutoReplicate = AutoReplicateCk->isChecked();
    // Without a directory the list was never filled and its current data would read as 0, which
    // would wipe the stored plug-in number; the setting is left alone instead.
    if (context_.Directory != nullptr) s.ADirPluginID = AdPluginComboBox->currentData().toInt();

    s.CheckPatEnabled = AutoCheckImagesEnabledCk->isChecked();
    // The seconds were parsed by ValidatePages() and are turned back into milliseconds here, so 30
    // in the edit is stored as 30000.
    s.CheckPatInterval = PollSeconds * 1000;
}

// ---- the shared folder and the backend ----

void TConfigDbForm::FilesRootEditChange()
{
    // The flag tells a folder never loaded from an empty one already loaded. Comparing with the
    // loaded text avoids a second read, which would throw away backend settings edited since then.
    if (!folderLoaded_ || DbCfgStd(FilesRootEdit->text()) != loadedFolder_) LoadSharedFolder();
}

void TConfigDbForm::LoadSharedFolder()
{
    const std::string folder = DbCfgStd(FilesRootEdit->text());
    SetPathHints(folder);
    // The previous folder's backend and storage are dropped first; otherwise a folder without an
    // ini file would go on showing and storing the backend of the one before.
    selected_ = nullptr;
    memStorage_ = nullptr;
    const std::string iniName = folder.empty() ? std::string()
                                               : IncludeTrailingPathDelimiter(folder) + "Config/StorageEngine.ini";
    // Read only: what this dialog changes stays in the copy until OK.
    std::unique_ptr<TMemIniFile> file;
    if (!iniName.empty() && FileExists(iniName)) file = std::make_unique<TMemIniFile>(iniName);
    if (file) {
        const std::string key = file->ReadString("Dbase", "DentistDbType", "");
        if (!key.empty() && context_.Factories != nullptr) selected_ = context_.Factories->FindByName(key);
        FdbPathSqlEdit->setText(DbCfgText(file->ReadString("Dbase", "DentistFDbAlias", "")));
        ImagesPathSqlEdit->setText(DbCfgText(file->ReadString("Dbase", "DentistImgPth", "")));
        LocksPathSqlEdit->setText(DbCfgText(file->ReadString("Dbase", "LockDbPath", "")));
        ImplantsPathSqlEdit->setText(DbCfgText(file->ReadString("ImplantSettings", "LastFilePath", "")));
    } else {
        // With no ini file the edits are emptied, so the placeholder texts show the default
        // folders below the new path.
        for (QLineEdit* edit : {FdbPathSqlEdit, ImagesPathSqlEdit, LocksPathSqlEdit, ImplantsPathSqlEdit}) edit->clear();
    }
    // Filling the edits has just set these flags through their textChanged handlers. Clearing them
    // has to come after it, or opening the dialog would already count as a change. storageChanged_
    // is not reset here.
    fdbPathChanged_ = imagesPathChanged_ = locksPathChanged_ = implantsPathChanged_ = false;
    // An existing folder without an ini file gets an empty storage, so a backend can be set up for
    // it from scratch. A folder that does not exist gets none, and DbTypeCfgBtnClick() then does
    // nothing.
    const bool exists = !folder.empty() && DirectoryExists(folder);
    DbControlsPanel->setVisible(exists);
    if (exists) {
        memStorage_ = MakeIntf<TMemStorage>();
        // The file object is freed at the end of this method, so its content goes into
        // memStorage_, which the display, the backend dialog and OK work with from then on.
        if (file) memStorage_->CopyFrom(*MakeIntf<TCustomIniFileStorage>(file.get(), false));
    }
    RefreshBackendDisplay();
    loadedFolder_ = folder;
    folderLoaded_ = true;
}

void TConfigDbForm::SetPathHints(const std::string& Folder)
{
    // For the folder /srv/data the first hint ends in /srv/data/Files. Qt shows a placeholder
    // while the edit is empty, so it tells which folder an empty path stands for without becoming
    // part of the stored value.
    const std::string base = GetLangStrColon(139) + " " + IncludeTrailingPathDelimiter(Folder);
    FdbPathSqlEdit->setPlaceholderText(DbCfgText(base + "Files"));
    ImagesPathSqlEdit->setPlaceholderText(DbCfgText(base + "Images"));
    LocksPathSqlEdit->setPlaceholderText(DbCfgText(base + "Locks"));
    ImplantsPathSqlEdit->setPlaceholderText(DbCfgText(base + "Implants"));
}

void TConfigDbForm::RefreshBackendDisplay()
{
    DatabaseTypeValueLabel->setText(DbCfgText(selected_ ? selected_->Caption() : GetLangStr(277)));
    // Three outcomes: no backend leaves the parameters empty, a backend without a settings object
    // shows the text for none, and any other shows its settings in brackets.
    if (!selected_) {
        DbParametersView->clear();
        return;
    }
    const std::unique_ptr<TObjectSettings> settings = selected_->CreateSettings();
    if (!settings) {
        DbParametersView->setPlainText(DbCfgText(GetLangStr(277)));
        return;
    }
    // The object starts with the values CreateSettings() gave it and takes over those of the
    // storage. It serves the display alone and is discarded at the end.
    if (memStorage_) settings->LoadFromStorage(*memStorage_);
    DbParametersView->setPlainText(DbCfgText("[" + settings->GetDisplayText() + "]"));
}

void TConfigDbForm::DbTypeCfgBtnClick()
{
    // Without a storage there is nowhere to put the settings, which is the case while the typed
    // folder does not exist.
    if (!memStorage_ || context_.Factories == nullptr) return;
    TSqlStorageCfgForm form(this);
    if (!form.Execute(*context_.Factories, selected_, memStorage_)) return;
    RefreshBackendDisplay();
    // An accepted dialog counts as a change even if it was confirmed with the same values, because
    // nothing is compared here.
    storageChanged_ = true;
}

// ---- OK ----

void TConfigDbForm::ValidatePages(int32_t& PollSeconds) const
{
    // These edits are on the page that is also usable without an open database, so they are
    // checked ahead of the early return.
    CheckStoredTexts({FilesRootEdit, FdbPathSqlEdit, ImagesPathSqlEdit, LocksPathSqlEdit, ImplantsPathSqlEdit});
    // The option pages are hidden and unfilled without a database. Their interval edit would be
    // empty and would refuse an OK the user could not put right.
    if (!context_.DatabaseOpen) return;
    const std::string interval = Trim(DbCfgStd(CheckImagesIntervalEdit->text()));
    // The number goes out through the parameter, so the storing step uses the value checked here
    // and does not parse the text again. The exception carries the edit whose value was refused.
    if (!TryStrToInt(interval, PollSeconds))
        throw ESettingsFieldRefused(CheckImagesIntervalEdit, "'" + interval + "' is not a valid integer value");
    CheckStoredTexts({WorkstationNameEdit, SyncSendRemoteEdit, SyncReceiveRemoteEdit, ReplicationHostEdit});
}

void TConfigDbForm::OkBtnClick()
{
    // Every page is checked before anything is stored, the rows and the files are stored together,
    // and only then do the program's records take the values: a refused OK loses nothing and
    // stores nothing.
    int32_t pollSeconds = 0;
    // The copies are taken at the moment of OK and not at opening, so fields that this dialog does
    // not edit keep their current values when the whole records are assigned back.
    TProgramSettings settings = *context_.Settings;
    TSharedImageSettings shared = *context_.Shared;
    TStorageEngineConfig config;
    const bool stored = StoreSettingsDialog(
        "DatabaseSettings",
        {[&] { ValidatePages(pollSeconds); },
         [&](TSettingsTransaction& Transaction) {
             // Folders on this system differ in letter case too.
             config.ServerFolder = DbCfgStd(FilesRootEdit->text());
             // With no backend selected the key is an empty string.
             config.BackendKey = selected_ ? selected_->Name() : std::string();
             config.FilesFolder = DbCfgStd(FdbPathSqlEdit->text());
             config.ImagesFolder = DbCfgStd(ImagesPathSqlEdit->text());
             config.LocksFolder = DbCfgStd(LocksPathSqlEdit->text());
             config.ImplantsFolder = DbCfgStd(ImplantsPathSqlEdit->text());
             // A plain pointer to the dialog's storage, null when the folder does not exist. The
             // dialog keeps the ownership, so config must not be used once the storage is replaced
             // or the dialog is gone.
             config.Backend = memStorage_.get();
             settings.DbServerFolder = config.ServerFolder;
             // Without a database the option controls hold no settings; copying them would
             // overwrite the stored options with empty values, so the folder is then the one
             // setting changed.
             if (context_.DatabaseOpen) StoreOptionPages(settings, shared, pollSeconds);
             SaveStorageEngineIni(settings, shared, config, !context_.DatabaseOpen, Transaction);
         },
         [&] { ApplyStored(settings, shared, config); }});
    // If the values were refused or not stored, the dialog stays open with everything typed still
    // in it.
    if (stored) accept();
}

void TConfigDbForm::ApplyStored(const TProgramSettings& Settings, const TSharedImageSettings& Shared,
                                const TStorageEngineConfig& Config)
{
    LogGeneral("Workstation name: " + Settings.WorkstationFileName, llInfo);
    *context_.Settings = Settings;
    *context_.Shared = Shared;
    // These are the conditions under which the constructor read the domain, plus the record to
    // write to. Without them adDomainDn_ would still be unset and would erase the known domain.
    if (context_.DatabaseOpen && context_.Directory != nullptr && context_.Common != nullptr)
        context_.Common->AdDomainDn = adDomainDn_;
    TGd& gd = *context_.Gd;
    // The comparison has to come before the assignment below, which would make the two equal. A
    // new server folder counts as a storage change even when no path or backend was touched.
    if (Config.ServerFolder != gd.ServerFolder) storageChanged_ = true;
    gd.ServerFolder = Config.ServerFolder;
    gd.DbType = Config.BackendKey;
    // The record keeps the folders as the database was opened with them (an empty path stands for
    // the default folder there); a changed path reopens the database, which reads them anew.
    if (fdbPathChanged_) gd.FilesFolder = Config.FilesFolder;
    if (imagesPathChanged_) gd.ImagesFolder = *Config.ImagesFolder;
    if (locksPathChanged_) gd.LockFolder = Config.LocksFolder;
    if (implantsPathChanged_) gd.ImplantsFolder = Config.ImplantsFolder;
}

// ---- browsing and help ----

bool TConfigDbForm::BrowseFolder(QLineEdit* Edit, const std::string& Title)
{
    const std::string current = DbCfgStd(Edit->text());
    // If the typed folder does not exist, an empty start folder is passed and Qt picks its own
    // starting place.
    const QString chosen = QFileDialog::getExistingDirectory(this, DbCfgText(Title),
                                                             DirectoryExists(current) ? Edit->text() : QString());
    if (chosen.isEmpty()) return false;
    // Choosing the folder already shown emits no textChanged, so a path flag stays unset. The
    // result is still true, which lets the server folder's button force a fresh read.
    Edit->setText(chosen);
    return true;
}

void TConfigDbForm::BrowseSyncFile(QLineEdit* Edit, bool ForWriting)
{
    const QString filter = DbCfgText(GetLangStr(595) + " (*.txt)");
    QString chosen = ForWriting ? QFileDialog::getSaveFileName(this, DbCfgText(GetLangStr(593)), Edit->text(), filter)
                                : QFileDialog::getOpenFileName(this, DbCfgText(GetLangStr(594)), Edit->text(), filter);
    // A cancelled dialog returns an empty text, and the edit keeps its path.
    if (chosen.isEmpty()) return;
    if (ForWriting && !chosen.contains('.')) chosen += ".txt";
    Edit->setText(chosen);
}

void TConfigDbForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    // The other keys have to reach the base class, which closes the dialog on Escape and presses
    // the default button on Enter.
    QDialog::keyPressEvent(Event);
}

void TConfigDbForm::HelpBtnClick()
{
    if (!OnHelp) return;
    const QWidget* page = PageControl->currentWidget();
    // On the compression page this passes DatabaseSettingsCompression; with no current page the
    // dialog's own keyword, DatabaseSettings, is used. Without a handler in OnHelp the button and
    // F1 do nothing.
    OnHelp((page != nullptr ? page : static_cast<const QWidget*>(this))->property("helpKeyword").toString().toStdString());
}

}  // namespace orbenta
