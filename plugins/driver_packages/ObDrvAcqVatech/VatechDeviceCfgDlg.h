// The settings dialog of the driver "VatechDevice": the program, its image file and CT folder, the
// patient hand-over and one page per modality with its default pixel size and program parameters.
// The dialog edits a copy; OK stores it, Cancel drops it.
#pragma once

#include <QDialog>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

#include "plugins/driver_packages/ObDrvAcqVatech/VatechAcqSdk.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace orbenta::ObDrvAcqVatech {

class TVatechAcqModSettingsFrame : public QWidget {
public:
    explicit TVatechAcqModSettingsFrame(QWidget* Parent);
    void Load(const TVatechAcqModalitySettings& Settings);
    // False (Settings unchanged) when the pixel size is no number.
    bool Save(TVatechAcqModalitySettings& Settings) const;

    QLineEdit* PixSzEdit;
    QLineEdit* CmdParametersEdit;
};

class TPatientStorageSettingsForm : public QDialog {
public:
    explicit TPatientStorageSettingsForm(QWidget* Parent);
    bool Execute(TVatechSdkPatientIniFileSettings& Ini, TVatechSdkPatientRegistrySettings& Registry);

    QTabWidget* Pages;
    QLineEdit* IniSectionEdit;
    std::array<QLineEdit*, 7> IniKeyEdits{};
    QLineEdit* RegRootEdit;
    std::array<QLineEdit*, 7> RegValueEdits{};
};

class TVatechAcqSettingsFrame : public QWidget {
public:
    explicit TVatechAcqSettingsFrame(QWidget* Parent);
    void Load(const TVatechAcqSettings& Settings);
    // False (nothing stored) when a page holds a pixel size that is no number.
    bool Save(TVatechAcqSettings& Settings);
    void UpdateEnabling();

    QLineEdit* ExeFnEdit;
    QLineEdit* ImageFnEdit;
    QLineEdit* CtPathEdit;
    QComboBox* PatStorageCb;
    QLabel* PatInfoFnLabel;
    QLineEdit* PatInfoFnEdit;
    QLabel* RegKeyLabel;
    QLineEdit* RegKeyEdit;
    QPushButton* ConfigureBtn;
    QTabWidget* ModalityPages;
    std::array<TVatechAcqModSettingsFrame*, vmCount> Modalities{};

private:
    TVatechAcqSettings settings_;
};

class TVatechDeviceCfgDlg : public QDialog {
public:
    explicit TVatechDeviceCfgDlg(QWidget* Parent);
    bool Execute(IPersistentValues* Values);

    TVatechAcqSettingsFrame* Frame;
};

}  // namespace orbenta::ObDrvAcqVatech
