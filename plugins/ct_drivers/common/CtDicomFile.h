// The test that tells a CT slice from other DICOM files, read from the file's header (the pixel
// data stays on disk).
#pragma once

#include <string>

#include "platform/rtl/DateTime.h"

namespace orbenta::CtPlugin {

// A CT slice: Modality "CT" with one Slice Thickness (in the data set, or in the shared pixel
// measures of an enhanced multi-frame object) and either more than one frame or an Image
// Orientation of six values; with AcceptDx also a "DX" file of more than one image in its
// acquisition. For a file that counts, DateTime becomes its content date and time, else its
// series date and time, when the file has them (otherwise it stays). A file that cannot be read
// does not count.
bool IsCtDicomFile(const std::string& FileName, bool AcceptDx, TDateTime& DateTime);

// The file a viewer is started on for the recording in Folder: of its "*.dcm" files (in name
// order, letter case ignored), a multi-frame file at once; otherwise, among the files of the study
// of the first readable one, the first file of the first series that reaches two files. Unreadable
// files are skipped. Empty when nothing qualifies.
std::string FindRepresentativeCtFile(const std::string& Folder);

}  // namespace orbenta::CtPlugin
