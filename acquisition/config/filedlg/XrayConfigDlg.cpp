/*
 * Edits the X-ray devices and the four profiles on a copy of the program's module manager,
 * working_, and hands it back on OK. The constructor loads the modules into the program's manager,
 * builds the pages and lets ReloadLists make the copy. Adding, deleting, detecting, importing and
 * pressing a profile cell all work on the copy, redraw the tree and pages from it and set
 * changed_. accept assigns the copy to the program and saves from there; reject asks first when
 * something changed. The lists show devices of working_, so they are emptied before it is replaced
 * or destroyed.
 */
#include "acquisition/config/filedlg/XrayConfigDlg.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <system_error>

#include "acquisition/config/InformConfig.h"
#include "acquisition/config/filedlg/InstanceTree.h"
#include "acquisition/config/filedlg/XrayDevInstNewDlg.h"
#include "acquisition/config/filedlg/XrayImportDlg.h"
#include "acquisition/config/filedlg/XrayInformCfgFrame.h"
#include "acquisition/config/filedlg/XrayModulesInfoDlg.h"
#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/MessageDialog.h"
#include "settings_ui/tools/ProgressDlg.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

constexpr int kProfileColumn = 3;  // columns 3 to 6: profiles 1 to 4
constexpr const char* kExportExtension = "mxe";
// The string of an older installation's program file that names its X-ray device.
constexpr int32_t kOlderDriverCodeString = 50000;

// The pictures of the profiles: their number, grey for a profile without driver.
QIcon ProfileIcon(int Number, bool Set)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Set ? QColor(0x20, 0x40, 0x90) : QColor(0xA0, 0xA0, 0xA0));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(Number));
    return QIcon(picture);
}

std::string ConnectionText(IXrayDeviceInstance& Instance)
{
    // A device without connection information gives an empty text and so sorts to the front.
    const IntfPtr<IXRayDeviceInfo> connection = Instance.GetDeviceInfo();
    return connection ? connection->GetDescription() : std::string();
}

std::string ModuleText(IXrayDeviceInstance& Instance, bool Name)
{
    const IntfPtr<IXRayModule> module = Instance.GetModule();
    if (!module) return {};
    // The name is used for sorting, the description for display.
    return Name ? module->GetModuleName() : module->GetModuleDescription();
}

// The file Name in Folder; files copied from a Windows installation may spell it in any case.
fs::path FileIgnoringCase(const fs::path& Folder, const std::string& Name)
{
    std::error_code ec;
    // The exact spelling wins; only then is the folder searched. The error_code overloads keep a
    // missing or unreadable folder from throwing. Without a match the plain path comes back, so
    // the caller can still name the file in its message.
    if (fs::exists(Folder / Name, ec)) return Folder / Name;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameText(it->path().filename().string(), Name)) return it->path();
    return Folder / Name;
}

// The settings of the four profiles; none without a settings manager.
std::unique_ptr<TCustomIniFile> OpenInformsIni()
{
    // Callers must expect null: the constructor then passes an ini of its own, and accept leaves
    // the profiles unwritten.
    return ObSettingsMgr ? ObSettingsMgr->OpenDbIni("informs", GROUP_MXINFORMS) : nullptr;
}

}  // namespace

// Maps device codes of older installations to the module that serves them now. Letter case is
// ignored for the match, so "vir4" gives "VIR"; a code not in the table comes back unchanged, in
// its own case.
std::string OlderDriverModuleCode(const std::string& OldCode)
{
    static const std::pair<const char*, const char*> kRenamed[] = {
        {"VIR3", "VIR"}, {"VIR4", "VIR"}, {"DGX35", "DGX"}, {"CDRPAN", "CDR"},
        {"DOX", "GDX"},  {"GIX", "GDX"},  {"VIX", "GDX"},
    };
    for (const auto& [old, code] : kRenamed)
        if (SameText(OldCode, old)) return code;
    return OldCode;
}

