/*
 * Keeps the toolbar buttons that start video drivers, in one list per settings scope, and stands
 * between those drivers and the host program. A click runs Execute, which fetches the driver
 * through the manager, gives it its stored configuration and starts it with the manager as its
 * callback interface. Drivers obtained this way stay in usedDrivers_, the list the Signal methods
 * walk. Images come back through AddImage and changed settings through DriverClosed.
 * SetActive(true) has to come before AddToolbarButtons, and SetActive(false) lets go of the
 * drivers and buttons. Errors from drivers are mostly reported where they occur, so that they do
 * not pass through the driver or the event loop.
 */
#include "acquisition/packages/AcquisitionMgr.h"

#include <QAction>
#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <exception>

#include "acquisition/packages/CaughtException.h"
#include "acquisition/packages/DriverManager.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/values/HvxMemory.h"
#include "imaging/ui/BitmapHelpers.h"
#include "model/records/AcquisitionValues.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// A button's picture as stored (any writer of the database may have put it there); one beyond
// the pixel limit is logged and left out.
QImage BitmapFromMemory(IHvxMemory* Memory)
{
    // Memory that does not offer IHvxMemoryRtl, or is empty, gives a null QImage, which the
    // callers treat as "no picture".
    const IntfPtr<IHvxMemoryRtl> bytes = Supports<IHvxMemoryRtl>(Memory);
    if (!bytes || bytes->GetSize() <= 0) return {};
    try {
        return DecodeStoredPicture(bytes->GetData(), bytes->GetSize(), "BMP", "Tool button picture");
    } catch (const EImageTooLarge& e) {
        LogDatabase(e.Message, llInfo);
        return {};
    }
}

// A null image gives a memory object with nothing allocated instead of nullptr, so SaveToSettings
// can pass the result on without a check.
IntfPtr<IHvxMemory> MemoryOfBitmap(const QImage& Image)
{
    IntfPtr<IHvxMemoryRtl> memory = THvxMemoryRtl::Create();
    if (Image.isNull()) return memory;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "BMP");
    memory->Allocate(static_cast<int32_t>(bytes.size()));
    std::memcpy(memory->GetData(), bytes.constData(), static_cast<size_t>(bytes.size()));
    return memory;
}

// A window as the drivers receive it.
TObHandle HandleOf(QWidget* Window) { return static_cast<TObHandle>(Window); }

}  // namespace

// ---- tool buttons ----

TToolButtonInfo::~TToolButtonInfo() { delete Action.data(); }

// The texts are read before the picture and outside its try block, so an unreadable picture costs
// the button only its image: it stays usable and gets the default picture in the toolbar.
void TToolButtonInfo::LoadFromSettings(IPersistentValues& Values)
{
    DriverPackageFn = Values.GetString("DriverPackageFn", "");
    DriverID = Values.GetString("DriverID", "");
    DriverDescription = Values.GetString("DriverDescription", "");
    DriverSettingsID = Values.GetString("DriverSettingsID", "");
    DriverSettingsDescription = Values.GetString("DriverSettingsDescription", "");
    Image = QImage();
    try {
        const IntfPtr<IHvxMemory> picture = Values.GetMemory("ToolButtonImage");
        // An absent or empty picture is a normal state and is not logged; only bytes that are
        // there but do not decode count as an error.
        if (picture && picture->GetSize() > 0) {
            Image = BitmapFromMemory(picture.get());
            if (Image.isNull()) throw Exception("The button picture is no bitmap");
        }
    } catch (...) {
        Image = QImage();
        LogDatabase("Error in TToolButtonInfo.LoadFromSettings: " + CurrentExceptionText(), llInfo);
    }
}

void TToolButtonInfo::SaveToSettings(IPersistentValues& Values)
{
    Values.SetString("DriverPackageFn", DriverPackageFn);
    Values.SetString("DriverID", DriverID);
    Values.SetString("DriverDescription", DriverDescription);
    Values.SetString("DriverSettingsID", DriverSettingsID);
    Values.SetString("DriverSettingsDescription", DriverSettingsDescription);
    Values.SetMemory("ToolButtonImage", MemoryOfBitmap(Image).get());
}

