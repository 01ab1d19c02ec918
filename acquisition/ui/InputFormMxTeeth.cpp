// The tooth chart of the X-ray input form: selecting positions, what a selected entry starts, the
// link with the module's category, the tooth menu and the acquisition sequence group over the chart.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <filesystem>

#include "acquisition/config/InformConfig.h"
#include "acquisition/inform/InformOptions.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/tooth/ToothStatus.h"
#include "acquisition/ui/EditImgSeqDlg.h"
#include "acquisition/ui/InformChartHost.h"
#include "acquisition/ui/InformToothSelection.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/InputFormMxParts.h"
#include "acquisition/ui/SideDialogs.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/ProgramSound.h"
#include "model/fields/ToothUtils.h"
#include "model/ui/ObFileDialog.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3ToothStatus.h"
#include "viewer/tools/ToothPropDlg.h"

namespace orbenta {

namespace {

using input_form_mx::Caption;
using input_form_mx::ComputerIni;
using input_form_mx::RoleConfigurationOptions;

// AcquisitionMode values the form acts on.
constexpr uint8_t AcquireNone = 1, AcquireXray = 2, AcquireImport = 4, AcquirePaste = 5;


// Queuing lets the chart finish its own event handling before the command starts, which may open a
// dialog or change the chart. A null action is ignored, so the result of findChild can be passed
// in directly.
void TriggerLater(QAction* Action)
{
    if (Action != nullptr) QMetaObject::invokeMethod(Action, &QAction::trigger, Qt::QueuedConnection);
}

// A toolbar button or menu item that shows one of two states.
QAction* NewStateAction(QActionGroup& Group, const char* Name, const QString& Text)
{
    // An action created with a group as parent joins that group. The group is exclusive by
    // default, so checking one action unchecks the others.
    auto* action = new QAction(Text, &Group);
    action->setObjectName(Name);
    action->setCheckable(true);
    return action;
}

// A toolbar button with the short hint Caption and the long hint Hint (language texts).
QAction* NewDentitionButton(QActionGroup& Group, const char* Name, int32_t Caption, int32_t Hint, const char* Icon)
{
    // The parameter hides the helper function of the same name here, so the language text is
    // fetched directly.
    QAction* button = NewStateAction(Group, Name, QString::fromStdString(GetLangStr(Caption)));
    button->setIcon(QIcon::fromTheme(Icon));
    button->setToolTip(button->text());
    button->setStatusTip(QString::fromStdString(GetLangStr(Hint)));
    return button;
}

// The form handles the chart's drag and drop events; the chart itself takes none.
class TChartDropFilter : public QObject {
public:
    // The form becomes the parent and deletes the filter together with itself.
    explicit TChartDropFilter(TInputFormMx& Form) : QObject(&Form), form_(Form) {}

    // Returning true ends the event here, before the chart sees it. Events of other types pass on
    // unchanged.
    bool eventFilter(QObject*, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::DragEnter:
        // One cast serves both types, as Qt derives the enter event from the move event.
        case QEvent::DragMove: form_.ToothStatusWndDragOver(*static_cast<QDragMoveEvent*>(Event)); return true;
        case QEvent::Drop: form_.ToothStatusWndDragDrop(*static_cast<QDropEvent*>(Event)); return true;
        default: return false;
        }
    }

private:
    TInputFormMx& form_;
};

// The numbering systems in the order of the numbering items.
constexpr const char* NumberingItems[] = {"TnFdiItem", "TnUsaItem", "TnDkItem", "TnBrItem"};

}  // namespace

// ---- the chart's host ----

void TInformChartHost::LoadToothStatus(const TCustomIniFile* Ini, uint8_t, uint8_t DefaultAcquisitionMode,
                                       const TCategoryScaleFactors& CategoryScaleFactors,
                                       const TDefaultRotations& DefaultRotations, TToothStatusBlock& Block)
{
    // The qualifier is needed: unqualified, the name would find this method itself. The numbering
    // mode goes along on loading as on saving, so both sides have to agree on it.
    orbenta::LoadToothStatus(Ini, "", CategoryScaleFactors, GetToothNumberMode(), Block, DefaultAcquisitionMode,
                             DefaultRotations);
}

void TInformChartHost::SaveToothStatus(TCustomIniFile& Ini, uint8_t, const TToothStatusBlock& Block)
{
    orbenta::SaveToothStatus(Ini, "", Block, GetToothNumberMode());
}

// Read from the settings at each call, so a changed numbering counts from the next load or save
// on.
int32_t TInformChartHost::GetToothNumberMode() { return settings_.DefToothNumberMode; }

// ---- building ----

