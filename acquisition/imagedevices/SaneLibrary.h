// SANE's entries, shared by the image devices and the scan engine's sources. SANE is loaded where
// a scanner is first asked for: linked, it and the USB library beneath it would be mapped and
// linked at every start of the program.
#pragma once

#include <sane/sane.h>

namespace orbenta {

struct TSaneEntries {
    decltype(&sane_init) Init;
    decltype(&sane_exit) Exit;
    decltype(&sane_get_devices) GetDevices;
    decltype(&sane_open) Open;
    decltype(&sane_close) Close;
    decltype(&sane_get_option_descriptor) GetOptionDescriptor;
    decltype(&sane_control_option) ControlOption;
    decltype(&sane_start) Start;
    decltype(&sane_get_parameters) GetParameters;
    decltype(&sane_read) Read;
    decltype(&sane_cancel) Cancel;
};

// Loaded and bound on the first call; raises Exception when SANE cannot be loaded.
const TSaneEntries& Sane();

}  // namespace orbenta
