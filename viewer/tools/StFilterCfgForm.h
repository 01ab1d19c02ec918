// The modal dialog that switches the soft-tissue filter of the active image on or off and sets
// its threshold, area and effect (0..100 each). Every change is applied to the image and its
// record saved at once; Cancel and the close box put the image and its stored record back as they
// were, the filter switch included. "Set as default" keeps the three values for new images.
// GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>

#include "model/records/PhotoData.h"

class QLabel;
class QPushButton;
class QSlider;

namespace orbenta {

struct IImageToolHost;
class TO3BitmapWindow;

// Section and keys of the defaults in the common settings (group 11 of the program settings).
inline constexpr const char* StFilterSection = "Soft-Tissue Filter";

// Reads the three defaults of the common settings into the process-wide record defaults
// (PhotoDataSettings()); missing keys give 35, 30 and 60. Nothing without a settings manager.
void LoadStFilterDefaults();

class TStFilterCfgForm : public QDialog {
public:
    // Host must outlive the dialog. Reads the defaults and binds the host's active image window.
    explicit TStFilterCfgForm(IImageToolHost& Host, QWidget* Parent = nullptr);

    QSlider* ThresholdTrackBar = nullptr;
    QSlider* AreaTrackBar = nullptr;
    QSlider* EffectTrackBar = nullptr;
    QLabel* ThresholdValueLabel = nullptr;
    QLabel* AreaValueLabel = nullptr;
    QLabel* EffectValueLabel = nullptr;
    QPushButton* TestStFilterBtn = nullptr;
    QPushButton* SetDefaultBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void done(int Result) override;

private:
    TPhotoData* Record() const;
    void Apply();
    void SetDefaultBtnClick();

    IImageToolHost& host_;
    TO3BitmapWindow* window_ = nullptr;
    TPhotoDisplayRecord saved_;
    bool savedFilterOn_ = false;
    bool storedChanges_ = false;  // the image record was saved while the dialog was open
    bool updating_ = false;
};

}  // namespace orbenta
