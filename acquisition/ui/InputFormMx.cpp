/*
 * Runs the X-ray input dialog: it builds the controls, starts exposures through the module manager
 * and switches between tooth chart and image view. The constructor fills the controls from
 * settings and configuration and registers the event sink last; showEvent then prepares the
 * temporary folder and may start the first exposure. Menu items, toolbar buttons and the foot
 * pedal meet in XrayCommand and InsertBtnClick, while the manager reports back through the device
 * events. Ways out pass through CloseBtnClick or closeEvent to done, whose FormClose does its work
 * once, guarded by closed_. The code relies on the current module being possibly null and asks for
 * it anew at each use.
 */
#include "acquisition/ui/InputFormMx.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "acquisition/inform/InformOptions.h"
#include "acquisition/inform/InformRules.h"
#include "acquisition/interfaces/MxBlock.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InformChartHost.h"
#include "acquisition/ui/InformImages.h"
#include "acquisition/ui/InputFormMxParts.h"
#include "acquisition/ui/XRayDevicePanels.h"
#include "foundation/util/FileUtils.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/ProgramSound.h"
#include "foundation/util/SystemFolders.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3ToothStatus.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

namespace fs = std::filesystem;

// Used by the banner and by XrayCommand's message, so that both say the same.
constexpr const char* NoXrayDeviceText = "No X-ray device is set up for this workstation";

using input_form_mx::Caption;
using input_form_mx::ComputerIni;
using input_form_mx::Log;
using input_form_mx::RoleConfigurationOptions;
using input_form_mx::RoleSave;

// User-role function of the form's import command.
constexpr int32_t RoleImportImageFile = 3007;

QAction* NewAction(QObject* Parent, const char* Name, const QString& Text, const char* Icon = nullptr)
{
    auto* action = new QAction(Text, Parent);
    // The object name is more than a label: ApplyRoles and EnterSettingsMode find actions by it,
    // so renaming one here means renaming it there.
    action->setObjectName(Name);
    if (Icon != nullptr) action->setIcon(QIcon::fromTheme(Icon));
    return action;
}

// A toolbar button with the caption and hint of a language text "caption|hint".
QAction* NewButton(QObject* Parent, const char* Name, int32_t TextId, const char* Icon)
{
    const QString text = QString::fromStdString(GetLangStr(TextId));
    QAction* action = NewAction(Parent, Name, text.section('|', 0, 0), Icon);
    // Takes everything after the first bar, so a hint may hold further bars; a text without a bar
    // gives an empty tooltip.
    action->setToolTip(text.section('|', 1));
    return action;
}

// The image commands' operation codes.
struct TImageCommand {
    const char* Item;
    int32_t ItemText;
    const char* Button;
    int32_t ButtonText;
    const char* Icon;
    QKeyCombination Key;
    int32_t Operation;  // 0: copy
};

}  // namespace

std::string InformTempFolder() { return SystemFolderPath(TSystemFolder::UserCache) + "/Orbenta/informtemp"; }

// Leaves Folder existing, empty and open to the current user alone, or returns false. An existing
// folder is checked, narrowed to mode 0700 and emptied; a missing one is created with that mode
// from the start.
bool PrepareInformTempFolder(const std::string& Folder)
{
    struct stat info {};
    // lstat describes a link itself and does not follow it, so a link to a folder fails the
    // S_ISDIR test below.
    if (::lstat(Folder.c_str(), &info) == 0) {
        // Only a folder of our own is emptied: never one reached through a link or left by another user.
        if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
        if (::chmod(Folder.c_str(), 0700) != 0) return false;
        return DeleteDirContents(Folder, true);
    }
    std::error_code error;
    // The error is not looked at, because mkdir below fails anyway when the parent folder is
    // missing. mkdir also fails when something with that name has appeared since the lstat, so
    // true means the folder was made here.
    fs::create_directories(fs::path(Folder).parent_path(), error);
    return ::mkdir(Folder.c_str(), 0700) == 0;
}

