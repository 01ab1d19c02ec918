// Small questions about the system: version checks, the temp folder and temp files, whether a
// folder is writable, and the task-modal error box.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The system here stands for a recent Windows in every version check: both are true.
bool IsWin2000OrLater();
bool IsVistaOrLater();
// There is no Windows folder here: always empty (the result for a failed query).
std::string GetWindowsDir();

// The user's private temp folder (TSystemFolder::Temp) without a trailing delimiter; raises
// "GetTempPath failed: " + the system text when there is none.
std::string GetTempDir();
// A new, empty file in GetTempDir() that nobody else can have opened (created exclusively, mode
// 0600); raises "GetTempFileName(" + folder + ") failed: " + the system text.
std::string GetTempFileNameInTemp();

// The string resource Id of the Windows program or library file LibraryName, read from the file
// without loading it; empty when the file cannot be read, is damaged or holds no such string.
std::string LoadDllString(const std::string& LibraryName, int32_t Id);

// Creates Folder/<new GUID in braces>.txt, closes and deletes it; false with the reason in
// ErrorText when it cannot be created.
bool CheckFolderWritable(const std::string& Folder, std::string& ErrorText);

// An error box with the caption "error" and an OK button, without an owner window.
void ShowTaskModalError(const std::string& Text);

}  // namespace orbenta
