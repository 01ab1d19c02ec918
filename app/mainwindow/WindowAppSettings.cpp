/*
 * Runs the application settings dialog and lets its test buttons act on the window's active image
 * while it is open. RunSettingsDialog takes the Application request and passes others on to the
 * wrapped services. During the dialog, the host first shares the current image values with the
 * display and then changes filters or repaints; after it, the values are shared once more, and on
 * OK the program settings are spread and the viewer reloads them.
 */
#include "app/mainwindow/WindowAppSettings.h"

#include <string>
#include <utility>

#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/ImageCommandRules.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "app/roles/UserRoleMgr.h"
#include "foundation/system/GlobalData.h"
#include "settings_ui/application/ConfigAppForm.h"
#include "settings_ui/application/ConfigAppHost.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {

namespace {

// The image filters render with the display defaults: each test first hands them the image
// settings as the dialog holds them now.
void ShareLiveImageValues()
{
    if (GdGlobal) ShareDisplayDefaults(*GdGlobal);
}

class TWindowConfigAppHost : public IConfigAppHost {
public:
    explicit TWindowConfigAppHost(TObWindow& Window) : window_(Window) {}

    void StretchActiveImage() override { window_.StretchActiveImage(); }
    void SetActiveImageFilters(bool Sharpen, bool Smooth, bool ResetEnhancement) override
    {
        ShareLiveImageValues();
        // The first mask names the bits to clear, the second those to set. Smoothing alone clears
        // sharpening, smoothing and both super filter parts, then sets Smoothen. With Sharpen on,
        // the super filter bits are left out of the mask, so a chosen preset survives.
        uint32_t clear = FilterBits::Sharpen | FilterBits::Smoothen;
        if (!Sharpen) clear |= FilterBits::SuperFilter | FilterBits::SuperFilterLevel;
        const uint32_t bits = (Sharpen ? FilterBits::Sharpen : 0) | (Smooth ? FilterBits::Smoothen : 0);
        window_.SetImageFilterFlags(false, true, clear, bits, true);
        if (ResetEnhancement) window_.ResetEnhancement(0, 0, 1, 0);
    }
    void SetActiveImageSuperFilter(int32_t Preset) override
    {
        ShareLiveImageValues();
        // Presets count from 0 here and from 1 in the filter bits: preset 2 becomes
        // SuperFilterBitsOf(3). A negative preset sets nothing, so the mask just removes the super
        // filter.
        const uint32_t bits = Preset >= 0 ? SuperFilterBitsOf(Preset + 1) : 0;
        window_.SetImageFilterFlags(false, true, FilterBits::SuperFilter | FilterBits::SuperFilterLevel, bits, true);
    }
    void RepaintMainWindow() override
    {
        ShareLiveImageValues();
        window_.InvalidateImageWindows();
        window_.update();
    }
    void RefreshPhotoList() override
    {
        if (TO3PhotoListBox* list = window_.CurrentPhotoList()) list->RefreshAll();
    }

    bool UserRolesEnabled() override
    {
        const TRoleMgr* roles = window_.RoleManager();
        return roles != nullptr && roles->IsActive();
    }
    void SetUserRolesEnabled(bool Enabled) override
    {
        TRoleMgr* roles = window_.RoleManager();
        // Setting the state that already holds does not count as a change, so it causes no save
        // later.
        if (roles == nullptr || roles->IsActive() == Enabled) return;
        roles->SetActive(Enabled);
        rolesChanged_ = true;
    }
    // Only a changed configuration is stored: a stored one turns role checking on at the next
    // start, which on a new installation (no roles, no unlock password) would lock the user out.
    void SaveRoleConfiguration() override
    {
        if (TRoleMgr* roles = window_.RoleManager(); roles != nullptr && rolesChanged_) roles->SaveConfig();
        // The mark is cleared so that a second save without a new change writes nothing.
        rolesChanged_ = false;
    }

    void ShowHelp(const std::string& Keyword) override { ProgramHelp().ShowKeyword(Keyword); }

private:
    TObWindow& window_;
    bool rolesChanged_ = false;
};

class TAppSettingsServices : public TForwardingServices {
public:
    TAppSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window)
    {
    }

    bool RunSettingsDialog(TSettingsDialog Dialog) override
    {
        // Without the program or image settings the request also goes to the wrapped services,
        // since the dialog works directly on both records.
        if (Dialog != TSettingsDialog::Application || !GdSettings || !GdGlobal)
            return others_->RunSettingsDialog(Dialog);
        TWindowConfigAppHost host(window_);
        bool accepted = false;
        {
            // The inner block destroys the dialog before its values are shared below. The language
            // falls back to "us" when the global data does not exist.
            TConfigAppForm dialog(host, *GdSettings, *GdGlobal, Gd ? Gd->LanguageCode : std::string("us"), &window_);
            accepted = dialog.exec() == QDialog::Accepted;
        }
        // Cancelled, the dialog has put the image values back: the display follows either way.
        ShareDisplayDefaults(*GdGlobal);
        if (accepted) {
            // The settings are shared before the viewer loads them, so that it reads the new
            // values.
            ShareProgramSettings(*GdSettings, *GdGlobal);
            window_.ViewerHost().LoadSettings();
        }
        // Repainted after a cancel too, because the test buttons may have left the windows drawn
        // with values that no longer hold.
        window_.InvalidateImageWindows();
        return accepted;
    }

private:
    TObWindow& window_;
};

}  // namespace

// The result owns Others and hands it the requests it does not handle itself.
std::unique_ptr<ILaterServices> MakeAppSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TAppSettingsServices>(Window, std::move(Others));
}

}  // namespace orbenta
