/*
 * Lists and copies a CT recording's folder and converts the recording between loose .dcm files and
 * one .ct zip archive. TCtFolder works on three paths: Pack reads sourceFolder_ and writes into
 * folder_, Unpack reads folder_ and writes into targetFolder_, so their callers set these paths
 * first. The listings behind DicomFiles and OtherFiles stay as scanned until Clear, while the
 * search for an archive reads the disk anew. PackFiles and UnpackFiles do the zip work; errors
 * they detect become exceptions after partial output is removed.
 */
#include "plugins/ct_drivers/common/CtFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/system/FileOperations.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/ZipSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::CtPlugin {
namespace fs = std::filesystem;
namespace {

// Empty stays empty: an unbound folder.
std::string WithDelimiter(const std::string& Path) { return Path.empty() ? Path : IncludeTrailingPathDelimiter(Path); }

std::string SystemText(int Error) { return std::strerror(Error); }

// The regular, not hidden files of Folder with their modification times; links are skipped.
std::vector<std::pair<std::string, timespec>> ListFiles(const std::string& Folder)
{
    std::vector<std::pair<std::string, timespec>> files;
    std::error_code error;
    // The error_code forms do not throw: a missing or unreadable folder gives an empty list, and
    // an error on the way ends the list with what was found so far.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        struct stat st{};
        // lstat describes a link itself, not its target, so links fail the regular-file test along
        // with folders. A file that vanished since the listing is skipped too.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files.emplace_back(name, st.st_mtim);
    }
    // The order decides which .ct file FindPackedFile takes when a folder holds several.
    std::ranges::sort(files, [](const auto& A, const auto& B) { return TNoCaseLess()(A.first, B.first); });
    return files;
}

bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

// Copies one file over Target; the system's error number, 0 on success.
int CopyOneFile(const std::string& Source, const std::string& Target)
{
    std::error_code error;
    fs::copy_file(Source, Target, fs::copy_options::overwrite_existing, error);
    return error.value();
}

int EnsureFolder(const std::string& Folder)
{
    std::error_code error;
    // Missing parents are made as well, and a folder that exists already is no error.
    fs::create_directories(ExcludeTrailingPathDelimiter(Folder), error);
    return error.value();
}

// The host's progress and hint while a zip archive is written or read.
class TZipProgress {
public:
    explicit TZipProgress(std::string Folder) : folder_(std::move(Folder))
    {
        // The destructor ends this progress on every way out, including an exception. PackFiles
        // and UnpackFiles create the object after the archive has opened, so a failed open shows
        // no progress.
        if (ApplicationBaseCore && ApplicationBaseCore->ProgressIndicator)
            ApplicationBaseCore->ProgressIndicator->BeginProgress(nullptr, {}, 100);
    }
    ~TZipProgress()
    {
        if (!ApplicationBaseCore) return;
        if (ApplicationBaseCore->ProgressIndicator) ApplicationBaseCore->ProgressIndicator->EndProgress(nullptr);
        if (ApplicationBaseCore->HintIndicator) ApplicationBaseCore->HintIndicator->ClearHint();
    }
    TZipProgress(const TZipProgress&) = delete;
    TZipProgress& operator=(const TZipProgress&) = delete;

    void Show(const std::string& File, double Fraction)
    {
        if (!ApplicationBaseCore) return;
        // The hint changes with the file name, whereas the bar moves on each call: a Fraction of
        // 0.25 sets it to 25 of 100.
        if (ApplicationBaseCore->HintIndicator && File != shown_) {
            shown_ = File;
            ApplicationBaseCore->HintIndicator->ShowHint(folder_ + File);
        }
        if (ApplicationBaseCore->ProgressIndicator)
            ApplicationBaseCore->ProgressIndicator->SetProgress(nullptr, static_cast<int32_t>(Fraction * 100));
    }

private:
    std::string folder_;
    std::string shown_;
};

std::string ZipErrorText(zip_t* Archive) { return LibZip().ErrorStrerror(LibZip().GetError(Archive)); }

// Whether an archive entry may be written into the target folder: a bare DICOM file name.
bool IsBareDicomName(const std::string& Name)
{
    // Refusing both kinds of separator keeps a name such as "../a.dcm" or "..\a.dcm" from leading
    // out of the target folder. A leading dot is refused as well; ListFiles would not see such a
    // file afterwards.
    return !Name.empty() && Name.find('/') == std::string::npos && Name.find('\\') == std::string::npos &&
           Name != "." && Name != ".." && Name[0] != '.' && HasExtension(Name, ".dcm");
}

}  // namespace

