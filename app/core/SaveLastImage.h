// The keeper of the last acquired images: every new image of a patient is also saved into a
// folder that workstations may share, under a name numbered per clinic and patient.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class TObSaveLastImage {
public:
    // Folder: where the images go (empty: none). Days: how long they are kept. LockOwner: the
    // text written into the folder's lock file; empty: the global data record's lock owner text
    // at the time, or the default owner.
    TObSaveLastImage(std::string Folder, int32_t Days, std::string LockOwner);

    // The next image file of the patient, "<folder>/<clinic>-<patient>-Img<N><Extension>" with N
    // one above the highest number of any file of that prefix, whatever its extension. The file
    // is created (empty, exclusively) while the folder's lock "SaveLastImage.lck" is held, so
    // that no other workstation or process gets the same name. Empty after a warning when there
    // is no folder, the lock cannot be had within 2 s, or the file cannot be created.
    std::string NextImageFileName(int32_t ClinicId, const std::string& PatientId, const std::string& Extension);

    const std::string& Folder() const { return folder_; }
    int32_t Days() const { return days_; }

private:
    std::string folder_;
    int32_t days_;
    std::string lockOwner_;
};

}  // namespace orbenta
