// The keeper of the last acquired images: every new image of a patient is also saved into a
// folder that workstations may share, under a name numbered per clinic and patient.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/window/SaveLastImagesIntf.h"

namespace orbenta {

// The clinic and patient whose image is being kept.
struct TLastImagePatient {
    int32_t ClinicId = 0;
    std::string PatientId;
};

// Whether FileName (without folder) is one NextImageFileName makes: "<clinic>-<patient>-Img<N>",
// N above 0, with or without an extension of letters and digits. Only these are ever purged.
bool IsKeptImageFileName(const std::string& FileName);

class TObSaveLastImage : public TSaveLastImage {
public:
    // Folder: where the images go (none: nothing is kept); copies older than Days are deleted.
    // LockOwner: the text written into the folder's lock file; empty: the global data record's
    // lock owner text at the time, or the default owner. Current: the clinic and patient open
    // when an image is kept.
    TObSaveLastImage(const std::string& Folder, int32_t Days, std::string LockOwner,
                     std::function<TLastImagePatient()> Current = {});

    // The next image file of the current clinic and patient.
    std::string GetNewFileName(const std::string& Extension) override;
    // The same, open through the descriptor of its exclusive creation.
    int CreateNewFile(const std::string& Extension, std::string& Name) override;

    // The next image file of the patient, "<folder>/<clinic>-<patient>-Img<N><Extension>" with N
    // one above the highest number of any file of that prefix, whatever its extension. The file
    // is created (empty, exclusively, mode 0640 whatever the umask) while the folder's lock "SaveLastImage.lck" is held, so
    // that no other workstation or process gets the same name. Empty after a warning when there
    // is no folder, the lock cannot be had within 2 s, or the file cannot be created.
    std::string NextImageFileName(int32_t ClinicId, const std::string& PatientId, const std::string& Extension);
    // The same, with the created file left open (write-only, close-on-exec): its descriptor, or
    // -1 with Name empty.
    int CreateNextImageFile(int32_t ClinicId, const std::string& PatientId, const std::string& Extension,
                            std::string& Name);

private:
    std::string lockOwner_;
    std::function<TLastImagePatient()> current_;
};

}  // namespace orbenta
