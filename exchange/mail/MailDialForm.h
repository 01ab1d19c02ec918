// What the sending and the receiving dialog share: reaching the network before the mail servers.
// With the option ConnectUsingLan the network is there; otherwise the dialog dials the options'
// dial-up entry and goes on when the dial-up service reports the connection, and hangs up after
// its work when DisconnectWhenDone is set. GUI thread only, but for the dial-up state callback,
// which reaches the dialog only through the process-wide reference and posted events.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

namespace orbenta {

class TEMailOptions;

class TMailDialForm : public QDialog {
public:
    TMailDialForm(QWidget* Owner, const TEMailOptions& Options);
    ~TMailDialForm() override;

    virtual void SetStatus(const std::string& Text) = 0;

protected:
    // Takes the process-wide reference and starts: NetworkReady at once over the LAN, after the
    // dial-up connection is made otherwise. A dialling that cannot start shows its error; the
    // dialog then stays open for the user to close.
    void StartNetwork();
    virtual void NetworkReady() = 0;
    // Hangs the dial-up connection up when DisconnectWhenDone and one is open; drops the reference.
    void HangUp();

    const TEMailOptions& Options() const { return options_; }
    // The account's password for Server: the stored one or, when it was stored for other servers
    // (TEMailOptions::UserPasswordToEnter), the one the user types now, which is then stored for
    // the servers set. False when she cancels: nothing is to be sent.
    bool AccountPassword(const std::string& Server, std::string& Password);

private:
    static void DialState(uint32_t Message, int32_t State, int32_t Error);

    const TEMailOptions& options_;
    uint32_t rasHandle_ = 0;
};

}  // namespace orbenta