TInputFormMx::TInputFormMx(QWidget* Owner, bool SavingDisabled, TMxXRayModuleManager& Manager, int32_t OpeningMode,
                           IXrayHost& Host)
    : QDialog(Owner), manager_(Manager), host_(Host), savingDisabled_(SavingDisabled), openingMode_(OpeningMode)
{
    openedAt_ = Now();
    current_ = TPhotoData::CreateEmpty(GlobalLangManager.get());
    BuildControls();
    if (const std::unique_ptr<TCustomIniFile> ini = ComputerIni())
        footpedalEnabledItem_->setChecked(ini->ReadBool("FootPedal", "FootpedalStartsXray", false));
    // Each configuration keeps a placement of its own.
    setObjectName(QString("InputFormMx%1").arg(manager_.GetCurrentInformIndex() + 1));
    resize(784, 692);
    patient_ = host_.OpenPatient();
    current_->ClinicId = patient_.ClinicID;
    current_->PatientId = patient_.PatientID;
    current_->FirstName = patient_.FirstName;
    current_->LastName = patient_.LastName;
    // Only OptionOn ticks an option; any other stored value shows as off. Without a configuration
    // the three items stay as BuildControls left them.
    if (const TInformConfig* config = manager_.GetCurrentInformConfig()) {
        multiImageItem_->setChecked(config->EnableMultiImage == OptionOn);
        autoSaveEnabledItem_->setChecked(config->EnableAutoSave == OptionOn);
        askImageDateItem_->setChecked(config->EnableAskImageDate == OptionOn);
    }
    // Set explicitly, because setChecked emits toggled only on a change: an option that stays off
    // would otherwise leave the panel visible.
    multiImgPanel_->setVisible(multiImageItem_->isChecked());
    if (host_.Settings().DisableDigitalXray) {
        xrayNormalItem_->setVisible(false);
        xraySep_->setVisible(false);
        xrayNormalBtn_->setVisible(false);
    }
    UpdateNoDeviceBanner();
    ApplyRoles();
    EnableImageCommands(false);
    EnableSaving(false);
    UpdatePasteCommands();
    // The former handler is kept, and the destructor puts it back. The new one captures this, so
    // it must not stay registered longer than the form lives.
    previousPedalHandler_ = host_.ExchangeFootPedalHandler([this](uint32_t Bits) { FootPedal(Bits); });
    if (const std::unique_ptr<TCustomIniFile> ini = ComputerIni()) {
        brOffset_->SetOffset(ini->ReadInteger(ConfigurationSection(), "BrightnessOffset", 0));
        // The slider runs opposite to the offset: an offset of 15 puts it at -15. The value is
        // read back from brOffset_, so the slider follows what was taken over there and not the
        // raw entry of the ini file.
        digoraBrOffsetTb_->setValue(-brOffset_->Offset());
    }
    UpdateCaption();
    LoadImageSequences();
    FillSequenceBox();
    // From here on a change of the foot pedal option is written to the ini file. While creating_
    // was set, the handler returned early, so loading the option did not write it back.
    creating_ = false;
    InformDevicesChanged();
    // Comes last, because the event methods use the buttons, labels and timer at once, without
    // testing whether they exist.
    manager_.SetEventsSink(this, static_cast<TObHandle>(this));
}

TInputFormMx::~TInputFormMx()
{
    // The manager lets go of the form first, so no device event reaches it while the members below
    // are being taken apart.
    manager_.ClearEventsSink();
    host_.ExchangeFootPedalHandler(std::move(previousPedalHandler_));
    host_.EndInputFormScans();
    // The list and the display let go of the records before they are freed.
    multiImgLb_->Clear();
    bitWindow_->CloseDib();
    entries_.clear();
    if (OnDestroyed) OnDestroyed();
}

