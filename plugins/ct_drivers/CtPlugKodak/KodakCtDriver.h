// The CT driver for Kodak/Carestream cone-beam recordings, kept in "<patient folder>/Kodak/". Raw
// acquisitions (a "TaskInfo*.xml" file) are reconstructed by the vendor's task queue and the
// volumes it writes are imported, one recording folder each. Surface models ("model.dcm",
// "restore.dcm") open in the model viewer, volumes in the configured 3D viewer; the PNG images and
// captured DICOM images of the recording folders are listed as 2D images.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "plugins/ct_drivers/common/FileDbCtDriver.h"

namespace orbenta::CtPlugin {

inline constexpr const char* KodakSettingsSection = "general";
inline constexpr const char* KodakDefaultViewerId = "CS3D";
inline constexpr const char* KodakDefaultModelViewerId = "CSMESHVIEWER";

struct TKodakCtCfg {
    bool Enabled = false;
    bool UseCsModel = false;
    bool ScanDicomFiles = true;
    std::string ViewerID = KodakDefaultViewerId;
    std::string ModelViewerID = KodakDefaultModelViewerId;

    void Load(const TCustomIniFile& Ini);
    void Save(TCustomIniFile& Ini) const;
};

class TKodakDriver final : public TFileDbCtDriver {
public:
    TKodakDriver();

    int32_t OpenRecording(ICtRecording* Recording) override;
    bool ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource, bool PackNew) override;
    // The dialog's answer: false when the user cancelled.
    bool Configure(TObHandle ParentWindow) override;
    void LoadSettings(TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    bool GetSettingsLoaded() override { return loaded_; }
    void ResetSettingsLoaded() override { loaded_ = false; }
    void Scan2DImages(const std::string& PatientFolder, I2DImages* Images) override;
    bool IsEnabled() override { return cfg_.Enabled; }

protected:
    TCustomIniFile& GetViewerSettings() override { return viewerSettings_; }
    bool GetScanDicomFiles() override { return cfg_.ScanDicomFiles; }

private:
    // Imports the folders a raw acquisition in SourceFolder was reconstructed to; raises when
    // none arrived.
    void ImportReconstruction(ICtRecording* Recording, const std::string& SourceFolder);
    // Copies the files of Folder into a new recording folder of Recording and scans it.
    void ImportFolder(ICtRecording* Recording, const std::string& Folder);

    TKodakCtCfg cfg_;
    TMemIniFile viewerSettings_{""};
    bool loaded_ = false;
};

// The name of the work folder of the reconstructions in the user's private temporary folder.
inline constexpr const char* KodakWorkFolderName = "TrophyReconstruction";

// The "TaskInfo.xml" of a raw acquisition in Folder, made from "TaskInfoMar.xml",
// "TaskInfoStd.xml" or the first other "TaskInfo*.xml" when it is missing; false for a folder
// that is no raw acquisition.
bool EnsureTaskInfo(const std::string& Folder);

// The folders of Listed (or, when it is empty, the "VOL_*" folders of WorkFolder) that are real
// folders inside WorkFolder; the others are logged and left out.
std::vector<std::string> AcceptedResultFolders(const std::string& WorkFolder, const std::string& Listed);

}  // namespace orbenta::CtPlugin
