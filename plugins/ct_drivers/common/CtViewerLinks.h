// The 3D viewer links a CT driver opens recordings with. A link is a configurable object: its
// settings (TCtViewerLinkSettingsBase and descendants) live in the driver's settings, its frame
// edits them, and the link made from them shows one recording. Opening prepares the folder the
// viewer works on (the recording itself or a working copy of it) and, for a copy, brings the files
// the viewer wrote or changed back into the recording folder.
//
// The registry (GetCtViewersFactoryList) lists the links by display name. Main thread only.
#pragma once

#include <string>

#include "foundation/settings/ObjectSettings.h"
#include "plugins/ct_drivers/common/CtFolder.h"

namespace orbenta::CtPlugin {

// The settings every link shares.
class TCtViewerLinkSettingsBase : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    // The viewer works on a copy of the recording in the temporary folder.
    bool UseTempDir = false;
};

// The marker a temporary folder made by a link holds; only a folder with it is ever emptied.
inline constexpr const char* CtTempFolderMarker = ".orbenta-ct-temp";

class TCtViewerLinkBase : public TObjectSettingsObject {
public:
    explicit TCtViewerLinkBase(TSettingsObjectDependencies* Dependencies);

    // The temporary folder (trimmed; empty: the user's own CtTemp folder); the next opening
    // prepares it afresh.
    void SetWorkFolder(const std::string& Folder);
    // Shows the recording of RecordingFolder in the viewer; raises Exception with the user's text.
    // An empty folder name opens nothing.
    void Open(const std::string& RecordingFolder, const std::string& PatientReference, const std::string& PatientId);

    void SettingsChanged() override;

    const std::string& TempFolderPath() const { return tempFolderPath_; }
    const std::string& PatientReference() const { return patientReference_; }
    const std::string& PatientId() const { return patientId_; }
    bool UseTempDir() const { return useTempDir_; }

protected:
    // Starts the viewer on WorkFolder() and returns when the link is done with it.
    virtual void RunViewer() = 0;
    // The viewer is started and left running. It then works on the recording folder itself, as a
    // copy would be brought back before the viewer had written anything; only a packed recording
    // is still unpacked for it.
    virtual bool LeavesViewerRunning() const { return false; }
    // The folder the viewer is given.
    TCtFolder& WorkFolder() { return *workFolder_; }
    TCtFolder& RecordingFolder() { return recordingFolder_; }
    // Makes or empties the temporary folder (once per work folder) and binds TempFolder to it.
    void PrepareTempFolder();

private:
    std::string configuredTempFolder_;
    std::string tempFolderPath_;
    std::string patientReference_;
    std::string patientId_;
    bool useTempDir_ = false;
    TCtFolder recordingFolder_;
    TCtFolder tempFolder_;
    TCtFolder* workFolder_ = &recordingFolder_;
};

// Makes Folder private to the user (0700) and marked, or empties it when it is such a folder
// already; raises "Unable to empty folder:" for any other folder, which stays untouched.
void PrepareMarkedFolder(const std::string& Folder);

// The user's default temporary folder of the links (in the local application data folder).
std::string DefaultCtTempFolder();

// "CT viewers": one factory per viewer, Name the viewer ID, Caption its display name, in ordinal
// order of the display names.
class TCtViewersFactoryList : public TSettingsObjectFactoryList {
public:
    TCtViewersFactoryList();
    // The index of ViewerId among the viewer IDs, letter case kept; -1 when absent.
    int IndexOf(const std::string& ViewerId) const;
};

// The library's registry, made on first use.
TCtViewersFactoryList& GetCtViewersFactoryList();

}  // namespace orbenta::CtPlugin
