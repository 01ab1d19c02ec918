// The settings frames of the Digora devices inside the host's device dialog: the switches and
// addresses of each kind, the automatic disconnect of the Optime, buttons that start the vendor's
// setup and service programs on the frame's window, the pre-filter dialog over the device's
// settings (confirmed there, they are the device's at once), the calibration files of the
// Cranex-Novus and the Excel-D's test image. A frame whose device uses a DSD driver closes that driver when it goes,
// so that a program started from it does not keep the scanner.
//
// Main thread only; a frame lives as long as the dialog showing it.
#pragma once

#include <memory>
#include <string>

#include "plugins/xray_modules/common/ConfigDialogs.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace orbenta {
class TPreFiltersCfgList;
}

namespace orbenta::MxSensDigora {

using namespace MxModuleBase;

class TDigoraDevice2;

// The base of the frames: the Setup and Service buttons, the driver closed on the way out.
class TDigoraInstFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TDigoraInstFrame(QWidget* Owner);
    ~TDigoraInstFrame() override;

    QPushButton *btnSetup = nullptr, *btnService = nullptr, *btnFilters = nullptr;
    // The edited device's pre-filter settings, which Filters edits; none for a device without.
    TPreFiltersCfgList* FilterList = nullptr;

protected:
    // The buttons in a row at the end of the frame (Filters only when asked for).
    void AddButtons(bool Setup, bool Service, bool Filters);
    virtual void ShowSetup();
    virtual void ShowService();
    // The pre-filter dialog over FilterList; nothing without one.
    void ShowFilters();
    // FilterList := the edited device's settings.
    void LoadFilterList();
    TDigoraDevice2* DsdDevice() const;
    // A folder the user chooses in a dialog titled Title; empty when cancelled.
    std::string ChooseFolder(const std::string& Title, const std::string& Start);
};

class TDigoraFmxInstFrame : public TDigoraInstFrame {
public:
    explicit TDigoraFmxInstFrame(QWidget* Owner);
    void LoadFromObject() override;
    void SaveToObject() override;
    QCheckBox* cbAutoScan;
};

class TDigoraOptInstFrame : public TDigoraInstFrame {
public:
    explicit TDigoraOptInstFrame(QWidget* Owner);
    void LoadFromObject() override;
    // Time-outs limited to 1..50000; a time-out that is no number raises the conversion error.
    void SaveToObject() override;
    QLineEdit *edIpAddress, *edWorkingDir, *edFirstTimeout, *edNextTimeout;
    QPushButton* btnWorkingDir;
    QCheckBox* cbEnableTimeout;
};

// For the PCT on its own control and the PCT through the shared driver (only the latter's driver is
// closed when the frame goes).
class TDigoraPctInstFrame : public TDigoraInstFrame {
public:
    explicit TDigoraPctInstFrame(QWidget* Owner);
    void LoadFromObject() override;
    void SaveToObject() override;
    QCheckBox* cbAutoScan;

protected:
    void ShowSetup() override;
    void ShowService() override;

private:
    // The own control of a direct PCT, the module and the connection opened for it when needed.
    void ActivateOwnControl(bool Setup);
};

class TDigoraPpcInstFrame : public TDigoraInstFrame {
public:
    explicit TDigoraPpcInstFrame(QWidget* Owner);
    void LoadFromObject() override;
    void SaveToObject() override;
    QCheckBox* cbSimulation;
};

class TDigoraPdcInstFrame : public TDigoraInstFrame {
public:
    explicit TDigoraPdcInstFrame(QWidget* Owner);
    QPushButton* btnTestImage;
};

// The Cranex-Novus, and with ForNovusE the Cranex-Novus e (its calibration group hidden).
class TNovusInstFrame : public TDigoraInstFrame {
public:
    TNovusInstFrame(QWidget* Owner, bool ForNovusE = false);
    void LoadFromObject() override;
    // The address in the edit becomes the device's own.
    void SaveToObject() override;
    QLineEdit* edIpAddress;
    QGroupBox* gbCalibration;
    QPushButton *btnImport, *btnExport;

private:
    void ImportCalibration();
    void ExportCalibration();
    bool forNovusE_;
};

class TDigoraTotoInstFrame : public TDigoraInstFrame {
public:
    explicit TDigoraTotoInstFrame(QWidget* Owner);
};

}  // namespace orbenta::MxSensDigora