bool TNoCaseLess::operator()(const std::string& A, const std::string& B) const
{
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        // tolower is undefined for negative values, which bytes above 127 become where char is
        // signed; hence the casts.
        return std::tolower(static_cast<unsigned char>(X)) < std::tolower(static_cast<unsigned char>(Y));
    });
}

bool HasExtension(const std::string& Name, const std::string& Extension)
{
    // The extension is passed with its dot and compared without letter case. The strict size test
    // means a file named just ".dcm" has no extension: 4 is not more than 4.
    return Name.size() > Extension.size() &&
           SameText(Name.substr(Name.size() - Extension.size()), Extension);
}

void TCtFolder::SetFolder(const std::string& Path)
{
    // The cached listing belongs to the old path, so it is dropped with it. SetTargetFolder needs
    // no such step, as the target is not listed.
    folder_ = WithDelimiter(Path);
    Clear();
}

void TCtFolder::SetTargetFolder(const std::string& Path) { targetFolder_ = WithDelimiter(Path); }

void TCtFolder::Clear()
{
    dicomFiles_.clear();
    otherFiles_.clear();
    scanned_ = false;
}

void TCtFolder::ScanFolder(const std::string& Path)
{
    Clear();
    // An unbound folder counts as scanned with empty lists, so it is not scanned again on each
    // request.
    if (!Path.empty())
        for (const auto& [name, time] : ListFiles(Path)) (HasExtension(name, ".dcm") ? dicomFiles_ : otherFiles_).emplace(name, time);
    scanned_ = true;
}

void TCtFolder::EnsureScanned()
{
    if (!scanned_) Scan();
}

const TFileTimes& TCtFolder::DicomFiles()
{
    EnsureScanned();
    // The caller gets the member itself, not a copy: a later Clear, SetFolder or scan changes what
    // the reference shows.
    return dicomFiles_;
}

const TFileTimes& TCtFolder::OtherFiles()
{
    EnsureScanned();
    return otherFiles_;
}

bool TCtFolder::FindPackedFile(std::string& Name) const
{
    Name.clear();
    if (folder_.empty()) return false;
    // Looks on the disk rather than in the cached lists, so an archive made or removed since the
    // last scan is noticed. Name gets the full path of the first match and stays empty without
    // one.
    for (const auto& [name, time] : ListFiles(folder_))
        if (HasExtension(name, ".ct")) {
            Name = folder_ + name;
            return true;
        }
    return false;
}

bool TCtFolder::HasPackedFile() const
{
    std::string name;
    return FindPackedFile(name);
}

void TCtFolder::CopyAllFiles(const std::string& Target)
{
    const std::string target = WithDelimiter(Target);
    int error = EnsureFolder(target);
    // When the target could not be made, an empty list skips the loop and the error is reported
    // below. A failed copy ends the loop; files copied before it stay in the target.
    for (const auto& [name, time] : error == 0 ? ListFiles(folder_) : decltype(ListFiles(folder_)){}) {
        error = CopyOneFile(folder_ + name, target + name);
        if (error != 0) break;
    }
    if (error != 0)
        throw Exception(Format("Error copying files.\r\n\r\nFrom: %s\r\nTo: %s\r\n\r\nError: %s", ExcludeTrailingPathDelimiter(folder_), ExcludeTrailingPathDelimiter(target), SystemText(error)));
}

void TCtFolder::CopyChangedFiles(const std::string& Target)
{
    // The second object reads the present state, while this one still holds its earlier scan to
    // compare with. Without an earlier scan the known lists are empty and every listed file is
    // copied. The earlier scan is not updated here.
    TCtFolder fresh(folder_);
    fresh.Scan();
    const std::string target = WithDelimiter(Target);
    for (const auto* lists : {&fresh.dicomFiles_, &fresh.otherFiles_}) {
        const TFileTimes& known = lists == &fresh.dicomFiles_ ? dicomFiles_ : otherFiles_;
        for (const auto& [name, time] : *lists) {
            const auto was = known.find(name);
            // A different time counts in either direction, so a file replaced by an older one is
            // copied too. Files that have disappeared from the source are not removed from the
            // target.
            if (was != known.end() && SameTime(was->second, time)) continue;
            LogDevice("Copying new or changed file to Ct folder: " + name, 1);
            CopyFileRetry(folder_ + name, target + name);
        }
    }
}