void TInputFormMx::BuildToothChart(QMenu& ViewMenu, QMenu& ToolsMenu)
{
    // The chart takes the host by reference in its constructor, so the host has to be created
    // first.
    chartHost_ = std::make_unique<TInformChartHost>(host_.Settings());
    toothStatusWnd_ = new TO3ToothStatus(*chartHost_, this);
    toothStatusWnd_->setObjectName("ToothStatusWnd");
    // Narrower, the whole arch with its bitewings no longer fits beside the buttons: the form grows
    // instead when its image list takes room.
    toothStatusWnd_->setMinimumSize(600, 240);
    // A selection made in the chart arrives in ontoothselected, which decides whether an
    // acquisition starts.
    toothStatusWnd_->SetOnChange([this] { ontoothselected(); });
    toothStatusWnd_->installEventFilter(this);

    auto* toothMenu = new QMenu(this);
    toothMenu->setObjectName("ToothMenu");
    QAction* activateItem = toothMenu->addAction(Caption(1234));
    activateItem->setObjectName("ToothActivateItem");
    QAction* propertiesItem = toothMenu->addAction(Caption(13) + "...");
    propertiesItem->setObjectName("ToothPropertiesItem");
    // Rights and selection are looked up when the menu opens, so the two items match the state at
    // that moment.
    connect(toothMenu, &QMenu::aboutToShow, this, [this, activateItem, propertiesItem] {
        propertiesItem->setEnabled(host_.IsFunctionAllowed(RoleConfigurationOptions));
        activateItem->setEnabled(CurrentToothEntry() != nullptr);
    });
    // Repeats what selecting the entry does, which lets the user start its action again without
    // selecting another one first.
    connect(activateItem, &QAction::triggered, this, [this] { ontoothselected(); });
    connect(propertiesItem, &QAction::triggered, this, [this] { ToothPropertiesItemClick(); });
    toothStatusWnd_->SetPopupMenu(toothMenu);
    toothStatusWnd_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toothStatusWnd_, &QWidget::customContextMenuRequested, this,
            [this, toothMenu](const QPoint& At) { toothMenu->popup(toothStatusWnd_->mapToGlobal(At)); });

    const bool options = host_.IsFunctionAllowed(RoleConfigurationOptions);
    QAction* sequencesItem = ToolsMenu.addAction(Caption(871) + "...");
    sequencesItem->setObjectName("ImageSequencesItem");
    sequencesItem->setEnabled(options);
    connect(sequencesItem, &QAction::triggered, this, [this] { ImageSequencesItemClick(); });
    QMenu* numberingMenu = ToolsMenu.addMenu(Caption(1128));
    numberingMenu->setObjectName("ToothNumberingMenu");
    numberingMenu->setEnabled(options);
    toothNumberingItems_ = new QActionGroup(this);
    // The order matches NumberingItems, and the shared index is also the value stored as
    // DefToothNumberMode: index 1 pairs text 1127 with TnUsaItem.
    constexpr int32_t numberingTexts[] = {1124, 1127, 1125, 1126};
    for (int32_t system = 0; system < 4; ++system) {
        QAction* item = NewStateAction(*toothNumberingItems_, NumberingItems[system], Caption(numberingTexts[system]));
        // If the stored mode lies outside 0 to 3, no item is checked.
        item->setChecked(system == host_.Settings().DefToothNumberMode);
        numberingMenu->addAction(item);
        connect(item, &QAction::triggered, this, [this, system] { TnFdiItemClick(system); });
    }
    QAction* resetItem = ToolsMenu.addAction(Caption(1579));
    resetItem->setObjectName("ResetToothStatusItem");
    resetItem->setEnabled(options);
    connect(resetItem, &QAction::triggered, this, [this] { ResetToothStatusItemClick(); });
    QAction* importItem = ToolsMenu.addAction(Caption(1682) + "...");
    importItem->setObjectName("ImportToothStatusItem");
    importItem->setEnabled(options);
    connect(importItem, &QAction::triggered, this, [this] { ImportToothStatusItemClick(); });

    // Dentition: two radio items of the View menu and two toolbar buttons.
    QMenu* dentitionMenu = ViewMenu.addMenu(Caption(2088));
    dentitionMenu->setObjectName("DentitionItem");
    // Menu items and buttons need separate exclusive groups: in a shared one, checking the menu
    // item would uncheck the button for the same dentition. ShowDentitionState keeps the two pairs
    // in step.
    auto* dentitionItems = new QActionGroup(this);
    dentitionPrimaryItem_ = NewStateAction(*dentitionItems, "DentitionPrimaryItem", Caption(2086));
    dentitionPermanentItem_ = NewStateAction(*dentitionItems, "DentitionPermanentItem", Caption(2087));
    dentitionMenu->addActions(dentitionItems->actions());
    auto* dentitionButtons = new QActionGroup(this);
    setDentitionPrimaryBtn_ = NewDentitionButton(*dentitionButtons, "SetDentitionPrimaryBtn", 2061, 2080, "zoom-out");
    setDentitionPermanentBtn_ = NewDentitionButton(*dentitionButtons, "SetDentitionPermanentBtn", 2081, 2082, "zoom-in");
    mainToolbar_->addSeparator();
    mainToolbar_->addActions(dentitionButtons->actions());
    for (QAction* item : {dentitionPrimaryItem_, dentitionPermanentItem_})
        connect(item, &QAction::triggered, this, [this] {
            // Qt updates the check marks before it emits triggered, so the primary item already
            // tells the new choice, whichever of the two was clicked.
            toothStatusWnd_->SetDentition(dentitionPrimaryItem_->isChecked());
            ShowDentitionState();
        });
    for (QAction* button : {setDentitionPrimaryBtn_, setDentitionPermanentBtn_})
        connect(button, &QAction::triggered, this, [this, button] {
            toothStatusWnd_->SetDentition(button == setDentitionPrimaryBtn_);
            ShowDentitionState();
        });
    // A change of dentition in the chart itself comes back through this callback, which updates
    // the commands and the patient.
    toothStatusWnd_->SetOnDentitionChange([this] { ToothStatusWndDentitionChange(); });
    ShowDentitionState();

    // Entries of the multi-image list may be dropped on the chart.
    toothStatusWnd_->setAcceptDrops(true);
    // Qt asks the filter installed last first, so drags reach this one before the form's own
    // filter installed above.
    toothStatusWnd_->installEventFilter(new TChartDropFilter(*this));

    // The sequence group lies over the chart, centred on it.
    imgSeqGrp_ = new QGroupBox(Caption(838), toothStatusWnd_);
    imgSeqGrp_->setObjectName("ImgSeqGrp");
    auto* groupLayout = new QVBoxLayout(imgSeqGrp_);
    imgSeqCb_ = new QComboBox(imgSeqGrp_);
    imgSeqCb_->setObjectName("ImgSeqCb");
    auto* steps = new QHBoxLayout;
    imgSeqPrevBtn_ = new QPushButton(QIcon::fromTheme("go-previous"), QString(), imgSeqGrp_);
    imgSeqPrevBtn_->setObjectName("ImgSeqPrevBtn");
    // In a dialog, a button with auto-default can be pressed by the Enter key; this keeps Enter
    // from stepping through the sequence.
    imgSeqPrevBtn_->setAutoDefault(false);
    imgSeqCntLabel_ = new QLabel(imgSeqGrp_);
    imgSeqCntLabel_->setObjectName("ImgSeqCntLabel");
    imgSeqCntLabel_->setAlignment(Qt::AlignCenter);
    imgSeqNextBtn_ = new QPushButton(QIcon::fromTheme("go-next"), QString(), imgSeqGrp_);
    imgSeqNextBtn_->setObjectName("ImgSeqNextBtn");
    imgSeqNextBtn_->setAutoDefault(false);
    steps->addWidget(imgSeqPrevBtn_);
    steps->addWidget(imgSeqCntLabel_, 1);
    steps->addWidget(imgSeqNextBtn_);
    imgSeqNotesLabel_ = new QLabel(imgSeqGrp_);
    imgSeqNotesLabel_->setObjectName("ImgSeqNotesLabel");
    // The notes are the user's own words.
    imgSeqNotesLabel_->setTextFormat(Qt::PlainText);
    imgSeqNotesLabel_->setWordWrap(true);
    groupLayout->addWidget(imgSeqCb_);
    groupLayout->addLayout(steps);
    groupLayout->addWidget(imgSeqNotesLabel_);
    // The width is fixed so that long notes wrap and add height instead; CenterSequenceGroup then
    // adapts the height.
    imgSeqGrp_->setFixedWidth(160);
    imgSeqGrp_->adjustSize();
    // The group's own menu.
    auto* groupMenu = new QMenu(imgSeqGrp_);
    QAction* configureItem = groupMenu->addAction(Caption(296) + "...");
    configureItem->setObjectName("ImgSeqConfigureItem");
    configureItem->setEnabled(host_.IsFunctionAllowed(RoleConfigurationOptions));
    connect(configureItem, &QAction::triggered, this, [this] { ImageSequencesItemClick(); });
    imgSeqGrp_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imgSeqGrp_, &QWidget::customContextMenuRequested, this,
            [this, groupMenu](const QPoint& At) { groupMenu->popup(imgSeqGrp_->mapToGlobal(At)); });
    // The signal comes from a choice by the user, not from setCurrentIndex, so refilling the box
    // does not pass through here.
    connect(imgSeqCb_, &QComboBox::activated, this, [this](int Index) {
        const TImageSeqList& list = ImageSequences();
        StartSequence(Index >= 1 && size_t(Index - 1) < list.size() ? &list[size_t(Index - 1)] : nullptr);
    });
    connect(imgSeqNextBtn_, &QPushButton::clicked, this, [this] { NextSequenceStep(false); });
    connect(imgSeqPrevBtn_, &QPushButton::clicked, this, [this] { sequence_.PreviousSequenceStep(); });

    // The sequence object reaches the form through these callbacks. They are set while the chart
    // is built, before a sequence can be started from the box.
    sequence_.PlaySound = [](const std::string& File) { PlaySoundFile(File, true); };
    sequence_.ShowStep = [this](const timageseqitem& Step) {
        // The order matters: SelectTeethByText clears the codes field, so the step's codes are
        // written after it. They are converted from FDI to the numbering in force for display.
        imgSeqNotesLabel_->setText(QString::fromStdString(Step.Notes));
        SelectTeethByText(Step.ToothPositions);
        toothCodesEdit_->setText(
            QString::fromStdString(fdi2externalLc(Step.ToothPositions, host_.Settings().DefToothNumberMode)));
    };
    // Selecting with an empty text drops the selection and empties the codes field as well.
    sequence_.ClearStep = [this] {
        imgSeqNotesLabel_->clear();
        SelectTeethByText("");
    };
    sequence_.Xray = [this](uint8_t Mode) { XrayCommand(Mode); };
    sequence_.ShowCounter = [this](const std::string& Counter, bool CanGoBack, bool CanGoOn) {
        imgSeqCntLabel_->setText(QString::fromStdString(Counter));
        imgSeqPrevBtn_->setEnabled(CanGoBack);
        imgSeqNextBtn_->setEnabled(CanGoOn);
    };
}

