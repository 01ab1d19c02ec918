/*
 * Runs a modal dialog that passes a patient to Conexio through the VDDS controller and hands the
 * resulting images to the acquisition manager. Run stores the settings, manager and patient, then
 * lets StartTransfer work inside the dialog's event loop. With the temporary patient, CheckImages
 * keeps detected_ in step with Conexio's database and ImportTempImages copies that list; otherwise
 * ImportVddsImages fetches exported files by image id. While a command runs, VddsWait keeps the
 * dialog responsive, and busy_ and cancelRequested_ carry the state between the button and the
 * command.
 */
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioAcqForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/PersistentValues.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioImages.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioSettings.h"

namespace orbenta::ObDrvAcqKavo {

namespace fs = std::filesystem;

// Uses symlink_status, which does not follow links, so a link is refused even when its target is a
// regular file. Only the two folders are made canonical, so different spellings of one folder
// compare equal. A relative path, a file in a subfolder, or a folder that cannot be resolved gives
// false.
bool IsExportedFileInFolder(const std::string& Path, const std::string& Folder)
{
    std::error_code error;
    const fs::path file(Path);
    if (!file.is_absolute() || !fs::is_regular_file(fs::symlink_status(file, error))) return false;
    const fs::path parent = fs::canonical(file.parent_path(), error);
    if (error) return false;
    const fs::path folder = fs::canonical(Folder, error);
    return !error && parent == folder;
}

TConexioAcqForm::TConexioAcqForm(QWidget* Owner, TConexioConnector Connector)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      connector_(std::move(Connector))
{
    setObjectName("ConexioAcqForm");
    setWindowTitle("Conexio");
    setFixedSize(341, 160);
    auto* layout = new QVBoxLayout(this);
    CaptionLabel = new QLabel("Waiting for Conexio", this);
    CaptionLabel->setObjectName("CaptionLabel");
    QFont font = CaptionLabel->font();
    font.setPixelSize(24);
    CaptionLabel->setFont(font);
    CaptionLabel->setAlignment(Qt::AlignCenter);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setAlignment(Qt::AlignCenter);
    ImportOrCancelBtn = new QPushButton(this);
    ImportOrCancelBtn->setObjectName("ImportOrCancelBtn");
    layout->addWidget(CaptionLabel);
    layout->addWidget(StatusLabel);
    layout->addWidget(ImportOrCancelBtn, 0, Qt::AlignCenter);
    connect(ImportOrCancelBtn, &QPushButton::clicked, this, [this] { ImportOrCancelBtnClick(); });

    CheckImagesTimer.setInterval(1000);
    connect(&CheckImagesTimer, &QTimer::timeout, this, [this] {
        // Stopped during the check, so the next one comes a full interval after this one ends and
        // a slow database query cannot make checks overlap.
        CheckImagesTimer.stop();
        // A database failure is reported and the watching ends.
        try {
            CheckImages();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
            return;
        }
        CheckImagesTimer.start();
    });

    controller_.TimeoutEnabled = false;
    controller_.SetActive(true);
    controller_.OnWait = [this](TVddsController&, bool& Cancel) { Cancel = VddsWait(); };
    controller_.OnBeforeExecute = [](TVddsController&, const TVddsBvsParams&, const TVdssParamsCommandInfo& Info,
                                     const std::string&) {
        LogLink(Format("VDDS command starting: %s ", Info.CommandName), llInfo);
    };
    controller_.OnCommandResult = [](TVddsController&, const TVdssParamsCommandInfo& Info, const std::string&, int32_t) {
        LogLink(Format("VDDS command ready: %s ", Info.CommandName), llInfo);
    };
    controller_.OnCancelled = [](TVddsController&, const TVdssParamsCommandInfo& Info) {
        LogLink(Format("VDDS command aborted: %s ", Info.CommandName), llInfo);
    };
}

TConexioAcqForm::~TConexioAcqForm() { CheckImagesTimer.stop(); }

// Settings and Mgr are kept as plain pointers, so both must outlive this call. The result is
// captured when exec returns, and the late import below does not change it.
bool TConexioAcqForm::Run(const std::string& TempPatientId, TKavoConexioVideoSettings& Settings,
                          IVideoAcquisitionMgr& Mgr, IInterface* Sender)
{
    tempPatientId_ = TempPatientId;
    settings_ = &Settings;
    mgr_ = &Mgr;
    sender_ = Sender;
    detected_.clear();
    useTempPatient_ = Settings.GetUseTempPatient();
    ImportOrCancelBtn->setText(QString::fromStdString(useTempPatient_ ? GetLangStr(646)
                                                                      : GetLangStr(119)));
    StatusLabel->clear();
    dentist_ = Mgr.GetDentist();
    patient_ = Mgr.GetPatient();
    // Deferred until exec has shown the dialog and runs its event loop. VddsWait answers cancel
    // for an invisible dialog, so a transfer started before exec would be cancelled at its first
    // wait.
    QTimer::singleShot(0, this, [this] {
        try {
            StartTransfer();
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
            reject();
        }
    });
    const bool accepted = exec() == QDialog::Accepted;
    // Stopped before the late import, so ImportTempImages sees an inactive timer and does not
    // start it again on a closed dialog. After a successful import by the button detected_ is
    // empty, and nothing is imported twice.
    CheckImagesTimer.stop();
    // Images still detected when the dialog closes otherwise are taken all the same.
    if (useTempPatient_ && !detected_.empty()) ImportTempImages();
    return accepted;
}

TBvsRegisterInfo TConexioAcqForm::ConexioRegistration()
{
    TBvsRegisterInfo program;
    const std::string id = settings_->GetConexioBvsId();
    if (!controller_.ReadBvsRegisterInfo(id, program))
        throw Exception(Format("Conexio is not registered as VDDS imaging program '%s'", id));
    return program;
}

// Clears cancelRequested_ first, so a click during an earlier command does not cancel this one.
// busy_ must fall on the exception path too: while it is set, the button without the temporary
// patient only requests a cancel and cannot close the dialog.
void TConexioAcqForm::TransferPatient(const TBvsRegisterInfo& Program, TVddsTransferPatientDataParams& Params,
                                      TVddsImageInfoList* Images)
{
    busy_ = true;
    cancelRequested_ = false;
    try {
        controller_.TransferPatientData(Program, Params, Images);
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
}

// Relies on Run having set settings_, dentist_ and patient_. An exception from here reaches the
// handler in Run, which shows it and rejects the dialog.
void TConexioAcqForm::StartTransfer()
{
    detected_.clear();
    const std::string patientLink = patient_->GetString("PAT_PATIENTLINK", "");
    if (useTempPatient_) {
        StatusLabel->setText("Connecting to Conexio database");
        database_ = connector_(*settings_);
        StatusLabel->setText("Connected to Conexio database");
        // Picks up images already stored under the temporary patient, so they are listed before
        // the command starts; the timer takes over only after the transfer.
        CheckImages();
    }
    TVddsTransferPatientDataParams params;
    params.PVS = ConexioExternalApp;
    params.BVS = settings_->GetConexioBvsId();
    const TBvsRegisterInfo program = ConexioRegistration();
    params.PRXNR = VddsPatientText(dentist_->GetString("DENTISTID", ""));
    params.LASTNAME = VddsPatientText(patient_->GetString("PAT_LASTNAME", ""));
    params.BIRTHDAY = patient_->GetDateTime("PAT_DATEOFBIRTH", 0);
    params.SEX = "M";
    TVddsImageInfoList images;
    if (useTempPatient_) {
        params.PATID = VddsPatientText(tempPatientId_);
        // The temporary patient's first name carries the open patient's link, while PATID holds
        // the temporary id. No image list is passed, because the images are found through the
        // database.
        params.FIRSTNAME = VddsPatientText(patientLink);
        TransferPatient(program, params, nullptr);
        CheckImagesTimer.start();
    } else {
        params.PATID = VddsPatientText(patientLink);
        params.FIRSTNAME = VddsPatientText(patient_->GetString("PAT_FIRSTNAME", ""));
        // The patient's own sex in VDDS's letters ("W" for women).
        const std::string gender = UpperCase(patient_->GetString("PAT_GENDER", ""));
        // Upper-casing comes first, so "f" and "w" also give "W". Any other value, including an
        // empty one, gives "M".
        params.SEX = gender == "F" || gender == "W" ? "W" : "M";
        params.MAKEMMOS = true;
        params.DATE = "NEW";
        TransferPatient(program, params, &images);
        // A cancelled command imports nothing and leaves the dialog open. busy_ is false again by
        // now, so the next click on the button rejects the dialog.
        if (cancelRequested_) return;
        ImportVddsImages(program, images);
        accept();
    }
}

void TConexioAcqForm::ShowDetectedCount()
{
    StatusLabel->setText(QString::fromStdString(Format("%d images detected", static_cast<int32_t>(detected_.size()))));
}

// Marks every known entry unseen, matches the database rows by ID, then drops what stayed unseen.
// With 1 and 2 listed and rows 2 and 3 returned, 3 is appended and 1 is removed. Without a
// database it does nothing.
void TConexioAcqForm::CheckImages()
{
    if (!database_) return;
    for (TConexioImageInfo& item : detected_) item.Seen = false;
    for (const TConexioImageInfo& row : database_->TempPatientImages(tempPatientId_)) {
        auto listed = std::find_if(detected_.begin(), detected_.end(), [&](const TConexioImageInfo& Item) {
            return Item.ID == row.ID;
        });
        if (listed != detected_.end()) {
            listed->Seen = true;
        } else {
            // The row keeps the Seen value it came with, and the sweep below erases unseen
            // entries, so TempPatientImages must deliver rows with Seen set.
            detected_.push_back(row);
            ShowDetectedCount();
        }
    }
    // Runs backwards because erasing shifts only the later entries, which have already been
    // checked. Three entries are visited as 2, 1, 0, and an empty list ends at once although the
    // index is unsigned.
    for (size_t i = detected_.size(); i-- > 0;) {
        if (detected_[i].Seen) continue;
        detected_.erase(detected_.begin() + static_cast<std::ptrdiff_t>(i));
        ShowDetectedCount();
    }
}

// True lets the button close the dialog, and an empty list counts as success. False keeps it open
// after a failure outside the handling of a single image.
bool TConexioAcqForm::ImportTempImages()
{
    if (detected_.empty()) return true;
    // CheckImages could otherwise run from the event loop in VddsWait and alter detected_ during
    // the import. The former timer state is restored on both ways out.
    const bool timerRan = CheckImagesTimer.isActive();
    CheckImagesTimer.stop();
    try {
        // Conexio is switched to a placeholder patient before any image is copied. If that fails,
        // the outer handler runs with detected_ still complete, so the import can be tried again.
        TVddsTransferPatientDataParams empty;
        empty.PVS = ConexioExternalApp;
        empty.BVS = settings_->GetConexioBvsId();
        empty.PRXNR = "1";
        empty.PATID = empty.LASTNAME = empty.FIRSTNAME = "Empty";
        empty.SEX = "M";
        empty.BIRTHDAY = Date();
        TransferPatient(ConexioRegistration(), empty, nullptr);

        // Conexio's own window is no window of this program's: it is neither looked for nor minimised.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        LogDevice("Transferring images", llInfo);
        const int32_t count = static_cast<int32_t>(detected_.size());
        std::vector<std::string> imported;
        for (int32_t i = 0; i < count; ++i) {
            const TConexioImageInfo& item = detected_[static_cast<size_t>(i)];
            StatusLabel->setText(QString::fromStdString(
                Format(GetLangStr(1960), i + 1, count)));
            StatusLabel->repaint();
            // Each image has its own handler, so one that cannot be loaded or added is reported
            // and the rest still follow. An ID enters imported only after AddImage returned, and
            // an image without a file is skipped.
            try {
                const std::optional<TConexioImageFile> file = database_->ImageFile(item.ID);
                if (!file) continue;
                const std::unique_ptr<TObImageData> image = TObImageData::Create();
                LoadConexioImage(file->ContentType, file->Bytes, *image);
                mgr_->AddImage(sender_, image->Values().get());
                imported.push_back(item.ID);
            } catch (const std::exception& e) {
                ShowErrorMsg(e.what());
            }
        }
        // Only what was taken leaves Conexio; a failed image and one that came later stay there.
        for (const std::string& id : imported) database_->DeleteImage(id);
        QApplication::restoreOverrideCursor();
        // Failed images leave the list as well; otherwise Run would try them again once the dialog
        // has closed.
        detected_.clear();
    } catch (const std::exception& e) {
        // The failure may have come from the transfer, before the wait cursor was set.
        if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
        ShowErrorMsg(e.what());
        if (timerRan) CheckImagesTimer.start();
        return false;
    }
    if (timerRan) CheckImagesTimer.start();
    return true;
}

// Requests the files by MMOID and pairs them with Images by position: paths[0] takes its time and
// notes from Images[0].
void TConexioAcqForm::ImportVddsImages(const TBvsRegisterInfo& Program, const TVddsImageInfoList& Images)
{
    LogLink(Format("New images: %d ", Images.Count()), llInfo);
    if (Images.Count() == 0) return;
    StatusLabel->setText(QString::fromStdString(Format(GetLangStr(1960), 0, Images.Count())));
    TVddsImageRequestParams request;
    request.PVS = ConexioExternalApp;
    for (int32_t i = 0; i < Images.Count(); ++i) {
        request.MmoIds.push_back(Images[i].MMOID);
        LogLink(Format("Image %d: %s ", i, Images[i].MMOID), llInfo);
    }
    std::vector<std::string> paths;
    controller_.RequestImages(Program, request, paths);
    const std::string folder = controller_.EffectiveWorkFolder();
    const int32_t count = static_cast<int32_t>(paths.size());
    for (int32_t i = 0; i < count; ++i) {
        const std::string& path = paths[static_cast<size_t>(i)];
        LogLink(Format("Image %d: %s ", i, path), llInfo);
        if (!IsExportedFileInFolder(path, folder)) {
            ShowErrorMsg(Format("The image file %s is not a file of the VDDS exchange folder and is not taken", path));
            continue;
        }
        try {
            const std::unique_ptr<TObImageData> image = TObImageData::Create();
            image->LoadFromFile(path);
            image->GetImageMeta().SetModality("Intra");
            // Conexio may name more files than there are entries in Images; the extra ones are
            // still added, without time and notes.
            if (i < Images.Count()) {
                image->GetMeta().SetImageTime(Images[i].DateTime);
                image->GetImageMeta().SetNotes(Images[i].XRAYCOMMENT);
            }
            mgr_->AddImage(sender_, image->Values().get());
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
        }
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal, so a locked file does not
        // keep the remaining images from being taken.
        fs::remove(path, ignored);
        StatusLabel->setText(
            QString::fromStdString(Format(GetLangStr(1960), i + 1, count)));
    }
}

// During a command a click only sets a flag, which VddsWait reports to the controller at its next
// return; the dialog itself stays open.
void TConexioAcqForm::ImportOrCancelBtnClick()
{
    if (useTempPatient_) {
        if (ImportTempImages()) accept();
    } else if (busy_) {
        cancelRequested_ = true;
    } else {
        reject();
    }
}

bool TConexioAcqForm::VddsWait()
{
    // A nested event loop of about 50 ms delivers clicks and repaints while a command is pending.
    // Without it the button could not set cancelRequested_ during the wait.
    QEventLoop pause;
    QTimer::singleShot(50, &pause, &QEventLoop::quit);
    pause.exec();
    // A dialog closed meanwhile waits no longer.
    return cancelRequested_ || !isVisible();
}

}  // namespace orbenta::ObDrvAcqKavo
