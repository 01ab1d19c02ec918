// The errors of the remote-object connection, in one place so that callers and tests can tell a
// closed peer from a time-out and from a peer that broke the wire's limits.
#pragma once

#include <string>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

// A failure of the connection itself: the engine closes the connection when one passes through a
// call it sends or executes.
class EHvxConnectionException : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EHvxConnectionException"; }
};

// The peer went away (or the transport failed); the caller may reconnect.
class EConnectionClosed : public EHvxConnectionException {
public:
    EConnectionClosed() : EHvxConnectionException("Connection closed") {}
    using EHvxConnectionException::EHvxConnectionException;
    const char* ClassName() const noexcept override { return "EConnectionClosed"; }
};

// No data, no progress or no result in time.
class EHvxReadWriteTimeOut : public EHvxConnectionException {
public:
    using EHvxConnectionException::EHvxConnectionException;
    const char* ClassName() const noexcept override { return "EHvxReadWriteTimeOut"; }
};

// The peer sent a length, count or depth beyond the connection's limits (or a negative one). The
// rest of its command cannot be trusted, so the connection is closed.
class EHvxWireLimitExceeded : public EHvxConnectionException {
public:
    using EHvxConnectionException::EHvxConnectionException;
    const char* ClassName() const noexcept override { return "EHvxWireLimitExceeded"; }
};

}  // namespace orbenta

namespace orbenta {

// The peer answered a call with an exception command ("Exception received: ..."). The connection
// stays usable.
class EHvxRemoteException : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EHvxRemoteException"; }
};

}  // namespace orbenta
