// What the viewer links share while a viewer runs and afterwards: the dialog that holds the
// opening until the viewer ends, and handing a snapshot the viewer took to the host as a new image
// of the open patient. GUI thread only.
#pragma once

#include <QDialog>

#include <string>

namespace orbenta::CtPlugin {

// "Waiting for viewer to close..." with "Abort" (rejects). Descendants accept it when the viewer
// has ended.
class TViewerWaitForm : public QDialog {
public:
    TViewerWaitForm(const std::string& ObjectName, const std::string& Title);
};

// The image details a link hands over beside the image itself.
enum class TSnapshotDetails {
    // The host takes the image's own resolution and the current time.
    None,
    // The pixel size the image loader finds and the file's modification time.
    PixelSizeAndFileTime,
};

// Hands the JPEG file Path to the host for the open patient. A file that is no image raises the
// loader's error; one that is no JPEG is logged and left; one that cannot be read raises
// Exception. True when the host was given it.
bool HandOverSnapshot(const std::string& Path, TSnapshotDetails Details);

// Whether Text fits on one line of a script file.
inline bool IsScriptLine(const std::string& Text) { return Text.find_first_of("\r\n") == std::string::npos; }

// Copies Source over Target; a link in Target's place is replaced, never followed. False with
// Error set to the system's text.
bool CopyReplacing(const std::string& Source, const std::string& Target, std::string& Error);

// Folder with its missing parents, the folder itself private to the user (0700); an existing one
// counts only when it is the user's own real folder. False otherwise.
bool EnsurePrivateFolder(const std::string& Folder);

}  // namespace orbenta::CtPlugin
