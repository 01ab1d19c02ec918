// The CT view manager: joins the main window's CT page to the loaded CT drivers. For the open
// patient it collects the 2D images and recordings every driver finds and runs the actions on a
// recording through the driver that owns it. The window derives TCtViewMgr and binds the abstract
// operations to its controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/ct/CtDriver.h"
#include "acquisition/ct/CtRecordings.h"
#include "acquisition/interfaces/MxIntf.h"
#include "model/storage_api/ImageList.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// The patient a recording is moved to, as the main window knows it.
struct TCtMoveTarget {
    int32_t ClinicID = 0;
    TDateTime BirthDate = 0;
    std::string LastName;
    std::string FirstName;
    std::string PatientFolderName;  // the name of the patient's folder
    std::string Folder;             // the patient's folder
};

// Also the receiver of the recordings X-ray modules hand over (registered with the module
// manager by the window); owned by the window, so its reference counting does nothing.
class TCtViewMgrBase : public ICtRecordingImport {
public:
    TCtViewMgrBase();
    virtual ~TCtViewMgrBase();
    TCtViewMgrBase(const TCtViewMgrBase&) = delete;
    TCtViewMgrBase& operator=(const TCtViewMgrBase&) = delete;

    // ---- bound by the window ----
    // The driver chosen in the driver box; none (after a log line) when nothing is chosen.
    virtual TCtDriver* GetSelectedCtDriver() = 0;
    // A recording was imported: the window lists and selects it.
    virtual void RecordingAdded(const IntfPtr<ICtRecording>& Recording) = 0;
    virtual TObHandle GetParentWindow() = 0;
    virtual bool GetPackNewRecordings() = 0;
    // Whether the open patient already has an image of that identifier.
    virtual bool Is2DImageImported(const std::string& ImageId) = 0;
    virtual void LoadDrivers() = 0;
    // Clears the lists, asks every driver for 2D images and, only when none failed, for
    // recordings. True when every driver asked succeeded.
    virtual bool ScanRecordings();
    virtual void PackSelected(bool Pack) = 0;
    // Kept while the named driver's window, program or import works on the open patient: the
    // window holds that patient meanwhile (no link opens another, no image goes to another).
    virtual std::shared_ptr<void> HoldPatient(const std::string& Driver) = 0;

    bool OpenPatient(const std::string& Folder);
    void ClearPatient();
    bool IsPatientSelected() const { return patientSelected_; }
    const std::string& PatientFolder() const { return patientFolder_; }
    // Raises Exception "CtView: no patient selected." without a patient.
    void CheckPatientSelected() const;

    int32_t GetRecordingCount() const { return static_cast<int32_t>(recordings_.Items().size()); }
    IntfPtr<ICtRecording> GetRecording(int32_t Index);
    // By driver (same reference) and folder name (exact); none when absent.
    IntfPtr<ICtRecording> FindRecording(const ICtDriver* Driver, const std::string& Id) const;
    // The 2D images the patient does not have yet.
    int32_t Get2DImageCount();
    I2DImages& Images() { return *images_; }
    TCtDrivers& Drivers() { return drivers_; }

    void OpenRecording(ICtRecording& Recording);
    void OpenRecordingWithImport(ICtRecording& Recording);
    // Asks twice; on OK to both the recording is deleted, Recording cleared and a scan follows.
    void DeleteRecording(IntfPtr<ICtRecording>& Recording);
    // True when the driver imported it (it is then listed).
    bool ImportRecording(const std::string& CtID, const std::string& Source, bool DeleteSource);
    bool ImportRecording(TCtDriver& Driver, const std::string& Source, bool DeleteSource);
    void ImportFromFolder();
    bool TakeRecordingWithSelectedDriver();
    bool TakeRecording(TCtDriver& Driver);
    bool TakeRecording(const std::string& CtID, int32_t Param);
    void ShowInExplorer(ICtRecording& Recording);
    bool IsCtIDKnown(const std::string& CtID) const;
    bool Configure(TObHandle ParentWindow);
    // Exports into Folder/<the recording's folder name made one safe name>.
    bool ExportRecording(ICtRecording& Recording, const std::string& Folder);
    // The Export button: the recording (none: nothing) into a folder the user picks inside the
    // "exportct" root folder, starting at the last one ("CtLastExportPath", else the desktop).
    void ExportSelected(ICtRecording* Recording);
    // Hands the recording to its driver to be moved to Target's store under a new GUID folder
    // name, then rescans; the driver's answer. A warning and false when the recording has no
    // driver or the driver cannot move recordings.
    bool MoveRecordingToPatient(ICtRecording& Recording, const TCtMoveTarget& Target);
    void ReleaseDrivers();

    // ---- ICtRecordingImport: a module's recording, its source kept; nothing is thrown back ----
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ICtRecordingImport>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    bool ImportCtRecording(const std::string& CtID, const std::string& Folder) override;
    bool IsCtRecordingKnown(const std::string& CtID) override { return IsCtIDKnown(CtID); }

private:
    bool patientSelected_ = false;
    std::string patientFolder_;
    TCtRecordings recordings_;
    IntfPtr<T2DImages> images_;
    TCtDrivers drivers_;
};

// The folder a recording is exported to: Folder joined with FolderName reduced to one name (path
// separators become "_"); empty when nothing usable is left ("", "." or "..").
std::string CtExportTarget(const std::string& Folder, const std::string& FolderName);

}  // namespace orbenta
