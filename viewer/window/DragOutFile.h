// The files an image window writes when the user drags its image out to another program: one
// folder per run that only this user can enter (mode 0700, in the temporary folder), removed with
// everything in it when the program ends. Names come from the record's ids, made safe: an id may
// hold "/" or other characters no file name may carry. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TPhotoData;

// The folder of this run's drag-out files, created on first use; raises when it cannot be made.
const std::string& DragOutFolder();

// A text made fit to be one component of a file name: "/", control characters and a leading "."
// become "_"; an empty text stays empty.
std::string SafeFileNameComponent(const std::string& Text);

// "<clinic id>-<patient id>-<image id>" of the record (ids trimmed and made safe), "Orbenta"
// without one; no extension.
std::string DragOutBaseName(const TPhotoData* Record);

// Writes the DIB in the format of Extension ("jpg" or empty: JPEG, quality 98; "bmp"; "tif") into
// the folder under the record's name and returns the file's path. The name is reserved first
// (created exclusively, never through a link), so a file that stands there is not overwritten.
// Raises "Cannot handle OLE drop file extension '%s'" for any other extension, and the writer's
// error when writing fails (no file is left then).
std::string WriteDragOutFile(HGLOBAL Dib, const TPhotoData* Record, const std::string& Extension);

}  // namespace orbenta
