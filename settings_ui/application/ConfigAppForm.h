// The application settings dialog: the per-user and per-workstation behaviour of the main program
// on seven pages (general options, view, image enhancement defaults, the four super-filter
// presets, annotation colours, sounds, root folders). Values come from the program settings, the
// image settings and the "rootfolders" group; OK checks every page, then writes them back through
// the program settings writer and the root folders itself in one settings transaction; a refused
// OK and Cancel write nothing.
//
// The image pages act live: the bars write into the image settings at once so that the test
// buttons show their value on the active image window, and the dialog puts the values it found
// back when it closes without OK. GUI thread only.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/dib/DisplayDefaults.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace orbenta {

class IConfigAppHost;
class TSettingsTransaction;
struct TProgramSettings;
struct TSharedImageSettings;

// The image values of the image settings that the image pages change live.
struct TLiveImageValues {
    int32_t SharpenFactor = 0;
    int32_t SmoothFactor = 0;
    std::array<TSuperFilterPreset, 4> SuperFilter{};
    double BrightnessOffset = 0;
    double Gamma = 0;
    int32_t AutoHistVersion = 0;

    static TLiveImageValues Of(const TSharedImageSettings& Shared);
    void ApplyTo(TSharedImageSettings& Shared) const;
};

// The super-filter presets of the image settings, and setting them.
std::array<TSuperFilterPreset, 4> SuperFilterPresetsOf(const TSharedImageSettings& Shared);
void SetSuperFilterPresets(TSharedImageSettings& Shared, const std::array<TSuperFilterPreset, 4>& Presets);

class TConfigAppForm : public QDialog {
public:
    // CurrentLanguage: the code of the language the program runs in. The records must outlive
    // the dialog.
    TConfigAppForm(IConfigAppHost& Host, TProgramSettings& Settings, TSharedImageSettings& Shared,
                   std::string CurrentLanguage, QWidget* Owner);
    // Saves the placement and the page shown; without OK the image values found at creation go
    // back into the image settings.
    ~TConfigAppForm() override;

    // Writes every page's values; stays open (after the error box) when a value is refused or the
    // role configuration cannot be saved.
    void OKBtnClick();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildViewPage();
    QWidget* BuildImagesPage();
    QWidget* BuildSuperFilterPage();
    QWidget* BuildColorsPage();
    QWidget* BuildSoundsPage();
    QWidget* BuildFoldersPage();

    void LoadValues();
    void LoadImageValues();
    // The code of the language the combo box shows.
    std::string ChosenLanguage() const;
    // Refuses the first text the settings could not keep as typed, in page order.
    void ValidateValues() const;
    // The pages' values into the copies of the records, written into the transaction.
    void SaveDentalDefaults(TProgramSettings& Settings, TSettingsTransaction& Transaction);
    void SaveValues(TProgramSettings& Settings, TSharedImageSettings& Shared, TSettingsTransaction& Transaction);

    // Images page.
    void BrightnessBarChanged();
    void GammaBarChanged();
    void SharpnessBarChanged();
    void SmoothingBarChanged();
    void SharpnessTestBtnClick();
    // Super-filter page.
    void ShowPreset(int32_t Preset);
    void SFilterBtnClick(int32_t Preset);
    void SFilterBarChanged();
    void SFilterTestBtnClick();
    void ResetSFilterBtnClick();
    void RefreshSFilterLabels();
    TSuperFilterPreset PresetOfBars() const;
    // Other pages.
    void ColorPanelClick(QPushButton* Panel);
    void SelectSoundClick(QLineEdit* Edit);
    void RootBtnClick(QLineEdit* Edit);
    void CfgStampImagesBtnClick();
    void HelpBtnClick();

    IConfigAppHost& host_;
    TProgramSettings& settings_;
    TSharedImageSettings& shared_;
    std::string currentLanguage_;
    const TLiveImageValues savedImageValues_;
    std::array<TSuperFilterPreset, 4> workingPresets_{};
    int32_t shownPreset_ = -1;
    std::string stampTemplate_;
    bool loading_ = false;

    QTabWidget* pages_ = nullptr;
    QComboBox* languageCb_ = nullptr;
    QComboBox* toothNumberingCb_ = nullptr;
    QComboBox* dentitionCb_ = nullptr;
    QComboBox* monitorCb_ = nullptr;
    QCheckBox* userRolesCk_ = nullptr;
    QSpinBox* defPeriodEdit_ = nullptr;
    QComboBox* searchOptionCb_ = nullptr;
    QButtonGroup* startupView_ = nullptr;
    QComboBox* splitCb_ = nullptr;
    QSlider* brightnessTb_ = nullptr;
    QSlider* gammaTb_ = nullptr;
    QSlider* sharpnessTb_ = nullptr;
    QSlider* smoothingTb_ = nullptr;
    QLabel* brightnessLabel_ = nullptr;
    QLabel* gammaLabel_ = nullptr;
    QGroupBox* sharpnessGrp_ = nullptr;
    QGroupBox* smoothingGrp_ = nullptr;
    QButtonGroup* autoHistVersion_ = nullptr;
    QButtonGroup* presetButtons_ = nullptr;
    QSlider* radiusTb_ = nullptr;
    QSlider* amountTb_ = nullptr;
    QSlider* thresholdTb_ = nullptr;
    QLabel* radiusLabel_ = nullptr;
    QLabel* amountLabel_ = nullptr;
    QLabel* thresholdLabel_ = nullptr;
    QCheckBox* liveUpdatingCk_ = nullptr;
    // The controls that edit one field of the program settings each.
    std::vector<std::pair<QCheckBox*, bool TProgramSettings::*>> checks_;
    std::vector<std::pair<QLineEdit*, std::string TProgramSettings::*>> edits_;
    std::vector<std::pair<QPushButton*, int32_t TProgramSettings::*>> colors_;
    // The root-folder controls by their key in the "rootfolders" group.
    std::vector<std::pair<QLineEdit*, const char*>> rootEdits_;
    std::vector<std::pair<QCheckBox*, const char*>> rootChecks_;
};

}  // namespace orbenta
