// One loaded plug-in library of any kind (X-ray module, driver package, CT driver): loaded by
// full path through the program's checked loader (LoadPluginLibrary: the file and its folder
// must be changeable by nobody but root or this user), its build tag compared with the program's
// own. Each kind's loader builds on this and adds its own entry points and texts.
// Not thread-safe; the main thread loads and unloads.
#pragma once

#include <string>

namespace orbenta {

class TObPluginModule {
public:
    TObPluginModule() = default;
    TObPluginModule(const TObPluginModule&) = delete;
    TObPluginModule& operator=(const TObPluginModule&) = delete;
    ~TObPluginModule() { Unload(); }

    // Loads Path (a full path). False with the loader's reason in Error; nothing stays loaded.
    bool Load(const std::string& Path, std::string& Error);
    // Unloads the library; the caller has released every object of it first.
    void Unload();

    bool IsLoaded() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }

    // The exported function Name, or nullptr.
    template <class F>
    F Symbol(const char* Name) const
    {
        return reinterpret_cast<F>(RawSymbol(Name));
    }

    // Whether the library was built against the program's boundary headers: its exported build
    // tag equals the program's. False with Tag set to what it reported ("none" without the export).
    bool HasOwnBuildTag(std::string& Tag) const;

private:
    void* RawSymbol(const char* Name) const;

    void* handle_ = nullptr;
    std::string path_;
};

}  // namespace orbenta
