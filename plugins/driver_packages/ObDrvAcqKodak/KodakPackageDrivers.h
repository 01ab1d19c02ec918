// The still-image drivers of the Kodak package: the RVG sensor, the panoramic/cephalometric/CT
// unit and the vendor's imaging program. None loads a vendor library before it is configured or
// used.
#pragma once

#include <string>
#include <vector>

#include "foundation/system/Processes.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPanoCephCtDriver.h"

namespace orbenta::ObDrvAcqKodak {

struct TImageInfo;

class TKodakRvgDevice : public TKodakRvg {
public:
    explicit TKodakRvgDevice(ObDrvAcqBase::TDriverPackage* Package) : TKodakRvg(Package) {}

    std::string GetDescription() override { return "Carestream RVG"; }
    std::string GetDriverId() override { return "KodakRVG"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
};

class TKodakPanoCephCtDevice : public TKodakPanoCephCt {
public:
    explicit TKodakPanoCephCtDevice(ObDrvAcqBase::TDriverPackage* Package) : TKodakPanoCephCt(Package) {}

    std::string GetDescription() override { return "Carestream Pano/Ceph/Ct"; }
    std::string GetDriverId() override { return "KodakPanoCeph"; }
    bool CanConfigure() override { return true; }
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;

private:
    void AcquireThroughGip(QWidget* ParentWnd, const std::string& Modality);
    void AcquireThroughTrophy(const std::string& Modality);
    void SdkImageReceived(const std::string& FileName, const std::string& AssociatedData, const TImageInfo& Info);
    void GipImageReceived(void* SgipImage, HGLOBAL Dib);
    std::vector<std::string> CtVolumesReady(const TKodakImagesFolders& Folders);
};

class TKodakImagingProgramDevice : public TKodakImagingDevice {
public:
    explicit TKodakImagingProgramDevice(ObDrvAcqBase::TDriverPackage* Package) : TKodakImagingDevice(Package) {}

    std::string GetDescription() override { return "Carestream Vozeduz"; }
    std::string GetDriverId() override { return "KodakImaging"; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    // Starts the imaging program for the patient and waits while it runs (or until the user stops
    // waiting): the image files it writes meanwhile reach the host, which lends its manager only
    // for the acquisition.
    bool Acquire(TObHandle AppHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager) override;
    void InitInfo(bool IsFirst) override;
    // One file of the program: processed, with its pixel size, under the modality its extension
    // names, handed to the host.
    void ImageFileReceived(const std::string& FileName);
};

// The patient's values the imaging program is started with.
struct TKodakImagingParameters {
    std::string PatientLink;
    std::string FirstName;
    std::string LastName;
    TDateTime BirthDate = 0;
};

// The command that starts the imaging program listed as "KodakImaging" for Parameters, each value
// one argument: -P<database folder> -N<last> -F<first> -B<mmddyyyy>. The listed program's own
// path and fixed arguments are put in by the allow-list.
TProcessCommand KodakImagingCommand(const std::string& DatabaseFolder, const TKodakImagingParameters& Parameters);

}  // namespace orbenta::ObDrvAcqKodak
