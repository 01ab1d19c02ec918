// Writing an image's export files into a folder the user chose. The file names come from the
// image's GUID, which is read from the database, so the GUID's form is checked before it becomes a
// name; files are written only inside the folder (through the folder's own handle, never through a
// link) and an existing file is replaced only when the caller's question agrees.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orbenta {

// A GUID text in one of its usual forms: 32 hexadecimal digits, or 8-4-4-4-12 digits with dashes,
// either optionally in braces.
bool IsImageGuidText(const std::string& Guid);

struct TExportFile {
    std::string Name;  // a plain name inside the folder
    std::string Bytes;
};

// Asked once with the names of the files that exist already; true replaces them.
using TConfirmOverwrite = std::function<bool(const std::vector<std::string>& Existing)>;

// Writes Files into Folder. A name with a path separator, "." or "..", or an existing entry that
// is not a regular file (a link, a folder) raises before anything is written; false when the
// question refuses to replace existing files (nothing is written then). Each file goes into a new
// temporary file in the folder first, which then takes its name, so a failure leaves no partial
// file and a file that appears meanwhile is not replaced unasked. A failure raises
// "Cannot save image to file (<path>)".
bool WriteExportFiles(const std::string& Folder, const std::vector<TExportFile>& Files,
                      const TConfirmOverwrite& ConfirmOverwrite);

}  // namespace orbenta
