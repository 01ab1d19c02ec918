/*
 * Drives an X-ray device as a TWAIN source through one shared scan engine, and holds the device's
 * settings and the frame that edits them. Opening a connection binds the engine's callbacks and
 * source name; DoStartXray then enables the source and runs a nested event loop until a state
 * change or a close ends it. Meanwhile the engine reports states to TwainStateChanged and images
 * to ImageReceived, which prepares, keeps and delivers them. Source name and fixed pixel size come
 * from the active device, and the frame writes to that device only in SaveToObject.
 */
#include "plugins/xray_modules/MxSensAjat/TwainDriver.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>


#include "acquisition/blocks/MxBlockCopies.h"
#include "capture/scan/SaneTwainSource.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensAjat/TwainImage.h"
#include "plugins/xray_modules/common/LastImages.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensAjat {
namespace {

using enum TTwainState;

constexpr int32_t LangAcquisitionSource = 1252;
constexpr int32_t LangFixedPixelSize = 1754;
// The acquisition state while images come.
constexpr uint8_t kReceiving = 6;

void Log(const std::string& Text) { LogDevice(Text, 1); }

std::unique_ptr<THvxTwainManager>& Manager()
{
    static std::unique_ptr<THvxTwainManager> manager;
    return manager;
}

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

// Null when no engine exists. Closing and requesting go through this one, so neither creates an
// engine.
THvxTwainManager* FindTwainManager() { return Manager().get(); }

THvxTwainManager& TwainManager()
{
    if (!Manager()) {
        Manager() = std::make_unique<THvxTwainManager>(SaneTwainLibrary());
        // Inside a module library: the engine hooks into no event loop of the host's.
        Manager()->InsideLibrary = true;
    }
    return *Manager();
}

// Pointers and references to the engine got earlier are dead after this; the next TwainManager
// call makes a new engine, which a connection must bind again.
void FreeTwainManager() { Manager().reset(); }

// ---- connection ----

TTwainConnection::TTwainConnection(TXRayModule* Module) : TXRayDeviceInfo(Module) {}

TTwainConnection::~TTwainConnection() { EndWait(); }

// The callbacks replace those of a connection opened before, so images go to the one opened last.
// From tsSourceEnabled up nothing is touched, so a running scan keeps its callbacks, transfer mode
// and source name.
bool TTwainConnection::DoOpenConnection()
{
    THvxTwainManager& manager = TwainManager();
    if (manager.State() >= tsSourceEnabled) {
        Log("Source already enabled");
        return true;
    }
    manager.RequestedTransferMechanism = TWSX_MEMORY;
    // The source shows no window that the user would close: it is let go after its images.
    manager.AfterImagesTransferredAction = TAfterImagesTransferredAction::aitUnloadSource;
    manager.OnImage = [this](THvxTwainManager&, HGLOBAL Dib) { ImageReceived(Dib); };
    manager.OnStateChange = [this](THvxTwainManager&, TTwainState Old, TTwainState New) { TwainStateChanged(Old, New); };
    manager.OnLog = [](THvxTwainManager&, const std::string& Text) { Log(Text); };
    TakeSourceName(manager);
    return true;
}

// Works on a copy of the name, so AdjustSourceName changes what the engine gets and not the
// device's setting. With no TWAIN device active the engine keeps the name it had.
void TTwainConnection::TakeSourceName(THvxTwainManager& Manager)
{
    if (auto* device = dynamic_cast<TTWainDevice*>(ActiveInstance)) {
        std::string name = device->SourceName;
        AdjustSourceName(name);
        Manager.SourceName = name;
    }
}

bool TTwainConnection::DoCloseConnection(bool)
{
    if (THvxTwainManager* manager = FindTwainManager()) {
        // The engine steps down while the callbacks are still set, so that TwainStateChanged sees
        // the falling states and sets the acquisition back to idle.
        manager->CloseToState(tsSourceMgrLoaded);
        manager->OnImage = nullptr;
        manager->OnStateChange = nullptr;
    }
    EndWait();
    return true;
}

void TTwainConnection::DoStartXray(uint8_t, uint8_t)
{
    THvxTwainManager* manager = FindTwainManager();
    // A request that arrives through the running wait loop finds wait_ set and returns; a second
    // loop would overwrite wait_, and the first could no longer be ended.
    if (manager == nullptr || wait_ != nullptr) return;
    SetAcquireState(as_Prepare);
    Log("Acquire");
    manager->Acquire(PluginAppHandle());
    // Below tsSourceEnabled there is no enabled source whose closing could end a wait, so the
    // request finishes here.
    if (manager->State() < tsSourceEnabled) {
        SetAcquireState(as_idle);
        return;
    }
    // The source's events run on the program's loop; the state change that disables the source,
    // or the connection closing, ends the wait.
    QEventLoop wait;
    // Set only after Acquire: the low states passed on the way up find it null, and EndWait does
    // nothing.
    wait_ = &wait;
    // QEventLoop forgets a quit() that comes before exec(), so the loop is entered only while the
    // source is above tsSourceOpen.
    if (manager->State() > tsSourceOpen) wait.exec();
    wait_ = nullptr;
}

// quit() only marks the loop to end: exec() returns after the running event handler has come back,
// so the caller's remaining steps still run before DoStartXray goes on.
void TTwainConnection::EndWait()
{
    if (wait_ != nullptr) wait_->quit();
}

void TTwainConnection::TwainStateChanged(TTwainState Old, TTwainState New)
{
    switch (New) {
    case tsPreSession: SetAcquireState(as_idle); break;
    case tsSourceMgrLoaded:
    // The direction decides: coming up from tsPreSession is preparing, coming down from
    // tsSourceOpen is idle.
    case tsSourceMgrOpened: SetAcquireState(Old < New ? as_Prepare : as_idle); break;
    case tsSourceOpen: SetAcquireState(as_Prepare); break;
    case tsSourceEnabled: SetAcquireState(as_expose); break;
    case tsTransferReady:
    case tsTransferring: SetAcquireState(kReceiving); break;
    }
    if (New <= tsSourceOpen) EndWait();
}

void TTwainConnection::ImageReceived(HGLOBAL Dib)
{
    const auto* device = dynamic_cast<const TTWainDevice*>(ActiveInstance);
    // PrepareReceivedDib owns Dib from here, so only prepared may be used or freed below. Without
    // a TWAIN device, or with its fixed size off, the header keeps the source's resolution.
    HGLOBAL prepared = PrepareReceivedDib(Dib, device != nullptr ? device->DeliveredPixelSize() : std::nullopt, Log);
    if (prepared == nullptr) return;
    KeepLastImage(prepared);
    HMXBLOCK block = MxBlockCopyOfGlobal(prepared);
    GlobalFree(prepared);
    if (block == nullptr) return;
    // The sizes are 0 and the flag has them read from the bitmap, so the DIB header's resolution
    // counts: a fixed 85 micrometres arrives as 11765 pixels per metre.
    DeliverImage(block, MxFormatDib, Module->DeviceCategory, 0.0, 0.0, true, -1.0, 0, {}, {}, 0.0, 1.0, 0.0, 0.0);
}

// ---- configured device ----

void TTWainDevice::AssignFrom(TXRayDeviceInstance& Source)
{
    TXRayDeviceInstance::AssignFrom(Source);
    const auto* source = dynamic_cast<const TTWainDevice*>(&Source);
    if (source == nullptr) return;
    SourceName = source->SourceName;
    FixedPixelSize = source->FixedPixelSize;
    UseFixedPixelSize = source->UseFixedPixelSize;
}

void TTWainDevice::LoadSettings(const TCustomIniFile& Ini)
{
    TXRayDeviceInstance::LoadSettings(Ini);
    const std::string section = GetSectionName();
    SourceName = Ini.ReadString(section, "SourceName", DefaultSourceName());
    const std::string size = Ini.ReadString(section, "FixedPixelSz", PixelSizeText(DefaultFixedPixelSize));
    // A stored "12,5" gives 12.5 and "abc" gives 100, but "0" is a readable size and stays 0.
    FixedPixelSize = ReadPixelSize(size).value_or(DefaultFixedPixelSize);
    UseFixedPixelSize = Ini.ReadBool(section, "UseFixedPixSz", false);
}

void TTWainDevice::SaveSettings(TCustomIniFile& Ini)
{
    TXRayDeviceInstance::SaveSettings(Ini);
    const std::string section = GetSectionName();
    Ini.WriteString(section, "SourceName", SourceName);
    Ini.WriteString(section, "FixedPixelSz", PixelSizeText(FixedPixelSize));
    Ini.WriteBool(section, "UseFixedPixSz", UseFixedPixelSize);
}

std::unique_ptr<TXrayDeviceInstanceCfgFrame> TTWainDevice::CreateConfigFrame(QWidget* Owner)
{
    return std::make_unique<TTwainDriverCfgFrame>(Owner);
}

std::optional<double> TTWainDevice::DeliveredPixelSize() const
{
    return UseFixedPixelSize ? std::optional<double>(FixedPixelSize) : std::nullopt;
}

// ---- settings frame ----

TTwainDriverCfgFrame::TTwainDriverCfgFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("TwainDriverCfgFrame");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Q(GetLangStrColon(LangAcquisitionSource)), this), 0, 0);
    cbSource = new TTwainSourceBox(this, TwainManager);
    cbSource->setObjectName("cbSource");
    grid->addWidget(cbSource, 0, 1, 1, 2);
    cbFixedPixelSize = new QCheckBox(Q(GetLangStrColon(LangFixedPixelSize)), this);
    cbFixedPixelSize->setObjectName("cbFixedPixelSize");
    grid->addWidget(cbFixedPixelSize, 1, 0);
    edPixelSize = new QLineEdit(this);
    edPixelSize->setObjectName("edPixelSize");
    grid->addWidget(edPixelSize, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("\u00b5m"), this), 1, 2);
    grid->setRowStretch(2, 1);
    // editingFinished comes when the user leaves the field or presses Enter, not on setText, so
    // the frame's own writes to the edit start no check.
    connect(edPixelSize, &QLineEdit::editingFinished, this, [this] { AcceptPixelSizeText(); });
}

