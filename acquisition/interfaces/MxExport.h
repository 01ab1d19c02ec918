// Symbol visibility at the plug-in boundary. Everything is built with hidden visibility; only the
// functions of the boundary library (OB_MX_API) and a plug-in's factory functions
// (OB_PLUGIN_EXPORT) are seen by other shared objects.
#pragma once

#define OB_MX_API __attribute__((visibility("default")))
#define OB_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The build tag of the boundary headers: a digest of their text, made by the build. A plug-in
// exports it (OB_DEFINE_PLUGIN_BUILD_TAG) and the host refuses one whose tag differs, so a library
// built against other headers never runs.
#include "acquisition/interfaces/PluginBuildTag.h"

#define OB_DEFINE_PLUGIN_BUILD_TAG() \
    OB_PLUGIN_EXPORT const char* ObPluginBuildTag() { return OB_PLUGIN_BUILD_TAG; }

extern "C" {
using TObPluginBuildTag = const char* (*)();
}
