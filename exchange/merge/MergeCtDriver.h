// What a merge needs of a CT driver: the drivers live in the acquisition host, above this layer,
// so the host hands the merge each loaded driver wrapped in this small facade.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbenta {

// The capability a driver must report to keep recordings in a subfolder of a patient's folder.
inline constexpr uint32_t MergeCtFolderCapability = 8;

// One recording a driver found; the driver's own object behind it.
class IMergeCtRecording {
public:
    virtual ~IMergeCtRecording() = default;
    // The driver's identifier of the recording (its folder name).
    virtual std::string FolderName() = 0;
    virtual void SetFolderName(const std::string& Name) = 0;
    virtual void SetPatientId(const std::string& Id) = 0;
};

class IMergeCtDriver {
public:
    virtual ~IMergeCtDriver() = default;
    virtual std::string CtId() = 0;
    virtual std::string Name() = 0;
    // The name of the subfolder of a patient folder in which the driver keeps recordings.
    virtual std::string RootFolder() = 0;
    virtual uint32_t Capabilities() = 0;
    // Whether the driver can move a recording to another patient.
    virtual bool CanMoveRecordings() = 0;
    // The recordings of the patient whose folder (with a trailing delimiter) is PatientKey.
    virtual std::vector<std::shared_ptr<IMergeCtRecording>> ScanRecordings(const std::string& PatientKey) = 0;
    // Moves the recording into the store of the patient whose folder is PatientFolder and whose
    // folder name is PatientFolderName, under NewFolderName; false when the driver did not.
    virtual bool MoveRecording(IMergeCtRecording& Recording, int32_t ClinicID, const std::string& PatientFolder,
                               const std::string& PatientFolderName, const std::string& NewFolderName) = 0;
};

using TMergeCtDrivers = std::vector<std::shared_ptr<IMergeCtDriver>>;

}  // namespace orbenta