TTWainDevice* TTwainDriverCfgFrame::Device() const { return dynamic_cast<TTWainDevice*>(EditedInstance); }

void TTwainDriverCfgFrame::LoadFromObject()
{
    TTWainDevice* device = Device();
    if (device == nullptr) return;
    cbSource->setEditText(Q(device->SourceName));
    pixelSize_ = device->FixedPixelSize;
    edPixelSize->setText(Q(PixelSizeText(pixelSize_)));
    cbFixedPixelSize->setChecked(device->UseFixedPixelSize);
}

void TTwainDriverCfgFrame::AcceptPixelSizeText()
{
    const std::string text = Trim(edPixelSize->text().toStdString());
    if (text.empty()) {
        pixelSize_ = DefaultFixedPixelSize;
        return;
    }
    if (const std::optional<double> size = ReadPixelSize(text)) {
        pixelSize_ = *size;
        return;
    }
    // The old number goes back before the message: should the message take the focus and set off
    // editingFinished again, the field already holds a readable size.
    edPixelSize->setText(Q(PixelSizeText(pixelSize_)));
    ShowErrorMsg("Invalid number:\r\n" + text);
}

void TTwainDriverCfgFrame::SaveToObject()
{
    TTWainDevice* device = Device();
    if (device == nullptr) return;
    // The field may still hold unchecked text when the frame is saved. A refused text leaves
    // pixelSize_ at the last accepted size, which the device then gets.
    AcceptPixelSizeText();
    device->SourceName = cbSource->currentText().toStdString();
    device->FixedPixelSize = pixelSize_;
    device->UseFixedPixelSize = cbFixedPixelSize->isChecked();
}

}  // namespace orbenta::MxSensAjat