// Runs whenever a button leaves its list, so dropping or clearing buttons also stops their video.
// The exception is caught because one that left a destructor would end the program.
TVideoToolButtonInfo::~TVideoToolButtonInfo()
{
    if (VideoDriver) {
        try {
            VideoDriver->StopVideo();
        } catch (...) {
            ShowErrorMsg(CurrentExceptionText());
        }
    }
}

// Checks everything that can fail before it touches the driver's settings: the driver exists, is a
// video driver, is not in use, and its configuration can be loaded. Each failure shows a message
// and leaves the button's driver members as they were.
void TVideoToolButtonInfo::Execute()
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    try {
        IntfPtr<IDriver> driver = Manager.GetUsedDriver(DriverPackageFn, DriverID, true, DriverDescription);
        if (!driver) return;
        IntfPtr<IVideoAcquireDriver> video = Supports<IVideoAcquireDriver>(driver);
        if (!video) {
            ShowErrorMsg("The button does not reference a video driver");
            return;
        }
        // IVideoAcquireDriver2 is optional; a driver without it cannot tell whether it is in use
        // and is started without this check.
        IntfPtr<IVideoAcquireDriver2> video2 = Supports<IVideoAcquireDriver2>(driver);
        if (video2 && video2->IsInUse()) {
            ShowErrorMsg(Format("The video driver '%s' is in use", DriverDescription));
            return;
        }
        const std::unique_ptr<TDriverSettings> configuration = TDriverSettings::Create();
        if (!Manager.Host().LoadDriverConfiguration(DriverSettingsID, Scope, *configuration)) {
            ShowErrorMsg(Format("Video driver configuration '%s' not found", DriverSettingsID));
            return;
        }
        const IntfPtr<IPersistentValues> settings = driver->GetDriverSettings();
        if (settings) {
            settings->Assign(configuration->Values().get(), false);
            // Clears the modified mark that loading may have set. DriverClosed stores the settings
            // only when they are marked modified, so from here on the mark stands for changes made
            // after the start.
            settings->SetModified(false);
        }
        // Kept before StartVideo, so that the destructor still calls StopVideo when the start
        // fails halfway.
        Driver = driver;
        VideoDriver = video;
        VideoDriver2 = video2;
        QWidget* window = Manager.Host().MainWindow();
        // The driver gets two windows, the top-level window first and then the host's main window
        // itself; both handles are null when the host has no window.
        video->StartVideo(HandleOf(window != nullptr ? window->window() : nullptr), HandleOf(window),
                          static_cast<IVideoAcquisitionMgr2*>(&Manager));
    } catch (...) {
        ShowErrorMsg(CurrentExceptionText());
        return;
    }
    // Reached only after a start without an exception, and outside the try block, so an exception
    // from the handler is not caught here.
    if (Manager.OnDriverStarted) Manager.OnDriverStarted(*this);
}

// Takes over the names and IDs from the configuration and the picture from the driver. The texts
// are overwritten first, so after a false result the button is only partly filled;
// RegisterDriverButtons and RefreshDriverButtons discard it then.
bool TVideoToolButtonInfo::FillFromDriver(const TDriverSettings& Configuration, IDriver& FromDriver)
{
    try {
        DriverPackageFn = Configuration.GetDriverPackageFn();
        DriverID = Configuration.GetDriverID();
        DriverDescription = Configuration.GetDriverDescription();
        DriverSettingsID = Configuration.GetSettingsID();
        DriverSettingsDescription = Configuration.GetSettingsDescription();
        Image = QImage();
        const IntfPtr<IPersistentValues> info = FromDriver.GetDriverInfo();
        // A driver without an info record still makes a valid button, just one without a picture
        // of its own.
        if (!info) return true;
        const std::unique_ptr<TVideoDriverInfo> driverInfo = TVideoDriverInfo::CreateFrom<TVideoDriverInfo>(info.get(), false, false);
        const std::unique_ptr<TVideoButtonDef> button =
            TVideoButtonDef::CreateFrom<TVideoButtonDef>(driverInfo->GetDefButton().get(), false, false);
        // The widths are tried in order of preference and the first picture that decodes wins: a
        // driver offering only 16 and 24 gets its 24 picture, even though 16 is available.
        for (const int32_t width : {20, 24, 16}) {
            if (const IntfPtr<IHvxMemory> picture = button->GetButtonImage(width)) {
                Image = BitmapFromMemory(picture.get());
                if (!Image.isNull()) break;
            }
        }
        return true;
    } catch (...) {
        ShowErrorMsg("Error loading button settings from driver configuration: " + CurrentExceptionText());
        return false;
    }
}