// Fits the group's height to its contents and centres it. The position is relative to the chart,
// its parent: for a chart of 600 by 240 and a group of 160 by 100, the corner lies at 220, 70.
void TInputFormMx::CenterSequenceGroup()
{
    const QSize size = imgSeqGrp_->sizeHint().expandedTo(imgSeqGrp_->minimumSize());
    imgSeqGrp_->resize(imgSeqGrp_->width(), size.height());
    imgSeqGrp_->move(toothStatusWnd_->width() / 2 - imgSeqGrp_->width() / 2,
                     toothStatusWnd_->height() / 2 - imgSeqGrp_->height() / 2);
}

// Fills the chart from the first source that applies: the given configuration if settings are kept
// in the database, else the module, else the computer's settings. StoreToothStatus follows the
// same order, so a change to one affects the other.
void TInputFormMx::LoadChartTeeth(TInformConfig* Config)
{
    const bool inDatabase = static_cast<bool>(host_.DbXraySettings());
    if (Config != nullptr && inDatabase) {
        toothStatusWnd_->LoadTeeth(Config->ToothStatus);
    } else if (Module() != nullptr) {
        // A module without a tooth status leaves the chart's present entries in place; the
        // computer's settings are not consulted then.
        if (const IntfPtr<IToothStatus> teeth = Module()->GetToothStatus()) LoadChartFromModule(*teeth);
    } else {
        // The pointer may be null here; LoadFromIni is called with null in
        // ResetToothStatusItemClick as well.
        const std::unique_ptr<TCustomIniFile> ini = ComputerIni();
        toothStatusWnd_->LoadFromIni(0, ini.get());
    }
    // Positions are worked out after the entries are loaded, whatever their source.
    toothStatusWnd_->LayoutTeeth();
    CenterSequenceGroup();
}

