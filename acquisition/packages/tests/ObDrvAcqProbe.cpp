// A test driver package, built as a shared library of its own against the boundary headers and
// its own copy of the foundation, as a real package is; its variants come from the compile
// definitions below. It offers three drivers: "ProbeImage" (still images, with a settings
// dialog that the test answers), "ProbeVideo" (live video) and "ProbeBoth" (both kinds).
// What the host calls is appended to the "Calls" text of the driver's package section, so that
// the tests see it through the boundary; "InUse" there makes the video driver busy, and a JPEG file
// named by "GrabJpeg" there is what a grab of a started video hands back to the host.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "acquisition/interfaces/MxExport.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValues.h"

#ifndef DRVPROBE_MAJOR
// Serves both the version that GetObDataVersion reports and the one stored in grabbed images, so a
// build with another value stays consistent in itself.
#define DRVPROBE_MAJOR 1
#endif

namespace orbenta::ObDrvAcqProbe {
namespace {

// A 24 x 24 24-bit bitmap file, one colour.
IntfPtr<IHvxMemory> ButtonBitmap(int32_t Width)
{
    // Rows are padded to a multiple of four bytes, as the bitmap format demands: a width of 10
    // needs 30 bytes and gets (30 + 3) / 4 * 4 = 32. The widths used here, 16 and 24, give 48 and
    // 72 with no padding.
    const int32_t stride = (Width * 3 + 3) / 4 * 4;
    const int32_t pixels = stride * Width;
    std::vector<uint8_t> file(54 + pixels, 0);
    auto put32 = [&](size_t At, uint32_t V) { std::memcpy(&file[At], &V, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header, 54 bytes in.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(Width));
    put32(22, static_cast<uint32_t>(Width));
    file[26] = 1;
    file[28] = 24;
    put32(34, static_cast<uint32_t>(pixels));
    // The first byte of each three is the blue one of a pixel; stepping straight across row ends
    // relies on rows without padding.
    for (int32_t i = 0; i < pixels; i += 3) file[54 + i] = 0xFF;  // blue
    IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
    memory->Allocate(static_cast<int32_t>(file.size()));
    std::memcpy(memory->GetData(), file.data(), file.size());
    return memory;
}

// One class plays all three drivers: it implements both acquisition interfaces, and the image_ and
// video_ flags decide which of them it admits to.
class TProbeDriver : public THvxInterfacedObject,
                     public virtual IImageAcquireDriver,
                     public virtual IVideoAcquireDriver2 {
public:
    // section_ is looked up with id_, not with the parameter Id, which has been moved from by
    // then; this works because id_ is declared before section_.
    TProbeDriver(std::string Id, std::string Description, bool Image, bool Video, IPersistentValues* PackageSettings)
        : id_(std::move(Id)),
          description_(std::move(Description)),
          image_(Image),
          video_(Video),
          settings_(TPersistentValues::Create("Driver settings")),
          section_(PackageSettings->GetValues(id_, false))
    {
    }

    // The flags are checked before the general lookup, which would otherwise find both kinds of
    // interface on any driver. ProbeImage, for instance, refuses the two video interfaces but
    // still answers for IDriver.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        if (iid == IImageAcquireDriver::IID && !image_) return Refuse(obj);
        if ((iid == IVideoAcquireDriver::IID || iid == IVideoAcquireDriver2::IID) && !video_) return Refuse(obj);
        return QueryInterfaceOf<IDriver, IImageAcquireDriver, IVideoAcquireDriver, IVideoAcquireDriver2>(this, iid,
                                                                                                         obj);
    }

    // IDriver
    bool CanConfigure() override { return image_; }
    // Stands in for the dialog: the test's Answer goes into the driver settings and Confirm is the
    // result, true when not set. ProbeChoice is written before Confirm is read, so a cancelled
    // dialog changes the settings too.
    bool Configure(TObHandle, TObHandle) override
    {
        Record("Configure " + settings_->GetString("SettingsID", ""));
        settings_->SetString("ProbeChoice", section_->GetString("Answer", ""));
        return section_->GetBoolean("Confirm", true);
    }
    std::string GetDescription() override { return description_; }
    IntfPtr<IPersistentValues> GetDriverSettings() override { return settings_; }
    std::string GetDriverId() override { return id_; }
    IntfPtr<IPersistentValues> GetDriverInfo() override
    {
        // Built on the first call and shared by later ones; a driver without video gets the
        // information without any button images.
        if (!info_) {
            info_ = TPersistentValues::Create("TVideoDriverInfo");
            if (video_) {
                const IntfPtr<IPersistentValues> images = info_->GetValues("DefButton", false)->GetValues("ButtonImages", false);
                for (const int32_t width : {16, 24}) {
                    const IntfPtr<IPersistentValues> item = images->AddValuesItem();
                    item->SetInteger("ImageWidth", width);
                    item->SetMemory("ImageData", ButtonBitmap(width).get());
                }
            }
        }
        return info_;
    }
    void* GetObject() override { return this; }
    IntfPtr<IPersistentValues> GetPackageSettings() override { return section_; }

    // IImageAcquireDriver
    bool Acquire(TObHandle, TObHandle, IAcquisitionMgr*) override { return false; }

    // IVideoAcquireDriver2
    bool StartVideo(TObHandle, TObHandle, IVideoAcquisitionMgr* Mgr) override
    {
        // Held until StopVideo; DoGrab has nowhere to deliver an image without it.
        mgr_ = Mgr;
        Record("StartVideo " + settings_->GetString("SettingsID", ""));
        return true;
    }
    bool StopVideo() override
    {
        mgr_.reset();
        Record("StopVideo");
        return true;
    }
    void ToggleLiveFreeze() override { Record("ToggleLiveFreeze"); }
    void DoGrab() override
    {
        // The call is recorded even when no image follows because video is not started or no file
        // is named.
        Record("DoGrab");
        const std::string jpeg = section_->GetString("GrabJpeg", "");
        if (mgr_ && !jpeg.empty()) mgr_->AddImage(static_cast<IVideoAcquireDriver*>(this), JpegImage(jpeg).get());
    }
    void ToggleRecord() override { Record("ToggleRecord"); }
    void PatientChanged() override { Record("PatientChanged"); }
    bool IsInUse() override { return section_->GetBoolean("InUse", false); }

private:
    // The file as image data of this data version: a stored JPEG core.
    static IntfPtr<IPersistentValues> JpegImage(const std::string& Path)
    {
        std::ifstream in(Path, std::ios::binary);
        // A file that cannot be opened gives no bytes, and the image is still built, with a buffer
        // of size 0.
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
        memory->Allocate(static_cast<int32_t>(bytes.size()));
        if (!bytes.empty()) std::memcpy(memory->GetData(), bytes.data(), bytes.size());
        IntfPtr<IPersistentValues> image = TPersistentValues::Create("TObImageData");
        // Major version in the upper 16 bits, minor in the lower: major 1 gives 65536 + 101 =
        // 65637. The 101 is the same Minor that GetObDataVersion reports.
        image->SetInteger("Version", (DRVPROBE_MAJOR << 16) | 101);
        const IntfPtr<IPersistentValues> core = image->GetValues("OBIMG_CORE", false);
        core->SetString("IMGCORE_FORMAT", "Jpeg");
        core->SetMemory("IMGCORE_BUFFER", memory.get());
        return image;
    }
    // A failed query must also clear the caller's pointer, as COM requires.
    static HRESULT Refuse(void** obj)
    {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    void Record(const std::string& Call)
    {
        // The text is read, extended and written back whole, which keeps the order of the calls:
        // "DoGrab" followed by StopVideo becomes "DoGrab;StopVideo".
        const std::string calls = section_->GetString("Calls", "");
        section_->SetString("Calls", calls.empty() ? Call : calls + ";" + Call);
    }

    const std::string id_;
    const std::string description_;
    const bool image_;
    const bool video_;
    // Separate for each driver and handed out as it is, so a SettingsID written there by the host
    // shows up in the recorded Configure and StartVideo calls.
    IntfPtr<IPersistentValues> settings_;
    IntfPtr<IPersistentValues> section_;
    IntfPtr<IPersistentValues> info_;
    IntfPtr<IVideoAcquisitionMgr> mgr_;
};

class TProbePackage : public THvxInterfacedObject, public IDriverPackage {
public:
    explicit TProbePackage(IPersistentValues* HostSettings) : settings_(TPersistentValues::Create("Driver package settings"))
    {
        // The host's values come in before the drivers are made, as each fetches its section in
        // its constructor. Without host settings the package starts from the newly created set.
        if (HostSettings != nullptr) settings_->Assign(HostSettings, false);
        drivers_.push_back(MakeIntf<TProbeDriver>("ProbeImage", "Probe still images", true, false, settings_.get()));
        drivers_.push_back(MakeIntf<TProbeDriver>("ProbeVideo", "Probe live video", false, true, settings_.get()));
        drivers_.push_back(MakeIntf<TProbeDriver>("ProbeBoth", "Probe images and video", true, true, settings_.get()));
    }

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IDriverPackage>(this, iid, obj); }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Probe driver package"; }
    IntfPtr<IDriver> GetDriver(int32_t Index) override
    {
        // An index out of range raises std::out_of_range; a negative one becomes a huge size_t and
        // is caught likewise.
        return IntfPtr<IDriver>(static_cast<IDriver*>(drivers_.at(static_cast<size_t>(Index)).get()));
    }
    int32_t GetDriverCount() override { return static_cast<int32_t>(drivers_.size()); }
    void* GetObject() override { return this; }
    IntfPtr<IPersistentValues> GetSettings() override { return settings_; }

private:
    IntfPtr<IPersistentValues> settings_;
    std::vector<IntfPtr<TProbeDriver>> drivers_;
};

}  // namespace
}  // namespace orbenta::ObDrvAcqProbe

OB_DEFINE_PLUGIN_BUILD_TAG()

OB_PLUGIN_EXPORT void CreateDriverPackage(orbenta::IDriverPackage*& Package, orbenta::IAppIntfForDriverPackages*,
                                          orbenta::IPersistentValues* Settings)
{
    using namespace orbenta;
    IntfPtr<ObDrvAcqProbe::TProbePackage> package = MakeIntf<ObDrvAcqProbe::TProbePackage>(Settings);
    Package = static_cast<IDriverPackage*>(package.get());
    // The local pointer drops its reference when the function returns; this extra one keeps the
    // package alive and belongs to the caller.
    Package->_AddRef();
}

#ifndef DRVPROBE_NO_VERSION
// A build with DRVPROBE_NO_VERSION lacks this export and so gives the tests a package that reports
// no data version.
OB_PLUGIN_EXPORT void GetObDataVersion(uint16_t& Major, uint16_t& Minor)
{
    Major = DRVPROBE_MAJOR;
    Minor = 101;
}
#endif
