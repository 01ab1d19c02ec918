/*
 * Loads the network module and hands out its table of functions, through which callers reach Qt
 * Network without linking to it here.
 */
#include "capture/cameras/QtNetwork.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/win/DynamicLibrary.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {
namespace {

const TQtNetworkEntries* LoadQtNetwork()
{
    // Kept loaded for the rest of the run: its sockets and replies may live until the end.
    const std::filesystem::path file(HelperProgramFile(kQtNetworkModuleFile));
    const std::string failure = "The network module " + file.string() + " cannot be loaded: ";
    std::string error;
    // The loader takes name and folder separately, so the path is split; its error text ends up in
    // the exception.
    void* library = LoadProgramLibrary(file.filename().string(), file.parent_path().string(), error);
    if (library == nullptr) throw Exception(failure + error);
    using TEntries = const TQtNetworkEntries* (*)();
    const auto entries = reinterpret_cast<TEntries>(::dlsym(library, kQtNetworkEntriesSymbol));
    if (entries == nullptr) throw Exception(failure + "it lacks " + kQtNetworkEntriesSymbol);
    return entries();
}

}  // namespace

const TQtNetworkEntries& QtNetwork()
{
    // A static whose initializer throws stays uninitialized, so only a successful load is
    // remembered.
    static const TQtNetworkEntries* const entries = LoadQtNetwork();
    return *entries;
}

}  // namespace orbenta
