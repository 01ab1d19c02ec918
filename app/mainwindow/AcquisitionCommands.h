// The main window's commands that start scanning and acquisition: scans by scanner definition
// (documents with an optional date), the scan entries of the Image menu, the video command, the
// folder-import mode and the lock display of the acquire buttons. The window implements the host;
// the scanner itself is the capture piece's scan manager.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// Scanner definitions are kept per usage: 0 images, 1 documents.
constexpr int32_t ScanUsageImages = 0;
constexpr int32_t ScanUsageDocuments = 1;
// The role function that lets a user date a scanned document.
constexpr int32_t RoleFuncDocumentDate = 3039;
// The role function that lets a user switch the folder-import mode.
constexpr int32_t RoleFuncImportMode = 3007;

struct TScannerDefinition {
    std::string Name;
    int32_t Usage = ScanUsageImages;
};

// The capture piece's scanner: starts a scan with a definition; its images reach the main window
// through the event the host binds.
class IScanManager {
public:
    virtual ~IScanManager() = default;
    virtual void Scan(const TScannerDefinition& Definition, TDateTime AcquisitionTime) = 0;
};

class IAcquisitionCommandHost {
public:
    virtual ~IAcquisitionCommandHost() = default;
    virtual bool PatientOpen() const = 0;
    virtual std::vector<TScannerDefinition> ScannerDefinitions(int32_t Usage) const = 0;
    virtual bool IsFunctionAllowed(int32_t FuncId) = 0;
    // The date dialog with the prompt; false on cancel.
    virtual bool InputDateTime(const std::string& Caption, TDateTime& Value) = 0;
    // Creates the scan manager (first use); BindScanImages then binds its image event to the window.
    virtual std::unique_ptr<IScanManager> CreateScanManager() = 0;
    virtual void BindScanImages(IScanManager& Manager) = 0;
    // The X-ray input form with an input-form configuration (0 to 3).
    virtual void OpenXrayInputForm(int32_t Configuration) = 0;
    virtual bool VideoUseTwain() const = 0;
    virtual void OpenVideoForm() = 0;
    // Writes DocScanAskDate (computer) or ImportFilesAutomatic (the user's own on this computer).
    virtual void WriteDocScanAskDate(bool Value) = 0;
    virtual void WriteImportFilesAutomatic(bool Value) = 0;
    virtual void ApplyDirectImportSettings() = 0;
};

// What the Image menu shows of the scan entries.
struct TScanMenuState {
    bool ScanItemVisible = false;
    bool ScanItemEnabled = false;
    bool ScanMenuVisible = false;
    bool ScanMenuEnabled = false;
    bool operator==(const TScanMenuState&) const = default;
};

// One acquire button's lock display: its image, hint and marker (1 held by another workstation).
struct TAcquireButtonLook {
    int32_t ImageIndex = 0;
    std::string Hint;
    int32_t Marker = 0;
    bool operator==(const TAcquireButtonLook&) const = default;
};

// What the X-ray manager says of one input-form configuration.
struct TAcquireLockFacts {
    bool Exists = false;
    bool LockedByOther = false;
    std::string LockText1;  // what is locked
    std::string LockText2;  // by whom
    std::string Caption;    // the configuration's caption
    std::string ShortCut;   // the short-cut text of its Acquire item
};

class TAcquisitionCommands {
public:
    explicit TAcquisitionCommands(IAcquisitionCommandHost& Host);
    ~TAcquisitionCommands();

    // ScanItem and ScannerBtn: the first image definition. ScanMenu item Index: that image
    // definition. DocScanBtn item Index: that document definition, dated when AskDate. Each
    // returns whether a scan was started.
    bool ScanItemClick();
    bool ScanMenuItemClick(int32_t Index);
    bool DocScanItemClick(int32_t Index, bool AskDate);
    // A click on ScannerBtn itself: with a drop-down menu it only drops it down (false).
    bool ScannerBtnClick(bool HasDropDownMenu);
    // A scan with the definition called Name among all of the program's definitions (letter case
    // ignored), as the input form's tooth chart asks for one; false without an open patient or
    // such a definition.
    bool ScanWithDefinitionNamed(const std::string& Name);

    TScanMenuState ImageMenuScanItems() const;
    // Acquire1Item to Acquire4Item and NewPhoto1Btn to NewPhoto4Btn: the X-ray input form with
    // configuration 0 to 3; the form may have taken the scan manager's images, so they are bound
    // to the window again.
    void AcquireItemClick(int32_t Configuration);
    // VideoItem and VideoBtn.
    void VideoItemClick();
    // DocAskDateCk changed (not while options are being applied).
    void DocAskDateCkClick(bool Checked, bool ApplyingOptions);
    // ImportFilesManualItem (0) and ImportFilesAutomaticItem (1); false when the role refuses.
    bool ImportFilesModeClick(int32_t Mode);

    IScanManager* ScanManager() const { return scanManager_.get(); }

private:
    bool StartScan(int32_t Usage, int32_t Index, TDateTime AcquisitionTime);
    bool StartScanWith(const TScannerDefinition& Definition, TDateTime AcquisitionTime);

    IAcquisitionCommandHost& host_;
    std::unique_ptr<IScanManager> scanManager_;
};

// ShowLockedBy for one of the four acquire buttons (Index 0 to 3): the new look when the lock
// state differs from the button's marker, else nothing.
std::optional<TAcquireButtonLook> AcquireButtonLockLook(int32_t Index, const TAcquireLockFacts& Facts,
                                                        int32_t CurrentMarker);

}  // namespace orbenta
