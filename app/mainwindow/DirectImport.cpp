#include "app/mainwindow/DirectImport.h"

#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "app/images/ImageFileImport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"

namespace orbenta {

namespace {

// The micrometres per pixel a DIB records; 0 when it records none.
double PixelSizeOfDib(HGLOBAL Dib)
{
    double size = 0;
    if (const auto* info = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib))) {
        if (GlobalSize(Dib) >= sizeof(TBitmapInfoHeader) && info->biXPelsPerMeter > 0)
            size = 1000000.0 / info->biXPelsPerMeter;
        GlobalUnlock(Dib);
    }
    return size;
}

}  // namespace

// ---- the main window's import ----

TDirectImport::TDirectImport(IDirectImportHost& Host) : host_(Host)
{
    watcher_.OnChanged = [this](TImportFileFromDrive&) { OnDirectImportFiles(); };
    // Turned by its Exif orientation; decoded (also JPEG and JPEG 2000 files) when recompressing.
    watcher_.ImageFileLoader = [this](int Fd, const std::string& Path, int32_t& Format, TDateTime& Created) {
        return LoadImageFile(Fd, Path, "", ErrorModeRaise, true, watcher_.DecodeFiles, Created, Format);
    };
    stepTimer_.setSingleShot(true);
    QObject::connect(&stepTimer_, &QTimer::timeout, &stepTimer_, [this] { ImportNext(); });
}

void TDirectImport::ApplyDirectImportSettings()
{
    if (!host_.IsFunctionAllowed(DirectImportFunction)) return;
    settings_ = host_.ReadSettings();
    const bool active = host_.IsPatientOpen() && !settings_.Path.empty() && settings_.Automatic &&
                        DirectoryExists(settings_.Path);
    // Another patient, or none: the files of a running batch are not imported for them.
    if (batch_ && (!active || settings_.Path != watcher_.Folder() || !BatchTargetUnchanged())) EndBatch(true);
    watcher_.SetFolder(settings_.Path);
    watcher_.SetEnabled(settings_.Automatic);
    watcher_.DecodeFiles = settings_.Recompress;
    host_.ShowButtonState(Format(GetLangStr(1360), settings_.Path.empty() ? GetLangStr(2037) : settings_.Path),
                          settings_.Automatic);
    // A folder that is missing now is looked for again at the next patient.
    try {
        watcher_.SetActive(active);
    } catch (const Exception& e) {
        host_.ShowErrorBox(e.Message);
    }
    if (host_.IsPatientOpen()) host_.PostImportMessage();
}

void TDirectImport::OnDirectImportFiles()
{
    if (watcher_.GetCount() > 0) ImportFromFolder();
}

void TDirectImport::OnImportMessage()
{
    if (batch_) {
        if (!stepTimer_.isActive()) stepTimer_.start(0);
        return;
    }
    if (host_.IsPatientOpen() && watcher_.Active() && watcher_.GetCount() > 0) ImportFromFolder();
}

void TDirectImport::DirectImportBtnClick()
{
    if (!host_.IsFunctionAllowed(DirectImportFunction) || batch_) return;
    watcher_.SetActive(false);
    // Without its folder the import asks for one.
    if (!watcher_.Folder().empty() && DirectoryExists(watcher_.Folder())) {
        try {
            watcher_.SetActive(true);
        } catch (const Exception& e) {
            host_.ShowErrorBox(e.Message);
            return;
        }
        // The user asks for every file of the folder: those declined or failed before too.
        for (int32_t i = 0; i < watcher_.GetCount(); ++i) watcher_.GetItem(i).Failed = false;
    }
    ImportFromFolder();
}

