// The driver-package boundary: an acquisition driver package (ObDrvAcq*.so) exports
// CreateDriverPackage, optionally GetObDataVersion, and the build tag; it hands the host one
// IDriverPackage whose drivers are IDrivers of one or more kinds. Every record that crosses is a
// persistent-values list, read by key and type, never by layout.
//
// Order of calls: GetObDataVersion (major DriverPackageDataMajor, else the library is refused),
// CreateDriverPackage, then any calls; the host releases the package and every driver it holds
// before it unloads the library. All calls run on the main thread; what a package throws is
// caught by the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Interface.h"

namespace orbenta {

// The data version of this program; a package's major version must equal it, its minor version
// is not compared. A package without GetObDataVersion counts as 1.100.
inline constexpr uint16_t DriverPackageDataMajor = 1;
inline constexpr uint16_t DriverPackageDataMinor = 101;
inline constexpr uint16_t DriverPackageDefaultMinor = 100;

// The host's interface handed to every package; declared with the application core.
struct IAppIntfForDriverPackages;
struct IVideoAcquisitionMgr;

// What a still-image acquisition hands its images to and reads its sequence from. The host owns
// the sequence; the package only reads and commands it. Entries marked as reserved are never
// called by a package; their places in the order stay.
struct IAcquisitionMgr : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{46AEDD2F-B2D3-44CE-9EFD-1CCFD6237259}");
    virtual void AcquisitionReserved1() = 0;
    virtual void AcquisitionReserved2() = 0;
    // The current step as a sequence-step record ("Notes").
    virtual IntfPtr<IPersistentValues> GetSequenceStep() = 0;
    // "Intra", "Pan", "Ceph", "Occl" or "Tomo"; packages read any other value as "Intra".
    virtual std::string GetModality() = 0;
    // Unnamed strings, the tooth positions of the current step.
    virtual IntfPtr<IPersistentValues> GetElements() = 0;
    virtual IntfPtr<IPersistentValues> GetDentist() = 0;
    // 0-based.
    virtual int32_t GetStepIndex() = 0;
    // Asked after each image: true ends the acquisition.
    virtual bool IsAcquisitionDone() = 0;
    virtual void AcquisitionReserved9() = 0;
    virtual IntfPtr<IPersistentValues> GetPatient() = 0;
    // Below 1: no sequence.
    virtual int32_t GetStepCount() = 0;
    // One image as image-data values; the package keeps no reference to Image after the call.
    virtual void AddImage(IInterface* Sender, IPersistentValues* Image) = 0;
    virtual void NextStep() = 0;
    virtual void PrevStep() = 0;
};

struct IAcquisitionMgr2 : virtual IAcquisitionMgr {
    static constexpr TGUID IID = TGUID::Literal("{3E7E59DF-315B-400A-9015-B110C86F07AC}");
    // The host's wish that the device software close itself after one image; asked only when
    // the step count is 1 or less.
    virtual bool GetAutoClose() = 0;
    virtual void AcquisitionReserved16() = 0;
};

// A host that answers this can receive CT recordings.
struct IAcquisitionMgr3 : virtual IAcquisitionMgr2 {
    static constexpr TGUID IID = TGUID::Literal("{CF6A5884-D6CB-4CE1-852A-4A4D13FB6038}");
    virtual void AcquisitionReserved17() = 0;
};

// A host that takes the files of one 3D or multi-image acquisition (Files: full paths).
struct IAcquisitionMgr3D : virtual IAcquisitionMgr2 {
    static constexpr TGUID IID = TGUID::Literal("{6A80054A-0C2D-4352-B3F6-E47F306A3884}");
    virtual void Add3DImages(IInterface* Caller, const std::string& SourceName, const std::vector<std::string>& Files,
                             TDateTime Time) = 0;
};

struct IDriver : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{0B55EBD5-9052-44F7-8723-EC76EAA32331}");
    // Whether Configure shows a settings dialog.
    virtual bool CanConfigure() = 0;
    // True when the user confirmed the dialog; it edits the values of GetDriverSettings.
    virtual bool Configure(TObHandle AppHandle, TObHandle ParentWnd) = 0;
    virtual std::string GetDescription() = 0;
    // The working settings record; the host fills it before each use.
    virtual IntfPtr<IPersistentValues> GetDriverSettings() = 0;
    // Unique within the package; compared without regard to case.
    virtual std::string GetDriverId() = 0;
    // Built on first use and returned again afterwards.
    virtual IntfPtr<IPersistentValues> GetDriverInfo() = 0;
    // The implementing object; meaningful only inside the package's own library.
    virtual void* GetObject() = 0;
    // The driver's own section of the package settings.
    virtual IntfPtr<IPersistentValues> GetPackageSettings() = 0;
};

