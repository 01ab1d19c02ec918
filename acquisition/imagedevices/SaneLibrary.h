// SANE's entries, shared by the image devices and the scan engine's sources. SANE is loaded where
// a scanner is first asked for: linked, it and the USB library beneath it would be mapped and
// linked at every start of the program.
#pragma once

#include <sane/sane.h>

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

#define OB_SANE_ENTRIES(X)                             \
    X(Init, sane_init)                                 \
    X(Exit, sane_exit)                                 \
    X(GetDevices, sane_get_devices)                    \
    X(Open, sane_open)                                 \
    X(Close, sane_close)                               \
    X(GetOptionDescriptor, sane_get_option_descriptor) \
    X(ControlOption, sane_control_option)              \
    X(Start, sane_start)                               \
    X(GetParameters, sane_get_parameters)              \
    X(Read, sane_read)                                 \
    X(Cancel, sane_cancel)
OB_SYSTEM_LIBRARY_ENTRIES(TSaneEntries, OB_SANE_ENTRIES)

// Loaded and bound on the first call; raises Exception when SANE cannot be loaded.
const TSaneEntries& Sane();

}  // namespace orbenta
