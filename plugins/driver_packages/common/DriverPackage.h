// The base every driver package library is built on: the package (TDriverPackage), which wires the
// library to its host and holds the drivers in creation order and the package settings, and the
// driver kinds (TDriver with TImageAcquireDriver, TVideoDriver, TCtImageMgr), which keep the
// working settings the host fills, the driver's section of the package settings and the driver
// information built on first use.
//
// A vendor package derives one package class (its name, options and flag) and its drivers, and
// creates the drivers in its constructor with AddDriver; OB_DRIVER_PACKAGE_EXPORTS(Class) in one
// source makes the library's exports. Main thread only.
#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "acquisition/interfaces/DriverPackageIntf.h"
#include "acquisition/interfaces/MxExport.h"
#include "acquisition/interfaces/AppIntfForDriverPackages.h"
#include "foundation/base/HvxClasses.h"
#include "model/records/AcquisitionValues.h"

namespace orbenta::ObDrvAcqBase {

class TDriver;

// The name the host and the package settings give the package's settings list.
inline constexpr const char* DriverPackageSettingsName = "Driver package settings";

class TDriverPackage : public THvxInterfacedObject, public virtual IDriverPackage {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDriverPackage>(this, iid, obj);
    }

    // IDriverPackage; the vendor class gives options, flag and name.
    IntfPtr<IDriver> GetDriver(int32_t Index) override;
    int32_t GetDriverCount() override { return static_cast<int32_t>(drivers_.size()); }
    void* GetObject() override { return this; }
    IntfPtr<IPersistentValues> GetSettings() override { return settings_; }

    // The first driver whose id equals Id without regard to case, or that answers Id as an alias;
    // none when no driver does.
    IntfPtr<IDriver> FindDriver(const std::string& Id);

    // Made by the exports: checks the host interface (an error box and no package without one),
    // constructs the package and then activates the library's language manager.
    template <class TPackage>
    static IntfPtr<IDriverPackage> CreatePackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
    {
        if (!CheckAppIntf(AppIntf, BareClassName(typeid(TPackage).name()))) return {};
        IntfPtr<TPackage> package = MakeIntf<TPackage>(AppIntf, Settings);
        package->AfterConstruction();
        return IntfPtr<IDriverPackage>(static_cast<IDriverPackage*>(package.get()));
    }

protected:
    // Binds the library to AppIntf (which must be given) and copies the host's Settings into the
    // package's own list.
    TDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings);
    ~TDriverPackage() override;

    // Keeps a reference to the driver, in creation order, and gives it its package section.
    void AddDriver(const IntfPtr<TDriver>& Driver);
    // One more language section of the library (a vendor constructor names its own).
    static void AddLanguageSection(const std::string& Section);

private:
    static bool CheckAppIntf(IAppIntfForDriverPackages* AppIntf, const std::string& ClassName);
    void AfterConstruction();

    std::vector<IntfPtr<IDriver>> drivers_;
    IntfPtr<IPersistentValues> settings_;
};

// An image list as the button helpers take it: images of one size, by index.
using TButtonImageList = std::vector<QImage>;

class TDriver : public THvxInterfacedObject, public virtual IDriver {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IDriver>(this, iid, obj); }

    // IDriver; the vendor class gives description, id, CanConfigure and Configure. The id is a
    // constant: the package section is named after it.
    IntfPtr<IPersistentValues> GetDriverSettings() override { return driverSettings_; }
    void* GetObject() override { return this; }
    IntfPtr<IPersistentValues> GetPackageSettings() override { return PackageSection(); }

    // Called by GetDriverInfo on every call; IsFirst only on the call that created the record. A
    // driver fills its record when IsFirst.
    virtual void InitInfo(bool IsFirst);

    // "<settings description> (<driver name>)" of the current configuration.
    std::string GetDisplayName();
    // The name (without folder) of the library file that holds the driver.
    static std::string GetPackageFileName();
    // The same with its folder: the file the library was loaded from.
    static std::string GetPackageFilePath();

    TDriverPackage* Package() const { return package_; }
    // The driver's section of the package settings; the driver settings themselves without a
    // package.
    IntfPtr<IPersistentValues> PackageSection();

protected:
    // Package may be nullptr.
    explicit TDriver(TDriverPackage* Package);

    // Stores one more size of Def's button image: image ImageIndex of ImageList (no new button).
    static void AddButtonImage(TAcquireButtonDef& Def, const TButtonImageList& ImageList, int32_t ImageIndex);
    // The image as a bitmap file in Def's "ButtonImages", by the image's width; nothing for a
    // null image.
    template <class TButtonDef>
    static void SetButtonImage(TButtonDef& Def, const QImage& Bitmap)
    {
        if (IntfPtr<IHvxMemory> block = BitmapBlock(Bitmap)) Def.SetButtonImage(Bitmap.width(), block.get());
    }
    static IntfPtr<IHvxMemory> BitmapBlock(const QImage& Bitmap);

private:
    TDriverPackage* package_;
    IntfPtr<IPersistentValues> driverSettings_;
    IntfPtr<IPersistentValues> packageSection_;
};

// The 4 quadrants by 8 teeth of intra-oral defaults, row by row.
using TIntraAngles = std::array<std::array<int32_t, 8>, 4>;

