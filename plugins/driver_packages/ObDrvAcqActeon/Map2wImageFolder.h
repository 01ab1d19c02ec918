// The folder MAP2W is given for its images: the user's private one, opened once and then only used
// through its descriptor, so a link or a folder put in its place later changes nothing. The
// monitor takes an information file only when its size and time stood still for a whole tick, as
// MAP2W may still be writing it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/system/SettledFiles.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageInfo.h"

namespace orbenta::ObDrvAcqActeon {

// Where below the user's data folder the images are written.
inline constexpr const char* Map2wImageFolderName = "Orbenta/Acteon/PsPix-2";

class TMap2wImageFolder {
public:
    // Opens Base/Relative, creating each missing folder of Relative with mode 0700 and following
    // no link below Base; the last folder must be the user's own and is made private (0700).
    // Null with Error (errno) when it cannot be had.
    static std::unique_ptr<TMap2wImageFolder> Open(const std::string& Base, const std::string& Relative, int& Error);
    ~TMap2wImageFolder();
    TMap2wImageFolder(const TMap2wImageFolder&) = delete;
    TMap2wImageFolder& operator=(const TMap2wImageFolder&) = delete;

    // With a trailing "/".
    const std::string& Path() const { return path_; }
    int Fd() const { return fd_; }

    // The path an image Name of an information file is read through: only a bare name of a regular
    // file of this folder (no link), reached through the folder's descriptor. Empty with the
    // reason in Problem otherwise.
    std::string ImageFilePath(const std::string& Name, std::string& Problem) const;

    // Deletes the regular files of the folder (never a link, a subfolder or what lies below one)
    // and forgets the files seen by Scan.
    void Clear();

    struct TScanResult {
        std::vector<std::unique_ptr<TImageInfo>> NewImages;  // read, in the order found
        std::vector<std::string> ChangedTimes;               // names of listed files with a new time
        std::vector<std::string> Problems;                   // for the log
    };
    // One tick: every regular, not hidden "*.nfo" file whose size and time are those of the
    // previous tick and that Detected does not hold with that time. New ones are read and added to
    // Detected; a listed one with another time gets the new time and is only reported by name.
    TScanResult Scan(TImageDetectedList& Detected);

private:
    TMap2wImageFolder(int Fd, std::string Path) : fd_(Fd), path_(std::move(Path)) {}

    int fd_;
    std::string path_;
    TSettledFileScan settled_{"*.nfo"};
};

}  // namespace orbenta::ObDrvAcqActeon