// ---- the manager ----

TAcquisitionMgr::TAcquisitionMgr(IAcquisitionMgrHost& Host) : host_(Host) {}

// Deactivates while the members still exist, so the buttons can stop their video and report errors
// in the normal way.
TAcquisitionMgr::~TAcquisitionMgr()
{
    try {
        SetActive(false);
    } catch (...) {
        ShowErrorMsg("Exception destroying Acquisition Manager: " + CurrentExceptionText());
    }
}

HRESULT TAcquisitionMgr::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<IVideoAcquisitionMgr, IVideoAcquisitionMgr2>(this, iid, obj);
}

// Any value other than the user and common scopes selects the location list, so an unexpected
// scope is not rejected.
TToolButtonList& TAcquisitionMgr::Buttons(int32_t Scope)
{
    switch (Scope) {
    case SettingsScopeUser:
        return userButtons_;
    case SettingsScopeCommon:
        return commonButtons_;
    default:
        return locationButtons_;
    }
}

// Index 0 gives the video camera and any other index the photo camera. The icon comes from the
// desktop theme; where the theme has none the result is null and the toolbar action is left
// without a picture.
QImage TAcquisitionMgr::DefaultButtonImage(int32_t Index, QSize Size)
{
    const QIcon icon = QIcon::fromTheme(Index == 0 ? "camera-video" : "camera-photo");
    return icon.isNull() ? QImage() : icon.pixmap(Size).toImage();
}

void TAcquisitionMgr::SetActive(bool Active)
{
    // Repeating the current state does nothing, so activating twice neither reloads the lists nor
    // destroys running buttons.
    if (Active == active_) return;
    if (Active) {
        LoadButtons(SettingsScopeUser);
        LoadButtons(SettingsScopeCommon);
    } else {
        // Dropping this list first does not end a running driver: its button holds a reference of
        // its own until its destructor has called StopVideo.
        usedDrivers_.clear();
        userButtons_.clear();
        commonButtons_.clear();
        locationButtons_.clear();
    }
    // Set last, so when loading throws the manager still counts as inactive and a later
    // SetActive(true) loads again; LoadButtons empties its list first, so nothing is doubled.
    active_ = Active;
}

void TAcquisitionMgr::LoadButtons(int32_t Scope)
{
    TToolButtonList& list = Buttons(Scope);
    list.clear();
    IntfPtr<IPersistentValues> stored;
    ObSettingsMgr->LoadValuesEx(ToolbarAcqButtonsName, Scope, stored);
    for (int32_t i = 0; stored && i < stored->GetCount(); ++i) {
        // Only video-driver buttons exist; anything else, and an entry that cannot be read, is
        // dropped at the next store.
        try {
            const IntfPtr<IPersistentValues> entry = Supports<IPersistentValues>(stored->GetItem(i));
            // A missing ButtonType reads as -1 and is skipped like a foreign type; SaveButtons
            // writes 0 for each button it stores.
            if (!entry || entry->GetInteger("ButtonType", -1) != 0) continue;
            auto button = std::make_unique<TVideoToolButtonInfo>(*this, static_cast<uint8_t>(Scope));
            button->LoadFromSettings(*entry);
            list.push_back(std::move(button));
        } catch (...) {
            LogDatabase("Error in TToolButtonInfo.LoadFromSettings: " + CurrentExceptionText(), llInfo);
        }
    }
}