void TCtFolder::CopyTo(const std::string& Target)
{
    const std::string target = WithDelimiter(Target);
    std::string packed;
    std::string from;
    int error = EnsureFolder(target);
    // An archive takes precedence: it alone is copied, under the standard name whatever its own
    // name is. Otherwise the .dcm files go over and other files stay behind. The variable from
    // just names the source in the failure text.
    if (FindPackedFile(packed)) {
        from = packed;
        if (error == 0) error = CopyOneFile(packed, target + PackedRecordingName);
    } else {
        from = folder_ + "*.Dcm";
        for (const auto& [name, time] : error == 0 ? ListFiles(folder_) : decltype(ListFiles(folder_)){}) {
            if (!HasExtension(name, ".dcm")) continue;
            error = CopyOneFile(folder_ + name, target + name);
            if (error != 0) break;
        }
    }
    if (error != 0)
        throw Exception(Format("Error copying file.\r\n\r\nFrom: %s\r\nTo: %s\r\n\r\nError: %s", from, ExcludeTrailingPathDelimiter(target), SystemText(error)));
}

void TCtFolder::Pack(std::string& Name, bool DeleteSources)
{
    Name.clear();
    // A folder that already holds an archive is left alone. The caller sees this by the empty
    // Name, not by an exception.
    if (HasPackedFile()) return;
    const std::string zipName = folder_ + PackedRecordingName;
    try {
        // A separate object lists the source, so the Clear calls below, which empty this object's
        // lists, leave files intact.
        TCtFolder source(sourceFolder_);
        const TFileTimes& files = source.DicomFiles();
        if (files.empty())
            throw Exception(Format("No %s*.%s files found.\r\n\r\nPath: %s", std::string(), "Dcm", sourceFolder_));
        const int64_t entries = PackFiles(sourceFolder_, files, zipName);
        // Must come before the sources are deleted: with 299 entries for 300 files it throws and
        // they all remain. PackFiles returns 0 when it cannot reopen the archive, which ends here
        // as well.
        if (entries != static_cast<int64_t>(files.size()))
            throw Exception(Format("Error compressing CT recording:\r\n\r\nError: %s\r\n\r\nFile: %s", Format("%d of %d files were packed", entries, static_cast<int64_t>(files.size())),
                                    zipName));
        // The packed recording keeps the time of its first slice.
        ::utimensat(AT_FDCWD, zipName.c_str(), std::array<timespec, 2>{files.begin()->second, files.begin()->second}.data(), 0);
        Name = zipName;
        if (DeleteSources)
            for (const auto& [name, time] : files)
                if (::unlink((sourceFolder_ + name).c_str()) != 0)
                    ShowErrorMsg(Format("Error deleting file:\r\n\r\nFile: %s\r\n\r\nError: %s", sourceFolder_ + name, SystemText(errno)));
        // The folder has gained an archive and may have lost its slices, so the next request must
        // scan again.
        Clear();
    } catch (...) {
        Clear();
        // ENOENT is expected: PackFiles may have removed the archive already, or none was made.
        // The original exception goes on to the caller after the cleanup.
        if (::unlink(zipName.c_str()) != 0 && errno != ENOENT)
            ShowErrorMsg("Error cleaning up CT file:\r\n\r\n" + SystemText(errno));
        Name.clear();
        throw;
    }
}

void TCtFolder::PackInPlace(std::string& Name, bool DeleteSources)
{
    sourceFolder_ = folder_;
    Pack(Name, DeleteSources);
}

void TCtFolder::PackFrom(const std::string& Source, std::string& Name, bool DeleteSources)
{
    if (Source.empty()) return PackInPlace(Name, DeleteSources);
    sourceFolder_ = WithDelimiter(Source);
    Pack(Name, DeleteSources);
}

void TCtFolder::PackFolder(const std::string& Target, std::string& Name, bool DeleteSources)
{
    // The roles are turned round: this folder is the source, and a temporary object on Target
    // receives the archive.
    TCtFolder target(Target);
    target.PackFrom(folder_, Name, DeleteSources);
}

void TCtFolder::Unpack(bool DeletePacked)
{
    std::string packed;
    if (!FindPackedFile(packed)) return;
    Clear();
    // Loose slices give way to the archived ones. The loop below makes sure that none survived,
    // and throws before anything is unpacked if one did.
    DeleteFilesInDir(ExcludeTrailingPathDelimiter(folder_), "*.dcm", false);
    for (const auto& [name, time] : ListFiles(folder_))
        if (HasExtension(name, ".dcm"))
            throw Exception("Unable to unpack when there are *.Dcm files in the recording folder:\r\n\r\n" + folder_);
    UnpackFiles(packed, targetFolder_);
    // UnpackFiles throws on failure, so a failed unpack does not reach this line and the archive
    // is kept.
    if (DeletePacked) DeleteFileRetry(packed);
}

