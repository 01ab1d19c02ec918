// Where the program's own files lie, and how its helper programs and libraries are opened.
//
// An installation (cmake --install) holds the program in <prefix>/bin, its helper programs and our
// shared libraries in <prefix>/lib/orbenta and its read-only data (the default program ini) in
// <prefix>/share/orbenta; a build tree keeps them all beside the program. Both are found from the
// running executable, never through PATH or the current folder. Nothing is written there.
//
// A helper or library is run or loaded only when neither the file nor its folder can be written
// by anyone but root or this user (who could otherwise swap in code of their own): the file is
// opened, the open file checked with fstat, and exactly that file is then run or loaded through
// /proc/self/fd/N.
#pragma once

#include <string>

namespace orbenta {

// The running executable's file; empty when it cannot be told.
std::string ExecutablePath();
// The folder of the running executable; empty when it cannot be told.
std::string ExecutableFolder();
// <executable folder>/../lib/orbenta when it exists, else the executable's folder.
std::string ProgramLibraryFolder();
// <executable folder>/../share/orbenta when it exists, else the executable's folder.
std::string ProgramDataFolder();
// The same for the executable in ExeFolder.
std::string ProgramDataFolderOf(const std::string& ExeFolder);

// The helper program Name of ours: in the program's library folder. The test, benchmark and fuzz
// programs of a build tree (and only they: see platform/tests/BuildTreeHelpers.cpp) also find it
// where it was built when it is not there.
std::string HelperProgramFile(const std::string& Name);

// Opens Path for reading (close-on-exec) when it is a regular file that neither it nor its folder
// can be written by others: each must belong to root or this user and be writable by neither its
// group nor others. The descriptor, or -1 with Problem set, e.g. "the helper program
// /x/ObEmfToSvg is refused: its folder /x can be written by others than root and its owner".
// Kind names the file in the text ("helper program", "library"). errno is that of the failed open,
// or EPERM for a refused file.
int OpenTrustedProgramFile(const std::string& Path, const std::string& Kind, std::string& Problem);

// The name through which the open file Fd is run or loaded: "/proc/self/fd/<Fd>".
std::string OpenFileName(int Fd);

}  // namespace orbenta
