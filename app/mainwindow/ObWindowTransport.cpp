// The main window's transport package commands: opening a ".obd" file and running the import
// wizard for each patient package of it.
#include <memory>
#include <string>

#include "app/images/NewImageStore.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindow.h"
#include "exchange/import/ImportObdHost.h"
#include "exchange/import/ImportObdWizardForm.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "app/images/ImageStoreHost.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t TransportCaptionText = 1766;

// The wizard's view of the main window.
class TObdImportWindowHost final : public IImportObdHost {
public:
    // Every call goes straight to the window, so the wizard works on the clinic and patient open
    // there and keeps no copy. The window must outlive this object.
    explicit TObdImportWindowHost(TObWindow& Window) : window_(Window) {}

    TDbConnection* Storage() override { return window_.Controller(); }
    TDentistData& CurrentClinic() override { return window_.CurrentClinic(); }
    bool IsPatientOpen() const override { return window_.IsPatientOpen(); }
    TPatientData& CurrentPatient() override { return window_.CurrentPatient(); }
    bool GotoDentist(int32_t ClinicId, bool Force) override
    {
        return window_.GotoDentist(ClinicId, Force, true, false, false);
    }
    // The wizard's own choice of patient: its hold keeps that one from here on.
    bool OpenPatient(const std::string& PatientId) override
    {
        // The result is kept aside because the holds have to be moved after the open attempt and
        // before returning. They are moved even when the patient could not be opened.
        const bool opened = window_.OpenPatient(PatientId, false, true, true, false, true, true);
        window_.HoldsFollowOpenPatient();
        return opened;
    }
    bool SavePatientRecord() override { return window_.SavePatientRecord(true); }
    bool InsertTransportedPhoto(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Data, size_t Size, int32_t Kind) override
    {
        // Compression off: the image is stored exactly as the sender's database held it.
        return InsertNewPhoto(window_.ImageHost(), Photo, Data, Size, Kind, TCompressionSetting{}, true, false, false,
                              0);
    }

private:
    TObWindow& window_;
};

}  // namespace

void TObWindow::ImportTransportFile()
{
    IImageStoreHost& host = ImageHost();
    const std::string folder = host.ReadFoldersSetting("Settings", "LastImportObdPath", "");
    // The three arguments fill the pattern in order, giving "Orbenta transport (*.obd)|*.obd": the
    // text shown, then the mask after the bar.
    const std::string filter = Format("%s transport (*.%s)|*.%s", "Orbenta", "obd", "obd");
    const auto choice = host.SelectOpenFile(GetLangStr(TransportCaptionText), filter, 1, "", folder);
    if (!choice) return;
    // The folder is remembered before the package is read, so a file that fails to load still sets
    // where the next dialog starts. A cancelled dialog has already returned and leaves the setting
    // alone.
    host.WriteFoldersSetting("Settings", "LastImportObdPath", ExtractFilePath(choice->FileName));
    ImportTransportPackageFile(choice->FileName);
}

bool TObWindow::ImportTransportPackageFile(const std::string& FileName)
{
    TPhotoTransport transport;
    // Only the loading is guarded: an Exception raised here becomes a message and false. The
    // import runs after the block, so what the wizards throw passes on to the caller.
    try {
        if (!transport.LoadFromFile(FileName)) return false;
    } catch (const Exception& error) {
        ShowErrorMsg(error.Message);
        return false;
    }
    return ImportTransportPackages(transport);
}

TTransportImageSource TObWindow::TransportImageSource()
{
    TTransportImageSource source;
    TObDbController* storage = Controller();
    // Without storage the Reader keeps its default value, and the rest of the source is still
    // filled in.
    if (storage != nullptr) source.Reader = storage;
    source.ClinicID = CurrentClinic().ClinicID;
    // The settings hold one mailing mode; documents are sent by it as well.
    source.ImageCompressMode = ImageHost().ImageSettings().EmailImageCompressMode;
    source.LetterCompressMode = source.ImageCompressMode;
    // The lambda captures nothing, so it does not tie the source to this window. Its parameters
    // name the stored kind before the target kind, while ConvertPhotoImageData takes the target
    // first. Both are int32_t, so the compiler would not notice a swap. When the conversion fails
    // the three results stay untouched.
    source.Convert = [](TPhotoData& Photo, HGLOBAL Data, size_t Size, int32_t StoredKind, int32_t TargetKind,
                        HGLOBAL& Result, size_t& ResultSize, int32_t& ResultKind) {
        TStoredImageBlock block;
        if (!ConvertPhotoImageData(Photo, Data, Size, false, false, TargetKind, StoredKind, block)) return false;
        Result = block.Data;
        ResultSize = block.Size;
        ResultKind = block.Kind;
        return true;
    };
    return source;
}

// Runs one wizard per package and stops at the first one that is not imported. With three packages
// and a failure in the second, the third is never offered, the first is not undone here, and the
// result is false. A transport without packages gives true.
bool TObWindow::ImportTransportPackages(TPhotoTransport& Transport)
{
    TObdImportWindowHost host(*this);
    for (const auto& package : Transport.PatientPackages()) {
        TImportObdWizardForm wizard(this, host);
        // The hold is placed before SetTransport because the wizard can change the patient through
        // the host, whose OpenPatient then moves the holds along.
        HoldOpenPatient(wizard, "Transport package import");
        const bool imported = wizard.SetTransport(Transport, *package);
        // The view is refreshed before the result is tested, so a package that was not imported
        // still leaves the window showing the current state of the patient.
        if (IsPatientOpen()) RefreshPatientView(false, true);
        if (!imported) return false;
    }
    return true;
}

}  // namespace orbenta
