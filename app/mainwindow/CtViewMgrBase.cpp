/*
 * Keeps the open patient's folder and the recordings the drivers found in it, and hands each
 * action to a driver: the recording's own one, or the selected one for importing, taking and
 * configuring. OpenPatient only stores the folder; ScanRecordings fills the list that
 * FindRecording searches. An empty folder means no patient, which makes deleting, importing and
 * taking throw.
 */
#include "app/mainwindow/CtViewMgrBase.h"

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

void TCtViewMgrBase::OpenPatient(const std::string& PatientFolder) { patientFolder_ = PatientFolder; }

void TCtViewMgrBase::ClearPatient()
{
    patientFolder_.clear();
    recordings_.clear();
}

void TCtViewMgrBase::CheckPatientSelected() const
{
    if (patientFolder_.empty()) throw Exception("CtView: no patient selected.");
}

bool TCtViewMgrBase::ScanRecordings()
{
    recordings_.clear();
    // Without a patient the empty list is a valid result, not a failure.
    if (patientFolder_.empty()) return true;
    bool ok = true;
    for (const auto& driver : drivers_) {
        // The try sits inside the loop so that one failing driver is logged and the others are
        // still scanned; the result is then false although the list may hold recordings.
        try {
            for (TCtRecordingPtr& recording : driver->FindRecordings(patientFolder_)) recordings_.push_back(std::move(recording));
        } catch (const Exception& e) {
            LogDevice(Format("Error scanning CT recordings of %s: ", driver->Name()) + e.Message, 2);
            ok = false;
        }
    }
    return ok;
}

TCtRecordingPtr TCtViewMgrBase::FindRecording(ICtDriver* Driver, const std::string& FolderName) const
{
    for (const TCtRecordingPtr& recording : recordings_)
        if (recording->Driver() == Driver && recording->FolderName() == FolderName) return recording;
    return nullptr;
}

void TCtViewMgrBase::OpenRecording(ICtRecording& Recording, bool WithImport)
{
    if (ICtDriver* driver = Recording.Driver()) driver->OpenRecording(Recording, WithImport);
}

void TCtViewMgrBase::DeleteRecording(ICtRecording& Recording)
{
    CheckPatientSelected();
    ICtDriver* driver = Recording.Driver();
    if (!driver) return;
    if (AppMessageDlg("Are you absolutely sure?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) !=
        mrYes)
        return;
    driver->DeleteRecording(Recording);
    // The rescan drops the list's pointers, so Recording is not used after this point.
    ScanRecordings();
}

void TCtViewMgrBase::ImportFromFolder()
{
    CheckPatientSelected();
    if (ICtDriver* driver = GetSelectedDriver()) driver->ImportRecording(patientFolder_, GetParentWindow());
}

// An empty CtID picks the selected driver, and having none selected returns false without a
// message; an unknown ID shows an error. True means that the driver was called, and the list is
// not rescanned here.
bool TCtViewMgrBase::TakeRecording(const std::string& CtID, int32_t Parameter)
{
    CheckPatientSelected();
    ICtDriver* driver = nullptr;
    if (CtID.empty()) {
        driver = GetSelectedDriver();
    } else {
        // The loop runs to the end, so the last driver with a matching ID is used.
        for (const auto& loaded : drivers_)
            if (loaded->Id() == CtID) driver = loaded.get();
        if (!driver) {
            ShowErrorMsg(Format("Error taking CT recording: unknown CTID '%s'", CtID));
            return false;
        }
    }
    if (!driver) return false;
    driver->TakeRecording(patientFolder_, Parameter, GetPackNewRecordings());
    return true;
}

void TCtViewMgrBase::ShowInExplorer(ICtRecording& Recording)
{
    if (ICtDriver* driver = Recording.Driver()) driver->ShowInExplorer(Recording);
}

void TCtViewMgrBase::Configure()
{
    if (ICtDriver* driver = GetSelectedDriver()) driver->Configure(GetParentWindow());
}

}  // namespace orbenta
