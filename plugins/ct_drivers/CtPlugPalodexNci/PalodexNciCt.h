// The Palodex NCI CT driver: a folder-database CT driver whose recordings come as DICOM files or
// as a multi-page TIFF stack with an XML description (NCI format), which the import converts to
// one Enhanced CT DICOM file first. A recording is exported as one classic CT file per slice.
#pragma once

#include <string>

#include "plugins/ct_drivers/CtPlugPalodexNci/PalodexNciCtCfg.h"
#include "plugins/ct_drivers/common/FileDbCtDriver.h"

namespace orbenta::CtPlugin {

class TPalodexNciCtDriver final : public TFileDbCtDriver, public ICtExportRecording {
public:
    TPalodexNciCtDriver();

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return TFileDbCtDriver::_AddRef(); }
    int32_t _Release() override { return TFileDbCtDriver::_Release(); }

    int32_t OpenRecording(ICtRecording* Recording) override;
    // A ".tif" source is converted into "<temp>/PalodexNciTemp/<name>.dcm" first, and that
    // folder is imported; a failed conversion is shown and imports nothing.
    bool ImportRecording(ICtRecording* Recording, const std::string& Source, bool DeleteSource, bool PackNew) override;
    uint32_t GetCapabilities() override { return TFileDbCtDriver::GetCapabilities() | CtCanImportFiles; }
    bool Configure(TObHandle ParentWindow) override;
    void LoadSettings(TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    bool GetSettingsLoaded() override { return cfg_.SettingsLoaded; }
    void ResetSettingsLoaded() override { cfg_.SettingsLoaded = false; }
    void Scan2DImages(const std::string&, I2DImages*) override {}
    bool IsEnabled() override { return cfg_.Enabled; }
    // Single-frame files are copied, multi-frame ones split into "<name>_001.dcm" and on.
    bool ExportRecording(ICtRecording* Recording, const std::string& TargetFolder) override;

protected:
    TCustomIniFile& GetViewerSettings() override { return cfg_.ViewerSettings; }
    bool GetScanDicomFiles() override { return cfg_.ScanDicomFiles; }
    std::string ImportFileFilter() const override { return "Nci CT files (*.tif);;Dicom files (*.dcm)"; }
    std::string ImportFileSuffix() const override { return "tif"; }

private:
    // The converted file of the TIFF stack, in a work folder made fresh for it.
    std::string ConvertTiffStack(const std::string& Source);
    void ExportFiles(const std::string& Source, const std::string& TargetFolder, bool& Found);

    TPalodexNciCtCfg cfg_;
};

}  // namespace orbenta::CtPlugin
