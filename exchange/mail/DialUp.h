// Dial-up connections to the mail servers: the phonebook entries, dialling one with a state
// callback, the texts of the connection states, and hanging up. The SMTP sending and the POP3
// retrieval dial when the option ConnectUsingLan is off.
//
// This system dials no modems: the program's connections (DialUpConnections) are "LAN only", with
// no entries, nothing dialled and the state text "RAS not initialized.". The mail servers are
// reached through the network the system has brought up. Main thread, except the state callback,
// which an implementation that dials may call on a thread of its own (it must only post to the
// main thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"

namespace orbenta {

// Connection states of a dialling (the numbers of the dial-up service).
inline constexpr int32_t RasStateConnected = 8192;
inline constexpr int32_t RasStateDisconnected = 8193;

// (message, connection state, error code)
using TRasStateCallback = std::function<void(uint32_t Message, int32_t State, int32_t Error)>;

class TDialUpConnections {
public:
    virtual ~TDialUpConnections() = default;

    // Whether the dial-up service is there.
    virtual bool LoadRasLibrary() = 0;
    // Appends the names of the phonebook entries; false without the service.
    virtual bool RasListEntries(TStrings& Entries) = 0;
    // The entry names of the active connections, each with its handle as the object; none without
    // the service.
    virtual std::unique_ptr<TStringList> RasListConnections() = 0;
    // The handle of the connection of Entry (an active one is reused), 0 when none; Error the
    // service's code of a failed dial.
    virtual uint32_t RasDialConnection(const std::string& Entry, const TRasStateCallback& Callback,
                                       int32_t& Error) = 0;
    // Hangs Handle up (then 0) and any active connection of Entry still listed.
    virtual void RasHangUp(uint32_t& Handle, const std::string& Entry) = 0;

    // "RAS not initialized." without the service; with an Error other than 0 the service's text
    // for it; else the text of State, empty for a state without one.
    std::string RasStateText(int32_t State, int32_t Error);

protected:
    // The service's text of an error code (at most 100 characters).
    virtual std::string RasErrorText(int32_t Error) = 0;
};

// No dial-up service: every call is a no-op that answers false, none or 0.
class TLanOnlyDialUp : public TDialUpConnections {
public:
    bool LoadRasLibrary() override { return false; }
    bool RasListEntries(TStrings&) override { return false; }
    std::unique_ptr<TStringList> RasListConnections() override;
    uint32_t RasDialConnection(const std::string& Entry, const TRasStateCallback& Callback, int32_t& Error) override;
    void RasHangUp(uint32_t& Handle, const std::string& Entry) override;

protected:
    std::string RasErrorText(int32_t) override { return {}; }
};

// The program's dial-up connections.
TDialUpConnections& DialUpConnections();

}  // namespace orbenta