TXrayConfigDlg::TXrayConfigDlg(TXrayConfigSources Sources, QWidget* Parent) : QDialog(Parent), sources_(std::move(Sources))
{
    setObjectName("XrayConfigDlg");
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    {
        // Every module of the cache, not only those a profile uses, so that each can be offered;
        // their loading shows in a progress window of its own.
        TProgressDlg progress(this);
        // The progress window, its installation and the hourglass last until the end of this
        // block, so they are gone before the dialog's own controls are built.
        const TInstalledProgress shown(progress);
        const IntfPtr<IInterface> hourglass = AutoHourGlass();
        const std::unique_ptr<TCustomIniFile> informs = OpenInformsIni();
        TMemIniFile none("");
        // Has to come before ReloadLists at the end of the constructor, which copies
        // sources_.Program into working_.
        LoadXrayModules(sources_.Cache, true, informs ? *informs : none, sources_.Settings, sources_.Program);
    }

    setWindowTitle(LangText(1480));
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    tsInstances = new QWidget(PageControl);
    tsInstances->setObjectName("tsInstances");
    tsProfileConfig = new QWidget(PageControl);
    tsProfileConfig->setObjectName("tsProfileConfig");
    PageControl->addTab(tsInstances, LangText(1486));
    PageControl->addTab(tsProfileConfig, LangText(1484));

    // The four empty captions are the profile columns, which get pictures below. Their number must
    // fit InformCount: 3 text columns and 4 profiles make 7.
    QStringList headers{LangText(1482), LangText(1483), LangText(259), "", "", "", ""};
    vtInstances = new TInstanceTree(
        headers, [this](int Column, IXrayDeviceInstance& A, IXrayDeviceInstance& B) { return Less(Column, A, B); },
        [this](TInstanceNode& Node) { FillNode(Node); }, tsInstances);
    vtInstances->setObjectName("vtInstances");
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i) {
        // Profile index 0 is column 3 and shows the number 1.
        vtInstances->headerItem()->setIcon(kProfileColumn + i, ProfileIcon(i + 1, true));
        vtInstances->header()->resizeSection(kProfileColumn + i, 28);
    }
    // Key presses arrive at the tree, mouse presses at its viewport, so eventFilter has to watch
    // both.
    vtInstances->installEventFilter(this);
    vtInstances->viewport()->installEventFilter(this);
    bnAdd = DialogButton("list-add", LangText(337, "..."), "bnAdd", tsInstances);
    bnEdit = DialogButton("document-properties", LangText(123, "..."), "bnEdit", tsInstances);
    bnDelete = DialogButton("list-remove", LangText(189), "bnDelete", tsInstances);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(bnAdd);
    listButtons->addWidget(bnEdit);
    listButtons->addWidget(bnDelete);
    listButtons->addStretch(1);
    auto* instancesLayout = new QHBoxLayout(tsInstances);
    instancesLayout->addWidget(vtInstances, 1);
    instancesLayout->addLayout(listButtons);

    pcInforms = new QTabWidget(tsProfileConfig);
    pcInforms->setObjectName("pcInforms");
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i) {
        auto* tab = new QWidget(pcInforms);
        tab->setObjectName(QStringLiteral("tsInform%1").arg(i + 1));
        auto* page = new TXrayInformCfgFrame(tab);
        page->setObjectName(QStringLiteral("XrayInformCfgFrame%1").arg(i));
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->addWidget(page);
        pcInforms->addTab(tab, LangText(1485, (" " + std::to_string(i + 1)).c_str()));
        // EditSelected works on the selection of vtInstances, not on the page's device; it relies
        // on SynchroniseSelection having brought the two in line.
        page->OnInstanceDoubleClicked = [this](TXrayInformCfgFrame&, IXrayDeviceInstance*) { ShowingErrors([this] { EditSelected(); }); };
        page->OnInstanceSelected = [this](TXrayInformCfgFrame& Page, IXrayDeviceInstance* Instance) {
            SynchroniseSelection(&Page, Instance);
        };
        // A page has changed its profile in working_ by itself. The tab picture depends on whether
        // the page has a module and the tree's "X" marks on the profiles, so both are renewed.
        page->OnProfileChanged = [this](TXrayInformCfgFrame&, IXrayDeviceInstance*) {
            RefreshTabPictures();
            vtInstances->Repaint();
            changed_ = true;
        };
        // A test of the profile also counts as a change, so OK saves and Cancel asks.
        page->OnProfileTested = [this](TXrayInformCfgFrame&) { changed_ = true; };
        page->RunTestForm = sources_.RunTestForm;
        Pages[static_cast<size_t>(i)] = page;
    }
    auto* profileLayout = new QVBoxLayout(tsProfileConfig);
    profileLayout->addWidget(pcInforms);

    bnImport = DialogButton("document-open", LangText(433, "..."), "bnImport", this);
    bnExport = DialogButton("document-save-as", LangText(907), "bnExport", this);
    // Text 3 is "About %s"; the button opens the list of installed drivers, so it says that.
    bnInfo = DialogButton("help-about", LangText(1598, "..."), "bnInfo", this);
    bnDetect = DialogButton("edit-find", QStringLiteral("&Detect"), "bnDetect", this);
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    // Copied and not moved out of sources_, because the dialogs opened later need it too.
    HelpBtn = MakeHelpButton(LangText(29), sources_.ShowHelp, this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {bnImport, bnExport, bnInfo, bnDetect}) buttons->addWidget(button);
    buttons->addStretch(1);
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Qt does not support exceptions leaving a slot, and several of these handlers throw on
    // failure, so they run inside ShowingErrors.
    connect(bnAdd, &QPushButton::clicked, this, [this] { ShowingErrors([this] { AddClicked(); }); });
    connect(bnEdit, &QPushButton::clicked, this, [this] { ShowingErrors([this] { EditSelected(); }); });
    connect(bnDelete, &QPushButton::clicked, this, [this] { ShowingErrors([this] { DeleteSelected(); }); });
    connect(bnDetect, &QPushButton::clicked, this, [this] { ShowingErrors([this] { DetectClicked(); }); });
    connect(bnExport, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ExportClicked(); }); });
    connect(bnImport, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ImportClicked(); }); });
    connect(bnInfo, &QPushButton::clicked, this, [this] {
        // folder_ is read at the click, not now: ShowForLocation sets it after the constructor has
        // run.
        ShowingErrors([this] { TXrayModulesInfoDlg(sources_.Program, this, sources_.ShowHelp).ShowForFolder(folder_); });
    });
    connect(vtInstances, &QTreeWidget::itemSelectionChanged, this, [this] {
        SynchroniseSelection(vtInstances, vtInstances->SelectedInstance());
    });
    connect(vtInstances, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int Column) {
        // A press in a profile column already switches the assignment in CellPressed, so a double
        // click there must not open the device's dialog as well.
        if (Column < kProfileColumn) ShowingErrors([this] { EditSelected(); });
    });
    connect(pcInforms, &QTabWidget::currentChanged, this, [this](int Index) {
        // Turning to another tab selects that page's device in the tree. The index is -1 when
        // there is no tab.
        if (Index >= 0 && Index < TMxXRayModuleManager::InformCount)
            SynchroniseSelection(pcInforms, Pages[static_cast<size_t>(Index)]->SelectedInstance());
    });

    PageControl->setCurrentWidget(tsInstances);
    pcInforms->setCurrentIndex(0);
    // Must exist before ReloadLists adds nodes, since FillNode and Less reach into it through
    // HeldBy.
    working_ = std::make_unique<TMxXRayModuleManager>(&sources_.Settings);
    ReloadLists(true, false);
}

