// The folder-database CT driver whose recordings open in the viewer its settings choose: its
// choice read from and written to the driver's settings file, the viewer links' settings kept as
// a memory copy of that whole file (written back with the next save), and the configuration
// dialog of CtViewerChoice.h. A vendor driver gives its keys and texts.
#pragma once

#include <string>

#include "platform/rtl/IniFiles.h"
#include "plugins/ct_drivers/common/CtViewerChoice.h"
#include "plugins/ct_drivers/common/FileDbCtDriver.h"

namespace orbenta::CtPlugin {

// The driver's log lines and error boxes; "%s" stands for the failure's text.
struct TViewerChoiceDriverTexts {
    std::string ConfigureLog;
    std::string LoadLog;
    std::string SaveLog;
    std::string LoadError;
    std::string SaveError;
};

class TViewerChoiceCtDriver : public TFileDbCtDriver {
public:
    TViewerChoiceCtDriver(std::string CtId, std::string Name, std::string SubFolder, TCtViewerChoiceForm Form,
                          TViewerChoiceDriverTexts Texts);

    // Opens the recording in the chosen viewer when enabled.
    int32_t OpenRecording(ICtRecording* Recording) override;
    bool Configure(TObHandle ParentWindow) override;
    void LoadSettings(TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    bool GetSettingsLoaded() override { return loaded_; }
    void ResetSettingsLoaded() override { loaded_ = false; }
    void Scan2DImages(const std::string&, I2DImages*) override {}
    bool IsEnabled() override { return choice_.Enabled; }

    const TCtViewerChoice& Choice() const { return choice_; }

protected:
    TCustomIniFile& GetViewerSettings() override { return viewerSettings_; }
    bool GetScanDicomFiles() override { return choice_.ScanDicomFiles; }
    // The choice as an empty settings file gives it; a driver's constructor calls it.
    void LoadChoiceDefaults();
    // The driver's own keys.
    virtual void ReadChoice(const TCustomIniFile& Ini, TCtViewerChoice& Choice) = 0;
    virtual void WriteChoice(TCustomIniFile& Ini, const TCtViewerChoice& Choice) = 0;

private:
    TCtViewerChoiceForm form_;
    TViewerChoiceDriverTexts texts_;
    TCtViewerChoice choice_;
    TMemIniFile viewerSettings_{""};
    bool loaded_ = false;
};

}  // namespace orbenta::CtPlugin
