// The base of the pages that edit one settings object (foundation/settings/ObjectSettings.h): a widget that
// shows the values of its settings in its controls and takes the edited values back.
//
// A descendant lays out its controls in its constructor and implements SettingsToControls and
// ControlsToSettings. GUI thread only.
#pragma once

#include <QWidget>

#include "foundation/settings/ObjectSettings.h"

namespace orbenta {

class TObjectSettingsFrame : public QWidget {
public:
    // The frame belongs to Owner when Owner is set (Qt's parent ownership).
    explicit TObjectSettingsFrame(QWidget* Owner);
    // Releases the settings first.
    ~TObjectSettingsFrame() override;
    TObjectSettingsFrame(const TObjectSettingsFrame&) = delete;
    TObjectSettingsFrame& operator=(const TObjectSettingsFrame&) = delete;

    // Releases the current settings (frees them when owned), keeps the new ones and, when there
    // are any, calls SettingsAssigned. Assigning the settings the frame already holds only
    // changes Owned.
    void SetSettings(TObjectSettings* Settings, bool Owned);
    // Frees the settings when owned, else only forgets them.
    void ReleaseSettings();
    // With settings: Settings->LoadFromStorage(Storage), then SettingsToControls.
    void LoadFromStorage(ISettingsStorage& Storage);
    // With settings: ControlsToSettings, then Settings->SaveToStorage(Storage).
    void SaveToStorage(ISettingsStorage& Storage);

    TObjectSettings* Settings() const { return settings_; }
    bool SettingsOwned() const { return settingsOwned_; }

protected:
    // Called by SetSettings once settings are assigned; here nothing.
    virtual void SettingsAssigned() {}
    // Shows the values of Settings() in the controls.
    virtual void SettingsToControls() = 0;
    // Takes the edited values into Settings().
    virtual void ControlsToSettings() = 0;

private:
    TObjectSettings* settings_ = nullptr;
    bool settingsOwned_ = false;
};

// The frame class of T, for TSettingsObjectFactoryList::Register.
template <class T>
inline constexpr TObjectSettingsFrameClass FrameClassOf = [](QWidget* Owner) -> TObjectSettingsFrame* {
    return new T(Owner);
};

}  // namespace orbenta
