/*
 * Builds a Paradox database as plain files: a target folder is checked first, then filled from the
 * built-in template or from a demo folder, and finally given more photo tables by copying the
 * files of an empty one. A table is the set of files that share a stem, so renaming and copying
 * work on whole sets. Both ways of creating end in ExpandParadoxPhotoTables, which counts what the
 * folder holds and adds the rest. Errors leave as exceptions, and nothing already written is taken
 * back.
 */
#include "installers/db_setup/DbParadoxParams.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/system/SystemQueries.h"
#include "foundation/util/CursorStack.h"
#include "storage/paradox/ParadoxTemplate.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

// The photo table's data file holds the name every other file of the table shares.
constexpr const char* kEmptyPhotoTable = "ob0000";

std::string ParadoxFolderFile(const std::string& Folder, const std::string& Name)
{
    return IncludeTrailingPathDelimiter(Folder) + Name;
}

// Must run before anything is written, since it demands an empty folder. The length test turns
// away an empty text and also a lone "/".
void CheckParadoxTargetFolder(const std::string& Folder)
{
    if (Folder.size() < 2) throw Exception("Please specify the folder where the database should be created");
    std::error_code error;
    if (!fs::is_directory(Folder, error)) throw Exception("Database folder does not exist\r\n\r\n" + Folder);
    if (fs::directory_iterator(Folder, error) != fs::directory_iterator())
        throw Exception("The database folder must be empty: \r\n\r\n" + Folder);
    // Writability is found out by really creating a file. The GUID name together with O_EXCL means
    // that no existing file is opened, and the probe is deleted at once so that the folder is
    // empty again.
    const std::string probe = ParadoxFolderFile(Folder, TGUID::NewGuid().ToString() + ".txt");
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw Exception("Database folder is not writable\r\n\r\n" + Folder + "\r\n\r\n" + SysErrorMessage(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

// The other files of the table whose data file is DataFile: (extension, path) of each.
std::vector<std::pair<std::string, std::string>> ParadoxTableFiles(const std::string& DataFile)
{
    const fs::path data(DataFile);
    const std::string stem = data.stem().string();
    // The list is complete before the caller renames or copies anything, so those changes cannot
    // disturb the directory walk. The data file itself has the same stem and is in the list too.
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(data.parent_path(), error))
        if (entry.is_regular_file(error) && SameText(entry.path().stem().string(), stem))
            files.emplace_back(entry.path().extension().string(), entry.path().string());
    return files;
}

void RenameParadoxFile(const fs::path& From, const fs::path& To)
{
    std::error_code error;
    // rename() would silently replace an existing target on POSIX, hence the check before it.
    // symlink_status does not follow links, so a dangling link counts as existing as well.
    if (fs::exists(fs::symlink_status(To, error))) throw EFCreateError::ForFile(To.string(), SysErrorMessage(EEXIST));
    fs::rename(From, To, error);
    if (error) throw EFCreateError::ForFile(To.string(), error.message());
}

// The template's 30 photo tables "ob<i>00" become "ob<iiii>".
void RenumberTemplatePhotoTables(const std::string& Folder)
{
    // Starts at 1, so table 0 keeps its name. CreateDatabase depends on this: its empty table
    // "ob0000" lies in the same folder and is read after the renumbering.
    for (int i = 1; i < kParadoxTemplatePhotoTables; ++i) {
        const std::string from = MakeParadoxTableName(i, kParadoxTemplatePhotoTables);
        // The second argument selects the naming: the template's own count gives the names in
        // steps of one hundred, one more gives the consecutive ones.
        for (const auto& [extension, path] : ParadoxTableFiles(ParadoxFolderFile(Folder, from + ".db")))
            RenameParadoxFile(path, ParadoxFolderFile(Folder, MakeParadoxTableName(i, kParadoxTemplatePhotoTables + 1) + extension));
    }
}

// A new folder in the user's private temporary folder; removed with the object.
class TPrivateTempFolder {
public:
    TPrivateTempFolder()
    {
        // mkdtemp replaces the X characters in place and creates the folder for the owner alone,
        // so the final path is known only after the call.
        std::string pattern = GetTempDir() + "/paradox-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw EFCreateError::ForFile(pattern, SysErrorMessage(errno));
        path_ = pattern;
    }
    ~TPrivateTempFolder()
    {
        // The error_code overload keeps a failing removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(path_, error);
    }
    // Not copyable, because the first of two copies to go would delete the folder under the other.
    TPrivateTempFolder(const TPrivateTempFolder&) = delete;
    TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

// All checks come before the first rename, so a refused call leaves the folder as it was. With 30
// tables present and a Count of 200, the tables are renumbered and then 30 to 199 are added, 170
// in all.
void ExpandParadoxPhotoTables(const std::string& Folder, const std::string& EmptyTable, int Count)
{
    if (Count < kParadoxTemplatePhotoTables)
        throw Exception(Format("ExpandParadoxPhotoTables: minimum number of photo tables to expand to must be at "
                               "least 30 (%d given)",
                               Count));
    if (EmptyTable.empty()) throw Exception("ExpandParadoxPhotoTables: Empty phototable not set");
    if (!FileExists(EmptyTable)) throw Exception("ExpandParadoxPhotoTables: Empty phototable does not exist: " + EmptyTable);
    const int existing = CountParadoxImageTables(Folder);
    if (existing < kParadoxTemplatePhotoTables)
        throw Exception(Format("ExpandParadoxPhotoTables: minimum number of existing photo tables must be at least 30 "
                               "(now %d)",
                               existing));
    // Returning before the renumbering means that a folder staying at 30 tables keeps its names in
    // steps of one hundred.
    if (Count == kParadoxTemplatePhotoTables || existing >= Count) return;
    if (existing == kParadoxTemplatePhotoTables) RenumberTemplatePhotoTables(Folder);
    // Read once, after the renumbering, because EmptyTable may lie in Folder itself.
    const auto sources = ParadoxTableFiles(EmptyTable);
    // Starts at 30 even when more tables exist. With 50 present, 30 to 49 are tried again and
    // skip_existing passes over the files already there without an error, while gaps get filled.
    for (int i = kParadoxTemplatePhotoTables; i < Count; ++i) {
        for (const auto& [extension, path] : sources) {
            const std::string target = ParadoxFolderFile(Folder, MakeParadoxTableName(i, Count) + extension);
            std::error_code error;
            fs::copy_file(path, target, fs::copy_options::skip_existing, error);
            if (error) throw EFCreateError::ForFile(target, error.message());
        }
    }
}

void TDbParadoxParams::CreateDatabase()
{
    CheckParadoxTargetFolder(DatabaseFolder);
    // Held in a local so that it lasts until the function returns or throws.
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    WriteParadoxTemplate(DatabaseFolder);
    // At 30 or below the template's tables stay as written; the expansion would raise for a
    // smaller number.
    if (PhotoTables > kParadoxTemplatePhotoTables)
        ExpandParadoxPhotoTables(DatabaseFolder, ParadoxFolderFile(DatabaseFolder, std::string(kEmptyPhotoTable) + ".db"),
                                 PhotoTables);
}

void TDbParadoxParams::CreateDemoDatabase(const std::string& DemoFolder)
{
    CheckParadoxTargetFolder(DatabaseFolder);
    if (DemoFolder.empty()) throw Exception("Cannot create Paradox demo database: source path is empty");
    std::error_code error;
    if (!fs::is_directory(DemoFolder, error))
        throw Exception("Cannot create Paradox demo database: source path does not exist: " + DemoFolder);
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    // Only regular files directly in the folder are copied; subfolders are passed over. With
    // copy_options::none an existing target is an error and is not overwritten.
    for (const auto& entry : fs::directory_iterator(DemoFolder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string target = ParadoxFolderFile(DatabaseFolder, entry.path().filename().string());
        fs::copy_file(entry.path(), target, fs::copy_options::none, error);
        if (error) throw EFCreateError::ForFile(target, error.message());
    }
    // Set when the demo folder could not be opened: the loop then sees no entries, and without
    // this test the run would go on with nothing copied.
    if (error) throw EFOpenError::ForFile(DemoFolder, error.message());
    // The empty photo table the expansion copies, made apart from the database.
    const TPrivateTempFolder scratch;
    // The "ob0000" that came with the demo tables may hold data, so it cannot serve as the source
    // for new empty tables.
    WriteParadoxTable(scratch.Path(), ParadoxPhotoTable(kEmptyPhotoTable));
    // The lower bound of 30 keeps a smaller PhotoTables from raising. The scratch folder must live
    // until this call has finished copying from it.
    ExpandParadoxPhotoTables(DatabaseFolder, ParadoxFolderFile(scratch.Path(), std::string(kEmptyPhotoTable) + ".db"),
                             std::max(PhotoTables, kParadoxTemplatePhotoTables));
}

void TDbParadoxParams::Update()
{
    if (DatabaseFolder.empty()) throw Exception("Database folder is not set");
    std::error_code error;
    if (!fs::is_directory(DatabaseFolder, error)) throw Exception("Database folder does not exist");
    for (const char* table : {"obdent", "obpat", "obinfo"}) {
        bool found = false;
        // The folder is searched instead of asking for one path, because the file names may be in
        // either case, such as "OBPAT.DB", on a case-sensitive file system. A folder that cannot
        // be read yields no entries and is reported as a missing table.
        for (const auto& entry : fs::directory_iterator(DatabaseFolder, error))
            found = found || SameText(entry.path().filename().string(), std::string(table) + ".db");
        if (!found) throw Exception(Format("Table %s missing in database '%s'", std::string(table), DatabaseFolder));
    }
}

}  // namespace orbenta
