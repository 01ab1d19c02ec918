/*
 * Instantiates the loader behind Sane() from OB_LIBSANE_PATH and the OB_SANE_ENTRIES list.
 */
#include "acquisition/imagedevices/SaneLibrary.h"

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

OB_SYSTEM_LIBRARY_LOADER(TSaneEntries, Sane, OB_LIBSANE_PATH, OB_SANE_ENTRIES)

}  // namespace orbenta