TXrayConfigDlg::~TXrayConfigDlg()
{
    // The nodes and pages let go of the devices before the manager they belong to is destroyed.
    CloseLists();
    working_.reset();
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

int TXrayConfigDlg::ShowForLocation(const std::string& Folder)
{
    folder_ = Folder;
    return exec();
}

void TXrayConfigDlg::ClearPages()
{
    for (TXrayInformCfgFrame* page : Pages) page->Clear();
}

void TXrayConfigDlg::CloseLists()
{
    vtInstances->clear();
    ClearPages();
}

void TXrayConfigDlg::ShowProfiles()
{
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i) Pages[static_cast<size_t>(i)]->ShowProfile(*working_, i);
    // Comes after the pages are filled, because the pictures ask the pages whether they have a
    // module.
    RefreshTabPictures();
}

void TXrayConfigDlg::RefreshTabPictures()
{
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i)
        pcInforms->setTabIcon(i, ProfileIcon(i + 1, Pages[static_cast<size_t>(i)]->HasModule()));
}

// Builds the tree and pages anew from working_, after taking a fresh copy of the program's manager
// if CopyFromProgram is set. It ends with changed_ false, so a caller that has just altered
// working_ must set changed_ again afterwards, as the detection and the imports do.
void TXrayConfigDlg::ReloadLists(bool CopyFromProgram, bool KeepTab)
{
    // Emptied first: Assign below replaces what the nodes and pages show.
    CloseLists();
    if (!KeepTab) pcInforms->setCurrentIndex(0);
    if (CopyFromProgram) working_->Assign(sources_.Program);
    for (int m = 0; m < working_->GetModuleCount(); ++m) {
        IXRayModule* module = working_->GetModule(m);
        const int32_t count = module->GetDeviceInstanceCount();
        for (int32_t i = 0; i < count; ++i)
            if (const IntfPtr<IXrayDeviceInstance> instance = module->GetDeviceInstance(i)) vtInstances->AddNode(instance);
    }
    ShowProfiles();
    // The list returns to the first column, ascending, whatever column the user had sorted by.
    vtInstances->SortAscending(0);
    changed_ = false;
}

