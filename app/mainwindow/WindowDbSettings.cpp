#include "app/mainwindow/WindowDbSettings.h"

#include <memory>
#include <string>
#include <utility>

#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/GlobalData.h"
#include "platform/rtl/IniFiles.h"
#include "settings_ui/database/ConfigDbForm.h"

namespace orbenta {

namespace {

class TDbSettingsServices : public TForwardingServices {
public:
    TDbSettingsServices(TObWindow& Window, TObAppCoreLinked& Core, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window), core_(Core)
    {
    }

    TDbSettingsAnswer RunDbSettingsDialog() override
    {
        if (!Gd || !GdSettings || !GdGlobal) return {};
        TConfigDbContext context;
        // Fixed for the dialog: the option pages need the open database.
        context.DatabaseOpen = core_.GetStage() >= StageDbOpen;
        context.Factories = core_.GetFactoryList();
        context.Controller = core_.GetDbController();
        context.Gd = Gd.get();
        context.Settings = GdSettings.get();
        context.Shared = GdGlobal.get();
        TConfigDbForm form(&window_, context);
        form.OnHelp = [](const std::string& Keyword) { ProgramHelp().ShowKeyword(Keyword); };
        if (form.exec() != QDialog::Accepted) return {};
        if (context.DatabaseOpen && ObSettingsMgr != nullptr) {
            const std::unique_ptr<TCustomIniFile> workplace = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_WORKPLACE);
            window_.UpdateWorkstationButton(workplace->ReadBool("Options", "WorkstationsVisible", false));
        }
        return {true, form.AnyChange()};
    }

private:
    TObWindow& window_;
    TObAppCoreLinked& core_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakeDbSettingsServices(TObWindow& Window, TObAppCoreLinked& Core,
                                                       std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TDbSettingsServices>(Window, Core, std::move(Others));
}

}  // namespace orbenta