// Copies the module's records into a block of the chart's own type. GetAll must point to at least
// ToothStatusRecordCount records, since that many are read without a further check.
void TInputFormMx::LoadChartFromModule(IToothStatus& Teeth)
{
    TToothStatusBlock block;
    const TToothStatusRec* records = Teeth.GetAll();
    std::copy(records, records + ToothStatusRecordCount, block.begin());
    toothStatusWnd_->LoadTeeth(block);
}

// Takes the state from the chart and writes it to one place: database configuration, module or
// computer settings. Callers therefore change the chart first and store afterwards.
void TInputFormMx::StoreToothStatus()
{
    TToothStatusBlock block;
    toothStatusWnd_->GetState(block);
    // With settings in the database the method ends in this branch, even if no configuration is
    // selected to take the block.
    if (host_.DbXraySettings()) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) config->ToothStatus = block;
        manager_.SaveModuleSettings(false, true);
        return;
    }
    if (IXRayModule* module = Module()) {
        if (const IntfPtr<IToothStatus> teeth = module->GetToothStatus()) teeth->Assign(block.data());
        // The module is marked as modified before its configurations are saved, also when it has
        // no tooth status to assign to.
        module->SetModified(true);
        manager_.SaveModuleConfigsToSettings(true, "");
        return;
    }
    // Without a module and without a settings manager there is nowhere to write, and the chart's
    // state lasts just as long as the chart holds it.
    if (const std::unique_ptr<TCustomIniFile> ini = ComputerIni()) {
        toothStatusWnd_->SaveToIni(0, ini.get());
        ini->UpdateFile();
    }
}

