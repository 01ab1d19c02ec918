/*
 * Loads the equalisation library on the first request and keeps its module, entry point and search
 * folder in one binding shared by the whole process. Both public functions work under the lock of
 * that binding, and a failed bind leaves no entry behind, so the next call starts again.
 */
#include "imaging/dib/AdaptHistEqualizeLib.h"

#include <dlfcn.h>

#include <mutex>

#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

constexpr char kFileName[] = "libAdaptHistEqualize.so";
constexpr char kEntryName[] = "AdaptHistEqualize";

struct TBinding {
    std::mutex lock;
    std::string folder;
    void* module = nullptr;
    TAdaptHistEqualize entry = nullptr;

    // Clears both pointers after closing, so a second call, from the destructor for instance, does
    // nothing.
    void Free()
    {
        if (module != nullptr) dlclose(module);
        module = nullptr;
        entry = nullptr;
    }
    ~TBinding() { Free(); }
};

TBinding& Binding()
{
    static TBinding binding;
    return binding;
}

}  // namespace

TAdaptHistEqualize BindAdaptHistEqualize()
{
    TBinding& binding = Binding();
    std::lock_guard guard(binding.lock);
    if (binding.entry != nullptr) return binding.entry;
    std::string error;
    binding.module = LoadProgramLibrary(kFileName, binding.folder, error);
    if (binding.module == nullptr) throw Exception(Format("Cannot load library: %s", kFileName));
    const std::string path = LoadedModulePath(binding.module);
    LogDevice(Format("Loaded Dll: %s", path), llInfo);
    binding.entry = reinterpret_cast<TAdaptHistEqualize>(dlsym(binding.module, kEntryName));
    if (binding.entry == nullptr) {
        binding.Free();
        throw Exception(Format("Entry point %s is missing in DLL %s.", kEntryName, path));
    }
    return binding.entry;
}

// Entries handed out before this call point into the freed module and must not be called any more;
// the next BindAdaptHistEqualize loads anew.
void SetAdaptHistEqualizeFolder(const std::string& Folder)
{
    TBinding& binding = Binding();
    std::lock_guard guard(binding.lock);
    binding.Free();
    binding.folder = Folder;
}

}  // namespace orbenta
