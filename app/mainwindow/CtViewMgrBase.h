// The host side of the CT drivers as the main window's CT page uses it: the loaded drivers, the
// open patient's recordings they find, and the operations on one recording. The window binds a
// subclass (TCtViewMgr) that supplies the selected driver, the list and the owner window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

class ICtDriver;

// Capability bits a CT driver reports.
inline constexpr uint32_t CtCanPack = 1u << 0;
inline constexpr uint32_t CtCanDelete = 1u << 1;
inline constexpr uint32_t CtCanImport = 1u << 2;
inline constexpr uint32_t CtCanBrowse = 1u << 3;
inline constexpr uint32_t CtCanImportFiles = 1u << 4;
inline constexpr uint32_t CtCanTakeRecording = 1u << 5;

// One recording a driver found.
class ICtRecording {
public:
    virtual ~ICtRecording() = default;
    virtual ICtDriver* Driver() = 0;
    // The recording's id (unique per driver) and its folder name.
    virtual std::string Id() = 0;
    virtual std::string FolderName() = 0;
    virtual std::string Caption() = 0;
    virtual TDateTime Date() = 0;
    virtual bool IsPacked() = 0;
    virtual void Pack(bool Pack) = 0;
};

using TCtRecordingPtr = std::shared_ptr<ICtRecording>;

class ICtDriver {
public:
    virtual ~ICtDriver() = default;
    virtual std::string Id() = 0;
    virtual std::string Name() = 0;
    virtual uint32_t Capabilities() = 0;
    virtual bool KeepsLocalSettings() = 0;
    // Whether it offers the export of recordings.
    virtual bool CanExport() = 0;
    // The recordings in a patient's folder; raises Exception on failure.
    virtual std::vector<TCtRecordingPtr> FindRecordings(const std::string& PatientFolder) = 0;
    virtual void OpenRecording(ICtRecording& Recording, bool WithImport) = 0;
    virtual void DeleteRecording(ICtRecording& Recording) = 0;
    virtual void ImportRecording(const std::string& PatientFolder, void* ParentWindow) = 0;
    virtual void TakeRecording(const std::string& PatientFolder, int32_t Parameter, bool PackNew) = 0;
    virtual void ShowInExplorer(ICtRecording& Recording) = 0;
    virtual void Configure(void* ParentWindow) = 0;
};

class TCtViewMgrBase {
public:
    virtual ~TCtViewMgrBase() = default;

    // The loaded drivers, in their list order.
    std::vector<std::shared_ptr<ICtDriver>>& Drivers() { return drivers_; }

    void OpenPatient(const std::string& PatientFolder);
    void ClearPatient();
    bool IsPatientOpen() const { return !patientFolder_.empty(); }
    // Raises Exception "CtView: no patient selected." without an open patient.
    void CheckPatientSelected() const;

    // Every driver is asked for the open patient's recordings; false (after a log line) when one
    // failed. Without a patient the list is empty.
    virtual bool ScanRecordings();
    int32_t GetRecordingCount() const { return static_cast<int32_t>(recordings_.size()); }
    TCtRecordingPtr GetRecording(int32_t Index) const { return recordings_.at(static_cast<size_t>(Index)); }
    // The recording of Driver with that folder name in the current list; none when absent.
    TCtRecordingPtr FindRecording(ICtDriver* Driver, const std::string& FolderName) const;

    void OpenRecording(ICtRecording& Recording, bool WithImport);
    // Asks "Are you absolutely sure?" first.
    void DeleteRecording(ICtRecording& Recording);
    void ImportFromFolder();
    // With the driver of CtID (by id), or the selected one when CtID is empty. False with the
    // error shown for an unknown id.
    bool TakeRecording(const std::string& CtID, int32_t Parameter);
    void ShowInExplorer(ICtRecording& Recording);
    void Configure();

    // ---- supplied by the window ----
    virtual ICtDriver* GetSelectedDriver() = 0;
    virtual void AddRecording(const TCtRecordingPtr& Recording) = 0;
    virtual void* GetParentWindow() = 0;
    virtual bool GetPackNewRecordings() = 0;

protected:
    std::vector<TCtRecordingPtr>& Recordings() { return recordings_; }

private:
    std::vector<std::shared_ptr<ICtDriver>> drivers_;
    std::vector<TCtRecordingPtr> recordings_;
    std::string patientFolder_;
};

}  // namespace orbenta
