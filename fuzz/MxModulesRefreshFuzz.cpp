// The module-info cache as a start builds it, over a module folder of one library: the freshness
// check of the library's cache file (its size and time against the library's), the description
// read from a fresh cache file, and from the note of a library whose cache file is out of date,
// written into the cache file again. The cache file and the library are the word of whoever
// wrote them. Every input must end in a description or none, never in a crash, a leak or a hang.
//
// Input: the first byte chooses: even, the rest is the cache file of a library of 1 byte whose
// time is 2026-06-01 12:00:00 local time (so that a file holding those values is fresh); odd,
// the rest is the library file itself, read through its note.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "acquisition/loader/MxCacheFolder.h"
#include "acquisition/loader/MxModulesCache.h"
#include "foundation/testing/CoreTestDouble.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

namespace {

struct TFolders {
    std::string Modules;
    std::string Cache;
};

const TFolders& Folders()
{
    static const fuzzing::TScratchFolder scratch("ob-fuzz-mx-modules");
    static const TFolders folders = [] {
        const std::string pattern = scratch.Path.string();
        ::setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
        std::filesystem::create_directories(pattern + "/modules");
        const std::string modules = pattern + "/modules";
        return TFolders{modules, MxModulesCacheFolder(modules)};
    }();
    return folders;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

// 2026-06-01 12:00:00 in the local time zone.
time_t LibraryTime()
{
    struct tm local {};
    local.tm_year = 126;
    local.tm_mon = 5;
    local.tm_mday = 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCoreTestDouble core;
    static const bool quiet = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)quiet;
    core.ClearRecords();
    if (size < 1) return 0;
    const TFolders& folders = Folders();
    const std::string library = folders.Modules + "/MxFuzz.so";
    const std::string cacheFile = folders.Cache + "/MxFuzz.ini";
    std::filesystem::create_directories(folders.Cache);
    if ((data[0] & 1) == 0) {
        const uint8_t one = 0;
        WriteBytes(library, &one, 1);
        WriteBytes(cacheFile, data + 1, size - 1);
    } else {
        WriteBytes(library, data + 1, size - 1);
        std::filesystem::remove(cacheFile);
    }
    const struct timespec times[2] = {{LibraryTime(), 0}, {LibraryTime(), 0}};
    ::utimensat(AT_FDCWD, library.c_str(), times, 0);
    TMxModulesCache cache;
    cache.Refresh(folders.Modules);
    for (int i = 0; i < cache.GetCount(); ++i) {
        const TMxModuleInfo& module = cache.GetModule(i);
        for (int d = 0; d < module.GetDriverCount(); ++d) module.FindDriver(module.GetDriver(d).DriverID);
        cache.FindModule(module.ModuleName);
        module.GetDisplayName();
    }
    return 0;
}