bool TXrayConfigDlg::HeldBy(int Profile, IXrayDeviceInstance& Instance)
{
    int32_t position = 0;
    // The match goes by instance ID; the position found is not needed here. Profile counts from 0.
    return working_->GetInformConfig(Profile).FindInstance(Instance.GetInstanceID(), position);
}

void TXrayConfigDlg::FillNode(TInstanceNode& Node)
{
    IXrayDeviceInstance& instance = *Node.Instance;
    // Descriptions come from the modules and their settings: shown as plain text.
    Node.setText(0, QString::fromStdString(ConnectionText(instance)));
    Node.setText(1, QString::fromStdString(ModuleText(instance, false)));
    Node.setText(2, QString::fromStdString(instance.GetDescription()));
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i) {
        // A device in the first and third profile gets its "X" in columns 3 and 5.
        Node.setText(kProfileColumn + i, HeldBy(i, instance) ? QStringLiteral("X") : QString());
        Node.setTextAlignment(kProfileColumn + i, Qt::AlignCenter);
    }
}

bool TXrayConfigDlg::Less(int Column, IXrayDeviceInstance& A, IXrayDeviceInstance& B)
{
    switch (Column) {
    case 0: return ConnectionText(A) < ConnectionText(B);
    // Ordered by the module name, while the cell shows the module description.
    case 1: return ModuleText(A, true) < ModuleText(B, true);
    case 2: return A.GetDescription() < B.GetDescription();
    // Devices the profile holds come before those it does not. When both or neither are held the
    // result is false in either direction, which makes them equal, as the sort requires.
    default: return HeldBy(Column - kProfileColumn, A) && !HeldBy(Column - kProfileColumn, B);
    }
}

// Brings the tree and the profile pages to the same device, starting from the one the user
// touched, which is Source.
void TXrayConfigDlg::SynchroniseSelection(const QObject* Source, IXrayDeviceInstance* Instance)
{
    // Selecting a node or changing the tab below sends signals that lead back here; while
    // synchronising_ is set those calls end at once. A null Instance, as from a cleared list,
    // leaves the other selections alone.
    if (synchronising_ != nullptr || Instance == nullptr) return;
    synchronising_ = Source;
    if (Source != vtInstances) vtInstances->SelectNode(vtInstances->NodeOf(Instance));
    if (Source != pcInforms) {
        const int current = pcInforms->currentIndex();
        // The page in front is tried first, so the tab changes only when that page lacks the
        // device. A device in profiles 1 and 4 leaves tab 4 in front if it is open; from tab 2 the
        // search goes to tab 1.
        if (current < 0 || !Pages[static_cast<size_t>(current)]->SelectInstance(Instance))
            for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i)
                if (Pages[static_cast<size_t>(i)]->SelectInstance(Instance)) {
                    pcInforms->setCurrentIndex(i);
                    break;
                }
    }
    synchronising_ = nullptr;
}

