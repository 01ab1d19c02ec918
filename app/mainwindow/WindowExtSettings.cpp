/*
 * Answers the request for the external programs dialog and passes other settings dialogs on to the
 * wrapped set of services.
 */
#include "app/mainwindow/WindowExtSettings.h"

#include <string>
#include <utility>

#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowCommandHosts.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowExtensions.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/ProgramSettings.h"
#include "settings_ui/external/ConfigExtForm.h"

namespace orbenta {

namespace {

class TExtSettingsServices : public TForwardingServices {
public:
    TExtSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window)
    {
    }

    bool RunSettingsDialog(TSettingsDialog Dialog) override
    {
        // The form takes both settings objects by reference, so both must exist before they are
        // dereferenced below. If either is missing, even the External request goes to the wrapped
        // set.
        if (Dialog != TSettingsDialog::External || !GdSettings || GdCommonSettings == nullptr)
            return others_->RunSettingsDialog(Dialog);
        TConfigExtHost host;
        host.ShowHelp = [](const std::string& Keyword) { ProgramHelp().ShowKeyword(Keyword); };
        // The window's extensions are looked up when the form calls this, not when the dialog is
        // built.
        host.ApplyExternalLinkSettings = [this] { window_.Components().Commands().Extensions().ApplyExternalLinkSettings(); };
        TConfigExtForm form(&window_, *GdSettings, *GdCommonSettings, std::move(host));
        // True only when the dialog was accepted; cancelling or closing it gives false.
        return form.exec() == QDialog::Accepted;
    }

private:
    TObWindow& window_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakeExtSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TExtSettingsServices>(Window, std::move(Others));
}

}  // namespace orbenta
