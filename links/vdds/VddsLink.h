// The program as an imaging program of the VDDS-media interface: a practice program registered in
// VDDS_MMI.INI calls one of the program's registered commands, which reaches the running program
// as a command file (the switch vdds of its command line). The link reads the practice program's
// parameter file, does the work (store or open the patient, describe the patient's images, write
// image files, show an image) and writes the result and then the status keys (ERRORLEVEL before
// READY) back into the same file, which the practice program polls.
//
// Main thread only: the commands run one after the other on the main window's handling of a
// command line. The main window hands the link its host once it exists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "links/vdds/VddsController.h"
#include "links/vdds/VddsLinkHost.h"

namespace orbenta {

class THvxLangImpl;
class TDbImage2D;

// What the program's start-up and main window need of the link.
class IVddsLink {
public:
    virtual ~IVddsLink() = default;
    // Learns which practice programs import images directly; never raises.
    virtual void ScanPvsModules() = 0;
    // Runs the command of one command file; never raises (every failure is logged).
    virtual void ExecuteTransferFile(const std::string& FileName) = 0;
    // The main window the commands work on; none before it exists and after it is gone.
    virtual void SetHost(IVddsLinkHost* Host) = 0;
};

// A practice program's module that imports images directly.
struct TVddsDirectImportModuleInfo {
    bool WantThumbnails = false;
    std::string ImportModule;

    bool operator==(const TVddsDirectImportModuleInfo&) const = default;
};

// The link text that opens (creating it when new) the request's patient:
// "%OBCMD%=newpat|50~<practice>|100~<PATID>" with the names, the birth date in the short date
// format of Forms (as the dispatcher reads it), the sex, and "|10~16384" for an information-only
// request (the window stays where it is), else "|10~0". "|" is removed from every value.
std::string BuildNewPatCommand(const TVddsTransferPatientDataParams& Request, const TLinkDateForms& Forms);

class TVddsLinkImpl : public IVddsLink {
public:
    // Activates the controller, whose work folder it creates (raises when that fails).
    explicit TVddsLinkImpl(THvxLangImpl& LangManager);

    // Refills the list from the practice programs of section "PVS" whose registration can be read
    // and sets DIRECTIMAGEIMPORT. A failure is logged as "Error scanning Vdds Pvs import
    // modules: " with its message, and the list keeps what was found until then.
    void ScanPvsModules() override;
    // Section "Vdds" of the command file: ModuleName (PATDATIMPORT, MMOINFEXPORT, MMOINFIMPORT,
    // MMOEXPORT, MMOVIEW in any case) and TransferFn (the parameter file; the image ID for MMOVIEW).
    void ExecuteTransferFile(const std::string& FileName) override;
    void SetHost(IVddsLinkHost* Host) override { host_ = Host; }

    // The handlers, each with TransferFn. A parameter file is taken only when it lies in the work
    // folder and is a regular file (or none yet); any other is logged and neither read nor written.
    void ExecutePatDatImport(const std::string& TransferFn);
    void ExecuteMmoInfExport(const std::string& TransferFn);
    void ExecuteMmoInfImport(const std::string& TransferFn);
    void ExecuteMmoExport(const std::string& TransferFn);
    void ExecuteMmoView(const std::string& ImageId);

    const std::vector<TVddsDirectImportModuleInfo>& DirectImportModules() const { return modules_; }
    TVddsController& Controller() { return controller_; }
    // Where MMOEXPORT writes its image files: "ObVddsImages" in the user's private temporary folder.
    static std::string ImageFolder();

private:
    IVddsLinkHost& Host() const;
    std::unique_ptr<TCustomIniFile> OpenTransferFile(const std::string& TransferFn) const;
    // Stores the patient without opening it; the patient's key.
    std::string StorePatient(const TVddsTransferPatientDataParams& Request);
    // Opens (or stores and opens) the patient of Request through the patient command; raises
    // why when it is not the open patient afterwards.
    static void OpenAskedPatient(IVddsLinkHost& Host, const TVddsTransferPatientDataParams& Request, bool CheckFields);
    void WriteImageFile(const std::string& FileName, TDbImage2D& Image);

    THvxLangImpl& langManager_;
    std::vector<TVddsDirectImportModuleInfo> modules_;
    TVddsController controller_;
    IVddsLinkHost* host_ = nullptr;
};

}  // namespace orbenta