void TInputFormMx::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    mainMenu_ = new QMenuBar(this);
    mainMenu_->setObjectName("MainMenu");
    layout->setMenuBar(mainMenu_);
    QMenu* imageMenu = mainMenu_->addMenu(Caption(14));
    imageMenu->setObjectName("ImageMenu");

    xrayNormalItem_ = NewAction(this, "XrayNormalItem", Caption(237), "camera-photo");
    xrayNormalItem_->setShortcut(Qt::Key_F12);
    QAction* multiItem = NewAction(this, "XrayMultiItem", Caption(1268));
    multiItem->setShortcut(Qt::Key_F11);
    QAction* quickItem = NewAction(this, "XrayQuickItem", Caption(1269));
    quickItem->setShortcut(Qt::Key_F10);
    simulationTriggerItem_ = NewAction(this, "SimulationTriggerItem", QStringLiteral("Simulation trigger"));
    simulationTriggerItem_->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_F8);
    simulationTriggerItem_->setVisible(false);
    imageMenu->addActions({xrayNormalItem_, multiItem, quickItem, simulationTriggerItem_});
    xraySep_ = imageMenu->addSeparator();
    xraySep_->setObjectName("XraySep");
    autoSaveEnabledItem_ = NewAction(this, "AutoSaveEnabledItem", Caption(409));
    multiImageItem_ = NewAction(this, "MultiImageItem", Caption(1149));
    footpedalEnabledItem_ = NewAction(this, "FootpedalEnabledItem", Caption(531));
    askImageDateItem_ = NewAction(this, "AskImageDateItem", Caption(1003));
    // The items become checkable before the constructor ticks them; setChecked has no effect on an
    // action that is not checkable.
    for (QAction* option : {autoSaveEnabledItem_, multiImageItem_, footpedalEnabledItem_, askImageDateItem_}) {
        option->setCheckable(true);
        imageMenu->addAction(option);
    }
    imageMenu->addSeparator();
    saveCloseItem_ = NewAction(this, "SaveCloseItem", Caption(1063), "document-save");
    saveCloseItem_->setShortcut(Qt::Key_F7);
    saveItem_ = NewAction(this, "SaveItem", Caption(211), "document-save");
    saveItem_->setShortcut(Qt::Key_F8);
    QAction* exitItem = NewAction(this, "ExitItem", Caption(9), "application-exit");
    exitItem->setShortcut(Qt::Key_F9);
    imageMenu->addActions({saveCloseItem_, saveItem_, exitItem});
    // The numbers 0, 1 and 2 are the modes handed to XrayCommand; the toolbar buttons further down
    // use the same ones and must stay in step with these.
    connect(xrayNormalItem_, &QAction::triggered, this, [this] { XrayCommand(0); });
    connect(multiItem, &QAction::triggered, this, [this] { XrayCommand(1); });
    connect(quickItem, &QAction::triggered, this, [this] { XrayCommand(2); });
    connect(exitItem, &QAction::triggered, this, [this] { CloseBtnClick(); });
    connect(saveItem_, &QAction::triggered, this, [this] { InsertBtnClick(); });
    connect(saveCloseItem_, &QAction::triggered, this, [this] { InsertBtnClick(true); });
    // The manager queues the simulated exposure only while simulation is on and a module is current.
    connect(simulationTriggerItem_, &QAction::triggered, this, [this] { manager_.TriggerSimulation(); });
    connect(footpedalEnabledItem_, &QAction::toggled, this, [this](bool Checked) {
        if (creating_) return;
        if (const std::unique_ptr<TCustomIniFile> ini = ComputerIni()) {
            ini->WriteBool("FootPedal", "FootpedalStartsXray", Checked);
            ini->UpdateFile();
        }
    });
    // The options belong to the configuration: what the user changes is saved at once.
    connect(multiImageItem_, &QAction::toggled, this, [this](bool Checked) {
        // With the option off, the panel and its delete button stay as long as images are still
        // held, so switching it off does not put them out of the user's reach.
        multiImgPanel_->setVisible(Checked || MultiImageCount() > 0);
        deleteMiBtn_->setVisible(Checked || MultiImageCount() > 0);
    });
    // triggered follows only the user's own choice, while toggled also follows setChecked. Saving
    // hangs on triggered, so ticking the item from the configuration in the constructor does not
    // save that configuration again; the visibility above has to follow both.
    connect(multiImageItem_, &QAction::triggered, this, [this](bool Checked) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) {
            config->SetEnableMultiImage(Checked);
            SaveConfiguration();
        }
    });
    connect(autoSaveEnabledItem_, &QAction::triggered, this, [this](bool Checked) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) {
            config->SetEnableAutoSave(Checked);
            SaveConfiguration();
        }
    });
    connect(askImageDateItem_, &QAction::triggered, this, [this](bool Checked) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) {
            config->EnableAskImageDate = Checked ? OptionOn : OptionOff;
            SaveConfiguration();
        }
    });

    mainToolbar_ = new QToolBar(this);
    mainToolbar_->setObjectName("MainToolbar");
    xrayNormalBtn_ = NewAction(mainToolbar_, "XrayNormalBtn", Caption(124), "camera-photo");
    xrayNormalBtn_->setToolTip(QString::fromStdString(GetLangStr(124)).section('|', 1));
    QAction* multiBtn = NewAction(mainToolbar_, "XrayMultiBtn", Caption(31), "camera-photo");
    QAction* quickBtn = NewAction(mainToolbar_, "XrayQuickBtn", Caption(32), "camera-photo");
    multiBtn->setVisible(false);
    quickBtn->setVisible(false);
    QAction* saveBtn = NewButton(mainToolbar_, "SaveBtn", 1057, "document-save");
    QAction* saveCloseBtn = NewButton(mainToolbar_, "SaveCloseBtn", 1064, "document-save-as");
    mainToolbar_->addActions({saveBtn, saveCloseBtn, xrayNormalBtn_, multiBtn, quickBtn});
    connect(xrayNormalBtn_, &QAction::triggered, this, [this] { XrayCommand(0); });
    connect(multiBtn, &QAction::triggered, this, [this] { XrayCommand(1); });
    connect(quickBtn, &QAction::triggered, this, [this] { XrayCommand(2); });
    connect(saveBtn, &QAction::triggered, this, [this] { InsertBtnClick(); });
    connect(saveCloseBtn, &QAction::triggered, this, [this] { InsertBtnClick(true); });
    xrayMultiBtn_ = multiBtn;
    xrayQuickBtn_ = quickBtn;
    // Needs the main toolbar, the menu named ImageMenu and xraySep_, since it adds buttons to the
    // first and inserts the import item into the second before the third.
    BuildImageCommands(*mainMenu_->addMenu(Caption(123)));
    QMenu* viewMenu = mainMenu_->addMenu(Caption(33));
    viewMenu->setObjectName("ViewMenu");
    QMenu* toolsMenu = mainMenu_->addMenu(Caption(27));
    toolsMenu->setObjectName("ToolsMenu");
    BuildDeviceControls(*imageMenu, *viewMenu);
    layout->addWidget(mainToolbar_);

    auto* hintPanel = new QFrame(this);
    hintPanel->setObjectName("MainHintPanel");
    auto* hintLayout = new QHBoxLayout(hintPanel);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    devicePanels_ = new TModManXRayDevicePanels(hintPanel);
    hintLayout->addWidget(devicePanels_);
    hintPanel->setFixedHeight(22);
    layout->addWidget(hintPanel);
    BuildNoDeviceBanner(*layout);

    auto* middle = new QHBoxLayout;
    BuildToothChart(*viewMenu, *toolsMenu);
    QAction* configureItem = toolsMenu->addAction(QIcon::fromTheme("preferences-system"), Caption(296) + "...");
    configureItem->setObjectName("ConfigureItem");
    connect(configureItem, &QAction::triggered, this, [this] { ConfigureItemClick(); });
    BuildSourceCommands(*imageMenu, *toolsMenu);
    imagePanel_ = new QFrame(this);
    imagePanel_->setObjectName("ImagePanel");
    auto* imageLayout = new QVBoxLayout(imagePanel_);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    bitWindow_ = new TO3BitmapWindow(imagePanel_);
    bitWindow_->setObjectName("BitWindow");
    // A click into the picture keeps it from being saved automatically. The timer is created only
    // at the end of this method, which is early enough, as the handler runs on a click and not
    // before.
    bitWindow_->OnClick = [this](TO3BitmapWindow&) {
        Log("Bitwindow clicked: Stopping autosave timer");
        autoSaveTimer_->stop();
    };
    closeImageBtn_ = new QPushButton(QIcon::fromTheme("window-close"), QString(), imagePanel_);
    closeImageBtn_->setObjectName("CloseImageBtn");
    // A caption may hold an ampersand marking its access key; a tooltip would show it as a
    // character, so it is removed.
    closeImageBtn_->setToolTip(Caption(371).remove('&'));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in one of the
    // line edits could press one. The form's other buttons are switched off in the same way.
    closeImageBtn_->setAutoDefault(false);
    connect(closeImageBtn_, &QPushButton::clicked, this, [this] { CloseImageBtnClick(); });
    imageLayout->addWidget(closeImageBtn_, 0, Qt::AlignRight);
    imageLayout->addWidget(bitWindow_, 1);
    imagePanel_->hide();
    multiImgPanel_ = new QFrame(this);
    multiImgPanel_->setObjectName("MultiImgPanel");
    auto* multiLayout = new QVBoxLayout(multiImgPanel_);
    multiImgLb_ = new TO3PhotoListBox(multiImgPanel_);
    multiImgLb_->setObjectName("MultiImgLb");
    multiImgLb_->SetSorted(false);
    multiImgLb_->SetThumbWidth(host_.Settings().XrayThumbWidth);
    multiImgLb_->OnSelectionChange = [this] {
        // A press may start dragging the entry onto the chart: the click shows it instead.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) return;
        if (!selectingEntry_ && multiImgLb_->ItemIndex() >= 0) ShowMultiImage(multiImgLb_->ItemIndex());
    };
    // Takes over the mouse selections passed by above: with the left button down the selection
    // handler returns, and the finished click shows the entry. Selection by keyboard happens
    // without a button and is served above. While selectingEntry_ is set, neither handler shows
    // anything.
    connect(multiImgLb_, &QAbstractItemView::clicked, this, [this](const QModelIndex& Index) {
        if (!selectingEntry_) ShowMultiImage(Index.row());
    });
    deleteMiBtn_ = new QPushButton(QIcon::fromTheme("edit-delete"), Caption(613), multiImgPanel_);
    deleteMiBtn_->setObjectName("DeleteMiBtn");
    deleteMiBtn_->setAutoDefault(false);
    connect(deleteMiBtn_, &QPushButton::clicked, this, [this] { DeleteMiBtnClick(); });
    multiLayout->addWidget(multiImgLb_);
    multiLayout->addWidget(deleteMiBtn_);
    middle->addWidget(digoraBcPanel_);
    // The chart and the image panel take turns in the same place. Both have stretch 3 against 1
    // for the image list, so changing the view keeps the proportions of the row.
    middle->addWidget(toothStatusWnd_, 3);
    middle->addWidget(imagePanel_, 3);
    middle->addWidget(multiImgPanel_, 1);
    layout->addLayout(middle, 1);

    auto* fields = new QHBoxLayout;
    // Adds a label and its line edit to the row and returns the edit. The label is reachable only
    // by its object name afterwards. Being the edit's buddy, it passes the focus on when its
    // access key is pressed.
    const auto addField = [&](const char* LabelName, int32_t LabelText, const char* Name) {
        auto* label = new QLabel(Caption(LabelText) + ":", this);
        label->setObjectName(LabelName);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(Name);
        label->setBuddy(edit);
        fields->addWidget(label);
        fields->addWidget(edit);
        return edit;
    };
    dateEdit_ = addField("DateLabel", 205, "DateEdit");
    dateEdit_->setToolTip(QString::fromStdString(GetLangStr(200)).section('|', 1));
    toothCodesEdit_ = addField("ToothCodesLabel", 133, "ToothCodesEdit");
    doctorEdit_ = addField("DoctorLabel", 1389, "DoctorEdit");
    // The doctors' panel is not shown in this form.
    doctorEdit_->hide();
    findChild<QLabel*>("DoctorLabel")->hide();
    layout->addLayout(fields);

    auto* notesLabel = new QLabel(Caption(340) + ":", this);
    notesLabel->setObjectName("ImageNotesLabel");
    imageNotes_ = new QPlainTextEdit(this);
    imageNotes_->setObjectName("ImageNotes");
    imageNotes_->setToolTip(QString::fromStdString(GetLangStr(202)).section('|', 1));
    imageNotes_->setMaximumHeight(60);
    // Lets eventFilter see the keys before the notes editor does, which the Escape handling there
    // depends on.
    imageNotes_->installEventFilter(this);
    notesLabel->setBuddy(imageNotes_);
    layout->addWidget(notesLabel);
    layout->addWidget(imageNotes_);

    auto* buttons = new QHBoxLayout;
    auto* savedLabel = new QLabel(Caption(1636) + ":", this);
    savedLabel->setObjectName("SavedLabel");
    savedValueLabel_ = new QLabel("0", this);
    savedValueLabel_->setObjectName("SavedValueLabel");
    insertBtn_ = new QPushButton(QIcon::fromTheme("document-save"), Caption(211), this);
    insertBtn_->setObjectName("InsertBtn");
    insertBtn_->setToolTip(Caption(212));
    closeBtn_ = new QPushButton(QIcon::fromTheme("window-close"), Caption(9), this);
    closeBtn_->setObjectName("CloseBtn");
    closeBtn_->setAutoDefault(false);
    insertBtn_->setAutoDefault(false);
    connect(closeBtn_, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
    connect(insertBtn_, &QPushButton::clicked, this, [this] { InsertBtnClick(); });
    buttons->addWidget(savedLabel);
    buttons->addWidget(savedValueLabel_);
    // In simulation a ready device waits for the simulated exposure, which no key of the device
    // gives: the label names the command that does.
    simulationHintLabel_ = new QLabel(this);
    simulationHintLabel_->setObjectName("SimulationHintLabel");
    simulationHintLabel_->hide();
    buttons->addWidget(simulationHintLabel_);
    buttons->addStretch(1);
    buttons->addWidget(insertBtn_);
    buttons->addWidget(closeBtn_);
    layout->addLayout(buttons);

    autoSaveTimer_ = new QTimer(this);
    autoSaveTimer_->setObjectName("AutoSaveTimer");
    // One start leads to at most one AutoSaveTick, so a picture is not saved again at every
    // interval. A click into the picture or CancelAutoSave stops the timer before that.
    autoSaveTimer_->setSingleShot(true);
    // Until a module sets another interval.
    autoSaveTimer_->setInterval(1);
    connect(autoSaveTimer_, &QTimer::timeout, this, [this] { AutoSaveTick(); });
}

