/*
 * Runs the database settings dialog on the program's records and answers whether it was accepted
 * and whether anything changed. RunDbSettingsDialog gathers the records, storage backends and
 * controller into a context and, where a plug-in manager exists, adds a directory host for the
 * Active Directory page. That host lists, loads and configures plug-ins, with their configuration
 * kept in the settings manager, and lets the user browse for a domain. After OK, the workstation
 * button is brought in line with the stored option.
 */
#include "app/mainwindow/WindowDbSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/roles/directory/AdPluginManager.h"
#include "app/roles/directory/AdsiMgr.h"
#include "app/roles/ui/DirectoryPickDlg.h"
#include "foundation/settings/GdCommonSettings.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/SessionData.h"
#include "platform/win/MessageDialog.h"
#include "platform/rtl/IniFiles.h"
#include "settings_ui/database/ConfigDbForm.h"

namespace orbenta {

namespace {

// The program's directory plug-in manager and its session, for the dialog's Active Directory page.
class TDbDirectoryHost : public IDbDirectoryHost {
public:
    TDbDirectoryHost(TAdPlugInManager& Plugins, ISessionData* Session) : plugins_(Plugins), session_(Session) {}

    std::vector<TPlugin> Plugins() override
    {
        std::vector<TPlugin> plugins;
        // The folder is read at each call; a plug-in's index comes from its file name and not from
        // its place in the list.
        for (const std::string& name : AdPluginFileNames(plugins_.Folder()))
            plugins.push_back({name, AdPluginIndexFromName(name)});
        return plugins;
    }
    // Index 0 stands for no stored configuration: the plug-in manager gets an empty text and the
    // settings are not read.
    void LoadPlugin(int32_t Index) override { plugins_.LoadPlugin(Index, Index != 0 ? StoredConfig(Index) : ""); }
    void ConfigurePlugin(QWidget* Owner) override
    {
        const int32_t index = plugins_.PluginNumber();
        std::string config = index != 0 ? StoredConfig(index) : std::string();
        // The text goes in as stored and comes back edited. An answer of 0 ends here and leaves
        // the stored configuration as it was.
        if (plugins_.Configure(Owner, config) != 0) return;
        auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr);
        // Raised instead of returning quietly, because the user has just confirmed a configuration
        // that would otherwise be lost without notice.
        if (settings == nullptr) throw Exception("The plug-in's configuration cannot be stored: no settings");
        WriteAdPluginConfig(*settings, index, config);
    }
    bool CanonicalName(const std::string& Dn, std::string& Canonical, std::string& Error) override
    {
        // Error is written only on failure, so the caller must look at the result first.
        if (CanonicalNameOfDn(Dn, Canonical)) return true;
        Error = "not a distinguished name";
        return false;
    }
    bool InDomain() override
    {
        // A cast of a null pointer gives null, so a missing session and one of another kind both
        // count as outside a domain.
        const auto* session = dynamic_cast<const TSessionData*>(session_);
        return session != nullptr && session->InDomain();
    }
    // The domain the computer belongs to is asked with the user's Kerberos ticket.
    bool BrowseDomain(QWidget* Owner, std::string& DomainDn) override
    {
        // The connection belongs to this call alone and ends with it, whichever way the method
        // returns.
        TAdsiMgr directory;
        auto cfg = std::make_unique<TAdsiConnectCfg>();
        cfg->Path = session_->GetEffectiveDomainName();
        cfg->SaslMech = "GSSAPI";
        directory.Connect(std::move(cfg));
        if (!directory.Connected()) {
            ShowErrorMsg("Cannot connect to the directory: " + directory.LastError());
            return false;
        }
        std::string domain;
        // DomainDn is written only after a choice; a failed connection or a cancelled browse
        // leaves the caller's value untouched.
        if (BrowseDomainTree(directory, Owner, domain) != 0) return false;
        DomainDn = DomainDnOf(domain);
        return true;
    }

private:
    static std::string StoredConfig(int32_t Index)
    {
        // Settings managers of another kind cannot be read here; the plug-in then starts with an
        // empty configuration.
        auto* settings = dynamic_cast<TObSettingsMgr*>(ObSettingsMgr);
        return settings != nullptr ? ReadAdPluginConfig(*settings, Index) : std::string();
    }

    TAdPlugInManager& plugins_;
    ISessionData* session_;
};

class TDbSettingsServices : public TForwardingServices {
public:
    TDbSettingsServices(TObWindow& Window, TObAppCoreLinked& Core, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window), core_(Core)
    {
    }

    TDbSettingsAnswer RunDbSettingsDialog() override
    {
        // The empty answer means not accepted and nothing to reopen; the same is returned after a
        // cancel.
        if (!Gd || !GdSettings || !GdGlobal) return {};
        TConfigDbContext context;
        // Fixed for the dialog: the option pages need the open database.
        context.DatabaseOpen = core_.GetStage() >= StageDbOpen;
        context.Factories = core_.GetFactoryList();
        context.Controller = core_.GetDbController();
        context.Gd = Gd.get();
        context.Settings = GdSettings.get();
        context.Shared = GdGlobal.get();
        context.Common = GdCommonSettings;
        // Declared outside the condition and before the form, because the context keeps a pointer
        // to it that must stay valid while the form runs. It stays empty when the core has no
        // plug-in manager of this kind, and the context then gets no directory.
        std::optional<TDbDirectoryHost> directory;
        if (auto* plugins = dynamic_cast<TAdPlugInManager*>(core_.DirectoryPlugins())) {
            directory.emplace(*plugins, core_.GetSessionData());
            context.Directory = &*directory;
        }
        TConfigDbForm form(&window_, context);
        form.OnHelp = [](const std::string& Keyword) { ProgramHelp().ShowKeyword(Keyword); };
        if (form.exec() != QDialog::Accepted) return {};
        // This uses the state noted before the dialog opened, as the workplace group is read from
        // the database. An option that was never stored reads as false.
        if (context.DatabaseOpen && ObSettingsMgr != nullptr) {
            const std::unique_ptr<TCustomIniFile> workplace = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_WORKPLACE);
            window_.UpdateWorkstationButton(workplace->ReadBool("Options", "WorkstationsVisible", false));
        }
        // The change flags are read while the form still exists; accepting without a change gives
        // true and false.
        return {true, form.AnyChange()};
    }

private:
    TObWindow& window_;
    TObAppCoreLinked& core_;
};

}  // namespace

// Window and Core are kept by reference and must outlive the result, which takes over Others.
std::unique_ptr<ILaterServices> MakeDbSettingsServices(TObWindow& Window, TObAppCoreLinked& Core,
                                                       std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TDbSettingsServices>(Window, Core, std::move(Others));
}

}  // namespace orbenta