// ---- selection ----

TTooth* TInputFormMx::CurrentToothEntry() const
{
    return orbenta::CurrentToothEntry(toothStatusWnd_->ActiveList(), toothStatusWnd_->OtherTypes(),
                                      toothStatusWnd_->FocusItem());
}

// Finds the entry for a position code, ignoring case and surrounding blanks. The active dentition
// is searched before the other types and the first match wins; a blank or unknown code gives null.
// The entry still belongs to the chart.
const TTooth* TInputFormMx::ToothEntryOf(const std::string& Position) const
{
    const std::string code = Trim(Position);
    if (code.empty()) return nullptr;
    for (const TToothList* list : {&toothStatusWnd_->ActiveList(), &toothStatusWnd_->OtherTypes()})
        for (int i = 0; i < list->Count(); ++i)
            if (SameText(list->Items(i)->Code, code)) return list->Items(i);
    return nullptr;
}

void TInputFormMx::SelectTeethByText(const std::string& Text)
{
    toothCodesEdit_->clear();
    TTooth* current = orbenta::SelectTeethByText(toothStatusWnd_->ActiveList(), toothStatusWnd_->OtherTypes(), Text);
    // The entry found becomes the focus item, from which CurrentToothEntry and ontoothselected
    // take their entry.
    toothStatusWnd_->SetFocusItem(current);
}

std::string TInputFormMx::SelectedToothText() const
{
    // The focus decides: without a current entry the text is empty, even if entries in the lists
    // are marked as selected.
    if (CurrentToothEntry() == nullptr) return {};
    return orbenta::SelectedToothText(toothStatusWnd_->ActiveList(), toothStatusWnd_->OtherTypes());
}

// Reports the selection in the form a module needs. Category is filled in even when the result is
// false, and Teeth is emptied first, so no old value survives a failed call.
bool TInputFormMx::GetSelectedTeeth(TXrayDeviceCategory& Category, std::string& Teeth)
{
    Category = manager_.GetModuleCategory();
    Teeth.clear();
    if (CurrentToothEntry() == nullptr) return false;
    return SelectedToothForModule(toothStatusWnd_->ActiveList(), toothStatusWnd_->OtherTypes(), Teeth);
}

// Ignores the category passed in and asks the module, so the chart and the device box follow what
// the module reports now.
void TInputFormMx::DeviceCategoryChanged(TXrayDeviceCategory)
{
    IXRayModule* module = Module();
    if (module == nullptr) return;
    const TTooth* current = CurrentToothEntry();
    const TXrayDeviceCategory category = module->GetDeviceCategory();
    // Without a selection an empty code is tested. A selection that does not fit the new category
    // is dropped, so that no image is taken under a position the device cannot serve.
    if (!ToothFitsCategory(current != nullptr ? current->Code : std::string(), category)) SelectTeethByText("");
    if (deviceSelection_->isVisible()) {
        // The box is emptied first, so it does not keep showing the former device when the
        // category's slot has none. A description missing from the box also gives -1.
        cbDevices_->setCurrentIndex(-1);
        if (IXRayDeviceInfo* connection = manager_.GetSlotDeviceInfo(int(category)))
            cbDevices_->setCurrentIndex(cbDevices_->findText(QString::fromStdString(connection->GetDescription())));
    }
}