class TImageAcquireDriver : public TDriver, public virtual IImageAcquireDriver {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDriver, IImageAcquireDriver>(this, iid, obj);
    }
    IntfPtr<IPersistentValues> GetDriverInfo() override;

    // The helpers of InitInfo; each raises when the record does not exist yet.
    // A new acquire button bound to Def, with Bitmap as its image.
    void AddDefButton(TAcquireButtonDef& Def, const QImage& Bitmap, const std::string& Category,
                      const std::string& Position, const std::string& DropDownParameter, bool AutoClose);
    // The same with image ImageIndex of ImageList.
    void AddDefButton(TAcquireButtonDef& Def, const TButtonImageList& ImageList, int32_t ImageIndex,
                      const std::string& Category, const std::string& Position, const std::string& DropDownParameter,
                      bool AutoClose);
    using TDriver::AddButtonImage;
    void AddSupportedModality(const std::string& Name);
    // "Rotation" / "Angle" defaults of the 32 intra-oral positions and the four bitewings.
    void SetDefaultIntraRotation(const TIntraAngles& Angles, int32_t LeftBitewing, int32_t RightBitewing);
    // "NoiseFilter" defaults of a modality: enabled, with Strength.
    void SetDefNoiseFilter(const std::string& Modality, double Strength);
    // "HistostretchFilter" defaults of a modality: enabled, with its clips, gamma and plate mask.
    void SetDefHistostretchFilterEnabled(const std::string& Modality, bool SupressCorners, int32_t PlateInset,
                                         int32_t PlateRadius, double BlackClip, double WhiteClip, double Gamma);

    TAcquireDriverInfo* Info() const { return info_.get(); }

protected:
    using TDriver::TDriver;

private:
    void RequireInfo(const char* Helper) const;
    IntfPtr<IPersistentValues> ToothPropertyItem(const std::string& Definition, const std::string& Item);

    std::unique_ptr<TAcquireDriverInfo> info_;
};

class TVideoDriver : public TDriver, public virtual IVideoAcquireDriver2 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDriver, IVideoAcquireDriver, IVideoAcquireDriver2>(this, iid, obj);
    }
    IntfPtr<IPersistentValues> GetDriverInfo() override;

    // Bitmap as an image of the "DefButton" record; raises outside InitInfo.
    void AddDefButton(const QImage& Bitmap);
    void AddButtonImage(const TButtonImageList& ImageList, int32_t ImageIndex);

    TVideoDriverInfo* Info() const { return info_.get(); }

protected:
    using TDriver::TDriver;

private:
    std::unique_ptr<TVideoDriverInfo> info_;
};

class TCtImageMgr : public TDriver, public virtual ICtImageMgrDriver {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IDriver, ICtImageMgrDriver>(this, iid, obj);
    }
    IntfPtr<IPersistentValues> GetDriverInfo() override;

    // The operations no host of this program calls answer false or 0.
    bool CtReserved1(IInterface*, IInterface*, IInterface*) override { return false; }
    int32_t CtReserved2() override { return 0; }
    bool CtReserved3(IInterface*) override { return false; }
    int32_t CtReserved4() override { return 0; }
    int32_t CtReserved5() override { return 0; }
    int32_t CtReserved6() override { return 0; }
    bool CtReserved7(IInterface*) override { return false; }
    bool CtReserved8() override { return false; }

    TCtImageMgrDriverInfo* Info() const { return info_.get(); }

protected:
    using TDriver::TDriver;

private:
    std::unique_ptr<TCtImageMgrDriverInfo> info_;
};

// "%d%d": quadrant 2 and tooth 5 give "25".
std::string ToothPositionName(int32_t Quadrant, int32_t Tooth);

// One in each package library (OB_DRIVER_PACKAGE_EXPORTS): when the library is unloaded, its own
// copy of the image code stops its row-band helper threads, which would otherwise stay parked in
// the unloaded code with their pool out of reach.
class TPackageLibraryEnd {
public:
    TPackageLibraryEnd() = default;
    ~TPackageLibraryEnd();
    TPackageLibraryEnd(const TPackageLibraryEnd&) = delete;
    TPackageLibraryEnd& operator=(const TPackageLibraryEnd&) = delete;
};

}  // namespace orbenta::ObDrvAcqBase

// The exports of a package library whose package class is PackageClass: CreateDriverPackage,
// GetObDataVersion (the program's data version) and the build tag; what the library started ends
// when it is unloaded.
#define OB_DRIVER_PACKAGE_EXPORTS(PackageClass)                                                                  \
    OB_DEFINE_PLUGIN_BUILD_TAG()                                                                                 \
    static orbenta::ObDrvAcqBase::TPackageLibraryEnd ObPackageLibraryEnd;                                        \
    OB_PLUGIN_EXPORT void CreateDriverPackage(orbenta::IDriverPackage*& Package,                                 \
                                              orbenta::IAppIntfForDriverPackages* AppIntf,                       \
                                              orbenta::IPersistentValues* Settings)                              \
    {                                                                                                            \
        orbenta::IntfPtr<orbenta::IDriverPackage> package =                                                      \
            orbenta::ObDrvAcqBase::TDriverPackage::CreatePackage<PackageClass>(AppIntf, Settings);               \
        Package = package.get();                                                                                 \
        if (Package != nullptr) Package->_AddRef();                                                              \
    }                                                                                                            \
    OB_PLUGIN_EXPORT void GetObDataVersion(uint16_t& Major, uint16_t& Minor)                                     \
    {                                                                                                            \
        Major = orbenta::DriverPackageDataMajor;                                                                 \
        Minor = orbenta::DriverPackageDataMinor;                                                                 \
    }
