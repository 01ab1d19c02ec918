/*
 * Modal dialogs around one shared scanner object, which the library holds and which outlives them.
 * The acquisition dialog gives it options and handlers, sends it up to ready and turns the images
 * it delivers into records for the acquisition manager. The buffer list opened from there just
 * requests an image; the pixels arrive later through the acquisition dialog's handler. The
 * configuration dialog may raise the same object to show the library's options and lowers it again
 * when destroyed. Handlers capture their dialog, so they must be cleared before it goes.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "model/records/PatientValues.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vsp/VspTexts.h"

namespace orbenta::VatechVsp {

using namespace ObDrvAcqBase;

namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

// Destroying the old object takes it down to unloaded before the new one is made, so a reference
// from an earlier call dangles once the demo mode has changed. The new object owns its function
// table, hence the release.
TVspSdk& PrepareLibraryVspSdk(bool DemoMode)
{
    if (TVspSdk* sdk = LibraryVspSdk(); sdk != nullptr && IsVspDemoFunctions(&sdk->Table()) != DemoMode)
        SetLibraryVspSdk(nullptr);
    if (LibraryVspSdk() == nullptr) {
        if (!VspTexts().CreationLogLine.empty()) LogDevice(VspTexts().CreationLogLine, llTrace);
        SetLibraryVspSdk(std::make_unique<TVspSdk>(CreateVspFunctions(DemoMode).release(), true));
    }
    return *LibraryVspSdk();
}

std::unique_ptr<TObImageData> VspImageData(const TVspImage& Image, TDateTime Time)
{
    std::unique_ptr<TObImageData> image = TObImageData::Create();
    LogDevice("Loading raw image", llInfo);
    // The phosphor plate gives high values where the plate was hit: shown, they must be dark.
    LogDevice("Inverting image", llInfo);
    // Inverts over the full 16-bit range: 0 becomes 65535 and 60000 becomes 5535. Image is const,
    // so a second buffer takes the result.
    std::vector<uint16_t> inverted(Image.Pixels.size());
    std::transform(Image.Pixels.begin(), Image.Pixels.end(), inverted.begin(),
                   [](uint16_t V) { return static_cast<uint16_t>(65535 - V); });
    // The scanner's rows run bottom first, as the image library keeps its own: taken as they are.
    image->LoadRawFromBuffer(inverted.data(), IppFormat16uC1, Image.Width, Image.Height, Image.Width * 2, 15, false);
    TImageDataCore& core = image->GetCore();
    core.SetPrecision(16);
    core.SetOrgPrecision(16);
    // A resolution code other than 0 or 1 has size 0, and then no pixel size is set.
    if (const double size = VspResolutionPixelSize(Image.Resolution); size > 0) core.SetImageRes(size, size);
    image->GetImageMeta().SetSavedTime(Time);
    return image;
}

// ---- acquisition dialog ----

TVspScannerAcqForm::TVspScannerAcqForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QString::fromStdString(VspTexts().AcqFormName));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    CloseBtn = new QToolButton(tools);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setIcon(QIcon::fromTheme("window-close"));
    CloseBtn->setToolTip(Lang(371));
    tools->addWidget(CloseBtn);
    ImagesBufferBtn = new QToolButton(tools);
    ImagesBufferBtn->setObjectName("ImagesBufferBtn");
    ImagesBufferBtn->setIcon(QIcon::fromTheme("folder-download"));
    ImagesBufferBtn->setToolTip(QString::fromStdString(VspTexts().CachedImagesCaption));
    tools->addWidget(ImagesBufferBtn);
    layout->addWidget(tools);
    ImageSequenceControl = new TImageSequenceControl(this);
    layout->addWidget(ImageSequenceControl, 1, Qt::AlignHCenter);
    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName("StatusPanel");
    StatusPanel->setMinimumHeight(25);
    layout->addWidget(StatusPanel);
    // Keeps the last image in view for one second before the dialog accepts itself.
    CloseTimer.setInterval(1000);
    CloseTimer.setSingleShot(true);
    connect(&CloseTimer, &QTimer::timeout, this, &QDialog::accept);
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::accept);
    connect(ImagesBufferBtn, &QToolButton::clicked, this, [this] { ShowingErrors([this] { ShowImagesBuffer(); }); });
}

TVspScannerAcqForm::~TVspScannerAcqForm() = default;

// Options, patient name and handlers go into the scanner object first, then the climb to ready is
// queued, and finish removes the handlers however exec ends. Driver and Mgr are kept as plain
// pointers and must live as long as the dialog runs. The close button accepts too, so a result of
// true does not prove that an image arrived.
bool TVspScannerAcqForm::Execute(TImageAcquireDriver& Driver, IAcquisitionMgr& Mgr)
{
    driver_ = &Driver;
    mgr_ = &Mgr;
    RestoreFormPlacement(*this);
    ImageSequenceControl->SetAcquisitionMgr(&Mgr);
    const IntfPtr<IPersistentValues> values = Driver.GetDriverSettings();
    const TVatechVspSettings settings(values.get());
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    sdk_ = &PrepareLibraryVspSdk(settings.DemoMode());
    sdk_->SetSdkPath(settings.SdkPath());
    sdk_->UseLocking = settings.UseLocking();
    sdk_->LockFolder = settings.LockFolder();
    // The object passes this name to the library on entering cssReady, so it has to be set before
    // the climb starts.
    if (IntfPtr<IPersistentValues> patient = Mgr.GetPatient()) {
        pv::TPatient record;
        record.SetValues(patient.get(), false);
        std::string caption;
        FormatPatientCaption(record.GetPatientLink(), record.GetLastName(), record.GetFirstName(), caption, 1);
        sdk_->PatientName = caption;
    }
    sdk_->OnStateChanged = [this](TVspSdk&, int32_t Old, int32_t New) { StateChanged(Old, New); };
    sdk_->OnImage = [this](TVspSdk&, const TVspImage& Image, TDateTime Time) { ImageReceived(Image, Time); };
    sdk_->OnProgress = [this](TVspSdk&, int32_t Value) {
        ShowStatusBusy(*StatusPanel);
        StatusPanel->setText(QString::fromStdString(Format("%s (%d%%)", GetLangStr(717), Value)));
    };
    // The shared object may already be above unloaded, for instance left opened by an earlier
    // dialog, and does not report a state it is already in; the panel is therefore set by hand.
    StateChanged(csssUnloaded, sdk_->State());
    // StopState picks where the object rests afterwards. Where the scanner may stay opened, 0, 1
    // and 2 mean unloaded, loaded and opened, and another number leaves the state alone; otherwise
    // 1 means loaded and the rest unloaded. The handlers are cleared after the descent, so the
    // panel still follows it.
    const auto finish = [&] {
        if (!VspTexts().KeepsScannerOpened)
            sdk_->MoveDownTo(settings.StopState() == 1 ? cssLoaded : csssUnloaded);
        else if (settings.StopState() >= 0 && settings.StopState() <= 2)
            sdk_->MoveDownTo(std::array{csssUnloaded, cssLoaded, cssSdkOpened}[size_t(settings.StopState())]);
        sdk_->OnStateChanged = nullptr;
        sdk_->OnImage = nullptr;
        sdk_->OnProgress = nullptr;
        StoreFormPlacement(*this);
    };
    int result = QDialog::Rejected;
    try {
        // Queued so that the climb runs inside exec's event loop, when the dialog is already
        // shown; called directly, it would hold up the dialog's opening.
        QMetaObject::invokeMethod(this, [this] { ShowingErrors([this] { sdk_->MoveUpTo(cssReady); }); }, Qt::QueuedConnection);
        result = exec();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result == QDialog::Accepted;
}

// OldState matters just for states without a case of their own: loaded to opened, 1 to 4, shows
// initializing, while ready to disconnected, 7 to 5, shows idle.
void TVspScannerAcqForm::StateChanged(int32_t OldState, int32_t NewState)
{
    switch (NewState) {
    case csssUnloaded:
    case cssBusy:
    case cssSystem: ShowStatusIdle(*StatusPanel); break;
    // TakeLock stores the owner before the state becomes cssLocking, so the name is known here.
    case cssLocking: ShowStatusError(*StatusPanel, Format("Locked by '%s'", sdk_->LockOwner())); break;
    case cssWaiting: ShowStatusInitializing(*StatusPanel, GetLangStr(1233)); break;
    case cssReady: ShowStatusExposeNow(*StatusPanel); break;
    case cssScan:
    case cssTransfer: ShowStatusRetrieving(*StatusPanel); break;
    default:
        if (NewState > OldState)
            ShowStatusInitializing(*StatusPanel);
        else
            ShowStatusIdle(*StatusPanel);
        break;
    }
}

void TVspScannerAcqForm::ImageReceived(const TVspImage& Image, TDateTime Time)
{
    // ImageCallback posts an image without pixels when the record has a null pixel pointer or a
    // pixel count of 0.
    if (Image.Pixels.empty()) {
        ShowErrorMsg("The " + VspTexts().Scanner + " scanner delivered an image without pixels");
        return;
    }
    const std::unique_ptr<TObImageData> image = VspImageData(Image, Time);
    mgr_->AddImage(static_cast<IImageAcquireDriver*>(driver_), image->Values().get());
    ImageSequenceControl->Refresh();
    if (!mgr_->IsAcquisitionDone()) return;
    if (VspTexts().CloseWhenDone)
        accept();
    else
        CloseTimer.start();
}

// The list opens on top of this dialog, whose image handler stays installed, so a requested image
// joins the acquisition while the list is still open. sdk_ is null until Execute has run.
void TVspScannerAcqForm::ShowImagesBuffer()
{
    if (sdk_ == nullptr) return;
    TVspCachedImagesForm form(this, *sdk_);
    form.Execute();
}

// ---- images buffer ----

namespace {

// The order must match the header labels set in the form's constructor; sortColumn_ holds these
// numbers too.
enum { colIndex, colTime, colResolution, colPlateSize };

// A row that compares by the column the form currently sorts on. It reads that column through a
// pointer into the form, so a change of sortColumn_ switches the comparison without touching the
// rows, and rows must not be compared once the form is gone.
class TImageItem : public QTreeWidgetItem {
public:
    TImageItem(const TVspImageInfo& Info, const int* Column, const bool* Descending)
        : info(Info), column_(Column), descending_(Descending)
    {
        setText(colIndex, QString::number(Info.Index));
        setText(colTime, Info.Time == 0 ? QString() : QString::fromStdString(FormatDateTime("c", Info.Time)));
        setText(colResolution, QString::fromStdString(VspResolutionText(Info.Resolution)));
        setText(colPlateSize, QString::fromStdString(Format("size %d", Info.PlateSize)));
    }

    // Numbers compare as numbers; the time column compares the newest first.
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        // The cast holds because ListReceived fills the tree with TImageItem rows alone.
        const TVspImageInfo& other = static_cast<const TImageItem&>(Other).info;
        switch (*column_) {
        case colIndex: return info.Index < other.Index;
        case colTime: return info.Time > other.Time;
        case colResolution: return info.Resolution < other.Resolution;
        default: return info.PlateSize < other.PlateSize;
        }
    }

    TVspImageInfo info;

private:
    const int* column_;
    const bool* descending_;
};

}  // namespace

TVspCachedImagesForm::TVspCachedImagesForm(QWidget* Parent, TVspSdk& Sdk) : QDialog(Parent), sdk_(Sdk)
{
    setObjectName(QString::fromStdString(VspTexts().CachedImagesFormName));
    setWindowTitle(QString::fromStdString(VspTexts().CachedImagesCaption));
    auto* layout = new QVBoxLayout(this);
    ProgressPanel = new QLabel(Lang(1015), this);
    ProgressPanel->setObjectName("ProgressPanel");
    layout->addWidget(ProgressPanel);
    ListPanel = new QWidget(this);
    ListPanel->setObjectName("ListPanel");
    auto* list = new QVBoxLayout(ListPanel);
    ImagesList = new QTreeWidget(ListPanel);
    ImagesList->setObjectName("ImagesList");
    ImagesList->setRootIsDecorated(false);
    ImagesList->setHeaderLabels({"Index", Lang(386), Lang(861), "IP size"});
    // A header's sections are not clickable by default while the tree's built-in sorting is off,
    // and sectionClicked would then not come.
    ImagesList->header()->setSectionsClickable(true);
    list->addWidget(ImagesList);
    auto* buttons = new QHBoxLayout;
    DownloadBtn = new QPushButton(Lang(1729), ListPanel);
    DownloadBtn->setObjectName("DownloadBtn");
    CloseBtn = new QPushButton(Lang(371), ListPanel);
    CloseBtn->setObjectName("CloseBtn");
    buttons->addStretch();
    buttons->addWidget(DownloadBtn);
    buttons->addWidget(CloseBtn);
    list->addLayout(buttons);
    layout->addWidget(ListPanel);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DownloadBtn, &QPushButton::clicked, this, [this] { Download(); });
    connect(ImagesList, &QTreeWidget::itemDoubleClicked, this, [this] { Download(); });
    connect(ImagesList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateDownload(); });
    connect(ImagesList->header(), &QHeaderView::sectionClicked, this, [this](int Column) { SortByColumn(Column); });
}

// Execute clears the handler as well; this covers an exception leaving exec, after which the
// shared object would still call into a destroyed form.
TVspCachedImagesForm::~TVspCachedImagesForm() { sdk_.OnImageList = nullptr; }

// Shows the progress text until ListReceived swaps it for the list. The request is queued to run
// once exec's loop is going, and its answer comes back as a later event of the scanner object.
void TVspCachedImagesForm::Execute()
{
    ListPanel->hide();
    ProgressPanel->show();
    QMetaObject::invokeMethod(this, [this] {
        // Above cssLocked the scanner is opened and can be asked; otherwise an empty list ends the
        // progress display at once.
        if (sdk_.State() > cssLocked) {
            sdk_.OnImageList = [this](TVspSdk&, const std::vector<TVspImageListEntry>& List) { ListReceived(List); };
            sdk_.RequestImageList();
        } else {
            ListReceived({});
        }
    }, Qt::QueuedConnection);
    exec();
    sdk_.OnImageList = nullptr;
}

void TVspCachedImagesForm::ListReceived(const std::vector<TVspImageListEntry>& List)
{
    sdk_.ShowImageListDlg();
    images_.Assign(List);
    ImagesList->clear();
    for (const TVspImageInfo& info : images_.Items()) ImagesList->addTopLevelItem(new TImageItem(info, &sortColumn_, &descending_));
    // With -1 no column is the sorted one: the rows keep their order of arrival, and the first
    // header click counts as a new column.
    if (VspTexts().RingImageList) {
        // The ring's order, newest first, until a column is chosen.
        sortColumn_ = -1;
    } else {
        sortColumn_ = colTime;
        descending_ = true;
        Resort();
    }
    UpdateDownload();
    ProgressPanel->hide();
    ListPanel->show();
}

// Starting from column 1, clicks on 0, 0 and 2 give column 0 ascending, column 0 descending, then
// column 2 ascending. As time compares newest first, ascending there puts the newest on top.
void TVspCachedImagesForm::SortByColumn(int Column)
{
    if (Column == sortColumn_)
        descending_ = !descending_;
    else
        sortColumn_ = Column, descending_ = false;
    Resort();
}

void TVspCachedImagesForm::Resort()
{
    // The sorted column is shaded, the others take the list's colour.
    for (int column = 0; column < ImagesList->columnCount(); ++column)
        for (int row = 0; row < ImagesList->topLevelItemCount(); ++row)
            ImagesList->topLevelItem(row)->setBackground(column, column == sortColumn_ ? QBrush(QColor(0xF7, 0xF7, 0xF7)) : QBrush());
    // The comparison reads sortColumn_ through the rows, so that field must be set before this
    // call.
    ImagesList->sortItems(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Both are asked because Download takes the current item, which can remain when the selection is
// cleared.
void TVspCachedImagesForm::UpdateDownload() { DownloadBtn->setEnabled(ImagesList->currentItem() != nullptr && !ImagesList->selectedItems().isEmpty()); }

// A double click comes here without passing the button, hence the check of state and item. The
// time goes along so that the arriving image is saved under its time in the list; a time of 0
// falls back to the present one.
void TVspCachedImagesForm::Download()
{
    auto* item = static_cast<TImageItem*>(ImagesList->currentItem());
    if (sdk_.State() <= cssLocked || item == nullptr) return;
    sdk_.RequestImage(item->info.Index, item->info.Time);
}

// ---- configuration dialog ----

TVatechVspDeviceCfgDlg::TVatechVspDeviceCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QString::fromStdString(VspTexts().ConfigDialogName));
    setWindowTitle(QString::fromStdString(VspTexts().ConfigCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    SdkPathEdit = new QLineEdit(this);
    SdkPathEdit->setObjectName("SdkPathEdit");
    SdkPathEdit->setToolTip(Lang(1816));
    SdkPathBtn = FolderButton(this, "SdkPathBtn");
    form->addRow(Lang(1727) + ":", FieldWithButton(SdkPathEdit, SdkPathBtn));
    StopStateCb = new QComboBox(this);
    StopStateCb->setObjectName("StopStateCb");
    StopStateCb->addItems({"Unloaded", "Loaded"});
    // This entry has index 2, which is stored as the stop state and which the acquisition dialog
    // turns into cssSdkOpened.
    if (VspTexts().KeepsScannerOpened) StopStateCb->addItem("Initialized");
    form->addRow("Driver stop state:", StopStateCb);
    DemoModeCk = new QCheckBox("Demo mode", this);
    DemoModeCk->setObjectName("DemoModeCk");
    form->addRow(DemoModeCk);
    UseLockingCk = new QCheckBox("Use locking", this);
    UseLockingCk->setObjectName("UseLockingCk");
    form->addRow(UseLockingCk);
    LockFolderLabel = new QLabel(Lang(1370) + ":", this);
    LockFolderEdit = new QLineEdit(this);
    LockFolderEdit->setObjectName("LockFolderEdit");
    LockFolderBtn = FolderButton(this, "LockFolderBtn");
    form->addRow(LockFolderLabel, FieldWithButton(LockFolderEdit, LockFolderBtn));
    layout->addLayout(form);
    OptionsBtn = new QPushButton(Lang(166) + "...", this);
    OptionsBtn->setObjectName("OptionsBtn");
    layout->addWidget(OptionsBtn, 0, Qt::AlignLeft);
    layout->addWidget(OkCancelButtons(*this));
    connect(UseLockingCk, &QCheckBox::toggled, this, [this] { ShowLocking(); });
    connect(OptionsBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { Options(); }); });
    connect(SdkPathBtn, &QToolButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, VspTexts().SdkFolderTitle, SdkPathEdit->text().toStdString());
        if (!folder.empty()) SdkPathEdit->setText(QString::fromStdString(folder));
    });
    connect(LockFolderBtn, &QToolButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, "Select lock folder", LockFolderEdit->text().toStdString());
        if (!folder.empty()) LockFolderEdit->setText(QString::fromStdString(folder));
    });
    // Remembered so that the destructor can undo what Options did to the shared object. Without an
    // object the defaults stand, an empty path and unloaded, and one made by Options is taken down
    // completely.
    if (TVspSdk* sdk = LibraryVspSdk()) {
        rememberedSdkPath_ = sdk->GetSdkPath();
        rememberedState_ = sdk->State();
    }
}

// Lowers the object to the state found on opening; MoveDownTo does nothing when it is not above
// that. The object is fetched anew since Options may have replaced it. Exceptions are logged here,
// as one leaving a destructor would end the program.
TVatechVspDeviceCfgDlg::~TVatechVspDeviceCfgDlg()
{
    TVspSdk* sdk = LibraryVspSdk();
    if (sdk == nullptr) return;
    try {
        sdk->MoveDownTo(rememberedState_);
        // A library of another folder is loaded anew by the next acquisition.
        if (sdk->State() != csssUnloaded && sdk->GetSdkPath() != rememberedSdkPath_) sdk->MoveDownTo(csssUnloaded);
    } catch (const std::exception& e) {
        LogDevice(VspTexts().Scanner + " scanner: " + e.what(), llError);
    }
}

bool TVatechVspDeviceCfgDlg::Execute(IPersistentValues* Values)
{
    TVatechVspSettings settings(Values);
    RestoreFormPlacement(*this);
    SdkPathEdit->setText(QString::fromStdString(settings.SdkPath()));
    // A stored 2 with two entries becomes 1, and a negative value becomes 0.
    StopStateCb->setCurrentIndex(std::clamp(settings.StopState(), 0, StopStateCb->count() - 1));
    DemoModeCk->setChecked(settings.DemoMode());
    UseLockingCk->setChecked(settings.UseLocking());
    LockFolderEdit->setText(QString::fromStdString(settings.LockFolder()));
    // The toggled signal comes on a change alone, so a box that already had the right value would
    // not have updated the lock fields.
    ShowLocking();
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        settings.SetSdkPath(SdkPathEdit->text().toStdString());
        settings.SetStopState(StopStateCb->currentIndex());
        settings.SetDemoMode(DemoModeCk->isChecked());
        settings.SetUseLocking(UseLockingCk->isChecked());
        settings.SetLockFolder(LockFolderEdit->text().toStdString());
        // Forgetting the remembered folder makes the next acquisition load the library again.
        rememberedSdkPath_.clear();
    }
    StoreFormPlacement(*this);
    return ok;
}

void TVatechVspDeviceCfgDlg::ShowLocking()
{
    const bool on = UseLockingCk->isChecked();
    LockFolderLabel->setVisible(on);
    LockFolderEdit->setVisible(on);
    LockFolderBtn->setVisible(on);
}

// Works with what the fields show now, not with the stored settings, so a folder can be tried
// before OK. The climb can stop early without an exception; ShowOptionDlg then finds a state below
// cssSdkOpened and returns false. The raised state lasts until the destructor lowers it.
void TVatechVspDeviceCfgDlg::Options()
{
    TVspSdk& sdk = PrepareLibraryVspSdk(DemoModeCk->isChecked());
    sdk.SetSdkPath(SdkPathEdit->text().toStdString());
    sdk.MoveUpTo(cssSdkOpened);
    sdk.ShowOptionDlg();
}

}  // namespace orbenta::VatechVsp
