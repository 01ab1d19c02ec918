// The settings frame of a configured Ion scanner in the device dialog: the video source (an
// editable list of the capture devices' card names, filled when it drops down) and the autosave
// interval in seconds, 0 to 300. Main thread only.
#pragma once

#include <QComboBox>

#include <functional>
#include <string>

#include "plugins/xray_modules/common/ConfigDialogs.h"

class QSpinBox;

namespace orbenta::MxSensIon {

using namespace MxModuleBase;

// The source box: OnDropDown runs before its list shows, OnCloseUp after it closed.
class TIonSourceBox : public QComboBox {
public:
    explicit TIonSourceBox(QWidget* Parent) : QComboBox(Parent) {}
    void showPopup() override;
    void hidePopup() override;

    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;

private:
    bool dropped_ = false;
};

// The card names of the video capture devices, in enumeration order.
std::vector<std::string> ListVideoSources();

class TIonInstFrame : public TXrayDeviceInstanceCfgFrame {
public:
    explicit TIonInstFrame(QWidget* Owner);

    // Only for an Ion device: the source and the interval / 1000.
    void LoadFromObject() override;
    // The source and the interval x 1000.
    void SaveToObject() override;

    TIonSourceBox* cbSource;
    QSpinBox* seInterval;

private:
    // Fills the list with the capture devices and selects the entry equal to the text; the user
    // hears when there is none.
    void FillSources();
    // A list closed without a choice gives the device's source name back.
    void SourcesClosed();

    bool chosen_ = false;
};

}  // namespace orbenta::MxSensIon