// Switches the device of the row in or out of the profile whose column was pressed.
void TXrayConfigDlg::CellPressed(QTreeWidgetItem* Item, int Column)
{
    // A press beside the rows gives a null item and one beside the columns gives -1; both end
    // here, as do the text columns 0 to 2.
    if (Item == nullptr || Column < kProfileColumn || Column >= kProfileColumn + TMxXRayModuleManager::InformCount) return;
    IXrayDeviceInstance* instance = static_cast<TInstanceNode*>(Item)->Instance.get();
    // Column 5 is profile index 2.
    TInformConfig& profile = working_->GetInformConfig(Column - kProfileColumn);
    int32_t position = 0;
    if (profile.FindInstance(instance->GetInstanceID(), position)) {
        profile.RemoveInstance(instance->GetInstanceID());
    } else {
        // The profile's earlier choice about automatic acquisition is dropped when a device is
        // added this way; removing a device leaves it alone.
        profile.EnableAutoAcquire = OptionNotSet;
        profile.AssignInstance(instance, -1);
    }
    // The tree takes its marks and the pages their contents from the profiles, so both are shown
    // anew after either change.
    vtInstances->Repaint();
    ShowProfiles();
    changed_ = true;
}

void TXrayConfigDlg::AddClicked()
{
    TXrayDevInstNewDlg dialog(this, sources_.ShowHelp);
    int32_t profile = -1;
    IntfPtr<IXrayDeviceInstance> instance;
    // A cancelled dialog, or a confirmed one that gives no instance, leaves the lists and changed_
    // as they are.
    if (!dialog.Execute(*working_, profile, instance) || !instance) return;
    vtInstances->SelectNode(vtInstances->AddNode(instance));
    ShowProfiles();
    changed_ = true;
    // profile keeps its starting value -1 unless the dialog sets it; the tab then stays where it
    // is.
    if (profile >= 0) pcInforms->setCurrentIndex(profile);
}

void TXrayConfigDlg::EditSelected()
{
    // An own reference, so the device outlives any change to the tree while its dialog is open.
    const IntfPtr<IXrayDeviceInstance> instance(vtInstances->SelectedInstance());
    if (!instance) return;
    TInstanceAssignments assignments{};
    // The dialog works on this local copy of the assignments; they go back into working_ only when
    // it is confirmed.
    working_->GetInstanceAssignments(instance.get(), assignments);
    try {
        if (instance->ShowConfigDialog(1, assignments)) {
            working_->SetInstanceAssignments(instance.get(), assignments);
            // The pages show the assignments just changed.
            ShowProfiles();
            vtInstances->Repaint();
            changed_ = true;
        }
    } catch (...) {
        // The stop is queued whether the dialog is confirmed, cancelled or throws; the exception
        // then goes on to ShowingErrors in the caller.
        instance->QueueStopDevice();
        throw;
    }
    instance->QueueStopDevice();
}

void TXrayConfigDlg::DeleteSelected()
{
    const QList<QTreeWidgetItem*> selected = vtInstances->selectedItems();
    if (selected.isEmpty()) return;
    // Taken before the node is deleted below: the node gives up its reference, and the module
    // still needs the instance afterwards.
    IntfPtr<IXrayDeviceInstance> instance = static_cast<TInstanceNode*>(selected.first())->Instance;
    // The pages must not show the device any more when its module deletes it; ShowProfiles fills
    // them again after that.
    ClearPages();
    vtInstances->DeleteSelectingNeighbour(selected.first());
    if (const IntfPtr<IXRayModule> module = instance->GetModule()) module->DeleteDeviceInstance(instance);
    ShowProfiles();
    changed_ = true;
}

// Lets each module look for its devices, with the first profile that is free or already its own.
// If profile 1 belongs to module A and profile 2 is empty, A searches for profile 1 and B for
// profile 2.
void TXrayConfigDlg::DetectClicked()
{
    for (int m = 0; m < working_->GetModuleCount(); ++m) {
        IXRayModule* module = working_->GetModule(m);
        const std::string name = module->GetModuleName();
        for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i) {
            TInformConfig& profile = working_->GetInformConfig(i);
            // A module that finds all profiles taken by others is not asked at all.
            if (!profile.ModuleName.empty() && !SameText(profile.ModuleName, name)) continue;
            if (module->DetectDevices(&profile)) changed_ = true;
            // Ends the search for a profile, not the detection: the module is asked once, whether
            // it found a device or not.
            break;
        }
    }
    // Edits made before the detection also leave changed_ set; the lists are then rebuilt even if
    // nothing was detected, and the edits remain in working_.
    if (!changed_) return;
    ReloadLists(false, true);
    // ReloadLists has just cleared the mark.
    changed_ = true;
}

