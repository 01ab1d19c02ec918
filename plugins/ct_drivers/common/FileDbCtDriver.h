// The CT driver that keeps a patient's recordings as folders inside the patient's folder of the
// image store: "<patient folder>/<SubFolder>/<recording folder>/", each holding DICOM slice
// files ("*.Dcm") or one packed file ("*.ct"). New recordings get a GUID of 32 upper-case hex
// digits as folder name. Vendor drivers derive from it and add their settings, their dialog and
// the choice of viewer.
//
// Deleting and moving work only on a bare recording folder name inside the driver's folder of
// the patient, never through a symbolic link.
#pragma once

#include <memory>
#include <string>

#include "plugins/ct_drivers/common/CtDriverBase.h"

namespace orbenta {
class TCustomIniFile;
class TSettingsObjectFactoryList;
}

namespace orbenta::CtPlugin {

class TFileDbCtDriver : public TCtDriver, public ICtMoveRecording, public ICtImportFiles {
public:
    TFileDbCtDriver(std::string CtId, std::string Name, std::string SubFolder)
        : TCtDriver(std::move(CtId), std::move(Name)), subFolder_(std::move(SubFolder))
    {
    }

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ICtDriver, ICt2DScanner, ICtMoveRecording, ICtImportFiles>(this, iid, obj);
    }
    int32_t _AddRef() override { return TCtDriver::_AddRef(); }
    int32_t _Release() override { return TCtDriver::_Release(); }

    std::string GetRootFolder() override { return subFolder_; }
    void GetRecordingFolder(ICtRecording* Recording, std::string& Folder) override;
    void ScanRecordings(const std::string& PatientFolder, ICtRecordingCollector* Collector) override;
    int32_t DeleteRecording(ICtRecording* Recording) override;
    bool ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource, bool PackNew) override;
    uint32_t GetCapabilities() override { return CtCanPack | CtCanDelete | CtCanImport | CtCanBrowse; }
    bool IsPacked(ICtRecording* Recording) override;
    int32_t Pack(ICtRecording* Recording, bool Pack) override;
    bool TakeRecording() override { return false; }

    bool ImportFiles(TObHandle ParentWindow, bool PackNew) override;
    bool MoveRecording(ICtRecording* Recording, int32_t ClinicNumber, const std::string& PatientFolder,
                       const std::string& PatientFolderName, const std::string& LastName, const std::string& FirstName,
                       TDateTime BirthDate, const std::string& NewFolderName) override;

    // Description (the driver's name), date and size of one recording; never raises.
    void ScanFolder(ICtRecording* Recording, bool AcceptDx);
    // Opens the recording in the viewer ViewerId of the CT viewers' registry; a failure is shown.
    void OpenInViewer(const std::string& ViewerId, ICtRecording* Recording);
    // The same with the link ViewerId of Viewers (the model viewers, say).
    void OpenInViewer(const TSettingsObjectFactoryList& Viewers, const std::string& ViewerId, ICtRecording* Recording);

    const std::string& SubFolder() const { return subFolder_; }
    const std::string& LastImportFolder() const { return lastImportFolder_; }

protected:
    // The settings of the chosen viewer.
    virtual TCustomIniFile& GetViewerSettings() = 0;
    // Whether recording dates are read from the DICOM files.
    virtual bool GetScanDicomFiles() = 0;
    // The file types of the import dialog (Qt's filter form) and the suffix it adds.
    virtual std::string ImportFileFilter() const { return "Dicom files (*.dcm)"; }
    virtual std::string ImportFileSuffix() const { return "dcm"; }

private:
    std::string RecordingFolder(ICtRecording* Recording);

    std::string subFolder_;
    std::string lastImportFolder_;
};

}  // namespace orbenta::CtPlugin