// Replaces the whole stored list with the buttons in memory. For scopes other than user and common
// it returns at once, so changes to the location list last only as long as the list does.
void TAcquisitionMgr::SaveButtons(int32_t Scope)
{
    if (Scope != SettingsScopeUser && Scope != SettingsScopeCommon) return;
    IntfPtr<IPersistentValues> list = PvFactory().CreateValues(ToolbarAcqButtonsName);
    for (const auto& button : Buttons(Scope)) {
        const IntfPtr<IPersistentValues> entry = list->AddValuesItem();
        button->SaveToSettings(*entry);
        entry->SetInteger("ButtonType", 0);
    }
    ObSettingsMgr->SaveValues(ToolbarAcqButtonsName, Scope, list.get());
}

void TAcquisitionMgr::SaveUserButtons() { SaveButtons(SettingsScopeUser); }

void TAcquisitionMgr::SaveCommonButtons() { SaveButtons(SettingsScopeCommon); }

// Removes the buttons for which Drop returns true and tells whether there were any. Removal
// destroys the button, which stops its video and deletes its toolbar action.
bool TAcquisitionMgr::DropButtons(int32_t Scope, const std::function<bool(const TToolButtonInfo&)>& Drop)
{
    return std::erase_if(Buttons(Scope), [&](const auto& Button) { return Drop(*Button); }) > 0;
}

bool TAcquisitionMgr::AddToolbarButtons(QToolBar* ToolBar, bool Enabled)
{
    if (!active_) {
        ShowErrorMsg("Error adding acquisition buttons to toolbar: Acquisition manager is not active");
        return false;
    }
    const bool allowed = Enabled && host_.IsFunctionAllowed(VideoAcquisitionFunction);
    const QSize size = ToolBar->iconSize();
    for (int32_t scope = 0; scope <= 2; ++scope) {
        std::vector<std::unique_ptr<TDriverSettings>> configurations;
        host_.GetDriverConfigurations(DriverTypeBit(dtVideoAcquire), scope, configurations);
        // A button lives only as long as its configuration: those whose settings ID is no longer
        // among the video configurations of this scope are dropped before the actions are made.
        const bool dropped = DropButtons(scope, [&](const TToolButtonInfo& Button) {
            return std::none_of(configurations.begin(), configurations.end(),
                                [&](const auto& Configuration) { return Configuration->GetSettingsID() == Button.DriverSettingsID; });
        });
        for (const auto& button : Buttons(scope)) {
            QImage picture = button->Image;
            if (picture.isNull()) picture = DefaultButtonImage(0, size);
            // A picture of another size is placed centred on a bitmap of the toolbar's icon size,
            // so that the icons line up.
            if (!picture.isNull() && picture.size() != size) picture = CenterGraphicOnBitmap(picture, size.width(), size.height());
            const std::string caption =
                button->DriverSettingsDescription.empty() ? button->DriverDescription : button->DriverSettingsDescription;
            // Qt reads a single & in an action's text as a shortcut mark, so it is doubled: "A&B"
            // is passed as "A&&B" and shown as "A&B".
            auto* action = new QAction(QIcon(QPixmap::fromImage(picture)), QString::fromStdString(caption).replace('&', "&&"),
                                       ToolBar);
            action->setEnabled(allowed);
            TToolButtonInfo* info = button.get();
            // The raw pointer is valid as long as the action exists, because the button's
            // destructor deletes the action and with it this connection.
            QObject::connect(action, &QAction::triggered, action, [info] { info->Execute(); });
            // A button has one action at a time. Adding the buttons again, to this or another
            // toolbar, removes the earlier action from where it was shown.
            delete button->Action.data();
            button->Action = action;
            ToolBar->addAction(action);
        }
        // Stored only when something was dropped, so merely building the toolbar does not write
        // settings.
        if (dropped) SaveButtons(scope);
    }
    return true;
}

// Appends one button for the configuration and stores the list. Does nothing when the driver
// cannot be had or is no video driver. The toolbar itself changes only at the next
// AddToolbarButtons.
void TAcquisitionMgr::RegisterDriverButtons(const TDriverSettings& Configuration, int32_t Scope)
{
    const IntfPtr<IDriver> driver = host_.GetDriver(Configuration, true);
    if (!driver || !Supports<IVideoAcquireDriver>(driver)) return;
    auto button = std::make_unique<TVideoToolButtonInfo>(*this, static_cast<uint8_t>(Scope));
    if (!button->FillFromDriver(Configuration, *driver)) return;
    Buttons(Scope).push_back(std::move(button));
    SaveButtons(Scope);
}

