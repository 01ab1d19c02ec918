// The tooth chart of the X-ray input form: selecting positions, what a selected entry starts, the
// link with the module's category, the tooth menu and the acquisition sequence group over the chart.
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/config/InformConfig.h"
#include "acquisition/inform/InformOptions.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/tooth/ToothStatus.h"
#include "acquisition/ui/EditImgSeqDlg.h"
#include "acquisition/ui/InformChartHost.h"
#include "acquisition/ui/InformToothSelection.h"
#include "acquisition/ui/InputFormMx.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/ProgramSound.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/status/O3ToothStatus.h"
#include "viewer/tools/ToothPropDlg.h"

namespace orbenta {

namespace {

// User-role function of the configuration options, the tooth properties among them.
constexpr int32_t RoleConfigurationOptions = 4005;
// AcquisitionMode values the form acts on.
constexpr uint8_t AcquireNone = 1, AcquireXray = 2, AcquireImport = 4, AcquirePaste = 5;

QString Caption(int32_t TextId)
{
    const std::string text = GetLangStr(TextId);
    return QString::fromStdString(text.substr(0, text.find('|')));
}

std::unique_ptr<TCustomIniFile> ComputerIni()
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER) : nullptr;
}

void TriggerLater(QAction* Action)
{
    if (Action != nullptr) QMetaObject::invokeMethod(Action, &QAction::trigger, Qt::QueuedConnection);
}

}  // namespace

// ---- the chart's host ----

void TInformChartHost::LoadToothStatus(const TCustomIniFile* Ini, uint8_t, uint8_t DefaultAcquisitionMode,
                                       const TCategoryScaleFactors& CategoryScaleFactors,
                                       const TDefaultRotations& DefaultRotations, TToothStatusBlock& Block)
{
    orbenta::LoadToothStatus(Ini, "", CategoryScaleFactors, GetToothNumberMode(), Block, DefaultAcquisitionMode,
                             DefaultRotations);
}

void TInformChartHost::SaveToothStatus(TCustomIniFile& Ini, uint8_t, const TToothStatusBlock& Block)
{
    orbenta::SaveToothStatus(Ini, "", Block, GetToothNumberMode());
}

int32_t TInformChartHost::GetToothNumberMode() { return settings_.DefToothNumberMode; }

// ---- building ----

void TInputFormMx::BuildToothChart(QMenu& ViewMenu, QMenu& ToolsMenu)
{
    chartHost_ = std::make_unique<TInformChartHost>(host_.Settings());
    toothStatusWnd_ = new TO3ToothStatus(*chartHost_, this);
    toothStatusWnd_->setObjectName("ToothStatusWnd");
    toothStatusWnd_->setMinimumSize(300, 240);
    toothStatusWnd_->SetOnChange([this] { ontoothselected(); });
    toothStatusWnd_->installEventFilter(this);

    auto* toothMenu = new QMenu(this);
    toothMenu->setObjectName("ToothMenu");
    QAction* activateItem = toothMenu->addAction(Caption(1234));
    activateItem->setObjectName("ToothActivateItem");
    QAction* propertiesItem = toothMenu->addAction(Caption(13) + "...");
    propertiesItem->setObjectName("ToothPropertiesItem");
    connect(toothMenu, &QMenu::aboutToShow, this, [this, activateItem, propertiesItem] {
        propertiesItem->setEnabled(host_.IsFunctionAllowed(RoleConfigurationOptions));
        activateItem->setEnabled(CurrentToothEntry() != nullptr);
    });
    connect(activateItem, &QAction::triggered, this, [this] { ontoothselected(); });
    connect(propertiesItem, &QAction::triggered, this, [this] { ToothPropertiesItemClick(); });
    toothStatusWnd_->SetPopupMenu(toothMenu);
    toothStatusWnd_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toothStatusWnd_, &QWidget::customContextMenuRequested, this,
            [this, toothMenu](const QPoint& At) { toothMenu->popup(toothStatusWnd_->mapToGlobal(At)); });

    QAction* resetItem = ToolsMenu.addAction(Caption(1579));
    resetItem->setObjectName("ResetToothStatusItem");
    resetItem->setEnabled(host_.IsFunctionAllowed(RoleConfigurationOptions));
    connect(resetItem, &QAction::triggered, this, [this] { ResetToothStatusItemClick(); });
    (void)ViewMenu;
    QAction* sequencesItem = ToolsMenu.addAction(Caption(871) + "...");
    sequencesItem->setObjectName("ImageSequencesItem");
    sequencesItem->setEnabled(host_.IsFunctionAllowed(RoleConfigurationOptions));
    connect(sequencesItem, &QAction::triggered, this, [this] { ImageSequencesItemClick(); });

    // The sequence group lies over the chart, centred on it.
    imgSeqGrp_ = new QGroupBox(Caption(838), toothStatusWnd_);
    imgSeqGrp_->setObjectName("ImgSeqGrp");
    auto* groupLayout = new QVBoxLayout(imgSeqGrp_);
    imgSeqCb_ = new QComboBox(imgSeqGrp_);
    imgSeqCb_->setObjectName("ImgSeqCb");
    auto* steps = new QHBoxLayout;
    imgSeqPrevBtn_ = new QPushButton(QIcon::fromTheme("go-previous"), QString(), imgSeqGrp_);
    imgSeqPrevBtn_->setObjectName("ImgSeqPrevBtn");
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
    connect(imgSeqCb_, &QComboBox::activated, this, [this](int Index) {
        const TImageSeqList& list = ImageSequences();
        StartSequence(Index >= 1 && size_t(Index - 1) < list.size() ? &list[size_t(Index - 1)] : nullptr);
    });
    connect(imgSeqNextBtn_, &QPushButton::clicked, this, [this] { NextSequenceStep(false); });
    connect(imgSeqPrevBtn_, &QPushButton::clicked, this, [this] { sequence_.PreviousSequenceStep(); });

    sequence_.PlaySound = [](const std::string& File) { PlaySoundFile(File, true); };
    sequence_.ShowStep = [this](const timageseqitem& Step) {
        imgSeqNotesLabel_->setText(QString::fromStdString(Step.Notes));
        SelectTeethByText(Step.ToothPositions);
        toothCodesEdit_->setText(
            QString::fromStdString(fdi2externalLc(Step.ToothPositions, host_.Settings().DefToothNumberMode)));
    };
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

