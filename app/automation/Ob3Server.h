// The automation object of the running program on the session bus: a practice program closes the
// patient, runs link commands, names the window to return to and ends the program through it,
// and receives the program's notifications as the OnRequest signal.
//
// Members, their arguments and the bus names are in org.orbenta.Iob3server.xml beside this file,
// which is also what the object answers to introspection. The session bus lets only the user's own
// processes reach it. One client at a time: the caller of AdminCommand, the call that links the
// program to a practice program, becomes the client, and the calls of others are refused while it
// stays; when the client leaves the bus, the host closes the main window, and the program ends as
// it does when its automation client lets go. Other calls (the version read among them) attach
// nobody, so their callers' leaving closes nothing. Every call is
// logged in the link category. Main thread only: calls arrive through the event loop.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <cstdint>
#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace orbenta {

// What the automation object needs of the main window.
class IOb3ServerHost {
public:
    virtual ~IOb3ServerHost() = default;
    virtual bool IsLinkedMode() const = 0;
    virtual void SetLinkedMode() = 0;
    // True while the program accepts link commands (after its deferred start-up).
    virtual bool IsReadyForLink() const = 0;
    // The program setting ForwardLinkCmdToClipboard.
    virtual bool ForwardLinkCmdToClipboard() const = 0;
    // Runs a link command through the link command dispatcher; its result and result text.
    virtual int32_t ExecuteLinkCommand(const std::string& Cmd, std::string& ResultText) = 0;
    // Puts a link text on the clipboard for the clipboard link.
    virtual void PutLinkTextOnClipboard(const std::string& Text) = 0;
    // Closes the open patient; false when the patient is in use and stays open.
    virtual bool ClosePatient(bool EndFullAccess) = 0;
    virtual void RestorePreviousTask(uint64_t Window) = 0;
    // Asks the window to end as a client's request does (closes the patient or the program).
    virtual void PostTerminateRequest() = 0;
    // Keeps and writes the admin link configuration file (already checked to be an ini file).
    virtual void SetAdminLinkCfgFile(const std::string& FileName) = 0;
    // The client has left: the main window closes, unless it is gone or going.
    virtual void CloseMainWindow() = 0;
};

inline constexpr const char* Ob3ServerPath = "/ob3server";
inline constexpr const char* Ob3ServerInterface = "org.orbenta.Iob3server";

// "org.orbenta.Orbenta", followed by ".i" and the instance number ("m" for a minus) when not 0.
std::string Ob3ServerBusName(int64_t InstanceNumber);

// The introspection data of the interface, as checked in.
const char* Ob3ServerIntrospection();

// The fixed status text that SearchTStatus answers.
inline constexpr const char* Ob3ServerTStatus = "00000000101011110000001111010200";
inline constexpr const char* NotInitializedText = "Cannot send commands before Orbenta is initialized";

class TOb3Server : public QDBusVirtualObject {
public:
    // The host must outlive the object.
    explicit TOb3Server(IOb3ServerHost& Host);
    ~TOb3Server() override;

    // Registers the object and its bus name on Connection; false (logged) when the bus is not
    // there or the name is taken, and the program goes on without automation.
    bool Register(const QDBusConnection& Connection, int64_t InstanceNumber);

    // Whether a client is attached: link texts from the clipboard then give way to it.
    bool IsClientAttached() const { return !client_.isEmpty(); }

    // Logs "TOb3Server.handlerequest" with the text and sends it to the client, when one is attached.
    void FireRequest(const std::string& Text);

    QString introspect(const QString& Path) const override;
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override;

private:
    void HandleMember(const QDBusMessage& Message, const QDBusConnection& Connection);
    void HandleProperties(const QDBusMessage& Message, const QDBusConnection& Connection);
    // False, with an error sent, when another client than the sender is attached.
    bool Admit(const QDBusMessage& Message, const QDBusConnection& Connection);
    // Admit, then makes the sender the client.
    bool Attach(const QDBusMessage& Message, const QDBusConnection& Connection);
    void ClientLeft(const QString& Name);

    IOb3ServerHost& host_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QString client_;
};

}  // namespace orbenta