void TCtFolder::UnpackInPlace()
{
    targetFolder_ = folder_;
    Unpack(true);
}

void TCtFolder::CopyFiles(const std::string& Target, bool WithOtherFiles)
{
    // Without a target the call unpacks in place and deletes the archive; with one, the archive
    // stays.
    if (Target.empty()) return UnpackInPlace();
    SetTargetFolder(Target);
    if (const int error = EnsureFolder(targetFolder_); error != 0)
        throw Exception(Format("Error creating folder: %s\r\n\r\nError: %s", targetFolder_, SystemText(error)));
    std::string packed;
    // Loose recordings are not copied here: without an archive the call ends with just the target
    // folder made.
    if (!FindPackedFile(packed)) return;
    Clear();
    UnpackFiles(packed, targetFolder_);
    if (!WithOtherFiles) return;
    for (const auto& [name, time] : ListFiles(folder_)) {
        if (HasExtension(name, ".ct")) continue;
        std::error_code error;
        // Nothing is overwritten: a file whose name is already in the target, such as a slice just
        // unpacked, makes the copy fail and the call throw.
        fs::copy_file(folder_ + name, targetFolder_ + name, fs::copy_options::none, error);
        if (error)
            throw Exception(Format("Error copying file: %s\r\n\r\nTo: %s\r\n\r\nError: %s", folder_ + name, targetFolder_, error.message()));
    }
}