// Creates the paste, import and picture commands, each as a menu item and a toolbar button with
// the same effect. The picture commands come from the table: a row gives both actions, and its
// Operation decides between copying and RotateMirror. Both actions of a row go into
// imageCommands_, so a new row needs no further entry there.
void TInputFormMx::BuildImageCommands(QMenu& EditMenu)
{
    EditMenu.setObjectName("EditMenu");
    QAction* pasteItem = NewAction(this, "PasteItem", Caption(204), "edit-paste");
    pasteItem->setShortcut(QKeySequence::Paste);
    QAction* pasteBtn = NewButton(mainToolbar_, "PasteBtn", 201, "edit-paste");
    // Held apart from imageCommands_, because the form updates the paste commands by a call of
    // their own, UpdatePasteCommands.
    pasteCommands_ = {pasteItem, pasteBtn};
    for (QAction* paste : pasteCommands_) connect(paste, &QAction::triggered, this, [this] { PasteItemClick(); });
    QAction* importItem = NewAction(this, "ImportItem", Caption(16) + QStringLiteral("..."), "document-open");
    importItem->setShortcut(QKeyCombination(Qt::CTRL, Qt::Key_I));
    QAction* importBtn = NewButton(mainToolbar_, "ImportBtn", 57, "document-open");
    for (QAction* import : {importItem, importBtn}) {
        import->setEnabled(host_.IsFunctionAllowed(RoleImportImageFile));
        connect(import, &QAction::triggered, this, [this] { ImportItemClick(); });
    }
    // The import item goes in front of the separator, next to the exposure commands. The separator
    // is the anchor, so it must already be in the menu.
    if (QMenu* imageMenu = findChild<QMenu*>("ImageMenu")) imageMenu->insertAction(xraySep_, importItem);
    mainToolbar_->addAction(importBtn);
    static constexpr TImageCommand commands[] = {
        {"CopyItem", 18, "CopyBtn", 66, "edit-copy", QKeyCombination(Qt::CTRL, Qt::Key_C), 0},
        {"Rot90Item", 23, "Rot90Btn", 126, "object-rotate-left", QKeyCombination(Qt::CTRL, Qt::Key_9), 3},
        {"Rot180Item", 571, "Rot180Btn", 81, "object-rotate-right", QKeyCombination(Qt::CTRL, Qt::Key_8), 4},
        {"Rot270Item", 876, "Rot270Btn", 874, "object-rotate-right", QKeyCombination(Qt::CTRL, Qt::Key_7), 5},
        {"MirrorXItem", 209, "MirrorXBtn", 207, "object-flip-horizontal", QKeyCombination(), 1},
        {"MirrorYItem", 210, "MirrorYBtn", 208, "object-flip-vertical", QKeyCombination(), 2},
    };
    for (const TImageCommand& command : commands) {
        QAction* item = NewAction(this, command.Item, Caption(command.ItemText), command.Icon);
        // The mirror rows carry an empty key and get no shortcut.
        if (command.Key != QKeyCombination()) item->setShortcut(command.Key);
        QAction* button = NewButton(mainToolbar_, command.Button, command.ButtonText, command.Icon);
        EditMenu.addAction(item);
        // The copy row also places the paste item and the paste button, right behind its own. They
        // are added nowhere else, so without a row of operation 0 both would be missing from menu
        // and toolbar.
        if (command.Operation == 0) {
            EditMenu.addAction(pasteItem);
            EditMenu.addSeparator();
            mainToolbar_->addActions({button, pasteBtn});
        } else {
            mainToolbar_->addAction(button);
        }
        for (QAction* action : {item, button}) {
            imageCommands_.push_back(action);
            // Copied into the handler by value, since the handler runs long after this loop has
            // ended. RotateMirror receives the table's codes 1 to 5.
            const int32_t operation = command.Operation;
            connect(action, &QAction::triggered, this, [this, operation] {
                if (operation == 0) CopyBtnClick();
                else RotateMirror(operation);
            });
        }
    }
}

