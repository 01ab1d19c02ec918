// What the application settings dialog needs of the main window: the image commands with which
// its test buttons try a value on the active image window, the repaint and refresh after them,
// the role manager's switch and its saving, and the help. Every image command works on the image
// settings record the dialog was given, so that a test shows the value the bars hold.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

class IConfigAppHost {
public:
    virtual ~IConfigAppHost() = default;

    // The optimal-contrast command on the active image.
    virtual void StretchActiveImage() = 0;
    // Sharpen and smooth of the active image switched on or off; a sharpen or smooth switched off
    // takes the super filter with it. ResetEnhancement resets its contrast values as well.
    virtual void SetActiveImageFilters(bool Sharpen, bool Smooth, bool ResetEnhancement) = 0;
    // The super filter of the active image on with preset 0 to 3 (re-rendered with the presets the
    // image settings hold now), or off for -1; its other display flags are kept.
    virtual void SetActiveImageSuperFilter(int32_t Preset) = 0;
    virtual void RepaintMainWindow() = 0;
    virtual void RefreshPhotoList() = 0;

    // The role manager's switch that enforces user roles.
    virtual bool UserRolesEnabled() = 0;
    // Marks the role configuration changed when the value differs.
    virtual void SetUserRolesEnabled(bool Enabled) = 0;
    // Stores the role configuration when it was changed; a failure raises an exception with the
    // message to show.
    virtual void SaveRoleConfiguration() = 0;

    // The help for a help keyword.
    virtual void ShowHelp(const std::string& Keyword) = 0;
};

}  // namespace orbenta