void TDirectImport::ImportFilesSetPathItemClick()
{
    if (!watcher_.Active()) watcher_.SetFolder(settings_.Path);
    // Without a folder the dialog offers the program's own.
    const std::string start = watcher_.Folder().empty() ? TImportFileFromDrive::MakeOwnFolder() : watcher_.Folder();
    if (const std::optional<std::string> chosen = host_.ChooseFolder(start)) {
        try {
            TImportFileFromDrive::CheckFolder(*chosen);
            settings_.Path = *chosen;
            host_.WriteImportPath(*chosen);
        } catch (const Exception& e) {
            host_.ShowErrorBox(e.Message);
        }
    }
    ApplyDirectImportSettings();
}

void TDirectImport::SetAutomatic(bool Automatic)
{
    if (!host_.IsFunctionAllowed(DirectImportFunction)) return;
    settings_.Automatic = Automatic;
    host_.WriteAutomatic(Automatic);
    ApplyDirectImportSettings();
}

void TDirectImport::MarkFailed(const std::string& Path)
{
    if (TFileDbItem* listed = watcher_.FindItem(Path)) listed->Failed = true;
}

void TDirectImport::ImportFromFolder()
{
    if (batch_) return;
    if (!host_.IsPatientOpen() || !host_.IsFunctionAllowed(DirectImportFunction)) return;
    if (host_.IsModalDialogOpen() && !host_.HasXrayInputForm()) return;
    if (host_.IsMeasureToolBoxOpen()) return;
    if (watcher_.Folder().empty() || !DirectoryExists(watcher_.Folder())) {
        ImportFilesSetPathItemClick();
        if (watcher_.Folder().empty() || !DirectoryExists(watcher_.Folder())) return;
    }
    TBatch batch;
    for (int32_t i = watcher_.GetCount() - 1; i >= 0; --i)
        if (!watcher_.GetItem(i).Failed) batch.Items.push_back(watcher_.GetItem(i));
    // Imported files are deleted without a question only in the program's own folder: any other
    // folder may hold files its owner wants to keep. The question names the folder the files
    // really come from.
    bool go = true;
    if (!batch.Items.empty() && (!settings_.Automatic || !watcher_.IsOwnFolder())) {
        go = host_.Confirm(Format(GetLangStr(1353), static_cast<int32_t>(batch.Items.size()), host_.CurrentClinicID(),
                                  host_.PatientCaption(), watcher_.OpenedFolder()));
        // Files declined while watching are not offered again until the watch starts anew.
        if (!go && settings_.Automatic)
            for (int32_t i = 0; i < watcher_.GetCount(); ++i) watcher_.GetItem(i).Failed = true;
    }
    if (!go || batch.Items.empty()) {
        if (!settings_.Automatic) watcher_.SetActive(false);
        return;
    }
    // A device may still be writing: each file is taken once a second look, a moment after this
    // first one, finds it unchanged and nobody holds a lock on it.
    for (const TFileDbItem& item : batch.Items) batch.FirstLooks.push_back(watcher_.LookAt(item));
    batch.Started = std::chrono::steady_clock::now();
    batch.PatientKey = host_.CurrentPatientKey();
    batch.ToInputForm = host_.HasXrayInputForm();
    // The import itself must not start another one.
    batch.Callback = std::move(watcher_.OnChanged);
    watcher_.OnChanged = nullptr;
    batch_ = std::move(batch);
    host_.ShowProgress(0, static_cast<int32_t>(batch_->Items.size()));
    stepTimer_.start(TImportFileFromDrive::LookIntervalMs);
}

bool TDirectImport::BatchTargetUnchanged() const
{
    return host_.IsPatientOpen() && host_.CurrentPatientKey() == batch_->PatientKey &&
           host_.HasXrayInputForm() == batch_->ToInputForm;
}

