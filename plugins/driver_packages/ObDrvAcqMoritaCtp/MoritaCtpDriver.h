// The link to the Morita CTP daemon on the session bus: Connect subscribes to the image event of
// the connection owning the daemon's name, checks the daemon's status and gives it the image
// folder; each image the daemon then reports is handed to OnImage and discarded afterwards.
// Disconnect drops the subscription; the link object stays for the next acquisition. One shared
// instance per library (Shared); main thread only.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace orbenta {
class TImageData;
}

namespace orbenta::ObDrvAcqMoritaCtp {

class TctpXRayMoritaDaemonIctpMoritaInterfaceEvents;

class TMoritaCtpDriver {
public:
    TMoritaCtpDriver();
    ~TMoritaCtpDriver();
    TMoritaCtpDriver(const TMoritaCtpDriver&) = delete;
    TMoritaCtpDriver& operator=(const TMoritaCtpDriver&) = delete;

    static TMoritaCtpDriver& Shared();
    static void FreeShared();

    // Raised for each image the daemon reports; what it throws is reported and the image is then
    // not discarded.
    std::function<void(TMoritaCtpDriver& Sender, const std::string& ImageName, const std::string& ImageInfo)> OnImage;

    // True when linked; false after telling why (no bus, no daemon, a status other than ready).
    // Throws when the subscription or a daemon call fails once the daemon was found.
    bool Connect();
    void Disconnect();
    bool Connected() const { return connected_; }
    const std::string& ImageFolder() const { return imageFolder_; }

    // Loads the file ImageName reported: a regular file (no link) directly inside the image folder;
    // throws for any other name.
    void LoadImageFile(TImageData& Image, const std::string& ImageName) const;

    // The daemon's event sink while linked (tests feed it events of their own).
    TctpXRayMoritaDaemonIctpMoritaInterfaceEvents* Events() const { return events_.get(); }

private:
    void ImageExists(const std::string& ImageName, const std::string& ImageInfo);
    QList<QVariant> Call(const char* Method, const QList<QVariant>& Args = {});
    void Unlink();

    std::string imageFolder_;
    bool connected_ = false;
    QDBusConnection bus_;
    QString owner_;
    std::unique_ptr<TctpXRayMoritaDaemonIctpMoritaInterfaceEvents> events_;
};

}  // namespace orbenta::ObDrvAcqMoritaCtp
