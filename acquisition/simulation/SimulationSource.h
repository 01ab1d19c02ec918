// The images of a simulated exposure: the module manager walks the simulation folder of the
// current module file by file (or CT folder by CT folder) and loads the next image for the
// module, as an image object or as raw pixels. The folder is the user's own data folder of the
// module, never one beside its library, which an installation keeps read-only. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"

namespace orbenta {

class TImageData;

// ${XDG_DATA_HOME:-~/.local/share}/Orbenta/Simulation/<library name without extension>, with a
// trailing delimiter. Empty for an empty library path.
std::string SimulationFolderOf(const std::string& LibraryPath);

class TMxSimulationSource {
public:
    TMxSimulationSource() = default;
    TMxSimulationSource(const TMxSimulationSource&) = delete;
    TMxSimulationSource& operator=(const TMxSimulationSource&) = delete;

    // The next simulation file (".tif" or ".dcm", letter case ignored) of the folder of the
    // library LibraryPath as a full path. Empty once after the last file, then the walk starts
    // again; the first call of a walk creates the folder when it is missing. Entries come sorted
    // by name.
    std::string NextFile(const std::string& LibraryPath);
    // The next sub-folder of the same folder, without trailing delimiter; the same cycle.
    std::string NextCt(const std::string& LibraryPath);
    // The next simulation file loaded; none after the last file. Raises "Simulation file [%s] is
    // not grayscale" for an image with more than one channel, and the reader's errors; the walk
    // has moved past the file either way.
    std::unique_ptr<TImageData> LoadNextImage(const std::string& LibraryPath);
    // The next simulation image, inverted and then flipped top to bottom as asked, as pixel rows
    // without gaps, top row first, in a buffer from std::malloc that the caller frees; Info
    // describes it. Nullptr (Info untouched) after the last file. Errors as LoadNextImage.
    void* NextImageData(const std::string& LibraryPath, bool Invert, bool FlipVertical, TMxSimulationImageInfo& Info);

    // Both walks end; the next call starts with the first entry of whatever folder it is given.
    void Reset();
    // The folder whose file walk, begun since the last call, found no simulation file at all
    // (nothing can come from it); empty otherwise.
    std::string TakeEmptyFileFolder() { return std::exchange(emptyFileFolder_, {}); }

private:
    struct TCursor {
        bool Searching = false;
        std::vector<std::string> Names;  // of the running walk, sorted
        size_t Next = 0;
    };
    std::string Next(TCursor& Cursor, const std::string& LibraryPath, bool Folders);

    std::string folder_;  // the folder computed last
    TCursor files_;
    TCursor cts_;
    std::string emptyFileFolder_;
};

}  // namespace orbenta