void TDirectImport::ImportNext()
{
    if (!batch_) return;
    if (!watcher_.Active() || !BatchTargetUnchanged()) {
        EndBatch(true);
        return;
    }
    // Held up while another dialog is open; the window's message after it goes on.
    if ((host_.IsModalDialogOpen() && !host_.HasXrayInputForm()) || host_.IsMeasureToolBoxOpen()) return;
    const auto sinceFirstLook = std::chrono::steady_clock::now() - batch_->Started;
    if (sinceFirstLook < std::chrono::milliseconds(TImportFileFromDrive::LookIntervalMs)) {
        stepTimer_.start(TImportFileFromDrive::LookIntervalMs);
        return;
    }
    if (batch_->Next >= batch_->Items.size()) {
        EndBatch(false);
        return;
    }
    const size_t index = batch_->Next++;
    ImportItem(batch_->Items[index], batch_->FirstLooks[index]);
    // The store may have shown a dialog that ended the batch meanwhile.
    if (!batch_) return;
    host_.ShowProgress(static_cast<int32_t>(batch_->Next), static_cast<int32_t>(batch_->Items.size()));
    stepTimer_.start(0);
}

void TDirectImport::EndBatch(bool SetAside)
{
    stepTimer_.stop();
    TBatch batch = std::move(*batch_);
    batch_.reset();
    if (SetAside)
        for (size_t i = batch.Next; i < batch.Items.size(); ++i) MarkFailed(batch.Items[i].Path);
    watcher_.OnChanged = std::move(batch.Callback);
    host_.ShowProgress(0, 0);
    if (!settings_.Automatic) {
        watcher_.SetActive(false);
        return;
    }
    // Files listed while the batch ran are imported now; those it tried stay as they are.
    std::set<std::string> tried;
    for (size_t i = 0; i < batch.Next; ++i) tried.insert(batch.Items[i].Path);
    for (const std::string& path : batch.LookedAgain) tried.erase(path);
    for (int32_t i = 0; i < watcher_.GetCount(); ++i) {
        const TFileDbItem& item = watcher_.GetItem(i);
        if (!item.Failed && tried.count(item.Path) == 0) {
            host_.PostImportMessage();
            return;
        }
    }
}

void TDirectImport::ImportItem(TFileDbItem Item, const TImportFileFromDrive::TLook& FirstLook)
{
    // The file went from the list meanwhile (deleted, renamed, declined).
    const TFileDbItem* listed = watcher_.FindItem(Item.Path);
    if (listed == nullptr || listed->Failed) return;
    const TImportFileFromDrive::TLook now = watcher_.LookAt(Item);
    if (now.Locked || !now.SameFile(FirstLook)) {
        // The watcher lists it again once it stays still.
        LogDevice(Format("Cannot import locked file (%s): ", Item.Path), 1);
        watcher_.LookAgain(Item);
        batch_->LookedAgain.push_back(Item.Path);
        return;
    }
    HGLOBAL image = nullptr;
    int32_t kind = 0;
    TDateTime created = 0;
    try {
        // From here on Item describes the file read, the only one deleted.
        image = watcher_.LoadImage(Item, kind, ErrorModeRaise, created);
    } catch (const Exception& e) {
        MarkFailed(Item.Path);
        LogDevice(Format("Error importing file (%s): ", Item.Path) + e.Message, 1);
        host_.ShowErrorBox("Error importing image: " + Item.Path + "\r\n\r\n" + e.Message +
                           "\r\n\r\nContact your support");
        return;
    }
    if (!image) return;
    const double pixelSize = kind == 2 ? PixelSizeOfDib(image) : 0;
    bool stored = false;
    if (host_.HasXrayInputForm()) {
        // The form has the image now, for its patient: left in the folder, the file would be
        // imported again, for whichever patient is open then.
        stored = host_.AddImageToInputForm(image, kind, pixelSize);
        if (stored) image = nullptr;
    } else {
        stored = host_.InsertPhoto(image, kind, created);
        if (stored) image = nullptr;
    }
    if (image) GlobalFree(image);
    if (stored && !watcher_.DeleteImported(Item))
        LogDevice(Format("Error deleting imported file (%s): it is gone or another file took its name", Item.Path), 1);
}

}  // namespace orbenta
