// Loading the program's own shared libraries by file name, as the original loaded its DLLs: only
// from the program's library folder (ProgramLibraryFolder: lib/orbenta of an installation, the
// executable's folder in a build tree), never through the system's search, PATH or the current
// folder, and only a file that nobody but root or this user can change (OpenTrustedProgramFile).
#pragma once

#include <string>

namespace orbenta {

// dlopen (RTLD_NOW | RTLD_LOCAL) of Folder/FileName, or of the program's library folder when
// Folder is empty, through the checked open file. The handle, or nullptr with the reason in Error
// (a refused file: why; a file that does not load: the loader's message).
void* LoadProgramLibrary(const std::string& FileName, const std::string& Folder, std::string& Error);

// The loader of every plug-in (X-ray modules, driver packages, CT drivers): the same checked
// dlopen of Path, which must be a full path (a bare name would go through the system's search,
// PATH or the current folder). nullptr with the reason in Error, e.g. "the library x.so is
// refused: only a full path is loaded".
void* LoadPluginLibrary(const std::string& Path, std::string& Error);

// How a vendor library that a device needs and that cannot be used is named to the user: its file
// and the folder it was looked for in, then Reason when there is one ("The vendor library
// libx.so cannot be loaded from /folder: reason").
std::string VendorLibraryProblem(const std::string& Path, const std::string& Reason);

// The full path of a loaded module; empty when it cannot be told.
std::string LoadedModulePath(void* Handle);

// A system library that the program loads where it is first used instead of linking it: each such
// library brings its own dependencies, which the loader would otherwise map and link before main.
// Loaded as a plug-in is (LoadPluginLibrary) from the full path the build found it at, and kept
// for the rest of the process.
class TSystemLibrary {
public:
    // Raises Exception "<Path> could not be loaded: <reason>".
    explicit TSystemLibrary(std::string Path);

    // Sets Entry to the library's entry Name; raises Exception "<Path> has no entry <Name>".
    template <typename TFunction>
    void Bind(TFunction*& Entry, const char* Name) const
    {
        Entry = reinterpret_cast<TFunction*>(Symbol(Name));
    }

private:
    void* Symbol(const char* Name) const;

    std::string Path_;
    void* Handle_;
};

// The entries of the system library at Path, loaded and bound by BindAll on the first call (again on
// the next one when that failed); raises what TSystemLibrary raises.
template <class TEntries>
const TEntries& SystemLibraryEntries(const char* Path, void (*BindAll)(const TSystemLibrary&, TEntries&))
{
    static const TEntries entries = [&] {
        const TSystemLibrary library(Path);
        TEntries bound{};
        BindAll(library, bound);
        return bound;
    }();
    return entries;
}

}  // namespace orbenta

// A system library's entries, each written once: LIST(X) names them as X(Member, entry), the
// member and the library's entry of that name, with the type the library's header declares.
// OB_SYSTEM_LIBRARY_ENTRIES(TEntries, LIST) declares the struct TEntries of the members;
// OB_SYSTEM_LIBRARY_LOADER(TEntries, Accessor, Path, LIST) defines `const TEntries& Accessor()`,
// which loads the library at Path and binds every entry on its first call (SystemLibraryEntries);
// OB_SYSTEM_LIBRARY(TEntries, Accessor, Path, LIST) does both, for a library used in one file.
#define OB_SYSTEM_LIBRARY_MEMBER(Member, Entry) decltype(&Entry) Member;
#define OB_SYSTEM_LIBRARY_BIND(Member, Entry) library.Bind(entries.Member, #Entry);
#define OB_SYSTEM_LIBRARY_ENTRIES(TEntries, LIST) \
    struct TEntries {                             \
        LIST(OB_SYSTEM_LIBRARY_MEMBER)            \
    };
#define OB_SYSTEM_LIBRARY_LOADER(TEntries, Accessor, Path, LIST)                                        \
    const TEntries& Accessor()                                                                          \
    {                                                                                                   \
        return ::orbenta::SystemLibraryEntries<TEntries>(                                               \
            Path, [](const ::orbenta::TSystemLibrary& library, TEntries& entries) { LIST(OB_SYSTEM_LIBRARY_BIND) }); \
    }
#define OB_SYSTEM_LIBRARY(TEntries, Accessor, Path, LIST) \
    OB_SYSTEM_LIBRARY_ENTRIES(TEntries, LIST)              \
    OB_SYSTEM_LIBRARY_LOADER(TEntries, Accessor, Path, LIST)
