/*
 * Instantiates the loader behind LibZip from the shared libzip entry list.
 */
#include "foundation/util/ZipSupport.h"

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

OB_SYSTEM_LIBRARY_LOADER(TZipEntries, LibZip, OB_LIBZIP_PATH, OB_ZIP_ENTRIES)

}  // namespace orbenta