struct IDriverPackage : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{94E33989-EEE4-4BAE-AD9B-4A2DBDCB06A5}");
    virtual int32_t GetPackageOptions() = 0;
    virtual bool GetPackageFlag() = 0;
    virtual std::string GetPackageName() = 0;
    // 0-based, in creation order; an index outside the list raises.
    virtual IntfPtr<IDriver> GetDriver(int32_t Index) = 0;
    virtual int32_t GetDriverCount() = 0;
    virtual void* GetObject() = 0;
    // The package's "Driver package settings".
    virtual IntfPtr<IPersistentValues> GetSettings() = 0;
};

struct IImageAcquireDriver : virtual IDriver {
    static constexpr TGUID IID = TGUID::Literal("{A6DDCF04-E3E1-4B80-AFE3-170B3D4603DF}");
    virtual bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Mgr) = 0;
};

struct IVideoAcquireDriver : virtual IDriver {
    static constexpr TGUID IID = TGUID::Literal("{0E7F83AB-C8CA-4612-B13D-49419C0A112B}");
    // Opens the live video and keeps Mgr until StopVideo.
    virtual bool StartVideo(TObHandle AppHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr) = 0;
    virtual bool StopVideo() = 0;
    virtual void ToggleLiveFreeze() = 0;
    virtual void DoGrab() = 0;
    virtual void ToggleRecord() = 0;
    virtual void PatientChanged() = 0;
};

struct IVideoAcquireDriver2 : virtual IVideoAcquireDriver {
    static constexpr TGUID IID = TGUID::Literal("{D911E55F-7D59-4AAF-BD57-FEAF40DF4CD6}");
    // The video device is busy with another caller.
    virtual bool IsInUse() = 0;
};

struct ICtImageMgrDriver : virtual IDriver {
    static constexpr TGUID IID = TGUID::Literal("{CB5B3DB9-ADAD-445E-8DE6-8F47B70B19FC}");
    virtual bool OpenCtImage(IPersistentValues* CtImage) = 0;
    virtual bool ListCtImages(IPersistentValues* CtImages) = 0;
    // Eight further operations that no host of this program calls; their places stay.
    virtual bool CtReserved1(IInterface* A, IInterface* B, IInterface* C) = 0;
    virtual int32_t CtReserved2() = 0;
    virtual bool CtReserved3(IInterface* A) = 0;
    virtual int32_t CtReserved4() = 0;
    virtual int32_t CtReserved5() = 0;
    virtual int32_t CtReserved6() = 0;
    virtual bool CtReserved7(IInterface* A) = 0;
    virtual bool CtReserved8() = 0;
};

// A further id a driver answers to, asked by a package's own driver search when the driver's id
// does not match. No driver of this program offers it.
struct IDriverIdAlias : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{F3604233-4E9E-4672-92E8-0C2DB42DEAD5}");
    virtual bool IsDriverIdAlias(const std::string& Id) = 0;
};

// Driver type 1: no package of this program offers it; a host only classifies by it.
inline constexpr TGUID IID_DriverType1 = TGUID::Literal("{AA51B5F6-343E-48B2-9C29-B514538FF62E}");

// What the main program serves to the video drivers it started.
struct IVideoAcquisitionMgr : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{089A0ADC-0A54-43B0-A7C9-F509F3844D30}");
    // The open patient's folder; empty without one.
    virtual std::string GetPatientFolder() = 0;
    virtual bool IsPatientOpen() = 0;
    // One grabbed image as image-data values; stored only while a patient is open. The driver
    // keeps no reference to Image after the call.
    virtual void AddImage(IInterface* Driver, IPersistentValues* Image) = 0;
    virtual IntfPtr<IPersistentValues> GetDentist() = 0;
    virtual IntfPtr<IPersistentValues> GetPatient() = 0;
};

struct IVideoAcquisitionMgr2 : virtual IVideoAcquisitionMgr {
    static constexpr TGUID IID = TGUID::Literal("{07346298-CDBE-4E44-B64B-D892DCACF6C2}");
    // The camera's own button was pressed while the driver's video runs; the host maps it as the
    // foot pedal's first button and calls the driver's ToggleLiveFreeze or DoGrab itself.
    virtual void CameraButtonPressed(IInterface* Driver) = 0;
    // The driver's video window closed; its settings are stored when marked modified.
    virtual void DriverClosed(IInterface* Driver) = 0;
};

}  // namespace orbenta

// ---- the exports of a driver package library -------------------------------------------------

extern "C" {
// Package receives a counted reference that the host releases.
using TCreateDriverPackage = void (*)(orbenta::IDriverPackage*& Package, orbenta::IAppIntfForDriverPackages* AppIntf,
                                      orbenta::IPersistentValues* Settings);
using TGetObDataVersion = void (*)(uint16_t& Major, uint16_t& Minor);
}