std::string TXrayConfigDlg::ChooseFile(QFileDialog& Dialog)
{
    // An empty string stands for a cancelled dialog; the callers test for it.
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return {};
    return Dialog.selectedFiles().first().toStdString();
}

void TXrayConfigDlg::ExportClicked()
{
    // Made at the first export and kept, so a later one starts with the folder and choices of the
    // last.
    if (!saveDialog_) {
        saveDialog_ = std::make_unique<QFileDialog>(this);
        saveDialog_->setObjectName("SaveDialog");
        saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog_->setDefaultSuffix(kExportExtension);
        saveDialog_->setNameFilter(QStringLiteral("MX export files (*.mxe)"));
        saveDialog_->setOption(QFileDialog::DontUseNativeDialog);
    }
    const std::string file = ChooseFile(*saveDialog_);
    if (file.empty()) return;
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    // Written beside the chosen file and put in its place once complete: a failed export leaves
    // an earlier file as it was, and nothing of an earlier file stays in the new one.
    const std::string part = file + ".part";
    std::error_code ec;
    // A part file left by an interrupted export would otherwise be added to, and its old entries
    // would end up in the new file.
    fs::remove(part, ec);
    // Writing a module's configuration into a file marks it saved; the working copy still holds
    // those changes for the settings, so the marks are kept as they were.
    std::vector<bool> modified;
    for (int m = 0; m < working_->GetModuleCount(); ++m) modified.push_back(working_->GetModule(m)->IsModified());
    try {
        // The modules write into the file themselves, so they go first. The ini opened next reads
        // their sections, and its UpdateFile writes them out again with the profiles; opened
        // earlier, it would write the file without them.
        working_->SaveModuleConfigs(part);
        TMemIniFile ini(part);
        working_->SaveInformConfigs(ini);
        ini.UpdateFile();
    } catch (...) {
        fs::remove(part, ec);
        // The marks are put back on failure too, or a module already written would count as saved
        // and its changes could be missed on OK.
        for (int m = 0; m < working_->GetModuleCount(); ++m) working_->GetModule(m)->SetModified(modified[static_cast<size_t>(m)]);
        throw;
    }
    for (int m = 0; m < working_->GetModuleCount(); ++m) working_->GetModule(m)->SetModified(modified[static_cast<size_t>(m)]);
    // Replaces an existing file of that name. If that fails the part file is removed and the
    // chosen file has not been touched.
    fs::rename(part, file, ec);
    if (ec) {
        fs::remove(part, ec);
        throw Exception("Unable to write " + file);
    }
}

// Decides by the name first and opens only an "Orbenta.ini". "Backup.MXE" is an export and any
// other ini, such as "abc.ini", means driver settings. An "Orbenta.ini" without "UseXrayMx" in
// "Options" belongs to an older installation.
TXrayConfigDlg::TImportFile TXrayConfigDlg::KindOf(const std::string& FileName) const
{
    const fs::path path(FileName);
    if (SameText(path.extension().string(), std::string(".") + kExportExtension)) return TImportFile::Export;
    if (!SameText(path.filename().string(), "Orbenta.ini")) return TImportFile::DriverSettings;
    TMemIniFile ini(FileName);
    return ini.ReadBool("Options", "UseXrayMx", false) ? TImportFile::DriverSettings : TImportFile::OlderInstallation;
}

std::string TXrayConfigDlg::DriverSettingsFile(IXRayModule& Module, const std::string& FileName) const
{
    const fs::path library(Module.GetModuleFileName());
    // The module's library name with the extension ini, in the folder of the chosen file: for the
    // library "abc.dll" and the file "/data/Orbenta.ini" it is "/data/abc.ini".
    return (fs::path(FileName).parent_path() / library.filename()).replace_extension(".ini").string();
}

