// The client library's master interface, the root of every other engine interface.
#pragma once

#include <string>

namespace Firebird {
class IMaster;
}

namespace orbenta::fb {

// The master interface of the client library the program is linked with.
Firebird::IMaster* Master();

// The master interface of the client library at the absolute path Library (loaded once through
// the program's library loader, which takes only a file that nobody but root or this user can
// change, and kept for the rest of the process), or Master() when Library is empty. A name that
// is not an absolute path, a refused file and a file that is no client library raise
// EFirebirdError with the reason.
Firebird::IMaster* ClientMaster(const std::string& Library);

// The embedded engine keeps its lock files in a folder of its own per machine (/tmp/firebird):
// the first user to make it owns it, and the engine of every other user then cannot open a
// database. A program points the engine at a folder of this user ("firebird" in the private
// run-time folder) before the engine starts, unless FIREBIRD_LOCK already names one. Call at the
// start of main, while the process has one thread (it sets the environment); a folder that
// cannot be had leaves the engine's default.
void UsePrivateLockFolder();

}  // namespace orbenta::fb
