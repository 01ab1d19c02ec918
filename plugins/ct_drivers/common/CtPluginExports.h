// The two exports of a CT driver library: CreateDriver binds the library's own foundation to the
// host (language section "glob" and the library's further sections given after MakeDriver) and hands over the driver made by MakeDriver; DestroyDriver
// releases the binding. One use per library.
#pragma once

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/interfaces/MxExport.h"
#include "plugins/xray_modules/common/PluginHost.h"

#define OB_CT_PLUGIN_EXPORTS(MakeDriver, ...)                                                                  \
    OB_DEFINE_PLUGIN_BUILD_TAG()                                                                             \
    OB_PLUGIN_EXPORT void CreateDriver(orbenta::ICtDriver*& Driver, orbenta::TObHandle App,                  \
                                       orbenta::IConfigLink* Link)                                           \
    {                                                                                                        \
        orbenta::MxModuleBase::InitPluginHost(App, Link, {"glob" __VA_OPT__(, ) __VA_ARGS__}); \
        Driver = MakeDriver;                                                                                 \
        Driver->_AddRef();                                                                                   \
    }                                                                                                        \
    OB_PLUGIN_EXPORT void DestroyDriver() { orbenta::MxModuleBase::DonePluginHost(); }
