/*
 * Gives the shared settings pointer its single definition.
 */
#include "foundation/system/GlobalData.h"

namespace orbenta {

// Constant-initialised to null, so even static constructors can test it.
std::unique_ptr<TGd> Gd;

}  // namespace orbenta
