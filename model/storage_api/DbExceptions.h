// The storage layer's exceptions. The controller's retry loop reacts to the first two: a backend
// reports a lost connection or a lock conflict through them.
#pragma once

#include "platform/rtl/Exceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(EObDbException, Exception);
// The connection to the database was lost.
OB_DECLARE_EXCEPTION(EDbConnectionError, EObDbException);
// A record or file lock could not be had (a concurrent writer holds it).
OB_DECLARE_EXCEPTION(EObDbLockError, EObDbException);
// A record that must exist is missing.
OB_DECLARE_EXCEPTION(EDbRecordDoesNotExistError, EObDbException);

}  // namespace orbenta
