/*
 * Answers the Communication request of the settings command with its dialog, run modally on the
 * program settings and the window's database controller, and passes other requests to the services
 * it wraps.
 */
#include "app/mainwindow/WindowComSettings.h"

#include <string>
#include <utility>

#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/settings/ProgramSettings.h"
#include "settings_ui/communication/ConfigComForm.h"

namespace orbenta {

namespace {

class TComSettingsServices : public TForwardingServices {
public:
    TComSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window)
    {
    }

    bool RunSettingsDialog(TSettingsDialog Dialog) override
    {
        // The dialog edits the program settings in place, so before they exist the request is left
        // to the wrapped services.
        if (Dialog != TSettingsDialog::Communication || !GdSettings) return others_->RunSettingsDialog(Dialog);
        TConfigComForm form(&window_, *GdSettings, window_.Controller(),
                            [](const std::string& Keyword) { ProgramHelp().ShowKeyword(Keyword); });
        // True means the user closed the dialog with OK; a cancel and a closed window both give
        // false.
        return form.exec() == QDialog::Accepted;
    }

private:
    TObWindow& window_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakeComSettingsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TComSettingsServices>(Window, std::move(Others));
}

}  // namespace orbenta
