// The remote control of an outside control program on the session bus, at /xopos of the
// instance's bus name (interface org.orbenta.Iob3XoPosServer): it brightens and darkens the image,
// steps through the patient's images, closes the image, drives the video capture and brings the
// window forward, and is told whenever a patient, the video input or the X-ray input opens or
// closes.
//
// Each client (a connection on the bus) has an object of its own, made at its first call and
// dropped when it leaves the bus. A client that calls Advise is an event sink: the state signals
// (OnPatientState, OnVideoInputState, OnXrayInputState with 1 for opened, 0 for closed) go to
// every sink, each once, in the order the clients came; a client without a sink receives none.
// Main thread only.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QDBusServiceWatcher;

namespace orbenta {

// What the remote control does with the main window and its forms.
class IXoPosHost {
public:
    virtual ~IXoPosHost() = default;
    virtual bool IsVideoInputOpen() const = 0;
    virtual bool IsXrayInputOpen() const = 0;
    virtual bool IsPatientOpen() const = 0;
    // The open video capture form switches between live and frozen image / stores its frames.
    virtual void VideoLiveFreeze() = 0;
    virtual void VideoSave() = 0;
    // The contrast step on the current image, whose record is stored.
    virtual void AddContrast(double Step) = 0;
    // Closes the active image window as its Close command does.
    virtual void CloseImage() = 0;
    // Opens the video capture, or closes its form when open.
    virtual void VideoEnabled(bool Enabled) = 0;
    // Brings the main window forward as a wake-up does.
    virtual void ToFront() = 0;
    // Opens the image Offset places after the selected one in the image list (the first when
    // none is selected and Offset is positive), when there is one.
    virtual void OpenImageAt(int32_t Offset) = 0;
};

inline constexpr const char* XoPosPath = "/xopos";
inline constexpr const char* XoPosInterface = "org.orbenta.Iob3XoPosServer";

// One client's object.
class TOb3XoPosServer {
public:
    explicit TOb3XoPosServer(QString Client);
    ~TOb3XoPosServer();
    const QString& Client() const { return client_; }
    bool HasSink() const { return sink_; }
    void SetSink(bool On) { sink_ = On; }

private:
    QString client_;
    bool sink_ = false;
};

// The living client objects in creation order; it does not own them.
class TComClientConnectionList {
public:
    size_t Add(TOb3XoPosServer* Object);
    void Remove(TOb3XoPosServer* Object);
    TOb3XoPosServer* Items(size_t Index) const { return items_.at(Index); }
    size_t Count() const { return items_.size(); }

private:
    std::vector<TOb3XoPosServer*> items_;
};

class TXoPosService : public QDBusVirtualObject {
public:
    // The host must outlive the service.
    explicit TXoPosService(IXoPosHost& Host);
    ~TXoPosService() override;

    // Registers the object on Connection, which holds the instance's bus name; false when it
    // cannot be registered.
    bool Register(const QDBusConnection& Connection);

    void SendXoPosPatientState(bool Active);
    void SendXoPosVideoInputState(bool Active);
    void SendXoPosXrayInputState(bool Active);

    const TComClientConnectionList& Connections() const { return connections_; }

    QString introspect(const QString& Path) const override;
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override;

private:
    TOb3XoPosServer& ObjectOf(const QString& Client);
    void ClientLeft(const QString& Client);
    // The number of sinks the signal went to.
    size_t SendState(const char* Signal, bool Active);
    void HandleProperties(const QDBusMessage& Message, const QDBusConnection& Connection);

    IXoPosHost& host_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::map<QString, std::unique_ptr<TOb3XoPosServer>> objects_;
    TComClientConnectionList connections_;
};

}  // namespace orbenta
