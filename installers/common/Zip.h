// The installers' unzip component: opens an archive by finding its end-of-central-directory
// record, lists its entries, and extracts the entries named by wildcard specs into a folder,
// reporting each file and its progress through events.
//
// Extraction never changes the process's current folder and never writes outside the
// destination: an entry whose name is absolute, climbs with "..", or is a symbolic link is
// refused, and so is one whose folder in the destination leads elsewhere through a link. Each
// file is written under a temporary name beside its target and renamed into place once it is
// complete, so an interrupted extraction leaves no half-written file under the entry's name.
//
// Questions (replace a file?, extract a damaged file?) and password prompts go through hooks. A
// program without a window sets none: the question is logged and answered with Cancel.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/win/MessageDialog.h"

struct zip;
struct zip_file;

namespace orbenta {

class EZipError : public Exception {
public:
    using Exception::Exception;
};

// The option bits of an extraction.
inline constexpr int32_t ZipReplaceOlderOnly = 1;  // an existing file is replaced when older (bit 0 or 1)
inline constexpr int32_t ZipReplaceOlderToo = 2;
inline constexpr int32_t ZipAskBeforeReplace = 8;
inline constexpr int32_t ZipRecreateFolders = 16;  // entries' folders below the destination

struct TZipEntry {
    std::string Name;  // as stored, "/" between folders
    uint64_t Size = 0;
    uint64_t CompressedSize = 0;
    std::time_t Time = 0;
    uint32_t Crc = 0;
    bool Encrypted = false;
    uint16_t EncryptionMethod = 0;  // ZIP_EM_NONE, or libzip's ZIP_EM_* of an encrypted entry
    bool IsFolder = false;
    bool IsLink = false;
    uint32_t UnixMode = 0;  // permission bits when the archive keeps them, else 0
};

// The end-of-central-directory record as stored.
struct TZipEndRecord {
    uint16_t DiskNumber = 0;
    uint16_t DirectoryDisk = 0;
    uint16_t DiskEntries = 0;
    uint16_t TotalEntries = 0;
    uint32_t DirectorySize = 0;
    uint32_t DirectoryOffset = 0;
    uint16_t CommentLength = 0;
    int64_t Offset = -1;  // of the record in the file
};

// Finds the record in the archive bytes Tail, which end at the file's end; false when there is
// none. Exposed for the archive reader's fuzzing.
bool FindZipEndRecord(const std::string& Tail, int64_t FileSize, TZipEndRecord& Record, std::string& Comment);

// What shows an extraction's progress; the position runs from 0 to 65535.
class TZipProgressView {
public:
    virtual ~TZipProgressView() = default;
    virtual void ShowProgress() = 0;
    virtual void SetProgressLabel(const std::string& Text) = 0;
    virtual void SetProgressPosition(int Position) = 0;
    virtual void HideProgress() = 0;
};

class TZip : public TObject {
public:
    TZip();
    ~TZip() override;
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    // Opens the archive: raises "Unable to access the selected drive!" when its folder is
    // missing, "\"%s\"\nis not a valid Zip file." without a record, "Error reading
    // CentralFileHeader." for a broken directory. A missing file is created as an empty archive.
    void SetArchiveFileName(const std::string& FileName);
    const std::string& ArchiveFileName() const { return archiveFileName_; }
    const std::vector<TZipEntry>& Entries() const { return entries_; }
    const std::string& Comment() const { return comment_; }
    bool IsMultiDisk() const { return multiDisk_; }

    // Extracts the entries matching FileSpecs (all when empty) into DestinationFolder (the
    // archive's folder when empty); the count of files written. Clears FileSpecs.
    int Extract();

    bool ShowProgressDialog = true;
    std::string DestinationFolder;
    std::vector<std::string> FileSpecs;
    int32_t Options = ZipReplaceOlderOnly;
    std::string Password;
    // What an extraction may write: an entry whose directory declares more is not extracted, and
    // an extraction whose entries together declare more is refused. No entry is ever written
    // beyond its declared size.
    uint64_t MaxEntryBytes = uint64_t(16) << 30;
    uint64_t MaxTotalBytes = uint64_t(64) << 30;
    // Set by the progress window: the extraction stops after the current callback.
    bool Cancel = false;
    TZipProgressView* ProgressView = nullptr;

    std::function<void(TZip& Sender, const std::string& FileName, int64_t FileSize, int64_t BatchCount,
                       int64_t BatchBytes)>
        OnZEDBeginFileEvent;
    std::function<void(TZip& Sender, const std::string& FileName, int64_t Done, int64_t Total)> OnZEDProgressEvent;
    std::function<void(TZip& Sender, int64_t Skipped, int64_t BatchCount, int64_t BatchBytes)> OnZEDEndBatchEvent;
    std::function<void(TZip& Sender)> OnContentsChanged;
    // A question with its buttons; the button pressed. None: logged, answered with Cancel.
    std::function<TModalResult(const std::string& Text, TMsgDlgButtons Buttons)> OnQuestion;
    // Asks for a password with Prompt; false when the user cancelled. None: logged, cancelled.
    std::function<bool(const std::string& Prompt, std::string& Answer)> OnPassword;

private:
    struct TBatch;
    enum class TZipRead { Complete, Dropped, WrongPassword, WriteFailed, SizeMismatch };
    void Close();
    bool Matches(const std::string& name) const;
    TModalResult Ask(const std::string& text, TMsgDlgButtons buttons);
    bool AskPassword(const std::string& prompt, std::string& answer);
    bool ShouldReplace(const TZipEntry& entry, const std::string& target);
    // One file entry; false when the extraction is to stop.
    bool ExtractEntry(int64_t index, const std::string& destination, TBatch& batch);
    // Copies the entry's data to Out, reporting progress.
    TZipRead ReadEntryInto(zip_file* file, int out, const TZipEntry& entry, TBatch& batch);
    void Progress(TBatch& batch, const std::string& name, int64_t bytes);

    std::string archiveFileName_;
    zip* archive_ = nullptr;
    std::vector<TZipEntry> entries_;
    std::string comment_;
    bool multiDisk_ = false;
};

}  // namespace orbenta
