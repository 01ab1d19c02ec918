// The client library's master interface, the root of every other engine interface.
#pragma once

namespace Firebird {
class IMaster;
}

namespace orbenta::fb {

Firebird::IMaster* Master();

// The embedded engine keeps its lock files in a folder of its own per machine (/tmp/firebird):
// the first user to make it owns it, and the engine of every other user then cannot open a
// database. A program points the engine at a folder of this user ("firebird" in the private
// run-time folder) before the engine starts, unless FIREBIRD_LOCK already names one. Call at the
// start of main, while the process has one thread (it sets the environment); a folder that
// cannot be had leaves the engine's default.
void UsePrivateLockFolder();

}  // namespace orbenta::fb
