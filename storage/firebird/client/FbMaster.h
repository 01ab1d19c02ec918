// The client library's master interface, the root of every other engine interface.
#pragma once

namespace Firebird {
class IMaster;
}

namespace orbenta::fb {

Firebird::IMaster* Master();

}  // namespace orbenta::fb