int64_t PackFiles(const std::string& Folder, const TFileTimes& Names, const std::string& ZipName)
{
    const TZipEntries& zip = LibZip();
    int error = 0;
    // ZIP_EXCL makes the open fail when the file exists, so an existing archive is neither
    // extended nor replaced.
    zip_t* archive = zip.Open(ZipName.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (archive == nullptr) throw Exception("Error creating CT recording zip file:\r\n\r\n" + ZipName);
    TZipProgress progress(Folder);
    std::vector<std::string> names;
    for (const auto& [name, time] : Names) names.push_back(name);
    // Always throws, so the code after a call to it is not reached. Its text is built from the
    // archive's error before the archive is discarded.
    const auto fail = [&](const std::string& Text) {
        zip.Discard(archive);
        ::unlink(ZipName.c_str());
        throw Exception(Format("Error compressing CT recording:\r\n\r\nError: %s\r\n\r\nFile: %s", Text, ZipName));
    };
    for (const std::string& name : names) {
        // This just registers the file: libzip reads the contents in Close, so the sources must
        // stay in place until then.
        zip_source_t* source = zip.SourceFile(archive, (Folder + name).c_str(), 0, -1);
        if (source == nullptr) fail(ZipErrorText(archive) + " (" + name + ")");
        const zip_int64_t index = zip.FileAdd(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // FileAdd takes ownership of the source when it succeeds; after a failure it is still
            // ours to free.
            zip.SourceFree(source);
            fail(ZipErrorText(archive));
        }
        // Slices are large and alike: the fastest deflate level packs them nearly as well.
        zip.SetFileCompression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    // The callback is a plain C function and cannot capture, so it gets its data through this
    // struct. The struct, the names and the progress must outlive Close, which makes the calls.
    struct TState {
        TZipProgress* progress;
        const std::vector<std::string>* names;
    } state{&progress, &names};
    zip.RegisterProgress(
        archive, 0.01,
        [](zip_t*, double Fraction, void* Data) {
            auto* s = static_cast<TState*>(Data);
            // The name is estimated from the fraction: with 300 files, 0.5 gives index 150, and
            // 1.0 would give 300 and is held at 299. The list must not be empty, which Pack
            // ensures.
            const size_t at = std::min(s->names->size() - 1, static_cast<size_t>(Fraction * s->names->size()));
            s->progress->Show(s->names->at(at), Fraction);
        },
        nullptr, &state);
    // The archive is compressed and written here, so most read and write errors appear at this
    // point. After a failed Close the archive handle is still valid and fail can discard it.
    if (zip.Close(archive) != 0) fail(ZipErrorText(archive));

    // The count comes from the file as written, not from the entries added in memory.
    zip_t* written = zip.Open(ZipName.c_str(), ZIP_RDONLY, &error);
    if (written == nullptr) return 0;
    const int64_t count = zip.GetNumEntries(written, 0);
    zip.Discard(written);
    return count;
}

void UnpackFiles(const std::string& ZipName, const std::string& Folder)
{
    const TZipEntries& zip = LibZip();
    int error = 0;
    zip_t* archive = zip.Open(ZipName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) throw Exception("Error opening CT recording file:\r\n\r\n" + ZipName);
    std::vector<std::string> written;
    const auto fail = [&](const std::string& Text) {
        // The list holds files this call created, so a failure does not remove one that was there
        // before.
        for (const std::string& file : written) ::unlink(file.c_str());
        zip.Discard(archive);
        throw Exception(Format("Error decompressing CT recording:\r\n\r\nError: %s\r\n\r\nFile: %s", Text, ZipName));
    };
    const std::string target = WithDelimiter(Folder);
    const zip_int64_t count = zip.GetNumEntries(archive, 0);
    // Every entry is checked before anything is written.
    uint64_t total = 0;
    std::vector<std::pair<std::string, uint64_t>> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip.StatInit(&st);
        // libzip marks in valid which fields it could fill; the name and the size are both needed
        // below.
        if (zip.StatIndex(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
            (st.valid & ZIP_STAT_SIZE) == 0)
            fail(ZipErrorText(archive));
        const std::string name = st.name;
        if (!IsBareDicomName(name)) fail("The archive holds an entry that is no DICOM file of the recording: " + name);
        total += st.size;
        if (total > MaxUnpackedRecordingBytes) fail("The recording is larger than a recording can be");
        entries.emplace_back(name, st.size);
    }
    struct statvfs space{};
    // f_bavail counts the blocks open to ordinary users: 1000 blocks of 4096 bytes hold 4096000
    // bytes, and one byte more fails. If the file system cannot be asked, the check is skipped and
    // a full disk shows as a write error.
    if (::statvfs(target.c_str(), &space) == 0 && total > static_cast<uint64_t>(space.f_bavail) * space.f_frsize)
        fail(Format("%d bytes do not fit into the free space of %s", static_cast<int64_t>(total), target));

    TZipProgress progress(target);
    std::vector<char> buffer(1 << 20);
    uint64_t done = 0;
    // The check above added one entry per archive index or failed, so i is also the index in the
    // archive.
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [name, size] = entries[i];
        // Archives of empty entries have a total of 0, which must not be divided by.
        progress.Show(name, total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total));
        const std::string file = target + name;
        // O_EXCL refuses a name that exists, so neither a present file nor an earlier entry of the
        // same name is overwritten, and a link is not followed.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) fail(file + ": " + SystemText(errno));
        // Noted before anything else can fail, so that fail removes this file too, even half
        // written.
        written.push_back(file);
        zip_file_t* entry = zip.FopenIndex(archive, static_cast<zip_uint64_t>(i), 0);
        if (entry == nullptr) {
            ::close(fd);
            fail(ZipErrorText(archive));
        }
        uint64_t left = size;
        for (;;) {
            const zip_int64_t got = zip.Fread(entry, buffer.data(), buffer.size());
            // Holds each entry to the size counted in the space check: with 10 bytes left, a read
            // of 12 fails before they are written.
            if (got < 0 || static_cast<uint64_t>(got) > left) {
                const std::string text = got < 0 ? std::string(zip.ErrorStrerror(zip.FileGetError(entry)))
                                                 : std::string("the entry is larger than it says");
                zip.Fclose(entry);
                ::close(fd);
                fail(text);
            }
            if (got == 0) break;
            left -= static_cast<uint64_t>(got);
            // write may take less than it is given: of 1000 bytes it may take 400, and the next
            // turn writes the other 600 from there.
            for (zip_int64_t at = 0; at < got;) {
                const ssize_t put = ::write(fd, buffer.data() + at, static_cast<size_t>(got - at));
                if (put < 0) {
                    // Closing the entry and the file may change errno, so it is saved first.
                    const int writeError = errno;
                    zip.Fclose(entry);
                    ::close(fd);
                    fail(file + ": " + SystemText(writeError));
                }
                at += put;
            }
        }
        zip.Fclose(entry);
        // Some file systems report a failed write at close, so its result decides whether the file
        // counts as written.
        if (::close(fd) != 0) fail(file + ": " + SystemText(errno));
        done += size;
    }
    zip.Discard(archive);
}

}  // namespace orbenta::CtPlugin