void TInputFormMx::CenterSequenceGroup()
{
    const QSize size = imgSeqGrp_->sizeHint().expandedTo(imgSeqGrp_->minimumSize());
    imgSeqGrp_->resize(imgSeqGrp_->width(), size.height());
    imgSeqGrp_->move(toothStatusWnd_->width() / 2 - imgSeqGrp_->width() / 2,
                     toothStatusWnd_->height() / 2 - imgSeqGrp_->height() / 2);
}

void TInputFormMx::LoadChartTeeth(TInformConfig* Config)
{
    const bool inDatabase = static_cast<bool>(host_.DbXraySettings());
    if (Config != nullptr && inDatabase) {
        toothStatusWnd_->LoadTeeth(Config->ToothStatus);
    } else if (Module() != nullptr) {
        if (const IntfPtr<IToothStatus> teeth = Module()->GetToothStatus()) {
            TToothStatusBlock block;
            const TToothStatusRec* records = teeth->GetAll();
            std::copy(records, records + ToothStatusRecordCount, block.begin());
            toothStatusWnd_->LoadTeeth(block);
        }
    } else {
        const std::unique_ptr<TCustomIniFile> ini = ComputerIni();
        toothStatusWnd_->LoadFromIni(0, ini.get());
    }
    toothStatusWnd_->LayoutTeeth();
    CenterSequenceGroup();
}

void TInputFormMx::StoreToothStatus()
{
    TToothStatusBlock block;
    toothStatusWnd_->GetState(block);
    if (host_.DbXraySettings()) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) config->ToothStatus = block;
        manager_.SaveModuleSettings(false, true);
        return;
    }
    if (IXRayModule* module = Module()) {
        if (const IntfPtr<IToothStatus> teeth = module->GetToothStatus()) teeth->Assign(block.data());
        module->SetModified(true);
        manager_.SaveModuleConfigsToSettings(true, "");
        return;
    }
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

void TInputFormMx::SelectTeethByText(const std::string& Text)
{
    toothCodesEdit_->clear();
    TTooth* current = orbenta::SelectTeethByText(toothStatusWnd_->ActiveList(), toothStatusWnd_->OtherTypes(), Text);
    toothStatusWnd_->SetFocusItem(current);
}

std::string TInputFormMx::SelectedToothText() const
{
    if (CurrentToothEntry() == nullptr) return {};
    return orbenta::SelectedToothText(toothStatusWnd_->ActiveList(), toothStatusWnd_->OtherTypes());
}

