/*
 * Loads the sound module at run time and hands out its table of functions. LoadQtSound opens the
 * library and looks up one exported function, which returns the table; QtSound keeps the outcome.
 */
#include "viewer/ui/QtSound.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "foundation/util/LogCategories.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {
namespace {

const TQtSoundEntries* LoadQtSound()
{
    // Kept loaded for the rest of the run: its objects may live until the end.
    const std::filesystem::path file(HelperProgramFile(kQtSoundModuleFile));
    std::string error;
    void* library = LoadProgramLibrary(file.filename().string(), file.parent_path().string(), error);
    if (library == nullptr) {
        LogGeneral("The sound module cannot be loaded: " + error, llInfo);
        return nullptr;
    }
    using TEntries = const TQtSoundEntries* (*)();
    const auto entries = reinterpret_cast<TEntries>(::dlsym(library, kQtSoundEntriesSymbol));
    if (entries == nullptr) {
        LogGeneral("The sound module " + file.string() + " lacks " + kQtSoundEntriesSymbol, llInfo);
        return nullptr;
    }
    return entries();
}

}  // namespace

const TQtSoundEntries* QtSound()
{
    // The static runs the load once and keeps a failure too, so a missing module is neither
    // retried nor logged again.
    static const TQtSoundEntries* const entries = LoadQtSound();
    return entries;
}

}  // namespace orbenta
