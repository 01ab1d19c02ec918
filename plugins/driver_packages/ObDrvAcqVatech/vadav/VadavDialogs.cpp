/*
 * Shows the sensor's dialogs and turns its raw samples into images for the acquisition manager.
 * The acquisition dialog drives a shared sensor object through its states: a queued request moves
 * it up, its handlers update the status line and deliver the picture, and each picture either
 * starts the next exposure or closes the dialog. The configuration dialog edits the stored
 * settings and can list the connected sensors with values not yet saved. Both dialogs use the same
 * sensor object, so each sets the enumerator's folder and name before using it.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSettings.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::VatechVadav {

using namespace ObDrvAcqBase;

namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

}  // namespace

// Samples must hold Width x Height values without gaps, since the row length passed on is Width *
// 2 bytes. The caller owns the returned image.
std::unique_ptr<TObImageData> VadavImageData(const uint16_t* Samples, int32_t Width, int32_t Height, double PixelSize,
                                             TDateTime Time)
{
    std::unique_ptr<TObImageData> image = TObImageData::Create();
    LogDevice("Loading raw image", llInfo);
    // The sensor's rows run top first, the image library keeps the bottom row first: mirrored
    // while the 15 bits move to the top of the samples.
    image->LoadRawFromBuffer(Samples, IppFormat16uC1, Width, Height, Width * 2, 14, true);
    // The sensor gives high values where the rays came through: shown, they must be dark.
    LogDevice("Inverting image", llInfo);
    TImageProcessor processor;
    // The processor works on the image's own buffer, so the inversion changes the image in place
    // and has to follow the loading.
    processor.AttachBuffer(image->GetIppBuffer().get());
    processor.Invert();
    TImageDataCore& core = image->GetCore();
    // The shift has spread the samples over the full 16 bits, so both precisions have to say 16
    // and not the sensor's 15.
    core.SetPrecision(16);
    core.SetOrgPrecision(16);
    // Without a positive size the image keeps the resolution it was created with.
    if (PixelSize > 0) core.SetImageRes(PixelSize, PixelSize);
    image->GetImageMeta().SetSavedTime(Time);
    return image;
}

// Tags without a fixed text are shown as numbers, so an unknown model stays recognizable: 4 gives
// \"0x4\", -2 gives \"-2\".
std::string VadavModelTagText(int32_t Tag)
{
    switch (Tag) {
    case 0: return {};
    case 1: return "1.0";
    case 2: return "1.5";
    case 3: return "2.0";
    default: return Tag < 0 ? std::to_string(Tag) : Format("0x%x", Tag);
    }
}

void SetVadavEnumerator(TVadavSdk& Sdk, const std::string& Folder, const std::string& Name)
{
    Sdk.EnumTable().SetSdkPath(Folder);
    // The default name applies only when both settings are empty. With a folder but no name, the
    // empty name is passed on as it is.
    Sdk.EnumTable().SetSdkName(Name.empty() && Folder.empty() ? VadavEnumSdkDefaultName : Name);
}

// ---- acquisition dialog ----

TVadavSensorAcqForm::TVadavSensorAcqForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("VadavSensorAcqForm");
    setWindowTitle("Vatech sensor");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    CloseBtn = new QToolButton(tools);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setIcon(QIcon::fromTheme("window-close"));
    CloseBtn->setToolTip(Lang(371));
    tools->addWidget(CloseBtn);
    layout->addWidget(tools);
    ImageSequenceControl = new TImageSequenceControl(this);
    layout->addWidget(ImageSequenceControl, 1, Qt::AlignHCenter);
    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName("StatusPanel");
    StatusPanel->setMinimumHeight(25);
    layout->addWidget(StatusPanel);
    // After the last image the dialog stays for one more second, so the picture can be seen before
    // it closes.
    CloseTimer.setInterval(1000);
    CloseTimer.setSingleShot(true);
    connect(&CloseTimer, &QTimer::timeout, this, &QDialog::accept);
    // Closing by the button accepts as well, so Execute also returns true when the user closes
    // before an image has come.
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::accept);
}

TVadavSensorAcqForm::~TVadavSensorAcqForm() = default;

bool TVadavSensorAcqForm::Execute(TImageAcquireDriver& Driver, IAcquisitionMgr& Mgr)
{
    // Set before the handlers are installed, because ImageReceived uses both without checking
    // them.
    driver_ = &Driver;
    mgr_ = &Mgr;
    RestoreFormPlacement(*this);
    ImageSequenceControl->SetAcquisitionMgr(&Mgr);
    const IntfPtr<IPersistentValues> values = Driver.GetDriverSettings();
    const TVatechVadavSettings settings(values.get());
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    sdk_ = &PrepareLibraryVadavSdk();
    SetVadavEnumerator(*sdk_, settings.VadavEnumSdkDir(), settings.VadavEnumSdkName());
    // These values are in place before PrepareExposure queues the first move, so that the move
    // already works with them.
    sdk_->ImageProcessingModeIndex = settings.IpModeIndex();
    sdk_->IntfDllPath = settings.VadavIntfDllPath();
    sdk_->BackupSensorIniF = settings.BackupSensorIniF();
    sdk_->OnStateChanged = [this](TVadavSdk&, int32_t Old, int32_t New) { StateChanged(Old, New); };
    // The last argument has no name here: the handler leaves the caller's flag as it was.
    sdk_->OnImage = [this](TVadavSdk&, const uint16_t* Image, int32_t Width, int32_t Height, double PixelSize, bool&) {
        ImageReceived(Image, Width, Height, PixelSize);
    };
    sdk_->OnProgress = [this](TVadavSdk&, int32_t Value) {
        ShowStatusRetrieving(*StatusPanel, Format("%s (%d%%)", GetLangStr(717), Value));
    };
    // Shows the state the shared object is already in, since the handler hears only of later
    // changes. Passing vdsNone as the old state makes any higher state without a text of its own
    // read as initializing.
    StateChanged(vdsNone, sdk_->State());
    // Runs on both ways out. The sensor object is shared and can outlive this dialog, and its
    // handlers hold this dialog's address, so they must be removed. The move down comes first,
    // while the status line can still follow it.
    const auto finish = [&] {
        sdk_->MoveDownTo(vdsNone);
        sdk_->OnStateChanged = nullptr;
        sdk_->OnImage = nullptr;
        sdk_->OnProgress = nullptr;
        StoreFormPlacement(*this);
    };
    int result = QDialog::Rejected;
    try {
        PrepareExposure();
        result = exec();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result == QDialog::Accepted;
}

// Queued, not called directly. From Execute the move starts only when exec runs the event loop, so
// the dialog can show its progress. From ImageReceived it lets the sensor's image handler return
// before the states are moved again. Qt drops the call if the dialog is destroyed first.
void TVadavSensorAcqForm::PrepareExposure()
{
    QMetaObject::invokeMethod(
        this, [this] { ShowingErrors([this] { if (sdk_ != nullptr) sdk_->MoveUpTo(vdsImageProcessed); }); },
        Qt::QueuedConnection);
}

void TVadavSensorAcqForm::StateChanged(int32_t OldState, int32_t NewState)
{
    switch (NewState) {
    case vdsNone: ShowStatusIdle(*StatusPanel); break;
    case vdsAcquisitionStarted: ShowStatusExposeNow(*StatusPanel); break;
    // Keeps the text of the step before, so the status line does not flicker between calibrating
    // and processing.
    case vdsImageCalibrated: break;
    case vdsExposingImage:
    case vdsImageAcquired:
    case vdsCalibratingImage:
    case vdsProcessingImage:
    case vdsImageProcessed: ShowStatusRetrieving(*StatusPanel); break;
    default:
        // For the remaining states the direction decides, which relies on the state numbers rising
        // in the order of the steps: on the way up the line says initializing, on the way down
        // idle.
        if (NewState > OldState)
            ShowStatusInitializing(*StatusPanel);
        else
            ShowStatusIdle(*StatusPanel);
        break;
    }
}

void TVadavSensorAcqForm::ImageReceived(const uint16_t* Image, int32_t Width, int32_t Height, double PixelSize)
{
    const std::unique_ptr<TObImageData> image = VadavImageData(Image, Width, Height, PixelSize, Now());
    // Handed over before the refresh and the question whether the acquisition is done, so that
    // both take this image into account.
    mgr_->AddImage(static_cast<IImageAcquireDriver*>(driver_), image->Values().get());
    ImageSequenceControl->Refresh();
    if (mgr_->IsAcquisitionDone())
        CloseTimer.start();
    else
        PrepareExposure();
}

// ---- sensor list ----

TVadavSensorInfoFrame::TVadavSensorInfoFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("VadavSensorInfoFrame");
    auto* form = new QFormLayout(this);
    const auto label = [&](const char* Name, const char* Caption) {
        auto* value = new QLabel(this);
        value->setObjectName(Name);
        // Without this QLabel would guess the format, and a text from the sensor that looks like
        // markup would be rendered and not shown as it is.
        value->setTextFormat(Qt::PlainText);
        form->addRow(Caption, value);
        return value;
    };
    const auto edit = [&](const char* Name, const char* Caption) {
        auto* value = new QLineEdit(this);
        value->setObjectName(Name);
        // Read-only fields rather than labels, so that long names and paths can be scrolled and
        // copied.
        value->setReadOnly(true);
        form->addRow(Caption, value);
        return value;
    };
    PidValue = label("PidValue", "PID:");
    StatusValue = label("StatusValue", "Status:");
    ModelTagValue = label("ModelTagValue", "Model tag:");
    SerialIdValue = label("SerialIdValue", "Serial ID:");
    ModelTitleValue = label("ModelTitleValue", "Model title:");
    IniNameEdit = edit("IniNameEdit", "Ini name:");
    DllNameEdit = edit("DllNameEdit", "DLL name:");
    CalibrationFolderEdit = edit("CalibrationFolderEdit", "Calibration folder:");
}

// Copies the texts into the widgets, so the pointer is needed only during the call; null empties
// the fields.
void TVadavSensorInfoFrame::ShowSensor(const TVadavSensorInfo* Sensor)
{
    const auto text = [](const std::string& Text) { return QString::fromStdString(Text); };
    if (Sensor == nullptr) {
        for (QLabel* value : {PidValue, StatusValue, ModelTagValue, SerialIdValue, ModelTitleValue}) value->clear();
        for (QLineEdit* value : {IniNameEdit, DllNameEdit, CalibrationFolderEdit}) value->clear();
        return;
    }
    PidValue->setText(text(Format("0x%.4x", Sensor->PID)));
    // A negative status is an error and is shown in words; others are shown as hexadecimal
    // numbers, 16 as 0x10.
    StatusValue->setText(text(Sensor->Status < 0 ? VadavSensorStatusText(Sensor->Status) : Format("0x%x", Sensor->Status)));
    ModelTagValue->setText(text(VadavModelTagText(Sensor->ModelTag)));
    SerialIdValue->setText(text(Sensor->SerialId));
    ModelTitleValue->setText(text(Sensor->ModelTitle));
    IniNameEdit->setText(text(Sensor->IniName));
    DllNameEdit->setText(text(Sensor->DllName));
    CalibrationFolderEdit->setText(text(Sensor->CalibrationFolder));
}

TVadavSensorsForm::TVadavSensorsForm(QWidget* Parent, TVadavSdk& Sdk) : QDialog(Parent), sdk_(Sdk)
{
    setObjectName("VadavSensorsForm");
    setWindowTitle("VADAV sensors");
    auto* layout = new QHBoxLayout(this);
    SensorsLb = new QListWidget(this);
    SensorsLb->setObjectName("SensorsLb");
    layout->addWidget(SensorsLb);
    InfoFrame = new TVadavSensorInfoFrame(this);
    layout->addWidget(InfoFrame, 1);
    connect(SensorsLb, &QListWidget::currentRowChanged, this, [this](int Row) {
        // The row is -1 when nothing is selected, and that clears the details. Rows and sensors_
        // share their order, so the row serves as the index.
        InfoFrame->ShowSensor(Row >= 0 && size_t(Row) < sensors_.Count() ? &sensors_[size_t(Row)] : nullptr);
    });
}

// Meant for a newly made form: the rows are appended without clearing the list, so a second call
// would show the sensors twice.
void TVadavSensorsForm::Execute()
{
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        InfoFrame->ShowSensor(nullptr);
        try {
            sdk_.GetSensors(sensors_);
        } catch (...) {
            // Qt stacks override cursors, so each one set needs its own restore, also when the
            // search throws.
            QApplication::restoreOverrideCursor();
            throw;
        }
        for (size_t i = 0; i < sensors_.Count(); ++i)
            SensorsLb->addItem(QString::fromStdString(Format("0x%.4x", sensors_[i].PID)));
        // Selecting the row fires currentRowChanged, which fills the details. It works only
        // because sensors_ is already filled.
        if (sensors_.Count() > 0) SensorsLb->setCurrentRow(0);
        QApplication::restoreOverrideCursor();
    }
    exec();
}

// ---- configuration dialog ----

TVatechVadavDeviceCfgDlg::TVatechVadavDeviceCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("VatechVadavDeviceCfgDlg");
    setWindowTitle("Vatech sensor");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EnumSdkDirEdit = new QLineEdit(this);
    EnumSdkDirEdit->setObjectName("EnumSdkDirEdit");
    EnumSdkDirBtn = FolderButton(this, "EnumSdkDirBtn");
    form->addRow(Lang(1727) + ":", FieldWithButton(EnumSdkDirEdit, EnumSdkDirBtn));
    EnumSdkNameEdit = new QLineEdit(this);
    EnumSdkNameEdit->setObjectName("EnumSdkNameEdit");
    EnumSdkNameEdit->setPlaceholderText(Lang(1786));
    form->addRow("?Enumator DLL name:", EnumSdkNameEdit);
    IntfDllPathEdit = new QLineEdit(this);
    IntfDllPathEdit->setObjectName("IntfDllPathEdit");
    IntfDllPathEdit->setPlaceholderText(Lang(1786));
    IntfDllPathBtn = new QToolButton(this);
    IntfDllPathBtn->setObjectName("IntfDllPathBtn");
    IntfDllPathBtn->setIcon(QIcon::fromTheme("document-open"));
    form->addRow("?Acquisition DLL:", FieldWithButton(IntfDllPathEdit, IntfDllPathBtn));
    IpModeCb = new QComboBox(this);
    IpModeCb->setObjectName("IpModeCb");
    // The captions count from 1 but the stored index counts from 0: \"Mode 1\" is saved as 0 and
    // \"Mode 7\" as 6.
    for (int mode = 1; mode <= 7; ++mode) IpModeCb->addItem(QString::fromStdString(Format("Mode %d", mode)));
    form->addRow(Lang(1609) + ":", IpModeCb);
    BackupSensorIniCk = new QCheckBox("Backup sensor ini file", this);
    BackupSensorIniCk->setObjectName("BackupSensorIniCk");
    form->addRow(BackupSensorIniCk);
    layout->addLayout(form);
    SensorsBtn = new QPushButton(Lang(1289) + "...", this);
    SensorsBtn->setObjectName("SensorsBtn");
    layout->addWidget(SensorsBtn, 0, Qt::AlignLeft);
    layout->addWidget(OkCancelButtons(*this));
    connect(EnumSdkDirBtn, &QToolButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, "Select VADAV SDK folder", EnumSdkDirEdit->text().toStdString());
        // An empty answer leaves the field as it was.
        if (!folder.empty()) EnumSdkDirEdit->setText(QString::fromStdString(folder));
    });
    connect(IntfDllPathBtn, &QToolButton::clicked, this, [this] {
        QFileDialog dialog(this, {}, IntfDllPathEdit->text(), "DLL files (*.dll)");
        dialog.setDefaultSuffix("dll");
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            IntfDllPathEdit->setText(dialog.selectedFiles().front());
    });
    connect(SensorsBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ShowSensors(); }); });
}

bool TVatechVadavDeviceCfgDlg::Execute(IPersistentValues* Values)
{
    TVatechVadavSettings settings(Values);
    RestoreFormPlacement(*this);
    EnumSdkDirEdit->setText(QString::fromStdString(settings.VadavEnumSdkDir()));
    EnumSdkNameEdit->setText(QString::fromStdString(settings.VadavEnumSdkName()));
    IntfDllPathEdit->setText(QString::fromStdString(settings.VadavIntfDllPath()));
    // A stored index outside the list is pulled to the nearest entry: 9 shows \"Mode 7\", -1 shows
    // \"Mode 1\". The corrected index is stored only with OK.
    IpModeCb->setCurrentIndex(std::clamp(settings.IpModeIndex(), 0, IpModeCb->count() - 1));
    BackupSensorIniCk->setChecked(settings.BackupSensorIniF());
    const bool ok = exec() == QDialog::Accepted;
    // Nothing is written to the settings before OK, so cancelling leaves them unchanged; the
    // window placement is stored either way.
    if (ok) {
        settings.SetVadavEnumSdkDir(EnumSdkDirEdit->text().toStdString());
        settings.SetVadavEnumSdkName(EnumSdkNameEdit->text().toStdString());
        settings.SetVadavIntfDllPath(IntfDllPathEdit->text().toStdString());
        settings.SetIpModeIndex(IpModeCb->currentIndex());
        settings.SetBackupSensorIniF(BackupSensorIniCk->isChecked());
    }
    StoreFormPlacement(*this);
    return ok;
}

void TVatechVadavDeviceCfgDlg::ShowSensors()
{
    TVadavSdk& sdk = PrepareLibraryVadavSdk();
    // The sensor object is brought down before its enumerator changes, so no step already taken
    // rests on the old folder or name.
    sdk.MoveDownTo(vdsNone);
    // Takes the texts in the fields and not the stored settings, so that a folder can be tried
    // before OK. They stay set in the shared object after a cancel, until the next dialog sets its
    // own.
    SetVadavEnumerator(sdk, EnumSdkDirEdit->text().toStdString(), EnumSdkNameEdit->text().toStdString());
    TVadavSensorsForm form(this, sdk);
    form.Execute();
}

}  // namespace orbenta::VatechVadav