// The chooser's entry decides the way: 0 imports everything, 1 to 4 one profile, and a higher
// entry lets a module fetch from its own source without a file.
void TXrayConfigDlg::ImportClicked()
{
    TXrayImportDlg chooser(this, sources_.ShowHelp);
    const int current = pcInforms->currentIndex();
    chooser.Fill(*working_, current);
    if (chooser.exec() != QDialog::Accepted || chooser.SelectedIndex() < 0) return;
    const int entry = chooser.SelectedIndex();
    if (entry > TMxXRayModuleManager::InformCount) {
        // A module's own source, for the profile of the current tab.
        PageControl->setCurrentWidget(tsProfileConfig);
        const int index = chooser.SelectedNumber();
        // The chooser's number is used as the module's index in working_, so it is checked against
        // the module count first.
        if (index < 0 || index >= working_->GetModuleCount()) return;
        // With no tab in front the first profile is used.
        if (working_->GetModule(index)->DetectDevices(&working_->GetInformConfig(current < 0 ? 0 : current))) {
            ReloadLists(false, true);
            changed_ = true;
        }
        return;
    }
    // Kept after the first import, like the export dialog.
    if (!openDialog_) {
        openDialog_ = std::make_unique<QFileDialog>(this);
        openDialog_->setObjectName("OpenDialog");
        openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        openDialog_->setFileMode(QFileDialog::ExistingFile);
        openDialog_->setDefaultSuffix("ini");
        openDialog_->setNameFilter(QStringLiteral("Orbenta configuration files (*.ini *.mxe)"));
        openDialog_->setOption(QFileDialog::DontUseNativeDialog);
    }
    const std::string file = ChooseFile(*openDialog_);
    if (file.empty()) return;
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    const TImportFile kind = KindOf(file);
    // Worked out before anything is changed: if the older program file is missing, this throws
    // while working_ and the lists are still as they were.
    const std::string oldCode = kind == TImportFile::OlderInstallation ? OlderInstallationCode(file) : std::string();
    // Entry 3 is profile index 2.
    if (entry == 0) ImportAll(file, kind, oldCode);
    else ImportProfile(entry - 1, file, kind, oldCode);
}

// Reads the device code from the program file beside the chosen ini. No code means no import, so
// this throws instead of returning an empty string.
std::string TXrayConfigDlg::OlderInstallationCode(const std::string& FileName) const
{
    const fs::path program = FileIgnoringCase(fs::path(FileName).parent_path(), "Orbenta.exe");
    const std::string code = LowerCase(LoadDllString(program.string(), kOlderDriverCodeString));
    if (code.empty())
        throw Exception("\"" + FileName + "\" holds the settings of an older installation, but its program file \"" +
                        program.string() + "\" is missing or names no X-ray device: nothing was imported");
    return code;
}

// Finds the module by the present code but passes the old one on to it. Without such a module the
// import is only logged and Profile stays as it was; the callers carry on.
void TXrayConfigDlg::ImportOlderSettings(TInformConfig& Profile, const std::string& FileName, const std::string& OldCode)
{
    IXRayModule* module = working_->FindModuleByCode(OlderDriverModuleCode(OldCode));
    if (module == nullptr) {
        CoreLogMessage("No X-ray driver for the older installation's device code " + OldCode, lcDevice, llInfo);
        return;
    }
    // The chosen file is the folder's "Orbenta.ini", whatever the case of its name. The module
    // hears the device code as the older installation knew it.
    module->LoadXraySettings(&Profile, FileName, OldCode);
    // The module's tooth status was replaced: it is saved with the devices on OK.
    module->SetModified(true);
}

void TXrayConfigDlg::ImportAll(const std::string& FileName, TImportFile Kind, const std::string& OldCode)
{
    // The lists are emptied before the configurations of the modules are replaced beneath them.
    CloseLists();
    pcInforms->setCurrentIndex(0);
    if (Kind == TImportFile::OlderInstallation) {
        // An older installation has settings for one configuration, which goes into the first
        // profile; the other three are left alone.
        ImportOlderSettings(working_->GetInformConfig(0), FileName, OldCode);
    } else {
        if (Kind == TImportFile::Export) {
            CoreLogMessage("Importing from Mx export file", lcDevice, llInfo);
            // An export holds all modules in one file; otherwise, below, each module has an ini of
            // its own beside the chosen one.
            working_->LoadModuleConfigs(FileName);
        } else {
            CoreLogMessage("Importing from Mx Orbenta", lcDevice, llInfo);
            for (int m = 0; m < working_->GetModuleCount(); ++m) {
                IXRayModule* module = working_->GetModule(m);
                working_->LoadModuleConfig(module, DriverSettingsFile(*module, FileName), nullptr, true);
            }
        }
        // Reading a configuration marks a module saved; what it read is not in the settings yet.
        for (int m = 0; m < working_->GetModuleCount(); ++m) working_->GetModule(m)->SetModified(true);
        TMemIniFile ini(FileName);
        // Follows the modules, whose devices the profiles refer to.
        working_->LoadInformConfigs(ini, true);
        for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i) working_->GetInformConfig(i).Normalize();
    }
    ReloadLists(false, true);
    // Set after ReloadLists, which clears it.
    changed_ = true;
}

