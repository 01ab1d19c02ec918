/*
 * Lets the main window scan through the program's single TWAIN manager and stores what arrives
 * with the open patient. Menu clicks go to commands_ with an index into the definitions. A scan
 * started through TTwainScanManager sets the acquisition time, binds the handlers, takes a hold on
 * the patient and then starts; images come back through OnImage to StoreScannedImage(). Input form
 * scans use the same manager with their own OnImage, so the handlers have to be bound again for
 * the next scan of the main window.
 */
#include "app/mainwindow/WindowScanning.h"

#include <QAction>
#include <QCheckBox>
#include <QIcon>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

#include <exception>
#include <functional>
#include <stdexcept>

#include "app/images/NewImageStore.h"
#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/WindowCommands.h"
#include "foundation/settings/ProgramSettings.h"
#include "capture/scan/Ob3TwainManager.h"
#include "capture/scan/ScannerDefForm.h"
#include "capture/scan/ScannerDefs.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "model/fields/PocketIndex.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"

namespace orbenta {

namespace {

// The definitions of a usage as the engine keeps them; the program's list owns them.
std::vector<TScannerDef*> DefsOf(int32_t Usage)
{
    // Any usage other than documents gets the main window's definitions.
    return GetScannerDefsForUsage(Usage == ScanUsageDocuments ? ScanUsageDocumentView : ScanUsageMainWindow);
}

// A drop-down menu of the definitions' captions on Action, each item running Click with its
// index; a click on the button itself only drops it down. None (and no menu) for Count below 2.
void SetScanDropDown(QAction* Action, const std::vector<TScannerDef*>& Defs, const std::function<void(int32_t)>& Click)
{
    if (Action == nullptr) return;
    if (QMenu* old = Action->menu()) {
        Action->setMenu(nullptr);
        // Deletion is deferred to the event loop, so a rebuild triggered from this menu does not
        // destroy it while its own signal is still running.
        old->deleteLater();
    }
    // With one definition the tooltip names it. With none or several it is cleared, which also
    // removes the caption of an earlier build.
    Action->setToolTip(Defs.size() == 1 ? QString::fromStdString(FormatScannerDefCaption(*Defs.front())) : QString());
    QToolButton::ToolButtonPopupMode mode = QToolButton::DelayedPopup;
    if (Defs.size() > 1) {
        // The menu has no parent and setMenu() does not take ownership; the next rebuild releases
        // it through the branch above.
        auto* menu = new QMenu;
        for (size_t i = 0; i < Defs.size(); ++i) {
            QAction* item = menu->addAction(QIcon::fromTheme(CommandIconName("ScannerBtn")),
                                            QString::fromStdString(FormatScannerDefCaption(*Defs[i])));
            // The index is a position in the list at build time, so the menus must be rebuilt
            // whenever the definitions change, as ScannerDefsChanged() does.
            const auto index = static_cast<int32_t>(i);
            QObject::connect(item, &QAction::triggered, menu, [Click, index] { Click(index); });
        }
        Action->setMenu(menu);
        mode = QToolButton::InstantPopup;
    }
    // The popup mode belongs to the tool buttons showing the action, not to the action, so it is
    // set on each of them and also reset when the menu has gone.
    for (QObject* shown : Action->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(shown)) button->setPopupMode(mode);
}

}  // namespace

// The main window's scan manager: the program's scan engine started with the definition of the
// name and usage, the acquisition time kept for the images it delivers.
class TTwainScanManager : public IScanManager {
public:
    explicit TTwainScanManager(TWindowScanning& Scanning) : scanning_(Scanning) {}
    void Scan(const TScannerDefinition& Definition, TDateTime AcquisitionTime) override
    {
        for (const TScannerDef* def : DefsOf(Definition.Usage)) {
            if (def->Name != Definition.Name) continue;
            // Set before the start because StoreScannedImage() reads it when an image arrives.
            scanning_.acquisitionTime_ = AcquisitionTime;
            // The profile dialog's test scans or the input form may have taken the images since.
            scanning_.BindScanImages();
            // The scan works on the open patient until its transfer ends or the source goes.
            TObWindow& window = scanning_.window_;
            // Taken before the start, since the state handler may already release it while
            // StartScanWithDef() runs; a hold taken afterwards could miss that release.
            scanning_.hold_ = window.TakePatientHold("Scanner");
            TOb3TwainManager& manager = TOb3TwainManager::Instance();
            StartScanWithDef(manager, *def, &window);
            // If the source did not get as far as being enabled, no transfer will end the hold, so
            // it is dropped at once.
            if (manager.State() < TTwainState::tsSourceEnabled) scanning_.hold_.reset();
            return;
        }
    }

private:
    TWindowScanning& scanning_;
};

// Turns the notebook's page index into the pocket index for a new image. Page 5 gives the document
// class, which also turns on the gray reduction in StoreScannedImage(); page 0 and unknown pages
// give PocketIndexNotComputed.
int32_t ScannedPocketIndexOfViewMode(int32_t ViewMode)
{
    switch (ViewMode) {
    case 1: return 0;
    case 2: return 10000;
    case 3: return 21000;
    case 4: return 22000;
    case 5: return PocketClassDocument;
    default: return PocketIndexNotComputed;
    }
}

TWindowScanning::TWindowScanning(TObWindow& Window, TAcquisitionCommands& Commands)
    : window_(Window), commands_(Commands)
{
}

TWindowScanning::~TWindowScanning()
{
    if (TOb3TwainManager* manager = TOb3TwainManager::FindInstance()) {
        // The handlers capture this object and the manager can outlive it, so they are removed
        // here.
        manager->OnImage = nullptr;
        manager->OnStateChange = nullptr;
    }
}

void TWindowScanning::LoadScannerDefs()
{
    orbenta::LoadScannerDefs();
    BuildScanMenu();
}

void TWindowScanning::BuildScanMenu()
{
    LogGeneral("Loading scan profiles to view", 1);
    const std::vector<TScannerDef*> images = DefsOf(ScanUsageImages);
    if (QMenu* menu = window_.findChild<QMenu*>("ScanMenu")) {
        // Clearing deletes the old items together with their connections, so repeated builds do
        // not run a click twice.
        menu->clear();
        for (size_t i = 0; i < images.size(); ++i) {
            QAction* item = menu->addAction(QIcon::fromTheme(CommandIconName("ScannerBtn")),
                                            QString::fromStdString(FormatScannerDefCaption(*images[i])));
            const auto index = static_cast<int32_t>(i);
            QObject::connect(item, &QAction::triggered, &window_, [this, index] { commands_.ScanMenuItemClick(index); });
        }
    }
    SetScanDropDown(window_.findChild<QAction*>("ScannerBtn"), images,
                    [this](int32_t Index) { commands_.ScanMenuItemClick(Index); });
    SetScanDropDown(window_.findChild<QAction*>("DocScanBtn"), DefsOf(ScanUsageDocuments), [this](int32_t Index) {
        // The box is looked up at the click, not at the build, so its state at that moment counts;
        // a missing box means not asking.
        const auto* askDate = window_.findChild<QCheckBox*>("DocAskDateCk");
        commands_.DocScanItemClick(Index, askDate != nullptr && askDate->isChecked());
    });
}

std::vector<TScannerDefinition> TWindowScanning::ScannerDefinitions(int32_t Usage) const
{
    std::vector<TScannerDefinition> definitions;
    // Passes on just name and usage; Scan() finds the full definition again from these two.
    for (const TScannerDef* def : DefsOf(Usage)) definitions.push_back({def->Name, Usage});
    return definitions;
}

std::unique_ptr<IScanManager> TWindowScanning::CreateScanManager() { return std::make_unique<TTwainScanManager>(*this); }

void TWindowScanning::BindScanImages()
{
    TOb3TwainManager& manager = TOb3TwainManager::Instance();
    manager.OnImage = [this](THvxTwainManager&, HGLOBAL Dib) { StoreScannedImage(Dib); };
    // A rise from a lower state to tsSourceEnabled meets neither test and leaves the hold alone;
    // falling back to it from a higher state ends the hold.
    manager.OnStateChange = [this](THvxTwainManager&, TTwainState Old, TTwainState New) {
        // A source kept open waits for the next scan: the hold ends with each transfer.
        if (New < TTwainState::tsSourceEnabled || (Old > TTwainState::tsSourceEnabled && New == TTwainState::tsSourceEnabled))
            hold_.reset();
    };
}

void TWindowScanning::Close()
{
    if (TOb3TwainManager* manager = TOb3TwainManager::FindInstance())
        manager->CloseToState(TTwainState::tsSourceMgrLoaded);
}

std::vector<std::string> TWindowScanning::ScannerDefCaptions() const
{
    std::vector<std::string> captions;
    const TObjStringList& list = ScannerDefList();
    // Lists all definitions whatever their usage, in the order of ScannerDefList().
    for (int i = 0; i < list.Count(); ++i)
        captions.push_back(FormatScannerDefCaption(*static_cast<const TScannerDef*>(list.Objects(i))));
    return captions;
}

int32_t TWindowScanning::AddScannerDef(QWidget* Dialog)
{
    const int32_t row = AddScannerDefByDialog(Dialog);
    // A negative row means the dialog changed nothing, so saving and rebuilding are skipped.
    if (row >= 0) ScannerDefsChanged();
    return row;
}

int32_t TWindowScanning::EditScannerDef(QWidget* Dialog, int32_t Row)
{
    const int32_t row = EditScannerDefByDialog(Dialog, Row);
    if (row >= 0) ScannerDefsChanged();
    return row;
}

void TWindowScanning::DeleteScannerDef(int32_t Row)
{
    orbenta::DeleteScannerDef(Row);
    ScannerDefsChanged();
}

void TWindowScanning::SelectDefaultScanner(QWidget* Dialog) { TOb3TwainManager::Instance().SelectSource(Dialog); }

std::vector<std::string> TWindowScanning::InputFormScanProfiles() const
{
    std::vector<std::string> captions;
    // Same call and order as in StartInputFormScan(), so a caption's position is the Index to pass
    // there.
    for (const TScannerDef* def : GetScannerDefsForUsage(ScanUsageInputForm))
        captions.push_back(FormatScannerDefCaption(*def));
    return captions;
}

bool TWindowScanning::StartInputFormScan(int32_t Index, TScanReceiver Receiver)
{
    const std::vector<TScannerDef*> defs = GetScannerDefsForUsage(ScanUsageInputForm);
    // The negative test comes first; cast to size_t, -1 would become a huge number.
    if (Index < 0 || static_cast<size_t>(Index) >= defs.size()) return false;
    TOb3TwainManager& manager = TOb3TwainManager::Instance();
    // Replaces the main window's image handler. The handle is not freed here but goes to Receiver
    // with the source's name.
    manager.OnImage = [Receiver = std::move(Receiver)](THvxTwainManager& Sender, HGLOBAL Dib) {
        Receiver(Dib, Sender.SourceName);
    };
    StartScanWithDef(manager, *defs[static_cast<size_t>(Index)], &window_);
    return true;
}

void TWindowScanning::EndInputFormScans()
{
    TOb3TwainManager* manager = TOb3TwainManager::FindInstance();
    if (manager == nullptr) return;
    // Removed before closing, so an image arriving during the close no longer reaches the
    // receiver. The source itself stays open, unlike after Close().
    manager->OnImage = nullptr;
    manager->CloseToState(TTwainState::tsSourceOpen);
}

void TWindowScanning::ScannerDefsChanged()
{
    SaveScannerDefs();
    BuildScanMenu();
}

// Takes over Dib: the early exits free it, and otherwise it is handed to InsertPhotoFromDib().
void TWindowScanning::StoreScannedImage(HGLOBAL Dib)
{
    if (!window_.IsPatientOpen()) {
        GlobalFree(Dib);
        return;
    }
    // The page shown when the image arrives decides, not the one shown when the scan began.
    const int32_t pocketIndex = ScannedPocketIndexOfViewMode(window_.MainNotebook()->currentIndex());
    try {
        // A gray document page keeps 16 levels, as documents are stored.
        if (pocketIndex == PocketClassDocument && DibHandleBitCount(Dib) == 8 && DibHandleIsGrayScale(Dib)) {
            // Goes from 8 to 4 bits per pixel, 256 to 16 levels, in a new handle. The old one is
            // freed after success, so Dib names one live handle throughout and the catch block can
            // free it in either case.
            HGLOBAL fewer = DibConvertToGrayBits(Dib, 4);
            if (fewer == nullptr) throw std::runtime_error("the page could not be reduced to 16 gray levels");
            GlobalFree(Dib);
            Dib = fewer;
        }
    } catch (const std::exception& e) {
        GlobalFree(Dib);
        AppMessageDlg(std::string("Fatal exception error processing scanned image: ") + e.what(), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    const TPatientData& patient = window_.CurrentPatient();
    const std::string source = TOb3TwainManager::Instance().SourceName;
    LogTwainImport(window_.CurrentClinic().ClinicID, TLogPatient{patient.PatientID, patient.PatientSrcID}, source);
    InsertPhotoFromDib(window_.ImageHost(), Dib, StoredFormatDib2, pocketIndex, acquisitionTime_, {}, {},
                       "scanned image", MainSettings().OpenDefViewWhenAcquiring);
}

}  // namespace orbenta
