// Errors of the Firebird client layer. A lock conflict becomes EObDbLockError and a lost or
// unreachable server EDbConnectionError, so that the storage controller's retry loop sees them;
// every other engine error is an EFirebirdError with the engine's first error code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/storage_api/DbExceptions.h"

namespace Firebird {
class IStatus;
}

namespace orbenta::fb {

class EFirebirdError : public EObDbException {
public:
    EFirebirdError(std::string message, intptr_t code) : EObDbException(std::move(message)), Code(code) {}
    const char* ClassName() const noexcept override { return "EFirebirdError"; }
    intptr_t Code;
};

// Called with the engine's error code before a failure is raised (the connection's error hook).
using TFbErrorHook = std::function<void(intptr_t code)>;

// Raises the exception for the errors in status; does nothing when it holds none. context, when
// given, is added to the message on a line of its own.
void CheckStatus(Firebird::IStatus* status, const TFbErrorHook& hook, const std::string& context = {});

// Within a catch block: raises the failure under way again with heading before its message. A
// lost connection stays EDbConnectionError, a lock conflict EObDbLockError and a missing record
// EDbRecordDoesNotExistError, so the storage controller still reconnects, retries or sees that a
// delete it repeats was done; any other failure becomes EObDbException.
[[noreturn]] void RaiseWithHeading(const std::string& heading);

// Whether the engine's error code says a unique index or key already holds the value.
bool IsDuplicateKeyError(intptr_t code);

// Whether the errors in status include the engine's error code.
bool HasErrorCode(Firebird::IStatus* status, intptr_t code);

}  // namespace orbenta::fb
