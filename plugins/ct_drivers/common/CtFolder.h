// One folder of a CT recording: DICOM slice files ("*.Dcm", any case) or, packed, the same files
// in one zip archive "*.ct" lying alone in the folder. The folder driver packs, unpacks, copies
// and inspects recordings through it; the viewer links prepare a viewer's working copy with it.
//
// Only regular files count (folders, hidden files and links are skipped), listed by name without
// regard to case. Failures raise Exception with the user's text. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

namespace orbenta::CtPlugin {

// File name (no folder) → modification time, sorted and compared without regard to case.
struct TNoCaseLess {
    bool operator()(const std::string& A, const std::string& B) const;
};
using TFileTimes = std::map<std::string, timespec, TNoCaseLess>;

// The name a new packed recording gets.
inline constexpr const char* PackedRecordingName = "CtRecording.ct";

// Whether a file name has the extension Extension (with its dot), letter case ignored.
bool HasExtension(const std::string& Name, const std::string& Extension);

class TCtFolder {
public:
    TCtFolder() = default;
    explicit TCtFolder(const std::string& Path) { SetFolder(Path); }

    // The folder with a trailing delimiter (empty stays empty); the lists are dropped.
    void SetFolder(const std::string& Path);
    const std::string& Folder() const { return folder_; }
    // Lists the files of Path (nothing when it is empty).
    void ScanFolder(const std::string& Path);
    void Scan() { ScanFolder(folder_); }
    const TFileTimes& DicomFiles();
    const TFileTimes& OtherFiles();

    // The full name of the first "*.ct" file of the folder; false (and Name empty) without one.
    bool FindPackedFile(std::string& Name) const;
    bool HasPackedFile() const;

    // Every file of the folder into Target (created when missing).
    void CopyAllFiles(const std::string& Target);
    // Every file of the folder that is new or changed since the lists were taken, into Target.
    void CopyChangedFiles(const std::string& Target);
    // The recording into Target: packed, its packed file as "CtRecording.ct"; else its "*.Dcm" files.
    void CopyTo(const std::string& Target);

    // Packs the DICOM files of SourceFolder into "CtRecording.ct" of this folder; Name: the packed
    // file, empty when this folder was packed already (nothing done then).
    void Pack(std::string& Name, bool DeleteSources);
    void PackInPlace(std::string& Name, bool DeleteSources);
    void PackFrom(const std::string& Source, std::string& Name, bool DeleteSources);
    // Packs this folder's DICOM files into a packed file in Target.
    void PackFolder(const std::string& Target, std::string& Name, bool DeleteSources);

    // Unpacks the packed file of this folder into TargetFolder; nothing without one.
    void Unpack(bool DeletePacked);
    void UnpackInPlace();
    // Target empty: UnpackInPlace. Else unpacks into Target, keeping the packed file, and with
    // WithOtherFiles copies the folder's other files (all but "*.ct") there too.
    void CopyFiles(const std::string& Target, bool WithOtherFiles);

    void SetTargetFolder(const std::string& Path);
    const std::string& TargetFolder() const { return targetFolder_; }
    const std::string& SourceFolder() const { return sourceFolder_; }

private:
    void EnsureScanned();
    void Clear();

    std::string folder_;
    std::string sourceFolder_;
    std::string targetFolder_;
    TFileTimes dicomFiles_;
    TFileTimes otherFiles_;
    bool scanned_ = false;
};

// The largest recording an unpacking run writes, in bytes.
inline constexpr uint64_t MaxUnpackedRecordingBytes = 64ull << 30;

// Packs the files Names of Folder (bare names) into the zip archive ZipName, each compressed on
// its own; reports progress 0-100 through Progress when given. Raises Exception on failure (the
// archive then does not exist). Answers the number of entries the written archive holds.
int64_t PackFiles(const std::string& Folder, const TFileTimes& Names, const std::string& ZipName);
// Extracts the entries of the zip archive ZipName into Folder. Only bare names ending ".dcm" are
// taken (no folder part, no ".."), no file is overwritten, and the whole must fit below
// MaxUnpackedRecordingBytes and into the free space of Folder; otherwise nothing is extracted.
// Raises Exception on failure, after removing what it wrote.
void UnpackFiles(const std::string& ZipName, const std::string& Folder);

}  // namespace orbenta::CtPlugin
