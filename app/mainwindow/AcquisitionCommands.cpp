#include "app/mainwindow/AcquisitionCommands.h"

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

TAcquisitionCommands::TAcquisitionCommands(IAcquisitionCommandHost& Host) : host_(Host) {}
TAcquisitionCommands::~TAcquisitionCommands() = default;

bool TAcquisitionCommands::StartScan(int32_t Usage, int32_t Index, TDateTime AcquisitionTime) {
    const std::vector<TScannerDefinition> Definitions = host_.ScannerDefinitions(Usage);
    if (Index < 0 || static_cast<size_t>(Index) >= Definitions.size()) return false;
    return StartScanWith(Definitions[static_cast<size_t>(Index)], AcquisitionTime);
}

bool TAcquisitionCommands::StartScanWith(const TScannerDefinition& Definition, TDateTime AcquisitionTime) {
    if (!scanManager_) {
        scanManager_ = host_.CreateScanManager();
        if (!scanManager_) return false;
        host_.BindScanImages(*scanManager_);
    }
    scanManager_->Scan(Definition, AcquisitionTime);
    return true;
}

bool TAcquisitionCommands::ScanWithDefinitionNamed(const std::string& Name) {
    if (!host_.PatientOpen()) return false;
    // The program keys its definitions by name without letter case.
    for (const int32_t Usage : {ScanUsageImages, ScanUsageDocuments})
        for (const TScannerDefinition& Definition : host_.ScannerDefinitions(Usage))
            if (SameText(Definition.Name, Name)) return StartScanWith(Definition, Now());
    return false;
}

bool TAcquisitionCommands::ScanItemClick() {
    if (!host_.PatientOpen()) return false;
    return StartScan(ScanUsageImages, 0, Now());
}

bool TAcquisitionCommands::ScanMenuItemClick(int32_t Index) {
    if (!host_.PatientOpen()) return false;
    return StartScan(ScanUsageImages, Index, Now());
}

bool TAcquisitionCommands::DocScanItemClick(int32_t Index, bool AskDate) {
    if (!host_.PatientOpen()) return false;
    TDateTime When = Now();
    if (AskDate) {
        if (!host_.IsFunctionAllowed(RoleFuncDocumentDate)) return false;
        if (!host_.InputDateTime(GetLangStr(1155), When)) return false;
    }
    return StartScan(ScanUsageDocuments, Index, When);
}

bool TAcquisitionCommands::ScannerBtnClick(bool HasDropDownMenu) {
    if (HasDropDownMenu) return false;
    return ScanItemClick();
}

TScanMenuState TAcquisitionCommands::ImageMenuScanItems() const {
    TScanMenuState State;
    const size_t Count = host_.ScannerDefinitions(ScanUsageImages).size();
    const bool Open = host_.PatientOpen();
    if (Count == 0) {
        State.ScanItemVisible = true;  // shown, but there is nothing to scan with
        return State;
    }
    State.ScanItemVisible = Count == 1;
    State.ScanItemEnabled = Count == 1 && Open;
    State.ScanMenuVisible = Count > 1;
    State.ScanMenuEnabled = Count > 1 && Open;
    return State;
}

void TAcquisitionCommands::AcquireItemClick(int32_t Configuration) {
    host_.OpenXrayInputForm(Configuration);
    if (scanManager_) host_.BindScanImages(*scanManager_);
}

void TAcquisitionCommands::VideoItemClick() {
    if (host_.VideoUseTwain()) ScanItemClick();
    else host_.OpenVideoForm();
}

void TAcquisitionCommands::DocAskDateCkClick(bool Checked, bool ApplyingOptions) {
    if (!ApplyingOptions) host_.WriteDocScanAskDate(Checked);
}

bool TAcquisitionCommands::ImportFilesModeClick(int32_t Mode) {
    if (!host_.IsFunctionAllowed(RoleFuncImportMode)) return false;
    host_.WriteImportFilesAutomatic(Mode == 1);
    host_.ApplyDirectImportSettings();
    return true;
}

std::optional<TAcquireButtonLook> AcquireButtonLockLook(int32_t Index, const TAcquireLockFacts& Facts,
                                                        int32_t CurrentMarker) {
    if (!Facts.Exists || Index < 0 || Index > 3) return std::nullopt;
    const int32_t Marker = Facts.LockedByOther ? 1 : 0;
    if (Marker == CurrentMarker) return std::nullopt;
    TAcquireButtonLook Look;
    Look.Marker = Marker;
    if (Facts.LockedByOther) {
        Look.ImageIndex = 56 + Index;
        Look.Hint = "'" + Facts.LockText1 + "' locked by '" + Facts.LockText2 + "'";
    } else {
        Look.ImageIndex = Index == 0 ? 17 : 39 + Index;
        Look.Hint = Facts.Caption + " (" + Facts.ShortCut + ")";
    }
    return Look;
}

}  // namespace orbenta