bool TInputFormMx::GetSelectedTeeth(TXrayDeviceCategory& Category, std::string& Teeth)
{
    Category = manager_.GetModuleCategory();
    Teeth.clear();
    if (CurrentToothEntry() == nullptr) return false;
    return SelectedToothForModule(toothStatusWnd_->ActiveList(), toothStatusWnd_->OtherTypes(), Teeth);
}

void TInputFormMx::DeviceCategoryChanged(TXrayDeviceCategory)
{
    IXRayModule* module = Module();
    if (module == nullptr) return;
    const TTooth* current = CurrentToothEntry();
    const TXrayDeviceCategory category = module->GetDeviceCategory();
    if (!ToothFitsCategory(current != nullptr ? current->Code : std::string(), category)) SelectTeethByText("");
    if (deviceSelection_->isVisible()) {
        cbDevices_->setCurrentIndex(-1);
        if (IXRayDeviceInfo* connection = manager_.GetSlotDeviceInfo(int(category)))
            cbDevices_->setCurrentIndex(cbDevices_->findText(QString::fromStdString(connection->GetDescription())));
    }
}

void TInputFormMx::ontoothselected()
{
    TTooth* entry = toothStatusWnd_->FocusItem();
    if (entry == nullptr) return;
    if (!host_.Settings().DisableDigitalXray && viewBrOffsetItem_->isVisible() && digoraBcPanel_->isHidden()) {
        // The entry's own offset reaches the module once the delay has passed.
        digoraBrOffsetTb_->setValue(entry->Status.BrightnessOffsetDefault ? 0 : -entry->Status.BrightnessOffset);
        if (!brOffsetTimer_->IsActive()) brOffsetTimer_->Start();
    }
    const uint8_t mode = entry->Status.AcquisitionMode;
    if (mode == AcquireNone) return;
    const bool extra = toothStatusWnd_->OtherTypes().IndexOf(entry) >= 0;
    if (acquireOnToothSelection_ && (extra || mode != 0)) {
        switch (mode) {
        case AcquireXray: TriggerLater(xrayNormalItem_); break;
        case AcquireImport: TriggerLater(findChild<QAction*>("ImportItem")); break;
        case AcquirePaste: TriggerLater(findChild<QAction*>("PasteItem")); break;
        default: StartToothImageSource(mode, entry->Status.ScannerProfile); break;
        }
        manager_.ToothSelected(mode);
        return;
    }
    if (autoAcquireItem_->isChecked()) TriggerLater(xrayNormalItem_);
}

// ---- tooth menu ----

void TInputFormMx::ToothPropertiesItemClick()
{
    TToothPropDlg dialog(this);
    TTooth* entry = CurrentToothEntry();
    if (entry != nullptr) {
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
    toothStatusWnd_->ClearTeeth();
    const IntfPtr<IToothStatus> teeth = Module() != nullptr ? Module()->GetToothStatus() : nullptr;
    if (teeth) {
        teeth->LoadFromFile("");
        TToothStatusBlock block;
        const TToothStatusRec* records = teeth->GetAll();
        std::copy(records, records + ToothStatusRecordCount, block.begin());
        toothStatusWnd_->LoadTeeth(block);
    } else {
        toothStatusWnd_->LoadFromIni(0, nullptr);
    }
    toothStatusWnd_->LayoutTeeth();
    toothStatusWnd_->update();
    StoreToothStatus();
}

// ---- sequences ----

void TInputFormMx::FillSequenceBox()
{
    imgSeqCb_->clear();
    imgSeqCb_->addItem(QString::fromStdString("- " + GetLangStr(277) + " -"));
    for (const timageseq& sequence : ImageSequences()) imgSeqCb_->addItem(QString::fromStdString(sequence.Name));
    imgSeqCb_->setCurrentIndex(0);
    StartSequence(nullptr);
}

void TInputFormMx::StartSequence(const timageseq* Sequence)
{
    sequence_.StartSequence(Sequence, autoAcquireItem_->isChecked());
}

void TInputFormMx::NextSequenceStep(bool Acquire) { sequence_.NextSequenceStep(Acquire); }

void TInputFormMx::ImageSequencesItemClick()
{
    // The editor changes the list in place: no step of it may be followed meanwhile.
    StartSequence(nullptr);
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
        LoadImageSequences();
    }
    FillSequenceBox();
}

}  // namespace orbenta
