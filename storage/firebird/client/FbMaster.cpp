#include "storage/firebird/client/FbMaster.h"

#include <firebird/Interface.h>

namespace orbenta::fb {

Firebird::IMaster* Master() {
    static Firebird::IMaster* const master = Firebird::fb_get_master_interface();
    return master;
}

}  // namespace orbenta::fb
