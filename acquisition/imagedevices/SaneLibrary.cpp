#include "acquisition/imagedevices/SaneLibrary.h"

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

const TSaneEntries& Sane()
{
    return SystemLibraryEntries<TSaneEntries>(
        OB_LIBSANE_PATH, [](const TSystemLibrary& library, TSaneEntries& entries) {
            library.Bind(entries.Init, "sane_init");
            library.Bind(entries.Exit, "sane_exit");
            library.Bind(entries.GetDevices, "sane_get_devices");
            library.Bind(entries.Open, "sane_open");
            library.Bind(entries.Close, "sane_close");
            library.Bind(entries.GetOptionDescriptor, "sane_get_option_descriptor");
            library.Bind(entries.ControlOption, "sane_control_option");
            library.Bind(entries.Start, "sane_start");
            library.Bind(entries.GetParameters, "sane_get_parameters");
            library.Bind(entries.Read, "sane_read");
            library.Bind(entries.Cancel, "sane_cancel");
        });
}

}  // namespace orbenta