// Applies the user's rights in two ways: options the user may not change stay visible but
// disabled, while the save commands disappear altogether. Saving needs both the role and a form
// that was not opened with saving disabled.
void TInputFormMx::ApplyRoles()
{
    const bool options = host_.IsFunctionAllowed(RoleConfigurationOptions);
    for (QAction* option : {footpedalEnabledItem_, autoSaveEnabledItem_, multiImageItem_, askImageDateItem_,
                            autoAcquireItem_, activatedByLinkItem_, viewLargeFilmButtonsItem_, viewImageSequencesItem_,
                            viewBrOffsetItem_})
        option->setEnabled(options);
    const bool save = host_.IsFunctionAllowed(RoleSave) && !savingDisabled_;
    insertBtn_->setVisible(save);
    // Found by name, because BuildControls keeps no member for the two toolbar buttons; a name
    // that is not found is skipped.
    for (const char* name : {"SaveItem", "SaveCloseItem", "SaveBtn", "SaveCloseBtn"})
        if (QAction* action = findChild<QAction*>(name)) action->setVisible(save);
}

void TInputFormMx::ShowImageView()
{
    toothStatusWnd_->hide();
    imagePanel_->show();
    // Text 236 stands on the button while a press leads back to the chart or stops the device
    // first; text 9 stands there while a press closes the form.
    closeBtn_->setText(Caption(236));
    closeImageBtn_->setEnabled(true);
}