// Runs when the chart's selection changes and from the menu's activate item. It first applies the
// entry's brightness offset, then starts the entry's own image source or, failing that, the
// automatic X-ray.
void TInputFormMx::ontoothselected()
{
    TTooth* entry = toothStatusWnd_->FocusItem();
    if (entry == nullptr) return;
    // The slider runs opposite to the stored value: an offset of 10 sets it to -10, and an entry
    // using the default sets it to 0.
    if (!host_.Settings().DisableDigitalXray && viewBrOffsetItem_->isVisible() && digoraBcPanel_->isHidden()) {
        // The entry's own offset reaches the module once the delay has passed.
        digoraBrOffsetTb_->setValue(entry->Status.BrightnessOffsetDefault ? 0 : -entry->Status.BrightnessOffset);
        // A timer already running is not restarted, so several quick selections share one delay.
        if (!brOffsetTimer_->IsActive()) brOffsetTimer_->Start();
    }
    const uint8_t mode = entry->Status.AcquisitionMode;
    // This mode also rules out the automatic X-ray at the end, but the brightness offset above has
    // been applied by then.
    if (mode == AcquireNone) return;
    const bool extra = toothStatusWnd_->OtherTypes().IndexOf(entry) >= 0;
    // Mode 0 on a tooth of the active list means no source of its own, and the automatic X-ray
    // below decides. On an entry of the other types mode 0 still enters the switch and ends in its
    // default branch.
    if (acquireOnToothSelection_ && (extra || mode != 0)) {
        switch (mode) {
        case AcquireXray: TriggerLater(xrayNormalItem_); break;
        case AcquireImport: TriggerLater(findChild<QAction*>("ImportItem")); break;
        case AcquirePaste: TriggerLater(findChild<QAction*>("PasteItem")); break;
        // Modes without a case here go to the source starter along with the entry's scanner
        // profile, including mode 0 of the extra entries.
        default: StartToothImageSource(mode, entry->Status.ScannerProfile); break;
        }
        // The manager learns the mode before the import, paste or X-ray command runs, since those
        // were merely queued above.
        manager_.ToothSelected(mode);
        return;
    }
    // Reached with a mode of 0 on an ordinary tooth, or with any mode but none while acquisition
    // on selection is off.
    if (autoAcquireItem_->isChecked()) TriggerLater(xrayNormalItem_);
}

// ---- tooth menu ----

void TInputFormMx::ToothPropertiesItemClick()
{
    // Edits the current entry if there is one, else the chart as a whole. Both ways store the
    // result after the dialog was confirmed and leave the stored state alone otherwise.
    TToothPropDlg dialog(this);
    TTooth* entry = CurrentToothEntry();
    if (entry != nullptr) {
        // A copy is needed, because the dialog changes the entry itself; the chart is redrawn when
        // the caption differs afterwards.
        const std::string name = entry->Caption;
        if (!dialog.SetImageTooth(*entry, 0)) return;
        StoreToothStatus();
        if (entry->Caption != name) toothStatusWnd_->update();
        return;
    }
    if (dialog.SetToothStatus(*toothStatusWnd_)) StoreToothStatus();
}

void TInputFormMx::ResetToothStatusItemClick()
{
    if (AppMessageDlg(GetLangStr(1580), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) !=
        mrOk)
        return;
    // Nothing is touched before the user has confirmed. From here the order is fixed: empty the
    // chart, reload it, lay it out, then store.
    toothStatusWnd_->ClearTeeth();
    const IntfPtr<IToothStatus> teeth = Module() != nullptr ? Module()->GetToothStatus() : nullptr;
    // The module reloads its own status first and the chart copies from it, so both hold the same
    // entries. Without that status the chart loads with no settings file.
    if (teeth) {
        teeth->LoadFromFile("");
        LoadChartFromModule(*teeth);
    } else {
        toothStatusWnd_->LoadFromIni(0, nullptr);
    }
    toothStatusWnd_->LayoutTeeth();
    toothStatusWnd_->update();
    // Comes last, as it reads the state back from the chart; stored earlier, it would keep the
    // emptied or old entries.
    StoreToothStatus();
}

void TInputFormMx::ImportToothStatusItemClick()
{
    IXRayModule* module = Module();
    if (module == nullptr) return;
    namespace fs = std::filesystem;
    // Suggests the module's file name with another extension: a module file abc.dll gives abc.ini,
    // for the name field and the filter alike.
    const std::string suggested = fs::path(module->GetModuleFileName()).filename().replace_extension(".ini").string();
    const std::unique_ptr<TObFileDialog> dialog = TObFileDialog::Create(false);
    dialog->SetFilter(Format("Tooth status settings (%s;*.mxe)|%s;*.mxe", suggested, suggested));
    dialog->SetDefaultExt("ini");
    dialog->SetDialogFileName(suggested);
    dialog->Options = uint8_t(TObFileDialogOption::FileMustExist);
    if (!dialog->Execute(nullptr)) return;
    // The module's own file in the program's folder is what its defaults already come from.
    std::error_code error;
    // Both paths are resolved so that two spellings of the same file compare equal. With the error
    // argument a failure gives an empty path instead of an exception.
    const fs::path picked = fs::weakly_canonical(dialog->GetFileName(), error);
    const fs::path own = fs::weakly_canonical(fs::path(ProgramLibraryFolder()) / suggested, error);
    // Windows file names ignore case, hence the comparison in capitals. Picking this file ends the
    // command without a change.
    if (AnsiUpperCase(picked.string()) == AnsiUpperCase(own.string())) return;
    const IntfPtr<IToothStatus> teeth = module->GetToothStatus();
    // Tested before the chart is emptied, so a module without a tooth status leaves the chart as
    // it is.
    if (!teeth) return;
    toothStatusWnd_->ClearTeeth();
    // The module reads the file and the chart then copies the module's records; the chart does not
    // parse the file itself.
    teeth->LoadFromFile(picked.string());
    LoadChartFromModule(*teeth);
    toothStatusWnd_->LayoutTeeth();
    toothStatusWnd_->update();
    StoreToothStatus();
}

