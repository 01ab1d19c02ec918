/*
 * Works directly on the files of one folder and keeps no state between calls, so each listing
 * reads the disk afresh. Listing, reading, writing and deleting all derive the notes path through
 * CompanionFileOf, which keeps a file and its notes paired. Notes text is written with CR LF after
 * each line and split again by ParseNotesText. Reading notes raises on failure, listing catches
 * that per item, and copying and deleting report through ErrorText instead. Before a file goes to
 * the desktop's opener, its name and content are both judged.
 */
#include "app/mainwindow/PatientMediaFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>

#include "foundation/util/FileUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

// The local date-time of a file's last write; 0 when it cannot be converted.
TDateTime LocalWriteTime(const struct stat& Info)
{
    std::tm local{};
    if (localtime_r(&Info.st_mtime, &local) == nullptr) return 0;
    TDateTime result = 0;
    // The tm fields count years from 1900 and months from 0, hence the additions. A leap second
    // may arrive as 60, which is held to 59 so that the encoding does not reject the time.
    if (!TryEncodeDateTime(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                           static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_hour),
                           static_cast<uint16_t>(local.tm_min), static_cast<uint16_t>(std::min(local.tm_sec, 59)), 0,
                           result))
        return 0;
    return result;
}

// The sort key of the list: equal keys are allowed.
std::string DateKey(TDateTime Value) { return Value == 0 ? std::string() : FormatDateTime("yyyy-mm-dd hh-nn-ss", Value); }

// Copies from the current position of From until end of file and returns 0 or the errno value of
// the step that failed. A read interrupted by a signal is simply repeated. A failure may leave
// part of the data in To, so the caller has to remove it.
int CopyBytes(int From, int To)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(From, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (const int error = WriteAllBytes(To, buffer, static_cast<size_t>(got))) return error;
    }
}

}  // namespace

namespace {

bool IsPictureSoundVideoOrDocument(const QString& Mime)
{
    // These types are compared whole, not by prefix: text/plain passes, while another text type
    // such as text/html does not.
    static const char* const documents[] = {"text/plain", "text/rtf", "application/rtf", "application/pdf",
                                            "application/msword", "application/vnd.ms-excel",
                                            "application/vnd.ms-powerpoint"};
    if (Mime.startsWith("image/") || Mime.startsWith("audio/") || Mime.startsWith("video/")) return true;
    if (Mime.startsWith("application/vnd.openxmlformats-officedocument.") ||
        Mime.startsWith("application/vnd.oasis.opendocument."))
        return true;
    return std::any_of(std::begin(documents), std::end(documents), [&](const char* m) { return Mime == m; });
}

}  // namespace

bool IsFileTheDesktopMayOpen(const std::string& Path)
{
    // Opened once, never through a link: the content judged is the opened file's.
    int error = 0;
    // The limit is the largest int64_t, so a long video is not refused for its size.
    const TUniqueFd fd(OpenRegularFileForReading(Path, std::numeric_limits<int64_t>::max(), error));
    struct stat opened {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0) return false;
    QFile content;
    // The descriptor still belongs to fd; without DontCloseHandle both objects would close it.
    if (!content.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
    const QMimeDatabase types;
    // MatchExtension looks at the name alone. The default mode could consult the content as well,
    // and the two verdicts would no longer be independent.
    const QString byName = types.mimeTypeForFile(QString::fromStdString(Path), QMimeDatabase::MatchExtension).name();
    const QString byContent = types.mimeTypeForData(&content).name();
    // Content that says nothing of itself (an empty file, unknown bytes, the zip container of
    // office documents) leaves the decision to the name.
    const bool contentSaysNothing = byContent == "application/octet-stream" || byContent == "application/x-zerosize" ||
                                    byContent == "application/zip";
    // The name must always pass; the content must pass or say nothing. A shell script called
    // photo.jpg passes by name as image/jpeg but fails by content, while an empty photo.jpg passes
    // on its name.
    if (!IsPictureSoundVideoOrDocument(byName) || !(contentSaysNothing || IsPictureSoundVideoOrDocument(byContent)))
        return false;
    // The opener gets the name: it must still be the file that was judged.
    struct stat named {};
    // Device and inode together identify a file. lstat does not follow a link, so a link put at
    // this path meanwhile shows its own inode and the comparison fails.
    return ::lstat(Path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::string CompanionFileOf(const std::string& Path)
{
    return ChangeFileExt(Path, ".vtx");
}

std::vector<std::string> ParseNotesText(std::string_view Text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        const size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(Text.substr(start));
            break;
        }
        lines.emplace_back(Text.substr(start, end - start));
        start = end + 1;
        // CR LF counts as one break, so its LF is skipped here. "a\r\n\r\nb\n" gives "a", "" and
        // "b": the empty line in the middle is kept, and the final break leaves start at the end
        // of the text, which adds no line.
        if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
    }
    return lines;
}

std::vector<std::string> ReadItemNotes(const std::string& Path)
{
    const std::string companion = CompanionFileOf(Path);
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(companion, MaxNotesFileBytes, error));
    if (fd.Get() < 0) {
        // A missing companion is the normal case of a file without notes; every other error is
        // raised.
        if (error == ENOENT) return {};
        throw EFOpenError::ForFile(companion, std::strerror(error));
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EFOpenError::ForFile(companion, std::strerror(errno));
        }
        // The file may grow while it is read: the cap holds for what is read too.
        if (static_cast<int64_t>(text.size()) + got > MaxNotesFileBytes)
            throw EFOpenError::ForFile(companion, std::strerror(EFBIG));
        text.append(buffer, static_cast<size_t>(got));
    }
    return ParseNotesText(text);
}