// Returns to the chart and drops what belonged to the picture: its DIB, the shown entry, the date
// and the tooth selection, so that the next picture does not take them over.
void TInputFormMx::ShowChartView()
{
    imagePanel_->hide();
    bitWindow_->CloseDib();
    toothStatusWnd_->show();
    shownEntry_ = nullptr;
    EnableImageCommands(false);
    closeImageBtn_->setEnabled(false);
    dateEdit_->clear();
    SelectTeethByText("");
    // Even on the chart the button may not close directly: with a running or prepared device
    // CloseBtnClick stops the acquisition first, and the caption says so.
    closeBtn_->setText(Caption(ModuleStartedOrExposing() ? 236 : 9));
}

IXRayModule* TInputFormMx::Module() const { return manager_.GetCurrentModule(); }

void TInputFormMx::BuildNoDeviceBanner(QVBoxLayout& Layout)
{
    noDeviceBanner_ = new QFrame(this);
    noDeviceBanner_->setObjectName("NoDeviceBanner");
    noDeviceBanner_->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(noDeviceBanner_);
    auto* text = new QLabel(QString::fromLatin1(NoXrayDeviceText), noDeviceBanner_);
    text->setObjectName("NoDeviceLabel");
    text->setTextFormat(Qt::PlainText);
    auto* settings = new QPushButton(QIcon::fromTheme("preferences-system"), Caption(1469) + "...", noDeviceBanner_);
    settings->setObjectName("XraySettingsBtn");
    settings->setAutoDefault(false);
    row->addWidget(text, 1);
    row->addWidget(settings);
    Layout.addWidget(noDeviceBanner_);
    // The X-ray settings reload the configurations this form works with: they open once it is closed.
    connect(settings, &QPushButton::clicked, this, [this] {
        host_.OpenXraySettingsLater();
        CloseBtnClick();
    });
}

void TInputFormMx::UpdateNoDeviceBanner()
{
    // No banner when digital X-ray is switched off on purpose, as a missing module is then no
    // surprise. XrayCommand calls this again when it finds no module.
    noDeviceBanner_->setVisible(Module() == nullptr && !host_.Settings().DisableDigitalXray);
}

void TInputFormMx::UpdateCaption()
{
    ShowPatientDentition();
    TInformCaptionFacts facts;
    facts.Title = GetLangStr(125);
    facts.SimulateOption = host_.Settings().Simulate;
    facts.SimulationActive = manager_.AnySimulation();
    facts.HasModule = Module() != nullptr;
    if (facts.HasModule) {
        const int index = manager_.GetCurrentInformIndex();
        // Asked only with a module; otherwise the configuration caption stays empty.
        facts.ConfigurationCaption = manager_.GetInformCaption(index);
    }
    facts.PatientCaption = host_.PatientCaption();
    setWindowTitle(QString::fromStdString(InformCaption(facts)));
}

// ---- showing and closing ----

void TInputFormMx::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    LoadAuto2DImportSettings();
    SelectTeethByText(PendingToothText);
    CenterSequenceGroup();
    if (!host_.Settings().DisableDigitalXray) {
        manager_.InformOpening();
        if (IXRayModule* module = Module(); module != nullptr && xrayNormalItem_->isVisible()) {
            // Only result is looked at after the call; forced and defaults are there because the
            // call takes them.
            bool result = false, forced = true, defaults = false;
            ScanModuleCapability(3, module, manager_.GetInformDeviceList(), result, forced, defaults);
            const bool fromStatusView =
                manager_.DeviceStarted() && openingMode_ == omFromStatusView && !PendingToothText.empty();
            // Queued, so that the exposure command runs after this event has returned and the
            // window is up. Two cases lead here: the module's capability asks for it, or the form
            // was opened from the status view with teeth given and the device already started.
            if (result || fromStatusView) QMetaObject::invokeMethod(xrayNormalItem_, &QAction::trigger, Qt::QueuedConnection);
        }
    }
    // Emptied only after fromStatusView has read it. A later show event then finds no text and
    // does not start an exposure for the old teeth.
    PendingToothText.clear();
    setAcceptDrops(true);
    if (nntImportPending_) {
        Log("sending WM_HANDLENNTIMPORT");
        QMetaObject::invokeMethod(this, [this] { HandleNntImport(); }, Qt::QueuedConnection);
    }
    const std::string folder = InformTempFolder();
    if (!PrepareInformTempFolder(folder)) {
        AppMessageDlg("Could not create temp image folder: " + folder, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        // The dialog is still being shown here, so closing it is queued until this event has
        // ended.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
    }
}

