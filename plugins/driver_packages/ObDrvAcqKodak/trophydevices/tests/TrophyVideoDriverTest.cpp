// The Trophy camera driver against the acquisition fake: one blocking "VL" acquisition per start
// with the open patient, its pictures to the host as intra-oral images, its video files copied
// into the patient's folder (only the library's own files), the library let go afterwards, and
// StopVideo on its own.
#include <gtest/gtest.h>

#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyVideoDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/tests/TrophyDevicesTestSupport.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {
namespace {

// Plays the host: it reports an open patient and keeps only the modality of each image handed
// over, read during the call, so that nothing of the image has to outlive it.
class TRecordingVideoMgr : public THvxInterfacedObject, public IVideoAcquisitionMgr {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IVideoAcquisitionMgr>(this, iid, obj);
    }
    std::string GetPatientFolder() override { return Folder; }
    bool IsPatientOpen() override { return true; }
    void AddImage(IInterface*, IPersistentValues* Image) override
    {
        Modalities.push_back(TObImageData::CreateFromValues(Image)->GetImageMeta().GetModality());
    }
    IntfPtr<IPersistentValues> GetDentist() override { return TPersistentValues::Create("TDentist"); }
    IntfPtr<IPersistentValues> GetPatient() override { return TestPatient(); }

    std::string Folder;
    std::vector<std::string> Modalities;
};

class TrophyVideoDriverTest : public TrophyDeviceTest {
protected:
    // Only the path is set here. The first test relies on the driver making the folder when it has
    // a video to copy.
    TrophyVideoDriverTest() { mgr_->Folder = folder_.PathOf("patients/P-17"); }

    IntfPtr<TKodakInstalledCameraTropyAcq> camera_ = MakeIntf<TKodakInstalledCameraTropyAcq>(nullptr);
    IntfPtr<TRecordingVideoMgr> mgr_ = MakeIntf<TRecordingVideoMgr>();
};

TEST_F(TrophyVideoDriverTest, StartRunsOneCameraAcquisitionAndKeepsItsPicturesAndVideos)
{
    AcquisitionScript("device V1 VL\nline V1 VL1 VL\nimage IM000001.dcm dicom=0.1\\0.1\nvideo clip.avi\n");
    ASSERT_TRUE(camera_->StartVideo(0, 0, mgr_.get())) << testing::PrintToString(Shown());
    EXPECT_TRUE(Logged("Sensor type: VL"));
    EXPECT_EQ((std::vector<std::string>{"Intra"}), mgr_->Modalities) << testing::PrintToString(Shown());
    EXPECT_TRUE(fs::is_regular_file(fs::path(mgr_->Folder) / "clip.avi")) << "the patient folder is made for it";
    EXPECT_EQ(tasUnloaded, SharedTrophyAcqDriver().State()) << "the library is let go after every start";

    // The record folder is emptied between the two starts, so Commands() holds the calls of the
    // second start only and front() is the first thing that start did.
    fs::remove_all(RecordFolder());
    fs::create_directories(RecordFolder());
    ASSERT_TRUE(camera_->StartVideo(0, 0, mgr_.get()));
    EXPECT_EQ("querydevices", Commands().front()) << "a second start loads the library again";
    // A stop after the acquisition has already ended still succeeds, and both handlers of the
    // shared driver are empty afterwards, so no later event can reach this camera through them.
    EXPECT_TRUE(camera_->StopVideo());
    EXPECT_FALSE(SharedTrophyAcqDriver().OnImage);
    EXPECT_FALSE(SharedTrophyAcqDriver().OnVideo);
}

TEST_F(TrophyVideoDriverTest, VideoNamedOutsideTheImageFolderIsNotCopied)
{
    // The file really exists, so its absence from the patient's folder shows that the copy was
    // refused and not that there was nothing to copy. The result of StartVideo is not checked, as
    // only the copy matters here.
    const std::string outside = folder_.WriteFile("elsewhere.avi", "not the library's");
    AcquisitionScript("device V1 VL\nline V1 VL1 VL\nentry video " + outside + "\n");
    camera_->StartVideo(0, 0, mgr_.get());
    EXPECT_FALSE(fs::exists(fs::path(mgr_->Folder) / "elsewhere.avi"));
}

// A stop with nothing running counts as success: it logs its steps, returns true and leaves the
// shared driver uncreated.
TEST_F(TrophyVideoDriverTest, StopWithoutStartOnlyLogs)
{
    EXPECT_TRUE(camera_->StopVideo());
    EXPECT_TRUE(Logged("Kodak video driver: StopVideo"));
    EXPECT_TRUE(Logged("Removing OnImage"));
    EXPECT_EQ(nullptr, ExistingTrophyAcqDriver()) << "nothing is made for it";
    EXPECT_EQ("Carestream Camera (Trophy Acq SDK)", camera_->GetDescription());
    EXPECT_EQ("KodakCameraInstalledTrophyAcq", camera_->GetDriverId());
    EXPECT_FALSE(camera_->IsInUse());
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
