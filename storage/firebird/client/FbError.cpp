/*
 * Turns a Firebird status into the program's exceptions. CheckStatus collects the error codes of
 * the status vector, formats the message, resets the status, calls the hook and then picks the
 * exception type from the codes. RaiseWithHeading later puts a heading before such a message while
 * keeping the types that callers tell apart.
 */
#include "storage/firebird/client/FbError.h"

#include <firebird/Interface.h>
#include <iberror.h>

#include <algorithm>
#include <array>
#include <vector>

#include "storage/firebird/client/FbMaster.h"

namespace orbenta::fb {

namespace {

constexpr std::array<intptr_t, 4> kLockCodes = {isc_lock_conflict, isc_deadlock, isc_update_conflict,
                                                isc_lock_timeout};
constexpr std::array<intptr_t, 11> kConnectionCodes = {
    isc_network_error, isc_net_read_err,       isc_net_write_err,   isc_net_connect_err,
    isc_conn_lost,     isc_lost_db_connection, isc_att_shutdown,    isc_shutdown,
    isc_net_server_shutdown, isc_net_lookup_err, isc_net_connect_listen_err};

// The error codes of a status vector: (isc_arg_gds, code) pairs among the arguments.
std::vector<intptr_t> ErrorCodes(const intptr_t* vector) {
    std::vector<intptr_t> codes;
    for (const intptr_t* p = vector; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        // For {isc_arg_gds, isc_deadlock, isc_arg_gds, isc_update_conflict, isc_arg_end} both
        // codes are collected, in that order.
        if (kind == isc_arg_gds) codes.push_back(*p);
        // Every argument kind takes one slot, except the counted string, which takes two.
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    return codes;
}

bool AnyOf(const std::vector<intptr_t>& codes, const auto& set) {
    return std::any_of(codes.begin(), codes.end(),
                       [&](intptr_t c) { return std::find(set.begin(), set.end(), c) != set.end(); });
}

}  // namespace

// The engine uses one code for a unique index and another for a primary or unique key constraint.
bool IsDuplicateKeyError(intptr_t code) { return code == isc_no_dup || code == isc_unique_key_violation; }

// Looks at each code, not just the first, and leaves the status unchanged.
bool HasErrorCode(Firebird::IStatus* status, intptr_t code) {
    if ((status->getState() & Firebird::IStatus::STATE_ERRORS) == 0) return false;
    const std::vector<intptr_t> codes = ErrorCodes(status->getErrors());
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void CheckStatus(Firebird::IStatus* status, const TFbErrorHook& hook, const std::string& context) {
    if ((status->getState() & Firebird::IStatus::STATE_ERRORS) == 0) return;
    const std::vector<intptr_t> codes = ErrorCodes(status->getErrors());
    const intptr_t code = codes.empty() ? 0 : codes.front();
    std::array<char, 2048> text{};
    Master()->getUtilInterface()->formatStatus(text.data(), text.size() - 1, status);
    std::string message(text.data());
    if (!context.empty()) message += "\n" + context;
    // Reset after formatting and before raising, so the same status can serve the next call.
    status->init();
    if (hook) hook(code);
    // Tested over all codes, since the telling one may not come first; a lost connection wins over
    // a lock conflict.
    if (AnyOf(codes, kConnectionCodes)) throw EDbConnectionError(message);
    if (AnyOf(codes, kLockCodes)) throw EObDbLockError(message);
    throw EFirebirdError(message, code);
}

void RaiseWithHeading(const std::string& heading) {
    try {
        // Rethrows the exception being handled to sort it by type, so this must be called from
        // inside a catch block; elsewhere the bare throw ends the program.
        throw;
    } catch (const EDbConnectionError& e) {
        throw EDbConnectionError(heading + e.what());
    } catch (const EObDbLockError& e) {
        throw EObDbLockError(heading + e.what());
    } catch (const EDbRecordDoesNotExistError& e) {
        throw EDbRecordDoesNotExistError(heading + e.what());
    } catch (const std::exception& e) {
        // Only the text survives here: an engine code carried by the original is not passed on.
        throw EObDbException(heading + e.what());
    }
}

}  // namespace orbenta::fb
