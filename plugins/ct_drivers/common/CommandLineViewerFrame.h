// The page that edits the settings of a command-line viewer link: the viewer's executable with a
// file chooser and, where the link keeps it, the temporary-folder option. GUI thread only.
#pragma once

#include "foundation/ui/ObjectSettingsFrame.h"
#include "plugins/ct_drivers/common/CommandLineViewerLinks.h"

class QCheckBox;
class QLineEdit;

namespace orbenta::CtPlugin {

class TCommandLineViewerFrame : public TObjectSettingsFrame {
public:
    TCommandLineViewerFrame(QWidget* Owner, bool OffersUseTempDir);

protected:
    void SettingsToControls() override;
    void ControlsToSettings() override;
    // The settings as the link's own class; raises EInvalidCast for others.
    virtual TCommandLineViewerSettings& ViewerSettings() = 0;

private:
    void ChooseExecutable();

    QLineEdit* exeFnEdit_;
    QCheckBox* useTempDirCk_ = nullptr;
};

template <class TSettings>
class TCommandLineViewerFrameOf final : public TCommandLineViewerFrame {
public:
    explicit TCommandLineViewerFrameOf(QWidget* Owner) : TCommandLineViewerFrame(Owner, TSettings::KeepsUseTempDir) {}

protected:
    TCommandLineViewerSettings& ViewerSettings() override
    {
        auto* settings = dynamic_cast<TSettings*>(Settings());
        if (settings == nullptr) throw EInvalidCast();
        return *settings;
    }
};

template <class TSettings>
inline constexpr TObjectSettingsFrameClass CommandLineFrameClass = FrameClassOf<TCommandLineViewerFrameOf<TSettings>>;

}  // namespace orbenta::CtPlugin