// Serves the Exit button, Escape and the Exit item. After the question about unsaved pictures it
// stops a running device, then goes back one stage: from the picture to the chart, or from the
// chart out of the form. One press therefore does not always close the form.
void TInputFormMx::CloseBtnClick()
{
    if (!FormCloseQuery()) return;
    StopAuto2DImport();
    if (IXRayModule* module = Module()) {
        const uint8_t startMode = module->GetDeviceStartMode();
        if (startMode == 1 && manager_.DeviceStarted()) {
            manager_.StopAcquisition();
            ShowChartView();
            return;
        }
        // Differs from start mode 1 above: there a press only stops the device and shows the
        // chart. Here a press on the chart stops the prepared acquisition and goes on to close the
        // form; only a shown picture leads back to the chart first.
        if (startMode == 2 && manager_.IsAcquisitionPrepared()) {
            manager_.StopAcquisition();
            if (IsImageShown()) {
                ShowChartView();
                return;
            }
        }
    }
    // The chart view closes the form; the image view returns to the chart.
    if (!IsImageShown()) done(QDialog::Rejected);
    else ShowChartView();
}

// QDialog calls this on Escape. Without the override the dialog would close directly, past the
// question and without stopping the device.
void TInputFormMx::reject() { CloseBtnClick(); }

// Returns true when the caller may go on, either because there was nothing to ask or because the
// user agreed. It can have an effect: a Yes to the question about several images discards them.
bool TInputFormMx::FormCloseQuery()
{
    switch (CloseQuestionOf(MultiImageCount(), IsImageShown())) {
    case TCloseQuestion::None: return true;
    case TCloseQuestion::UnsavedImage:
        return AppMessageDlg(GetLangStr(390), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                             0) == mrYes;
    case TCloseQuestion::UnsavedImages:
        if (AppMessageDlg(GetLangStr(744), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) !=
            mrYes)
            return false;
        // Emptied at once, so a second query on the way out finds no images to ask about.
        ClearMultiImages();
        return true;
    }
    return true;
}

