// The link to DTX Studio. It does not start a viewer on a folder: the first opening of a recording
// imports it into DTX Studio through DtxSync (OppLink.h) and keeps the identifier of the image DTX
// Studio made of it in an ini file beside the recording folder; later openings find that image in
// DTX Studio's list (VDDS-media) and only show it. When the image has gone from DTX Studio the
// recording is imported again. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/OppLink.h"

namespace orbenta {
class TBvsRegisterInfo;
class TVddsController;
class TVddsImageInfoList;
}  // namespace orbenta

namespace orbenta::CtPlugin {

class TDtxStudioSettings final : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "DtxStudio"; }

    // DTX Studio's program folder; empty: detect.
    std::string ProgramDir;
    // DTX Studio's entry among the imaging programs of VDDS-media.
    std::string VddsID = "DTX_STUDIO";
};

// The ini file that keeps the image of a recording: beside the recording folder, named after it.
std::string DtxStoredIdFileName(const std::string& RecordingFolder);

class TDtxStudioLink final : public TCtViewerLinkBase {
public:
    explicit TDtxStudioLink(TSettingsObjectDependencies* Dependencies);
    ~TDtxStudioLink() override;
    void SettingsChanged() override;

protected:
    void RunViewer() override;

private:
    void EnsureVddsLink();
    // The patient's images in DTX Studio; with Tolerant a refusal of level 13 gives an empty list.
    void ListImages(TVddsImageInfoList& Images, bool Tolerant);
    void Import(const std::string& StoredIdFile, const TVddsImageInfoList& Before, std::string& ImageId);

    std::string vddsId_;
    std::string programDir_;
    std::unique_ptr<TVddsController> controller_;
    std::unique_ptr<TBvsRegisterInfo> registerInfo_;
    TOppFileBasedLink oppLink_;
};

}  // namespace orbenta::CtPlugin
