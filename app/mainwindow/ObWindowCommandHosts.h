// The main window as host of its command groups: scanning and acquisition, the log switches,
// maintenance, help and small tools, and the patient tools (find images, move images, the
// database statistics). Connects the menu items and buttons of these groups by their names.
#pragma once

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/AcquisitionCommands.h"
#include "app/mainwindow/HelpCommands.h"
#include "app/mainwindow/LogSwitchCommands.h"
#include "app/mainwindow/MaintenanceCommands.h"
#include "app/mainwindow/PatientToolCommands.h"
#include "app/mainwindow/WindowScanning.h"

class QWidget;

namespace orbenta {

class TCompModule;
class TObWindowExtensions;

class TMoveImagesSqlForm;
struct TRecordingDrops;
class TObAppCoreLinked;
class TObWindow;
class TObWindowComponents;

// The status text of a command whose service comes with a later version of the program.
void ShowNotInThisVersion(TObWindow& Window);

class TObWindowCommandHosts : public IAcquisitionCommandHost,
                              public ILogSwitchHost,
                              public IMaintenanceHost,
                              public IPatientToolHost {
public:
    TObWindowCommandHosts(TObWindow& Window, TObAppCoreLinked& Core, TObWindowComponents& Components);
    ~TObWindowCommandHosts() override;

    TAcquisitionCommands& Acquisition() { return acquisition_; }
    TWindowScanning& Scanning() { return scanning_; }
    TLogSwitchCommands& LogSwitches() { return logSwitches_; }
    TObWindowExtensions& Extensions() { return *extensions_; }
    // Programs and addresses the help commands start; replaceable so that a test sees them.
    void SetLauncher(std::unique_ptr<IDesktopLauncher> Launcher);

    // The log switches read with the settings: the items' checks follow.
    void ApplyLogSwitches();
    // The Image menu is about to open: its scan entries follow the scanner definitions.
    void UpdateScanItems();
    // ScanItem's command: a scan with the first image definition.
    void ScanItemCommand();

    // ---- IAcquisitionCommandHost ----
    bool PatientOpen() const override;
    std::vector<TScannerDefinition> ScannerDefinitions(int32_t Usage) const override;
    bool IsFunctionAllowed(int32_t FuncId) override;
    bool InputDateTime(const std::string& Caption, TDateTime& Value) override;
    std::unique_ptr<IScanManager> CreateScanManager() override;
    void BindScanImages(IScanManager& Manager) override;
    void OpenXrayInputForm(int32_t Configuration) override;
    bool VideoUseTwain() const override;
    void OpenVideoForm() override;
    void WriteDocScanAskDate(bool Value) override;
    void WriteImportFilesAutomatic(bool Value) override;
    void ApplyDirectImportSettings() override;

    // ---- ILogSwitchHost ----
    void WriteLogSwitch(const std::string& Key, bool On) override;
    void ShowLogWindow() override;
    void FreeLogWindow() override;
    void SetLogMenuChecks(const std::array<bool, 7>& Checks) override;

    // ---- IMaintenanceHost ----
    void ClosePatient() override;
    void OpenNoPatient() override;
    void InsertPatient(const std::string& FirstName, const std::string& LastName) override;
    void SwapAllFirstNameLastName() override;
    void RebuildPatientStatusView() override;
    void ShowStatisticsDialog() override;
    void CheckStoredImageData() override;
    void ShowTestMessage(const std::string& Text) override;
    void ShowGaussianFilterTest() override;
    void ShowIniFileSettings() override;
    uint32_t MapFootPedalBits(uint32_t Bits) override;
    void PedalSignal(uint32_t Bits) override;

    // ---- IPatientToolHost ----
    bool DefaultBWSeperated() const override;
    void SearchBitewings(int32_t Options) override;
    bool CoreAllowsOpeningPatients() const override;
    void RunFindImagesDialog() override;
    bool MoveFormOpen() const override;
    void CloseMoveForm() override;
    bool StartMovingImages() override;
    void ShowMoveForm() override;
    void SetMoveToPatientChecked(bool Checked) override;
    void RunUserProgram(int32_t Position, TExtensionContext Context) override;
    void SetToolButtonCaptions(bool On) override;
    void ArrangeToolBars() override;
    void PatientCommandsChanged() override;
    void ReloadWorkstationPanel() override;
    void SetWorkstationPanelVisible(bool Visible) override;
    void WriteBoolSetting(const std::string& Key, bool Value) override;

private:
    void AddLogItems();
    void AddSoundClipItems();
    void ConnectCommands();
    // The move window's part after a move: the image leaves the open patient's views.
    void ImageMoved(const std::string& ImageId);
    // The move window's part for the CT list's recordings of the open patient.
    TRecordingDrops CtRecordingDrops();

    TObWindow& window_;
    TObAppCoreLinked& core_;
    TObWindowComponents& components_;
    std::unique_ptr<IDesktopLauncher> launcher_;
    std::unique_ptr<THelpCommands> help_;
    TAcquisitionCommands acquisition_;
    TWindowScanning scanning_;
    TLogSwitchCommands logSwitches_;
    TMaintenanceCommands maintenance_;
    TPatientToolCommands patientTools_;
    QPointer<TMoveImagesSqlForm> moveForm_;
    // The outside-program links of the Tools menus.
    std::unique_ptr<TObWindowExtensions> extensions_;
    // The shared "What's this?" menu and the help of the menu items named so.
    std::unique_ptr<TCompModule> whatsThis_;
};

}  // namespace orbenta