void WriteItemNotes(const TFileDbItem& Item)
{
    std::string text;
    // An item without notes gives an empty text, and the companion is then written empty rather
    // than removed; it reads back as no lines.
    for (const std::string& line : Item.Notes) text += line + "\r\n";
    WriteFileSafely(CompanionFileOf(Item.Path), text);
}

std::vector<TFileDbItem> ListPatientMediaFiles(const std::string& Folder, std::vector<std::string>& NotesErrors)
{
    std::vector<TFileDbItem> items;
    std::error_code ec;
    if (Folder.empty() || !fs::is_directory(Folder, ec)) return items;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The extension is compared in lower case, so a companion ending in ".VTX" is not listed
        // as a media file either.
        if (name.empty() || name[0] == '.' || LowerCase(ExtractFileExt(name)) == ".vtx") continue;
        struct stat info {};
        // lstat describes the entry itself, so a link fails the regular-file test even when it
        // points to a regular file.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        TFileDbItem item;
        item.Name = name;
        item.Path = it->path().string();
        item.DateTime = LocalWriteTime(info);
        item.Size = info.st_size;
        item.Kind = MediaFileKind(name);
        try {
            item.Notes = ReadItemNotes(item.Path);
        } catch (const std::exception& e) {
            // Caught per item, so one unreadable companion does not cost the user the whole list.
            NotesErrors.emplace_back(e.what());
        }
        items.push_back(std::move(item));
    }
    // Sorted by the date key, each entry put on top of the list: the newest first, and of equal
    // keys the one listed later.
    std::stable_sort(items.begin(), items.end(),
                     [](const TFileDbItem& A, const TFileDbItem& B) { return DateKey(A.DateTime) < DateKey(B.DateTime); });
    // A time that could not be converted has an empty key, which sorts before every date, so after
    // the reversal such items stand last.
    std::reverse(items.begin(), items.end());
    return items;
}

TCopyResult CopyFileToFolder(const std::string& Source, const std::string& Folder, std::string& Target,
                             std::string& ErrorText)
{
    const std::string name = fs::path(Source).filename().string();
    // Set before any check, so the caller has the path for its message whatever the result.
    Target = Folder + "/" + name;
    if (!IsPlainFileName(name)) {
        ErrorText = "Not a file name: " + Source;
        return TCopyResult::Failed;
    }
    if (const int error = MakeFolders(Folder)) {
        ErrorText = Folder + ": " + std::strerror(error);
        return TCopyResult::Failed;
    }
    // O_NONBLOCK keeps the open from waiting for a writer when Source is a named pipe; the fstat
    // on the opened descriptor then refuses it.
    const TUniqueFd from(::open(Source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (from.Get() < 0 || ::fstat(from.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // errno is meaningful only when the open failed; an opened source that is refused reports
        // EINVAL.
        ErrorText = Source + ": " + std::strerror(from.Get() < 0 ? errno : EINVAL);
        return TCopyResult::Failed;
    }
    // O_EXCL: an existing file (or a link in its place) is never replaced.
    const TUniqueFd to(::open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (to.Get() < 0) {
        if (errno == EEXIST) return TCopyResult::TargetExists;
        ErrorText = Target + ": " + std::strerror(errno);
        return TCopyResult::Failed;
    }
    // Each following step runs only while error is 0, so the first failure is the one reported.
    // The sharing is settled before any content is written.
    int error = ShareNewFileWithFolderGroup(to.Get(), Target);
    if (error == 0) error = CopyBytes(from.Get(), to.Get());
    // Some write errors surface only when the data reaches the disk, so Copied is not returned
    // before the flush succeeds.
    if (error == 0 && ::fsync(to.Get()) != 0) error = errno;
    // O_EXCL guarantees that this call created the target, so removing it cannot delete a file
    // that was there before.
    if (error != 0) {
        ::unlink(Target.c_str());
        ErrorText = Target + ": " + std::strerror(error);
        return TCopyResult::Failed;
    }
    return TCopyResult::Copied;
}

bool DeleteMediaFile(const std::string& Folder, const std::string& Name, std::string& ErrorText)
{
    if (!IsPlainFileName(Name)) {
        ErrorText = "Not a file name: " + Name;
        return false;
    }
    const std::string path = Folder + "/" + Name;
    // The media file goes first: if this fails, its notes are still untouched.
    if (::unlink(path.c_str()) != 0) {
        ErrorText = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string companion = CompanionFileOf(path);
    // By now the media file is gone, so false from here means only that its notes remain.
    if (::unlink(companion.c_str()) != 0 && errno != ENOENT) {
        ErrorText = companion + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace orbenta