void TAcquisitionMgr::RefreshDriverButtons(const TDriverSettings& Configuration, int32_t Scope)
{
    const IntfPtr<IDriver> driver = host_.GetDriver(Configuration, false);
    if (!driver) return;
    // The predicate does the refreshing as a side effect: a button with the same settings ID is
    // filled again in place and dropped only if that fails. The ID has to be compared first, since
    // otherwise the buttons of other configurations would be overwritten too.
    DropButtons(Scope, [&](const TToolButtonInfo& Button) {
        auto* video = dynamic_cast<TVideoToolButtonInfo*>(const_cast<TToolButtonInfo*>(&Button));
        return SameText(Button.DriverSettingsID, Configuration.GetSettingsID()) &&
               (video == nullptr || !video->FillFromDriver(Configuration, *driver));
    });
    SaveButtons(Scope);
}

void TAcquisitionMgr::RemoveDriverButtons(const TDriverSettings& Configuration, int32_t Scope)
{
    DropButtons(Scope, [&](const TToolButtonInfo& Button) {
        return SameText(Button.DriverSettingsID, Configuration.GetSettingsID());
    });
    SaveButtons(Scope);
}

// Returns the driver already held for this package and ID, letter case ignored, so repeated clicks
// and several buttons of one driver share a single object. Otherwise it asks the host and returns
// null when the host has none.
IntfPtr<IDriver> TAcquisitionMgr::GetUsedDriver(const std::string& PackageFn, const std::string& DriverId,
                                                bool ShowError, const std::string& Description)
{
    for (const TUsedDriver& used : usedDrivers_)
        if (SameText(used.PackageFn, PackageFn) && SameText(used.DriverId, DriverId)) return used.Driver;
    IntfPtr<IDriver> driver = host_.GetDriverByName(PackageFn, DriverId, false);
    // Only video drivers are remembered; another kind is returned to the caller but asked for
    // afresh next time. The Description of the first request is the one later error messages show.
    if (driver && Supports<IVideoAcquireDriver>(driver)) usedDrivers_.push_back({PackageFn, DriverId, Description, driver});
    if (!driver && ShowError) ShowErrorMsg(Format("Unabled to find driver '%s'", Description));
    return driver;
}

// Calls each remembered video driver in turn. An exception is reported and the next driver is
// still called. Failure needs two %s, first for the driver's description and then for the error
// text. Call must not change usedDrivers_, which the loop is walking.
template <class F>
void TAcquisitionMgr::SignalEach(const char* Failure, F Call)
{
    for (const TUsedDriver& used : usedDrivers_) {
        const IntfPtr<IVideoAcquireDriver> video = Supports<IVideoAcquireDriver>(used.Driver);
        if (!video) continue;
        try {
            Call(*video);
        } catch (...) {
            ShowErrorMsg(Format(Failure, used.Description, CurrentExceptionText()));
        }
    }
}

void TAcquisitionMgr::SignalToggleLive()
{
    SignalEach("Exception in SignalToggleLive (VideoDriver=%s): %s", [](IVideoAcquireDriver& D) { D.ToggleLiveFreeze(); });
}

void TAcquisitionMgr::SignalSave()
{
    SignalEach("Exception in SignalSave (VideoDriver=%s): %s", [](IVideoAcquireDriver& D) { D.DoGrab(); });
}

void TAcquisitionMgr::SignalPatientChanged()
{
    SignalEach("Exception in SignalPatientChanged (VideoDriver=%s): %s", [](IVideoAcquireDriver& D) { D.PatientChanged(); });
}

// ---- what the video drivers call ----

std::string TAcquisitionMgr::GetPatientFolder()
{
    // A failing host reads as an empty folder, without a message, because the caller is a driver
    // that must not receive the exception.
    try {
        return host_.GetPatientFolder();
    } catch (...) {
        return {};
    }
}

bool TAcquisitionMgr::IsPatientOpen()
{
    try {
        return host_.IsPatientOpen();
    } catch (...) {
        return false;
    }
}