void TXrayConfigDlg::ImportProfile(int Profile, const std::string& FileName, TImportFile Kind, const std::string& OldCode)
{
    // Brings the page that is about to change to the front.
    pcInforms->setCurrentIndex(Profile);
    PageControl->setCurrentWidget(tsProfileConfig);
    TInformConfig& profile = working_->GetInformConfig(Profile);
    if (Kind == TImportFile::OlderInstallation) {
        ImportOlderSettings(profile, FileName, OldCode);
    } else {
        TMemIniFile ini(FileName);
        // Takes the profile of the same number from the file: an import into the third profile
        // reads the file's third one.
        profile.LoadFromIni(ini, InformSectionName(Profile), false);
        // The profile has to be loaded before this, since its ModuleName decides which module's
        // configuration is read. If no such module is loaded, the profile is taken over without
        // device settings.
        if (const IntfPtr<IXRayModule> module = working_->FindModuleByName(profile.ModuleName)) {
            const std::string source = Kind == TImportFile::Export ? FileName : DriverSettingsFile(*module, FileName);
            working_->LoadModuleConfig(module.get(), source, &profile, false);
            // As in ImportAll, the settings just read are not stored yet, so the module must count
            // as modified for OK to save it.
            module->SetModified(true);
        }
    }
    profile.Normalize();
    ReloadLists(false, true);
    changed_ = true;
}

bool TXrayConfigDlg::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vtInstances->viewport() && Event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(Event);
        if (press->button() == Qt::LeftButton) {
            const QPoint at = press->position().toPoint();
            // The item and column under the pointer may be null and -1; CellPressed sorts these
            // out.
            ShowingErrors([&] { CellPressed(vtInstances->itemAt(at), vtInstances->columnAt(at.x())); });
        }
        // Passes the press on, so the tree still selects the row.
        return false;
    }
    if (Watched == vtInstances && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        ShowingErrors([this] { DeleteSelected(); });
        // The key ends here and does not reach the tree.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Saves when something changed and closes; an unchanged dialog closes without touching the
// program's manager.
void TXrayConfigDlg::accept()
{
    try {
        // A module can be modified without any handler here setting changed_, so the modules are
        // asked as well.
        changed_ = changed_ || working_->IsAnyModuleModified();
        if (changed_) {
            const IntfPtr<IInterface> hourglass = AutoHourGlass();
            // The copy is taken over first because the two saves below write from the program's
            // manager, not from working_. The toolbar is refreshed last, when the new profiles are
            // in place.
            sources_.Program.Assign(*working_);
            sources_.Program.SaveModuleConfigsToSettings(true, "");
            if (const std::unique_ptr<TCustomIniFile> informs = OpenInformsIni()) {
                sources_.Program.SaveInformConfigs(*informs);
                informs->UpdateFile();
            }
            if (sources_.UpdateXrayButtons) sources_.UpdateXrayButtons();
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        // Stays open after a failure with working_ and the lists intact, so OK can be tried again.
        return;
    }
    CloseLists();
    QDialog::accept();
}

// Escape and the window's close button come here too, as QDialog routes both through reject. Any
// answer but Yes keeps the dialog open with its changes.
void TXrayConfigDlg::reject()
{
    changed_ = changed_ || working_->IsAnyModuleModified();
    if (changed_ && MessageDlg("Are you sure you want to cancel?\r\nChanges will be lost", TMsgDlgType::mtWarning,
                               {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    CloseLists();
    QDialog::reject();
}

}  // namespace orbenta
