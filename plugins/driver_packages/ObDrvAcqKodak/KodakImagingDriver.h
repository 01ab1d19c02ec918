// The vendor's imaging program as the package starts it, one for the process: on a private
// database folder (made fresh the first time), for the patient of an acquisition, without waiting
// for it. What the program writes into that folder comes back through a look at the folder: each
// regular file that stood still between two looks goes to the image-file handler once (a file
// written again counts anew). Main thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "plugins/driver_packages/ObDrvAcqKodak/KodakPackageDrivers.h"

namespace orbenta::ObDrvAcqKodak {

class TKodakImagingDriver {
public:
    static TKodakImagingDriver& Shared();

    // Starts the program listed as "KodakImaging" for Parameters. Raises "Kodak Vozeduz Program
    // not found" when the allow-list has no such program, and the start's failure.
    void Launch(const TKodakImagingParameters& Parameters);
    // Whether the program last launched still runs (one that ended is reaped).
    bool Running();
    // One look at the database folder (see above).
    void LookForImageFiles();

    std::string DatabaseFolder;  // set by the first launch
    std::string ProgramFile;     // the allow-listed program, set by the first launch
    std::function<void(const std::string& FileName)> ImageFileHandler;

private:
    pid_t program_ = -1;
    std::map<std::string, std::pair<int64_t, int64_t>> lastLook_;  // name → size, modification time (ns)
    std::map<std::string, std::pair<int64_t, int64_t>> handedOver_;
};

// The modality of a file the imaging program wrote, by its extension (any case): ".rvg" "Intra",
// ".pano" "Pan", ".ceph" "Ceph"; any other one "Ceph" when the host acquires "Ceph", else "Pan".
std::string KodakImagingFileModality(const std::string& FileName, const std::string& HostModality);

}  // namespace orbenta::ObDrvAcqKodak
