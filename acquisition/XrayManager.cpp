/*
 * Connects the program to X-ray acquisition by keeping three things in step: the cache of module
 * descriptions, the module manager that works on it, and a pointer to the input form while one is
 * open. Initialize builds cache and manager and may run again; Finalize only shuts the modules
 * down and leaves both objects in place. Each way of opening a form ends in RunForm, which blocks
 * in its own event loop until the form has closed. Other calls can arrive through that loop
 * meanwhile, so the methods that serve the form test inputForm_ first.
 */
#include "acquisition/XrayManager.h"

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <exception>
#include <set>
#include <utility>

#include "acquisition/config/StoredBinding.h"
#include "acquisition/config/filedlg/XrayConfigDlg.h"
#include "acquisition/config/ui/XrayConfigSqlDlg.h"
#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "acquisition/loader/MxModulesCache.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/InformImages.h"
#include "acquisition/ui/XrayHost.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Format.h"

namespace orbenta {

// Keeps only a reference, so Host has to outlive this object. Cache and manager do not exist until
// Initialize.
TXrayManager::TXrayManager(IXrayHost& Host) : host_(Host) {}

TXrayManager::~TXrayManager()
{
    // The manager goes first because it was given a plain pointer to the cache in Initialize; the
    // reverse order would leave that pointer dangling while the manager is destroyed.
    moduleManager_.reset();
    cache_.reset();
}

// The open form is looked for before the patient is, so raising it needs neither a patient nor a
// manager. The configuration is selected before RunForm, which takes the manager but no index.
void TXrayManager::ShowInputForm(int32_t Mode, int32_t InformIndex, const std::string& PendingToothText)
{
    if (inputForm_ != nullptr) {
        inputForm_->raise();
        inputForm_->activateWindow();
        return;
    }
    if (!host_.IsPatientOpen() || !moduleManager_) return;
    moduleManager_->SelectInform(InformIndex < 0 ? 0 : InformIndex);
    RunForm(*moduleManager_, Mode, false, PendingToothText);
}

// Unlike ShowInputForm this asks for no open patient and selects no configuration: Manager is used
// as the caller prepared it. With a form already open the call returns without raising it, as
// inputForm_ can track only one.
void TXrayManager::ShowSettingsForm(TMxXRayModuleManager& Manager)
{
    if (inputForm_ != nullptr) return;
    RunForm(Manager, TInputFormMx::omNormal, true, {}, true);
}

void TXrayManager::ShowTestForm(TMxXRayModuleManager& Manager)
{
    if (inputForm_ != nullptr) return;
    RunForm(Manager, TInputFormMx::omNormal, true, {});
}

// Manager need not be moduleManager_, and it must stay alive until this returns, because it is
// told of the closing after the form is gone. An exception is shown here and not passed on, and
// the two calls at the end run in that case too.
void TXrayManager::RunForm(TMxXRayModuleManager& Manager, int32_t Mode, bool SavingDisabled,
                           const std::string& PendingToothText, bool SettingsMode)
{
    try {
        // QPointer turns null by itself when the form is destroyed. The test before the loop and
        // the delete after it rely on this if the form goes away while it is shown.
        QPointer<TInputFormMx> form = new TInputFormMx(host_.MainWindow(), SavingDisabled, Manager, Mode, host_);
        inputForm_ = form;
        // This callback is the only place that leads to inputForm_ becoming null again, so it is
        // set before anything can close the form.
        form->OnDestroyed = [this] { InputFormClosed(); };
        form->PendingToothText = PendingToothText;
        if (SettingsMode) form->EnterSettingsMode();
        if (OnInputFormState) OnInputFormState(true);
        // The request is moved out of the members as it is handed over, so it is served once.
        // Without a pending import the form gets an empty name and false.
        form->SetNntImportRequest(std::exchange(nntImportFile_, {}), std::exchange(nntImportPending_, false));
        // A form may close while it is being shown (events run then): the modal loop runs only
        // for a form still shown, so that it can never wait for a form that is gone.
        QEventLoop loop;
        QObject::connect(form, &QDialog::finished, &loop, &QEventLoop::quit);
        form->setWindowModality(Qt::ApplicationModal);
        form->show();
        if (form && form->isVisible()) loop.exec(QEventLoop::DialogExec);
        delete form.data();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    Manager.InputFormClosed();
    host_.RestoreStayOnTop();
}

void TXrayManager::RunNntImport(const std::string& Location)
{
    // Both members are set before the branch, since HandleNntImport and RunForm take the request
    // from them and not from an argument.
    nntImportFile_ = Location;
    nntImportPending_ = true;
    if (inputForm_ != nullptr)
        HandleNntImport();
    else
        ShowInputForm(0, 0);
    // ShowInputForm may return without opening a form, for instance when no patient is open.
    // Clearing here keeps the unused request from reaching a form opened later for something else.
    nntImportFile_.clear();
    nntImportPending_ = false;
}

void TXrayManager::HandleNntImport()
{
    if (inputForm_ == nullptr) return;
    LogDevice("XrayManager.HandleNntImport", llInfo);
    inputForm_->SetNntImportRequest(std::exchange(nntImportFile_, {}), std::exchange(nntImportPending_, false));
}

void TXrayManager::StartAuto2DImport(const std::string& DeviceID)
{
    if (inputForm_ != nullptr) inputForm_->StartAuto2DImport(DeviceID);
}

void TXrayManager::StopAuto2DImport()
{
    if (inputForm_ != nullptr) inputForm_->StopAuto2DImport();
}

void TXrayManager::InputFormClosed()
{
    // Cleared before the callback, so a listener that asks HasInputForm gets an answer that agrees
    // with the false it is passed.
    inputForm_ = nullptr;
    if (OnInputFormState) OnInputFormState(false);
    host_.AutoReplicate();
}

void TXrayManager::Initialize()
{
    host_.ShowStatusText(" " + GetLangStr(1582) + "...");
    // The cache is made once, and a loaded one is not refreshed below. Running Initialize again
    // therefore does not pick up new modules, which is why RunDbConfigurationDialog refreshes the
    // cache itself.
    if (!cache_)
        cache_ = std::make_unique<TMxModulesCache>(nullptr, static_cast<TObHandle>(host_.MainWindow()), host_.ModuleLink());
    const TProgramSettings& settings = host_.Settings();
    if (!cache_->Loaded()) cache_->Refresh(settings.MxDriverPath);
    if (!moduleManager_) moduleManager_ = std::make_unique<TMxXRayModuleManager>(&settings);
    moduleManager_->ModulesCache = cache_.get();
    moduleManager_->Session = host_.Session();
    moduleManager_->IsUserInGroup = IsUserInSystemGroup;
    // Asks the host at each call, so the manager does not work on a storage fetched earlier.
    moduleManager_->DbXraySettings = [this] { return host_.DbXraySettings(); };
    moduleManager_->LoadXrayConfiguration();
    host_.ShowStatusText("");
}

void TXrayManager::Finalize()
{
    if (moduleManager_) moduleManager_->ShutdownXrayModules();
}

bool TXrayManager::RunDbConfigurationDialog()
{
    const IntfPtr<IO3DbMxSettingsConnection> storage = host_.DbXraySettings();
    if (!storage) return false;
    // Makes sure that cache and manager exist, as both are dereferenced below.
    if (!moduleManager_) Initialize();
    Finalize();
    try {
        // The practice's locations, clients and computers are the administrator's files.
        TXrayConfigSqlSources sources{storage, *cache_, *moduleManager_, SystemFolderPath(TSystemFolder::AdminConfig),
                                      {}, {}, [this](int32_t HelpContext) { host_.ShowHelp(HelpContext); },
                                      [this](TMxXRayModuleManager& Manager) { ShowSettingsForm(Manager); },
                                      &host_.Settings(), host_.Session()};
        TXrayConfigSqlDlg dialog(std::move(sources), host_.MainWindow());
        dialog.Execute();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    // Devices configured in the dialog loaded their modules; they go before the refresh unloads
    // the libraries that hold them.
    Finalize();
    // Modules installed or changed meanwhile are what the new configuration may name.
    cache_->Refresh(host_.Settings().MxDriverPath);
    // Reached after a failed dialog as well, since its exception was shown above; otherwise the
    // modules would stay shut down.
    Initialize();
    return true;
}

void TXrayManager::RunFileConfigurationDialog(const std::function<void()>& UpdateXrayButtons)
{
    if (!moduleManager_) Initialize();
    try {
        const TProgramSettings& settings = host_.Settings();
        TXrayConfigDlg dialog({*moduleManager_, *cache_, settings,
                               [this](TMxXRayModuleManager& Manager) { ShowTestForm(Manager); }, UpdateXrayButtons,
                               [this](int32_t HelpContext) { host_.ShowHelp(HelpContext); }},
                              host_.MainWindow());
        dialog.ShowForLocation(cache_->ModuleFolder());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TXrayManager::ApplicationActivated()
{
    if (inputForm_ != nullptr) inputForm_->ApplicationActivated();
}

void TXrayManager::SessionChanged()
{
    if (moduleManager_) moduleManager_->SessionChanged = true;
}

void TXrayManager::NotifyInputForm()
{
    if (inputForm_ != nullptr) inputForm_->UpdateCaption();
}

void TXrayManager::BroadcastPatientClosed() { Broadcast(false); }
void TXrayManager::BroadcastPatientOpened() { Broadcast(true); }

void TXrayManager::Broadcast(bool Opened)
{
    if (!moduleManager_) return;
    std::set<std::string> told;
    for (int i = 0; i < TMxXRayModuleManager::InformCount; ++i) {
        const TInformConfig& config = moduleManager_->GetInformConfig(i);
        // Two configurations may name one module: with 0 and 2 both enabled for module A, the
        // insert fails at 2 and A is told once. The tests before the insert keep a disabled
        // configuration from blocking an enabled one of the same module.
        if (!config.Enabled || config.ModuleName.empty() || !told.insert(config.ModuleName).second) continue;
        const IntfPtr<IXRayModule> module = moduleManager_->FindModuleByName(config.ModuleName);
        if (!module) continue;
        try {
            if (Opened) module->PatientOpened();
            else module->PatientClosed();
        } catch (const std::exception& e) {
            ShowErrorMsg(Format(Opened ? "Exception in PatientOpened (MxModule=%s): %s"
                                       : "Exception in PatientClosed (MxModule=%s): %s",
                                config.ModuleName, std::string(e.what())));
        }
    }
}

bool TXrayManager::IsInformAvailable(int32_t Index) const
{
    return moduleManager_ && moduleManager_->IsInformConfigured(Index);
}

std::string TXrayManager::GetInformCaption(int32_t Index) const
{
    return moduleManager_ ? moduleManager_->GetInformCaption(Index) : GetLangStr(206);
}

bool TXrayManager::SaveImage(const TConfigLinkImage& Image)
{
    // Comes before the data test, so without a form it is the host that decides about an empty
    // image.
    if (inputForm_ == nullptr) return host_.StoreHandedOverImage(Image);
    if (Image.Data == nullptr || Image.Size == 0) return false;
    TMxImageRecord record;
    MxInitImageRecord(record);
    // The form gets a copy in a block of its own, so Image.Data need only stay valid during this
    // call.
    record.Memory = MxBlockAlloc(Image.Size);
    if (record.Memory == nullptr) return false;
    std::memcpy(MxBlockLock(record.Memory), Image.Data, Image.Size);
    MxBlockUnlock(record.Memory);
    record.MemorySize = static_cast<int64_t>(Image.Size);
    record.Format = Image.Kind == ConfigLinkImageDib ? MxFormatDib : MxFormatImageFile;
    record.PixelSizeX = record.PixelSizeY = Image.PixelSize;
    // A PixelSize of 0.05 goes into both directions with this flag false; 0 or less sets the flag.
    record.PixelSizeFromBitmap = Image.PixelSize <= 0;
    record.AcquisitionTime = Image.CreatedTime;
    MxSetText(record.ToothPosition, Image.ToothCodes);
    MxSetText(record.Notes, Image.Notes);
    try {
        inputForm_->NewImage(nullptr, record);
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error processing acquired image: ") + e.what());
        return false;
    }
    return true;
}

bool TXrayManager::AddImageToInputForm(HGLOBAL& Block, int32_t Format, const std::string& ToothPosition, TDateTime Date)
{
    if (inputForm_ == nullptr) return false;
    // The caller's handle is nulled as it is passed on, so it cannot be freed twice. On the false
    // return above it is untouched and still the caller's.
    inputForm_->AcceptXrayImageMulti(std::exchange(Block, nullptr), nullptr, Date, "", ToothPosition, "", Format, 0, 0,
                                     1.0, 0, 0, false);
    return true;
}

void TXrayManager::UpdateInputForm()
{
    if (inputForm_ != nullptr) inputForm_->UpdatePasteCommands();
}

}  // namespace orbenta
