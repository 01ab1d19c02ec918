// The practice programs' command link on the session bus, in place of the old exchange of
// conversations: objects on the bus name of the running instance (the automation object's name,
// so that each instance has one service).
//
// /Command (org.orbenta.Command): Execute runs a link text and answers "<result>|<answer>", or
// "-1,Invalid command send" for a text that was not handled; the answer is also the Result
// property, whose change the caller is told of (PropertiesChanged) in place of an advise loop.
// The caller of Execute is the admin client (a later caller takes its place); when it leaves the
// bus the link ends as the quit command ends it. With the two-way link on, each new admin client
// opens the link back to the practice program's service (a setting), to which SendToAdmin sends
// texts (Execute on /Request, org.orbenta.Request, without waiting for an answer).
// /Image (org.orbenta.Image): Execute hands a text to the open X-ray input form.
// /Xrays (org.orbenta.CdrExams, only with the exam emulation on): ReadExam and NewExam take an
// exam record and open (or store) its patient through a newpat link text.
//
// Only the admin client reads Result and receives its changes: answers name patients. The session
// bus serves only the user's own processes. Main thread only.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <cstdint>
#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace orbenta {

struct TDdeLinkSettings {
    bool CdrEmulation = false;
    bool Use2WayLink = false;
    std::string TwoWayLinkService;
};

// What the link needs of the main window.
class IDdeLinkHost {
public:
    virtual ~IDdeLinkHost() = default;
    // Runs one link text through the dispatcher (CheckFields on); false when it was not handled.
    virtual bool ExecuteLinkCommand(const std::string& Text, int32_t& Result, std::string& Answer) = 0;
    // The effect of the quit command (which may only close the patient).
    virtual void PostQuit() = 0;
    // Hands a text to the open X-ray input form; false when none is open.
    virtual bool PostToXrayInputForm(const std::string& Text) = 0;
    // A link text as the clipboard link runs it, after the current call has returned.
    virtual void PostLinkText(const std::string& Text) = 0;
    // The window in front becomes the one to return to.
    virtual void TakeForegroundAsReturnWindow() = 0;
    // The log window's link trace, where the "dde: " lines also go.
    virtual bool IsLinkTraceOn() const = 0;
    virtual void AddLinkTrace(const std::string& Text) = 0;
};

inline constexpr const char* DdeCommandPath = "/Command";
inline constexpr const char* DdeImagePath = "/Image";
inline constexpr const char* DdeXraysPath = "/Xrays";
inline constexpr const char* DdeCommandInterface = "org.orbenta.Command";
inline constexpr const char* DdeImageInterface = "org.orbenta.Image";
inline constexpr const char* DdeXraysInterface = "org.orbenta.CdrExams";
inline constexpr const char* DdeRequestPath = "/Request";
inline constexpr const char* DdeRequestInterface = "org.orbenta.Request";

// The answer of a text that was not handled: "-1," and language text 3001.
std::string DdeInvalidCommandAnswer();

class TDdeLink : public QDBusVirtualObject {
public:
    // The host must outlive the object.
    TDdeLink(IDdeLinkHost& Host, TDdeLinkSettings Settings);
    ~TDdeLink() override;

    // Registers the objects on Connection, which already holds the instance's bus name. True when
    // the link was started now; false when it runs already or the objects cannot be registered.
    bool DdeInit(const QDBusConnection& Connection);
    bool DdeLinkActive() const { return connection_ != nullptr; }

    // Sends the text to the practice program over the two-way link, when it is open; the outcome
    // is not waited for.
    void DdeSendToAdmin(const std::string& Text);
    // The X-ray helper link is never opened here: the text is only logged.
    void DdeSendToXh(const std::string& Text);

    // The last answer, as Result holds it.
    const std::string& LastAnswer() const { return lastAnswer_; }

    QString introspect(const QString& Path) const override;
    bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override;

private:
    void Trace(const std::string& Text);
    void HandleCommand(const QDBusMessage& Message, const QDBusConnection& Connection);
    void HandleImage(const QDBusMessage& Message, const QDBusConnection& Connection);
    void HandleXrays(const QDBusMessage& Message, const QDBusConnection& Connection);
    void HandleCommandProperties(const QDBusMessage& Message, const QDBusConnection& Connection);
    void AdminConnected(const QString& Client);
    void ClientLeft(const QString& Name);
    void SendResultChanged();

    IDdeLinkHost& host_;
    TDdeLinkSettings settings_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QString admin_;
    // The practice program's service while the two-way link is open.
    QString twoWayTarget_;
    std::string lastAnswer_;
};

}  // namespace orbenta