// Changes the numbering after a confirmation. System is the index into NumberingItems, from 0 to
// 3.
void TInputFormMx::TnFdiItemClick(int32_t System)
{
    const int32_t current = host_.Settings().DefToothNumberMode;
    if (AppMessageDlg(Format(GetLangStr(1123), ToothNumberingName(System)), TMsgDlgType::mtConfirmation,
                      {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk) {
        // The item the user clicked took the check: give it back to the numbering in force.
        if (current >= 0 && current < 4) findChild<QAction*>(NumberingItems[current])->setChecked(true);
        else if (QAction* checked = toothNumberingItems_->checkedAction()) checked->setChecked(false);
        return;
    }
    findChild<QAction*>(NumberingItems[System])->setChecked(true);
    // The mode is set first, since both the new names and the stored status depend on it. Storing
    // then writes the teeth under the new numbering, which the next load will expect.
    host_.SetDefToothNumberMode(System);
    toothStatusWnd_->BuildToothNames();
    StoreToothStatus();
    toothStatusWnd_->update();
}

// ---- dentition ----

void TInputFormMx::ShowDentitionState()
{
    // Brings the four commands in line with the chart. setChecked does not emit triggered, so this
    // cannot lead back into SetDentition.
    const bool primary = toothStatusWnd_->Primary();
    dentitionPrimaryItem_->setChecked(primary);
    dentitionPermanentItem_->setChecked(!primary);
    setDentitionPrimaryBtn_->setChecked(primary);
    setDentitionPermanentBtn_->setChecked(!primary);
}

void TInputFormMx::ShowPatientDentition()
{
    // Without an open patient the chart keeps its dentition, and just the commands are brought up
    // to date.
    if (host_.IsPatientOpen()) toothStatusWnd_->SetDentition(host_.PatientPrimaryDentition());
    ShowDentitionState();
}

void TInputFormMx::ToothStatusWndDentitionChange()
{
    ShowDentitionState();
    const bool primary = toothStatusWnd_->Primary();
    // The comparison avoids writing back what was just read: when ShowPatientDentition applies the
    // patient's value to the chart, both sides are equal and the patient stays untouched.
    if (host_.IsPatientOpen() && host_.PatientPrimaryDentition() != primary) host_.SetPatientDentition(primary);
}

// ---- drops of list entries ----

void TInputFormMx::ToothStatusWndDragOver(QDragMoveEvent& Event)
{
    // The cast succeeds for photos dragged within the program; dropped files arrive as another
    // type and give null.
    const auto* drag = dynamic_cast<const TPhotoDragData*>(Event.mimeData());
    if (drag == nullptr) {
        // Files dropped over the chart are the form's, as anywhere else on it.
        if (Event.type() == QEvent::DragEnter) dragEnterEvent(static_cast<QDragEnterEvent*>(&Event));
        return;
    }
    // Entries must come from this form's own multi-image list. Photos dragged from other lists are
    // refused, even over a tooth.
    const bool fromList = &drag->Source() == multiImgLb_ && DraggedPhoto(drag) != nullptr;
    const QPoint at = Event.position().toPoint();
    // Entering is accepted for the list's entries, so that the moves over the chart follow.
    if (fromList && (Event.type() == QEvent::DragEnter || toothStatusWnd_->ToothAt(at.x(), at.y()) != nullptr))
        Event.acceptProposedAction();
    else
        Event.ignore();
}

// Assigns a dropped list entry to the tooth under the pointer, shows its image and offers
// rotating, mirroring and saving in a small palette.
void TInputFormMx::ToothStatusWndDragDrop(QDropEvent& Event)
{
    const auto* drag = dynamic_cast<const TPhotoDragData*>(Event.mimeData());
    if (drag == nullptr) {
        dropEvent(&Event);
        return;
    }
    const QPoint at = Event.position().toPoint();
    TTooth* tooth = toothStatusWnd_->ToothAt(at.x(), at.y());
    // Checked again in full, because entering the chart is accepted even where there is no tooth.
    if (&drag->Source() != multiImgLb_ || DraggedPhoto(drag) == nullptr || tooth == nullptr) {
        Event.ignore();
        return;
    }
    int index = -1;
    // The photo is looked up again in the list, as the following steps need its position there;
    // one no longer listed is refused.
    if (!multiImgLb_->Find(&drag->Photo(), index)) return Event.ignore();
    Event.acceptProposedAction();
    // The dragged entry is the one the press selected in the list.
    SelectTeethByText(tooth->Code);
    ShowMultiImage(index);
    // Showing the entry can fail; the palette's commands need an image to work on.
    if (!IsImageShown()) return;
    // The palette opens at the drop point, converted from the chart's coordinates to those of the
    // screen.
    TInformRotMirSaveForm palette(this, toothStatusWnd_->mapToGlobal(at));
    // Makes a handler for one RotateMirror number: 1 and 2 mirror, 3 to 5 rotate by 90, 180 and
    // 270 degrees. The number is captured by value, because the handler is used after this call
    // has returned.
    const auto operation = [this](int32_t Operation) {
        return [this, Operation](TInformRotMirSaveForm&) { RotateMirror(Operation); };
    };
    palette.OnMirrorX = operation(1);
    palette.OnMirrorY = operation(2);
    palette.OnRot90 = operation(3);
    palette.OnRot180 = operation(4);
    palette.OnRot270 = operation(5);
    palette.OnSave = [this](TInformRotMirSaveForm&) { InsertBtnClick(); };
    // Closing the palette without accepting it brings the chart back.
    if (palette.exec() != QDialog::Accepted) ShowChartView();
}

// Joins the codes of the selected entries with blanks, the active dentition before the other
// types: 11 and 12 give "11 12". The text is converted to the numbering in force before it is
// shown.
void TInputFormMx::ShowSelectedToothCodes()
{
    std::string codes;
    for (TToothList* list : {&toothStatusWnd_->ActiveList(), &toothStatusWnd_->OtherTypes()})
        for (int i = 0; i < list->Count(); ++i)
            if (list->Items(i)->Selected) codes += (codes.empty() ? "" : " ") + list->Items(i)->Code;
    toothCodesEdit_->setText(QString::fromStdString(fdi2externalLc(codes, host_.Settings().DefToothNumberMode)));
}

// ---- sequences ----

void TInputFormMx::FillSequenceBox()
{
    // Rebuilds the box with one extra line on top for "no sequence"; the handler of the box relies
    // on this shift by one.
    imgSeqCb_->clear();
    imgSeqCb_->addItem(QString::fromStdString("- " + GetLangStr(277) + " -"));
    for (const timageseq& sequence : ImageSequences()) imgSeqCb_->addItem(QString::fromStdString(sequence.Name));
    imgSeqCb_->setCurrentIndex(0);
    // Setting the index does not emit activated, so the running sequence has to be ended
    // explicitly.
    StartSequence(nullptr);
}

// Null ends the sequence in progress. The automatic acquisition setting is read at the start, so a
// later change of it is not passed on until a sequence is started again.
void TInputFormMx::StartSequence(const timageseq* Sequence)
{
    sequence_.StartSequence(Sequence, autoAcquireItem_->isChecked());
}

void TInputFormMx::NextSequenceStep(bool Acquire) { sequence_.NextSequenceStep(Acquire); }

void TInputFormMx::ImageSequencesItemClick()
{
    // The editor changes the list in place: no step of it may be followed meanwhile.
    StartSequence(nullptr);
    // The dialog gets the form's list itself, not a copy, so its edits are already in place before
    // the user confirms.
    TEditImgSeqDlg dialog(this, ImageSequences(), host_.Settings().DefToothNumberMode);
    dialog.SetToothChart(toothStatusWnd_);
    if (dialog.exec() == QDialog::Accepted) {
        try {
            SaveImageSequences();
        } catch (const std::exception& Error) {
            // The edited list stays in use; the file keeps what it had.
            AppMessageDlg(Error.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        }
    } else {
        // Rereading the stored sequences undoes the edits a cancelled dialog left in the list.
        LoadImageSequences();
    }
    // Runs after both outcomes and after a failed save, since names and number of sequences may
    // have changed and the lines of the box must match the list again.
    FillSequenceBox();
}

}  // namespace orbenta
