/*
 * Keeps the state of one link to the daemon and runs its calls. Connect finds the connection that
 * owns the daemon's name, and from then on both the event sink and Call address that owner. An
 * event passes from the sink through ImageExists to OnImage and is followed by the discard call.
 * Unlink is the common way back to the unlinked state, for a failed Connect as well as for
 * Disconnect.
 */
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpDriver.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <cstring>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpDaemon.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpEvents.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaImageInfo.h"
#include "plugins/driver_packages/common/AcquiredImageFile.h"

namespace orbenta::ObDrvAcqMoritaCtp {
namespace {

TMoritaCtpDriver* SharedDriver = nullptr;

void Log(const std::string& Text) { LogDevice(Text, llInfo); }

}  // namespace

TMoritaCtpDriver::TMoritaCtpDriver() : bus_(QString()) {}

TMoritaCtpDriver::~TMoritaCtpDriver()
{
    OnImage = nullptr;
    Disconnect();
}

// Made on first use and kept until FreeShared, after which references to it are invalid and the
// next call makes a new link.
TMoritaCtpDriver& TMoritaCtpDriver::Shared()
{
    if (SharedDriver == nullptr) SharedDriver = new TMoritaCtpDriver();
    return *SharedDriver;
}

void TMoritaCtpDriver::FreeShared()
{
    delete SharedDriver;
    SharedDriver = nullptr;
}

// Blocks until the daemon answers or the call times out. Every reply other than a normal one is
// thrown, with the method's name in front of the bus error.
QList<QVariant> TMoritaCtpDriver::Call(const char* Method, const QList<QVariant>& Args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(owner_, MoritaObjectPath, MoritaInterface, Method);
    call.setArguments(Args);
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw Exception(std::string(Method) + ": " + reply.errorMessage().toStdString());
    return reply.arguments();
}

bool TMoritaCtpDriver::Connect()
{
    Disconnect();
    Log("CreateComObject(CLASS_ctpMoritaInterface)");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ShowErrorMsg("Error connecting to CTP driver: " + bus.lastError().message().toStdString());
        return false;
    }
    // Resolves the well-known name to the unique name of its present owner. A restarted daemon
    // gets another unique name, so it is reached only after a new Connect.
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(MoritaBusName);
    if (!owner.isValid() || owner.value().isEmpty()) {
        ShowErrorMsg("Morita driver is not running.");
        return false;
    }
    bus_ = bus;
    owner_ = owner.value();
    try {
        Log("Creating MoritaEvents");
        events_ = std::make_unique<TctpXRayMoritaDaemonIctpMoritaInterfaceEvents>();
        // Hooked up before the sink subscribes, and the sink subscribes before the daemon learns
        // the image folder, so no image reported for that folder finds the handler missing.
        events_->OnImageExist = [this](TctpXRayMoritaDaemonIctpMoritaInterfaceEvents&, const std::string& ImageName,
                                       const std::string& ImageInfo) { ImageExists(ImageName, ImageInfo); };
        Log("Connecting MoritaEvents");
        events_->Connect(bus_, owner_);
        Log("MoritaInterface.GetVersionInfo");
        Call("GetVersionInfo");
        Log("MoritaInterface.GetDriverStatus");
        const QList<QVariant> status = Call("GetDriverStatus");
        // A reply without a value becomes -1, which is not 0 and so counts as an error.
        const int32_t value = status.isEmpty() ? -1 : status.front().toInt();
        if (value != 0) {
            ShowErrorMsg("Morita driver error: " + MoritaDriverStatusText(value));
            Unlink();
            return false;
        }
        imageFolder_ = MoritaImageFolder(SystemFolderPath(TSystemFolder::Temp));
        Log("MoritaInterface.SetImageDestinationFolder(" + imageFolder_ + ")");
        Call("SetImageDestinationFolder", {QString::fromStdString(imageFolder_)});
    } catch (...) {
        Unlink();
        throw;
    }
    connected_ = true;
    return true;
}

// Destroying the sink also ends its subscription. imageFolder_ keeps its last value until the next
// Connect sets it.
void TMoritaCtpDriver::Unlink()
{
    events_.reset();
    bus_ = QDBusConnection(QString());
    owner_.clear();
    connected_ = false;
}

void TMoritaCtpDriver::Disconnect()
{
    if (events_) {
        Log("MoritaEvents.Disconnect");
        events_->Disconnect();
    }
    Unlink();
}

// The handler runs first because it has to read the file before the daemon may discard it. It must
// not disconnect the link: that would destroy the sink whose event is still running and clear the
// owner the discard call needs. Errors are shown here, since the sink would swallow them silently.
void TMoritaCtpDriver::ImageExists(const std::string& ImageName, const std::string& ImageInfo)
{
    try {
        Log("Morita image: " + ImageName);
        if (OnImage) OnImage(*this, ImageName, ImageInfo);
        Log("MoritaInterface.DiscardImage");
        const QList<QVariant> result = Call("DiscardImage", {QString::fromStdString(ImageName)});
        if (!result.isEmpty() && result.front().toInt() == MoritaDiscardRefused)
            ShowErrorMsg("Unable to discard Morita image:\r\n\r\n" + ImageName);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TMoritaCtpDriver::LoadImageFile(TImageData& Image, const std::string& ImageName) const
{
    const std::string prefix = imageFolder_ + "/";
    // The slash in the prefix matters: with the folder /tmp/m, /tmp/m/a.tif gives a.tif, but
    // /tmp/mx/a.tif gives nothing and is refused. /tmp/m/sub/a.tif gives sub/a.tif and is refused
    // for its slash.
    const std::string entry = ImageName.compare(0, prefix.size(), prefix) == 0 ? ImageName.substr(prefix.size()) : "";
    if (imageFolder_.empty() || entry.empty() || entry == "." || entry == ".." || entry.find('/') != std::string::npos)
        throw Exception("The Morita image " + ImageName + " is not a file of the image folder " + imageFolder_);
    // The loader gets the opened folder and a bare name instead of a path. The descriptor stays
    // this method's to close, on success and on error.
    const int folder = ::open(imageFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) throw Exception("Cannot open the image folder " + imageFolder_ + ": " + std::strerror(errno));
    try {
        ObDrvAcqBase::LoadAcquiredImageFile(Image, folder, entry);
    } catch (...) {
        ::close(folder);
        throw;
    }
    ::close(folder);
}

}  // namespace orbenta::ObDrvAcqMoritaCtp