// Turns a driver's image into a global memory block for OnImage, with the format number 1 for JPEG
// bytes and 2 for a DIB. An image that arrives while no patient is open or no handler is set is
// dropped without a message. The block is not freed here after the call.
void TAcquisitionMgr::AddImage(IInterface*, IPersistentValues* Image)
{
    if (Image == nullptr || !IsPatientOpen() || !OnImage) return;
    try {
        const std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(Image);
        TImageDataCore& core = image->GetCore();
        // JPEG data is passed on as it came, which avoids decoding and a second lossy compression;
        // everything else is converted to a DIB.
        if (core.IsJpeg()) {
            const IntfPtr<IHvxMemoryRtl> bytes = core.GetByteBuffer();
            if (!bytes || bytes->GetSize() <= 0) return;
            const size_t size = static_cast<size_t>(bytes->GetSize());
            HGLOBAL block = nullptr;
            BufferToGlobalMem(bytes->GetData(), size, block);
            if (block == nullptr) throw Exception("Out of memory");
            OnImage(*this, block, static_cast<int32_t>(size), 1);
        } else {
            size_t size = 0;
            HGLOBAL block = core.ConvertToDib(size, false);
            if (block == nullptr) return;
            OnImage(*this, block, static_cast<int32_t>(size), 2);
        }
    } catch (...) {
        // Nothing crosses back into the driver.
        ShowErrorMsg(CurrentExceptionText());
    }
}

namespace {

// A record for a driver: what the host answers, an empty list when it fails (reported), since
// nothing may cross back into the driver.
IntfPtr<IPersistentValues> RecordForDriver(const std::function<IntfPtr<IPersistentValues>()>& Get)
{
    try {
        // A null answer falls through to the empty list as well, so a driver does not have to
        // handle a missing record.
        if (IntfPtr<IPersistentValues> values = Get()) return values;
    } catch (...) {
        ShowErrorMsg(CurrentExceptionText());
    }
    return PvFactory().CreateValues("");
}

}  // namespace

IntfPtr<IPersistentValues> TAcquisitionMgr::GetDentist()
{
    return RecordForDriver([this] { return host_.GetDentistValues(); });
}

IntfPtr<IPersistentValues> TAcquisitionMgr::GetPatient()
{
    return RecordForDriver([this] { return host_.GetPatientValues(); });
}

// Treats the camera's button like foot pedal input 1 and lets the host map it to actions: bit 1
// toggles live and freeze, bit 2 grabs. A result of 3 does both, the toggle first, and 0 does
// nothing.
void TAcquisitionMgr::CameraButtonPressed(IInterface* Driver)
{
    const IntfPtr<IVideoAcquireDriver> video = Supports<IVideoAcquireDriver>(Driver);
    if (!video) return;
    uint32_t bits = 0;
    try {
        bits = host_.MapFootPedalBits(1);
    } catch (...) {
        ShowErrorMsg(CurrentExceptionText());
        return;
    }
    if ((bits & 1) != 0) {
        try {
            video->ToggleLiveFreeze();
        } catch (...) {
            ShowErrorMsg(Format("Exception in CameraButtonPressed (Live/Freeze): %s", CurrentExceptionText()));
        }
    }
    // Has its own try block, so a failed toggle does not prevent the grab.
    if ((bits & 2) != 0) {
        try {
            video->DoGrab();
        } catch (...) {
            ShowErrorMsg(Format("Exception in CameraButtonPressed (Save): %s", CurrentExceptionText()));
        }
    }
}

// Stores the driver's settings under the common scope if they were changed while it ran. The
// driver stays in usedDrivers_, so the next click gets the same object.
void TAcquisitionMgr::DriverClosed(IInterface* Driver)
{
    try {
        const IntfPtr<IDriver> driver = Supports<IDriver>(Driver);
        const IntfPtr<IPersistentValues> values = driver ? driver->GetDriverSettings() : nullptr;
        if (!values || !values->GetModified()) return;
        const std::unique_ptr<TDriverSettings> configuration =
            TDriverSettings::CreateFrom<TDriverSettings>(values.get(), false, true);
        host_.UpdateDriverSettings(*configuration, SettingsScopeCommon);
    } catch (...) {
        ShowErrorMsg(CurrentExceptionText());
    }
}

}  // namespace orbenta
