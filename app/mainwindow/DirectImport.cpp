#include "app/mainwindow/DirectImport.h"

#include <functional>
#include <optional>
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

constexpr int32_t LockRetryMs = 100;
constexpr int32_t LockWaitMs = 1000;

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
}

void TDirectImport::ApplyDirectImportSettings()
{
    if (!host_.IsFunctionAllowed(DirectImportFunction)) return;
    settings_ = host_.ReadSettings();
    watcher_.SetFolder(settings_.Path);
    watcher_.SetEnabled(settings_.Automatic);
    watcher_.DecodeFiles = settings_.Recompress;
    host_.ShowButtonState(Format(GetLangStr(1360), settings_.Path.empty() ? GetLangStr(2037) : settings_.Path),
                          settings_.Automatic);
    // A folder that is missing now is looked for again at the next patient.
    try {
        watcher_.SetActive(host_.IsPatientOpen() && !settings_.Path.empty() && settings_.Automatic &&
                           DirectoryExists(settings_.Path));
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
    if (host_.IsPatientOpen() && watcher_.Active() && watcher_.GetCount() > 0) ImportFromFolder();
}

void TDirectImport::DirectImportBtnClick()
{
    if (!host_.IsFunctionAllowed(DirectImportFunction)) return;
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

bool TDirectImport::WaitUntilWritten(const TFileDbItem& Item)
{
    // A device may still be writing: the file is taken once two looks a pause apart agree.
    TImportFileFromDrive::TLook last = watcher_.LookAt(Item);
    for (int32_t waited = 0; waited < LockWaitMs; waited += LockRetryMs) {
        host_.Pause(LockRetryMs);
        const TImportFileFromDrive::TLook now = watcher_.LookAt(Item);
        if (!now.Locked && now.SameFile(last)) return true;
        last = now;
    }
    return false;
}

void TDirectImport::MarkFailed(const std::string& Path)
{
    if (TFileDbItem* listed = watcher_.FindItem(Path)) listed->Failed = true;
}

void TDirectImport::ImportFromFolder()
{
    if (!host_.IsPatientOpen() || !host_.IsFunctionAllowed(DirectImportFunction)) return;
    if (host_.IsModalDialogOpen() && !host_.HasXrayInputForm()) return;
    if (host_.IsMeasureToolBoxOpen()) return;
    if (watcher_.Folder().empty() || !DirectoryExists(watcher_.Folder())) {
        ImportFilesSetPathItemClick();
        if (watcher_.Folder().empty() || !DirectoryExists(watcher_.Folder())) return;
    }
    // The import itself must not start another one.
    auto callback = std::move(watcher_.OnChanged);
    watcher_.OnChanged = nullptr;
    struct TReattach {
        TImportFileFromDrive& Watcher;
        std::function<void(TImportFileFromDrive&)>& Callback;
        ~TReattach() { Watcher.OnChanged = std::move(Callback); }
    } reattach{watcher_, callback};

    int32_t waiting = 0;
    for (int32_t i = 0; i < watcher_.GetCount(); ++i)
        if (!watcher_.GetItem(i).Failed) ++waiting;
    // Imported files are deleted without a question only in the program's own folder: any other
    // folder may hold files its owner wants to keep.
    bool go = true;
    if (waiting > 0 && (!settings_.Automatic || !watcher_.IsOwnFolder())) {
        go = host_.Confirm(Format(GetLangStr(1353), waiting, host_.CurrentClinicID(), host_.PatientCaption(),
                                  watcher_.Folder()));
        // Files declined while watching are not offered again until the watch starts anew.
        if (!go && settings_.Automatic)
            for (int32_t i = 0; i < watcher_.GetCount(); ++i) watcher_.GetItem(i).Failed = true;
    }
    if (go)
        for (int32_t i = watcher_.GetCount() - 1; i >= 0; --i)
            if (i < watcher_.GetCount()) ImportItem(i);
    if (!settings_.Automatic) watcher_.SetActive(false);
}

void TDirectImport::ImportItem(int32_t Index)
{
    // A copy: the store may let events through that change the list. After loading it describes
    // the file read, the only one deleted.
    TFileDbItem item = watcher_.GetItem(Index);
    if (item.Failed) return;
    if (!WaitUntilWritten(item)) {
        LogDevice(Format("Cannot import locked file (%s): ", item.Path), 1);
        return;
    }
    HGLOBAL image = nullptr;
    int32_t kind = 0;
    TDateTime created = 0;
    try {
        image = watcher_.LoadImage(item, kind, ErrorModeRaise, created);
    } catch (const Exception& e) {
        MarkFailed(item.Path);
        LogDevice(Format("Error importing file (%s): ", item.Path) + e.Message, 1);
        host_.ShowErrorBox("Error importing image: " + item.Path + "\r\n\r\n" + e.Message +
                           "\r\n\r\nContact your support");
        return;
    }
    if (!image) return;
    const double pixelSize = kind == 2 ? PixelSizeOfDib(image) : 0;
    bool stored = false;
    if (host_.HasXrayInputForm()) {
        // The form stores the image later; the file goes only once a copy of it is kept, so
        // that closing the form without saving loses nothing. Without a copy the file stays and
        // is not handed over again.
        const bool kept = host_.KeepCopy(item.Path);
        if (host_.AddImageToInputForm(image, kind, pixelSize)) {
            image = nullptr;
            stored = kept;
            if (!kept) MarkFailed(item.Path);
        }
    } else {
        stored = host_.InsertPhoto(image, kind, created);
        if (stored) image = nullptr;
    }
    if (image) GlobalFree(image);
    if (stored && !watcher_.DeleteImported(item))
        LogDevice(Format("Error deleting imported file (%s): it is gone or another file took its name", item.Path), 1);
}

}  // namespace orbenta