void TInputFormMx::closeEvent(QCloseEvent* Event)
{
    // After FormClose closed_ is set and the question is not put again.
    if (!closed_ && !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    // The question was answered: the form closes. The dialog's own close would go through
    // reject, the Exit button, which asks again and only returns to the chart.
    if (isVisible()) done(QDialog::Rejected);
    Event->accept();
}

// The form's cleanup runs before the base class hides the dialog and ends its loop. Every closing
// that goes through done therefore gets it, whatever the result code.
void TInputFormMx::done(int Result)
{
    FormClose();
    QDialog::done(Result);
}

void TInputFormMx::FormClose()
{
    if (closed_) return;
    // Set before the work starts, so a call coming back here while the manager or the image list
    // is being closed returns at once.
    closed_ = true;
    StopAuto2DImport();
    manager_.InformClosing(host_.IsFunctionAllowed(RoleConfigurationOptions));
    ClearMultiImages();
    unsetCursor();
}

// ---- X-ray commands ----

void TInputFormMx::XrayCommand(uint8_t XrayMode)
{
    IXRayModule* module = Module();
    // The decision is made from plain values, so a null module is passed as start mode 0 and an
    // empty name and is not dereferenced.
    const TXrayCommandGate gate = XrayCommandGateOf(manager_.SessionChanged, host_.Settings().DisableDigitalXray,
                                                    module != nullptr,
                                                    module != nullptr ? module->GetDeviceStartMode() : 0,
                                                    module != nullptr ? module->GetModuleName() : std::string());
    if (gate == TXrayCommandGate::RefuseSessionChanged) {
        AppMessageDlg(GetLangStr(1916), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    xrayMode_ = XrayMode;
    if (gate == TXrayCommandGate::RefuseDisabled) {
        AppMessageDlg("Acquisition from digital X-ray devices is switched off on this computer.",
                      TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // Nothing has two meanings: without a module the user is told, with a module the command ends
    // silently at the test below.
    if (gate == TXrayCommandGate::Nothing && module == nullptr) {
        UpdateNoDeviceBanner();
        AppMessageDlg(NoXrayDeviceText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    if (gate != TXrayCommandGate::Start) return;
    // The selected tooth decides the device category, which must be set before the acquisition
    // starts. Without a current entry the manager keeps the category it has.
    if (const TTooth* entry = CurrentToothEntry()) {
        const TXrayDeviceCategory category = CategoryOfToothEntry(entry->Status);
        Log("InputForm: Setting xray devicemode: " + ImageKindName(static_cast<uint8_t>(category)));
        manager_.SetModuleCategory(category);
    }
    manager_.StartAcquisition(XrayMode, 1);
}

void TInputFormMx::PostClearAndXray()
{
    // Queued, so a caller still working with an image of the list can finish before the list is
    // emptied. Clearing comes before the exposure, so the new picture is not cleared with the old
    // ones. Qt drops the call if the form is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ClearMultiImages();
            XrayCommand(0);
        },
        Qt::QueuedConnection);
}

// ---- manager events ----

void TInputFormMx::InstanceActivated(IXrayDeviceInstance*)
{
    RefreshPressedStates();
    // With start mode 1 an active device makes the button stop it first, as CloseBtnClick does, so
    // the caption changes with it.
    if (IXRayModule* module = Module(); module != nullptr && module->GetDeviceStartMode() == 1)
        closeBtn_->setText(Caption(236));
}

void TInputFormMx::DeviceStateChanged(uint8_t, IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return;
    const uint8_t state = Instance->GetAcquireState();
    const TAcquireStateLook look = AcquireStateLook(state, lastAcquireState_, exposureSound_);
    if (!look.LogLine.empty()) Log(look.LogLine);
    if (look.HourGlass) setCursor(Qt::WaitCursor);
    else unsetCursor();
    if (look.Idle) {
        // Only on the chart: while a picture is shown the button still leads back to the chart and
        // keeps its other caption.
        if (!IsImageShown()) closeBtn_->setText(Caption(9));
        RefreshPressedStates();
    }
    if (const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo()) RefreshDeviceButton(connection.get());
    if (look.ExposureSound) PlayProgramSound(host_.Settings(), host_.Settings().ReadyToExposeSound, false);
    // Removes the top bit, so 131 counts as 3 and 135 as 7.
    const uint8_t masked = state & 127;
    const bool awaitsTrigger = simulationTriggerItem_->isVisible() && (masked == 3 || masked == 7);
    // Both values go into one arg call, so a percent sign in the first cannot be taken for the
    // second's placeholder. When no trigger is awaited, the text is emptied as well as hidden.
    simulationHintLabel_->setText(awaitsTrigger ? QStringLiteral("Simulated exposure: %1 (%2)")
                                                      .arg(simulationTriggerItem_->text(),
                                                           simulationTriggerItem_->shortcut().toString(QKeySequence::NativeText))
                                                : QString());
    simulationHintLabel_->setVisible(awaitsTrigger);
    // Stored last, because AcquireStateLook above compares the new state with the previous one.
    // Stored earlier, both would be equal and the change would be lost.
    lastAcquireState_ = state;
}

void TInputFormMx::CancelAutoSave(IXrayDeviceInstance*)
{
    Log("Cancel autosave");
    // Stops the running wait only; the interval stays for the next start.
    autoSaveTimer_->stop();
}

void TInputFormMx::SetAutoSaveInterval(IXrayDeviceInstance*, int32_t Interval)
{
    Log("Setting autosave interval to :" + std::to_string(Interval));
    // Does not start a stopped timer. On a running one Qt begins the wait again with the new
    // interval.
    autoSaveTimer_->setInterval(Interval);
}


// Locks or frees the form's input as a whole. The close button is left alone, so the user can
// still stop the device or leave while the rest is locked.
void TInputFormMx::EnableInputForm(bool Enabled)
{
    for (QAction* item : mainMenu_->actions()) item->setEnabled(Enabled);
    mainToolbar_->setEnabled(Enabled);
    toothStatusWnd_->setEnabled(Enabled);
    // The parent is the panel around the list, so the delete button below the list is switched
    // with it.
    multiImgLb_->parentWidget()->setEnabled(Enabled);
    // Unlike the rest, the save button does not simply follow Enabled: it also needs the right to
    // save and a shown picture.
    insertBtn_->setEnabled(Enabled && host_.IsFunctionAllowed(RoleSave) && IsImageShown());
}

// ---- small input channels ----

bool TInputFormMx::ModuleStartedOrExposing() const
{
    IXRayModule* module = Module();
    if (module == nullptr) return false;
    const uint8_t startMode = module->GetDeviceStartMode();
    // The start mode decides which question counts: mode 1 asks for a started device, mode 2 for a
    // prepared acquisition, and any other mode gives false. CloseBtnClick tests the same pairs, so
    // a change here belongs there too.
    return (startMode == 1 && manager_.DeviceStarted()) || (startMode == 2 && manager_.IsAcquisitionPrepared());
}

void TInputFormMx::ApplicationActivated()
{
    Log("AppActivated");
    IXrayDeviceInstance* instance = manager_.GetCurrentCategoryInstance();
    if (instance == nullptr) return;
    const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
    // Only a device whose info object offers this interface is stopped on activation; for the
    // others, and without an info object, the acquisition goes on.
    if (!connection || !Supports<ICloseOnFormActivate>(connection.get())) {
        Log("Device does not support ICloseOnFormActivate");
        return;
    }
    Log("Device supports ICloseOnFormActivate");
    if (!ModuleStartedOrExposing()) return;
    Log("Stopping x-ray");
    manager_.StopAcquisition();
}

void TInputFormMx::FootPedal(uint32_t Bits)
{
    if (!footpedalEnabledItem_->isChecked()) return;
    // In state 3 the pedal does nothing at all, neither starting an exposure nor saving.
    if (IXrayDeviceInstance* instance = manager_.GetCurrentCategoryInstance(); instance != nullptr && instance->GetAcquireState() == 3)
        return;
    // Each bit is tested on its own: 1 starts an exposure, 2 saves, and 3 does both in this order.
    if ((Bits & 1) != 0) {
        QApplication::beep();
        XrayCommand(0);
    }
    if ((Bits & 2) != 0) {
        QApplication::beep();
        InsertBtnClick();
    }
}

bool TInputFormMx::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only watches the chart's resize: the event is passed on below, and the chart still handles
    // it.
    if (Watched == toothStatusWnd_ && Event->type() == QEvent::Resize) CenterSequenceGroup();
    // Escape in the notes acts as the Exit button.
    if (Watched == imageNotes_ && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        CloseBtnClick();
        // Reports the key as used. Passed on, it could reach the dialog, whose reject would run
        // CloseBtnClick a second time and leave the form from the chart just shown.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---- settings mode ----

void TInputFormMx::EnterSettingsMode()
{
    // Hides the commands that lead to the configuration dialogs; a name without an action is
    // skipped, so the order of building does not matter to the loop.
    for (const char* name : {"ImageSequencesItem", "ImgSeqConfigureItem", "ConfigureItem"})
        if (QAction* command = findChild<QAction*>(name)) command->setVisible(false);
}

}  // namespace orbenta
