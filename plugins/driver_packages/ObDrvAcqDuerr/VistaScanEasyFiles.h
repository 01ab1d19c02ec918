// What VistaScan Easy and this program exchange through files: the job files dropped into its job
// folder, its "running.dat" (the running job's image folder and the registered devices), the
// image description (".dat") beside each raw image (".xyz") in the image folder, and the list of
// descriptions already handled. Pure reading and writing, no state of the program.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {
class TCustomIniFile;
}

namespace orbenta::ObDrvAcqDuerr {

// One image handed to the image callback; Pixels stay valid only during the callback.
struct TVistaScanEasyImageData {
    const uint8_t* Pixels = nullptr;
    // Micrometres.
    double ResX = 0;
    double ResY = 0;
    int32_t Slot = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TDateTime Time = 0;
    int32_t Modality = 1;
    bool Perio = false;
    bool Network = false;
    std::string DeviceType;
    std::string DatFile;
};

// "<JobFolder>VSJob%03d.ini" with the first number from 1 whose file does not exist.
std::string NextJobFileName(const std::string& JobFolder);

struct TVistaScanJob {
    std::string DeviceUid;
    std::string DeviceType;
    int32_t ScanMode = 0;
    std::string IdentifierString;
    std::string JobName;
    std::string PatientLastName;
    std::string PatientFirstName;
    std::string PatientId;
    bool AutoClose = false;
};

// The job file's text; the outside values lose their control characters on the way.
std::string ScanJobText(const TVistaScanJob& Job);
// The job that asks VistaScan Easy to close its scan window.
std::string CloseJobText(const std::string& IdentifierString);
// Writes Text as FileName through a temporary file renamed over it, so the program never reads
// half a job. Raises when the file cannot be written.
void WriteJobFile(const std::string& FileName, const std::string& Text);

// "running.dat": whether a job runs (section "Activejob") and, then, its image folder with a
// trailing delimiter (empty when none is named).
bool RunningJobImageDir(const TCustomIniFile& Running, std::string& ImageDir);

// The pixel size of a description in micrometres: "Pixelsize" (nanometres) for both, else
// "Res_X" and "Res_Y" (a missing one 0), divided by a non-zero "Used_projection_factor" when
// both are set. Raises "Error applying the projection factor %s to the pixel size" for a factor
// that is no number. Log gets each value read.
void ReadPixelSize(const TCustomIniFile& Dat, double& ResX, double& ResY, void (*Log)(const std::string&));
// Slot, size and time of a description; the time is Fallback when the six time keys form no
// valid moment.
void ReadImageGeometry(const TCustomIniFile& Dat, TVistaScanEasyImageData& Image, TDateTime Fallback);

// The descriptions already handled, by file name and modification time (whole seconds).
class TDetectedImages {
public:
    struct TEntry {
        std::string FileName;
        int64_t Time = 0;
    };
    // Whether a description of that name and time is new: its name is not listed or listed with
    // another time.
    bool IsNew(const std::string& FileName, int64_t Time) const;
    // Lists the name with Time; true when it was listed with another time before.
    bool Remember(const std::string& FileName, int64_t Time);
    void Clear() { entries_.clear(); }
    const std::vector<TEntry>& Entries() const { return entries_; }

private:
    std::vector<TEntry> entries_;
};

// The descriptions (".dat") of Folder that are ready: written more than one second (whole
// seconds) away from Now, with their modification times. Sorted by name.
std::vector<TDetectedImages::TEntry> ReadyDescriptions(const std::string& Folder, int64_t Now);

// A folder with one trailing delimiter; empty stays empty.
std::string WithDelimiter(const std::string& Folder);

// A file name with its extension replaced (".dat" -> ".xyz").
std::string WithExtension(const std::string& FileName, const std::string& Extension);

}  // namespace orbenta::ObDrvAcqDuerr
