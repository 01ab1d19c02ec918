/*
 * Holds the vendor-neutral part of a driver package: the package that owns a list of drivers, and
 * the driver bases for image acquisition, video and CT. The package binds the host and its
 * settings when constructed, then collects drivers through AddDriver and hands them out by index
 * or id. A driver describes itself through GetDriverInfo, which creates info_ on the first call
 * and then lets InitInfo fill it. The button, modality and filter helpers write into that same
 * info_, so they work only once it exists. Settings, info and button records are thin wrappers
 * over persistent values, which outlast them.
 */
#include "plugins/driver_packages/common/DriverPackage.h"

#include <dlfcn.h>

#include <QBuffer>

#include <cstring>
#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/values/HvxMemory.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ParallelRows.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/common/PackageHost.h"

namespace orbenta::ObDrvAcqBase {

// ---- TDriverPackage ----

bool TDriverPackage::CheckAppIntf(IAppIntfForDriverPackages* AppIntf, const std::string& ClassName)
{
    // Tells the user about a null interface in a message that names the class; the constructor
    // refuses the same null with a bare EAbort.
    if (AppIntf != nullptr) return true;
    AppMessageDlg(Format("Error creating '%s': Application Interface is not defined", ClassName),
                  TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

TDriverPackage::TDriverPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings)
{
    // Thrown ahead of BindPackageHost: the destructor does not run for an object whose constructor
    // throws, so nothing would unbind the host.
    if (AppIntf == nullptr) throw EAbort("Operation aborted");
    BindPackageHost(AppIntf);
    settings_ = TPersistentValues::Create(DriverPackageSettingsName);
    if (Settings != nullptr) settings_->Assign(Settings, false);
}

TDriverPackage::~TDriverPackage()
{
    // The order matters: a driver whose last reference is in this list is destroyed while the host
    // is still bound.
    drivers_.clear();
    UnbindPackageHost();
}

void TDriverPackage::AfterConstruction() { ActivatePackageLanguage(); }

void TDriverPackage::AddDriver(const IntfPtr<TDriver>& Driver)
{
    // The section is taken now, while the package surely lives: a driver may outlive it.
    Driver->PackageSection();
    // No check for duplicate ids is made here; FindDriver then returns the one added first. Driver
    // must not be null, as it has already been dereferenced.
    drivers_.push_back(IntfPtr<IDriver>(static_cast<IDriver*>(Driver.get())));
}

void TDriverPackage::AddLanguageSection(const std::string& Section) { AddPackageLanguageSection(Section); }

IntfPtr<IDriver> TDriverPackage::GetDriver(int32_t Index)
{
    // Indexes start at zero: with three drivers 0 to 2 pass, while -1 and 3 throw. The test comes
    // before the cast below, which would turn -1 into a huge index.
    if (Index < 0 || Index >= GetDriverCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return drivers_[static_cast<size_t>(Index)];
}

IntfPtr<IDriver> TDriverPackage::FindDriver(const std::string& Id)
{
    // Each driver is asked for its id and then its aliases before the next one is tried, so an
    // alias of an earlier driver wins over the same id on a later one. No match gives an empty
    // reference.
    for (const IntfPtr<IDriver>& driver : drivers_) {
        if (SameText(driver->GetDriverId(), Id)) return driver;
        if (IntfPtr<IDriverIdAlias> alias = Supports<IDriverIdAlias>(driver); alias && alias->IsDriverIdAlias(Id))
            return driver;
    }
    return {};
}

// ---- TDriver ----

TDriver::TDriver(TDriverPackage* Package) : package_(Package)
{
    // The record's values live on without their wrapper.
    const std::unique_ptr<TDriverSettings> settings = TDriverSettings::Create();
    driverSettings_ = settings->Values();
}

// Does nothing by default. The flag is true when GetDriverInfo has just created the info, false on
// later calls.
void TDriver::InitInfo(bool) {}

IntfPtr<IPersistentValues> TDriver::PackageSection()
{
    // Taken on first use: the id is the vendor class's, which a base constructor cannot ask.
    if (!packageSection_)
        packageSection_ = package_ != nullptr ? package_->GetSettings()->GetValues(GetDriverId(), false) : driverSettings_;
    // Once the section is cached, package_ is not read here again, which is what lets a driver
    // added to a package outlive it. A driver without a package uses its own driverSettings_.
    return packageSection_;
}

std::string TDriver::GetDisplayName()
{
    const std::unique_ptr<TDriverSettings> settings =
        TDriverSettings::CreateFrom<TDriverSettings>(driverSettings_.get(), false, false);
    return settings->GetDisplayName();
}

std::string TDriver::GetPackageFilePath()
{
    // The address of this function itself makes dladdr report the library this code is linked
    // into, not the program's executable. A failed lookup gives an empty path.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&TDriver::GetPackageFilePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The program's loader opens a library as "/proc/self/fd/<n>" of the checked file, which
    // stays open: resolved, that names the file itself.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(info.dli_fname, error);
    // If the path cannot be resolved, the name the loader reported is returned as it is.
    return (error ? std::filesystem::path(info.dli_fname) : path).string();
}

std::string TDriver::GetPackageFileName() { return std::filesystem::path(GetPackageFilePath()).filename().string(); }

IntfPtr<IHvxMemory> TDriver::BitmapBlock(const QImage& Bitmap)
{
    // An empty reference means there is no picture: either the image is null or encoding it
    // failed.
    if (Bitmap.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!Bitmap.save(&buffer, "BMP") || bytes.isEmpty()) return {};
    IntfPtr<IHvxMemoryRtl> block = THvxMemoryRtl::Create();
    block->Allocate(static_cast<int32_t>(bytes.size()));
    // The block receives a complete BMP file, headers included, not bare pixels. It has to be a
    // copy, because bytes is gone on return.
    std::memcpy(block->GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
    return block;
}

void TDriver::AddButtonImage(TAcquireButtonDef& Def, const TButtonImageList& ImageList, int32_t ImageIndex)
{
    // An index outside the list leaves the image of Def untouched, whereas the AddDefButton
    // overload taking a list sets a null image.
    if (ImageIndex >= 0 && ImageIndex < static_cast<int32_t>(ImageList.size()))
        SetButtonImage(Def, ImageList[static_cast<size_t>(ImageIndex)]);
}

// ---- TImageAcquireDriver ----

IntfPtr<IPersistentValues> TImageAcquireDriver::GetDriverInfo()
{
    const bool first = !info_;
    if (first) info_ = TAcquireDriverInfo::Create();
    // InitInfo runs on every call against the same info_, so an override that adds buttons without
    // looking at the flag would add them again the second time.
    InitInfo(first);
    return info_->Values();
}

void TImageAcquireDriver::RequireInfo(const char* Helper) const
{
    // The test is whether info_ exists: a call from a driver's constructor throws, since
    // GetDriverInfo has not created it yet.
    if (!info_) throw Exception(Format("Error in TImageAcquireDriver.%s: Must be called in InitInfo method", Helper));
}

void TImageAcquireDriver::AddDefButton(TAcquireButtonDef& Def, const QImage& Bitmap, const std::string& Category,
                                       const std::string& Position, const std::string& DropDownParameter,
                                       bool AutoClose)
{
    RequireInfo("AddDefButton");
    // Def is attached to the newly added item first, so the setters below, and any the caller uses
    // afterwards, write into the driver info.
    Def.SetValues(info_->GetAcquireButtons()->AddValuesItem().get(), false);
    Def.SetAcquireCategory(Category);
    Def.SetAcquirePosition(Position);
    Def.SetAutoClose(AutoClose);
    Def.SetDropDownParameter(DropDownParameter);
    SetButtonImage(Def, Bitmap);
}

void TImageAcquireDriver::AddDefButton(TAcquireButtonDef& Def, const TButtonImageList& ImageList, int32_t ImageIndex,
                                       const std::string& Category, const std::string& Position,
                                       const std::string& DropDownParameter, bool AutoClose)
{
    const bool inList = ImageIndex >= 0 && ImageIndex < static_cast<int32_t>(ImageList.size());
    // The button is added even for an index such as -1, just with a null image.
    AddDefButton(Def, inList ? ImageList[static_cast<size_t>(ImageIndex)] : QImage(), Category, Position,
                 DropDownParameter, AutoClose);
}

void TImageAcquireDriver::AddSupportedModality(const std::string& Name)
{
    RequireInfo("AddSupportedModality");
    info_->GetSupportedCategories()->AddStringItem(Name);
}

IntfPtr<IPersistentValues> TImageAcquireDriver::ToothPropertyItem(const std::string& Definition,
                                                                  const std::string& Item)
{
    // Goes from the info to the named definition and then to its item. info_ is used unchecked, so
    // callers run RequireInfo first.
    TToothPropertyDefs defs;
    defs.SetValues(info_->GetToothPropertyDefs().get(), false);
    TToothPropertyDef def;
    def.SetValues(defs.GetDef(Definition).get(), false);
    return def.GetValueItem(Item);
}

void TImageAcquireDriver::SetDefaultIntraRotation(const TIntraAngles& Angles, int32_t LeftBitewing,
                                                  int32_t RightBitewing)
{
    RequireInfo("SetDefaultIntraRotation");
    TToothPropertyValueItem angle;
    angle.SetValues(ToothPropertyItem("Rotation", "Angle").get(), false);
    // Quadrants and teeth count from 1, the table from 0: quadrant 2, tooth 3 is stored under "23"
    // from Angles[1][2].
    for (int32_t quadrant = 1; quadrant <= 4; ++quadrant)
        for (int32_t tooth = 1; tooth <= 8; ++tooth)
            angle.SetInteger("Intra", ToothPositionName(quadrant, tooth), "",
                             Angles[static_cast<size_t>(quadrant - 1)][static_cast<size_t>(tooth - 1)]);
    // Both positions on a side share one angle.
    angle.SetInteger("Intra", "bwl1", "", LeftBitewing);
    angle.SetInteger("Intra", "bwl2", "", LeftBitewing);
    angle.SetInteger("Intra", "bwr1", "", RightBitewing);
    angle.SetInteger("Intra", "bwr2", "", RightBitewing);
}

void TImageAcquireDriver::SetDefNoiseFilter(const std::string& Modality, double Strength)
{
    RequireInfo("SetDefNoiseFilter");
    TToothPropertyValueItem enabled;
    enabled.SetValues(ToothPropertyItem("NoiseFilter", "Enabled").get(), false);
    enabled.SetBoolean(Modality, "", "", true);
    TToothPropertyValueItem strength;
    strength.SetValues(ToothPropertyItem("NoiseFilter", "Strength").get(), false);
    strength.SetDouble(Modality, "", "", Strength);
}

void TImageAcquireDriver::SetDefHistostretchFilterEnabled(const std::string& Modality, bool SupressCorners,
                                                          int32_t PlateInset, int32_t PlateRadius, double BlackClip,
                                                          double WhiteClip, double Gamma)
{
    RequireInfo("SetDefHistostretchFilterEnabled");
    TToothPropertyValueItem item;
    // One wrapper is reattached for each name, so a returned reference stands for that item only
    // until the next call; finish writing through it before asking for another.
    const auto at = [&](const char* Name) -> TToothPropertyValueItem& {
        item.SetValues(ToothPropertyItem("HistostretchFilter", Name).get(), false);
        return item;
    };
    at("Enabled").SetBoolean(Modality, "", "", true);
    at("BlackClip").SetDouble(Modality, "", "", BlackClip);
    at("WhiteClip").SetDouble(Modality, "", "", WhiteClip);
    at("Gamma").SetDouble(Modality, "", "", Gamma);
    at("SupressCorners").SetBoolean(Modality, "", "", SupressCorners);
    at("PlateInset").SetInteger(Modality, "", "", PlateInset);
    at("PlateRadius").SetInteger(Modality, "", "", PlateRadius);
}

// ---- TVideoDriver ----

IntfPtr<IPersistentValues> TVideoDriver::GetDriverInfo()
{
    const bool first = !info_;
    if (first) info_ = TVideoDriverInfo::Create();
    InitInfo(first);
    return info_->Values();
}

void TVideoDriver::AddDefButton(const QImage& Bitmap)
{
    if (!info_) throw Exception("Error in TVideoDriver.AddDefButton: Must be called in InitInfo method");
    TVideoButtonDef def;
    // Works on the one default button the info already has, so a second call replaces its image
    // instead of adding a button.
    def.SetValues(info_->GetDefButton().get(), false);
    SetButtonImage(def, Bitmap);
}

void TVideoDriver::AddButtonImage(const TButtonImageList& ImageList, int32_t ImageIndex)
{
    const bool inList = ImageIndex >= 0 && ImageIndex < static_cast<int32_t>(ImageList.size());
    AddDefButton(inList ? ImageList[static_cast<size_t>(ImageIndex)] : QImage());
}

// ---- TCtImageMgr ----

IntfPtr<IPersistentValues> TCtImageMgr::GetDriverInfo()
{
    const bool first = !info_;
    if (first) info_ = TCtImageMgrDriverInfo::Create();
    InitInfo(first);
    return info_->Values();
}

// The digits are joined without a separator, so 1 and 8 give "18". Names stay unique only while
// both numbers have one digit.
std::string ToothPositionName(int32_t Quadrant, int32_t Tooth) { return Format("%d%d", Quadrant, Tooth); }

TPackageLibraryEnd::~TPackageLibraryEnd()
{
    // Destructors are noexcept by default, so an exception leaving this one would end the process.
    try {
        StopRowBandHelpers();
    } catch (...) {
        // The library goes either way.
    }
}

}  // namespace orbenta::ObDrvAcqBase
