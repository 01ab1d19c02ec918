// Loading the program's own shared libraries by file name, as the original loaded its DLLs: first
// in the program's library folders (the executable's folder, then "../lib" beside it), then
// through the system's search.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orbenta {

// The executable's folder and "../lib" beside it; empty when the executable is unknown.
std::vector<std::filesystem::path> ProgramLibraryFolders();

// dlopen (RTLD_NOW | RTLD_LOCAL) of FileName: only in Folder when one is given, else in the
// program's library folders that hold the file and then by the bare name. The handle, or nullptr
// with the last loader message in Error.
void* LoadProgramLibrary(const std::string& FileName, const std::string& Folder, std::string& Error);

// The full path of a loaded module; empty when it cannot be told.
std::string LoadedModulePath(void* Handle);

}  // namespace orbenta
