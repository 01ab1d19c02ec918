/*
 * Asks the vendor library for configuration paths, loading it on the first request. Both path
 * queries go through Require, which fills the two entry pointers or throws, and then through
 * CallForPath, which turns the C-style buffer answer into a string. The pointers are null until
 * Require has succeeded, so a new query must call it first as well.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/DdConfig.h"

#include <array>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

// The library's path buffers: MAX_PATH and its terminating zero.
constexpr size_t PathBufferChars = 261;

// A nonzero answer counts as an error and gives an empty string. The last byte is overwritten with
// zero, so building the string stops inside the buffer even if the library filled it completely.
std::string CallForPath(int32_t (*Entry)(int32_t, char*, int32_t), int32_t Argument)
{
    std::array<char, PathBufferChars> buffer{};
    if (Entry(Argument, buffer.data(), 0) != 0) return {};
    buffer.back() = '\0';
    return buffer.data();
}

}  // namespace

TDdConfig::TDdConfig() : library_(DdConfigSdkName, DdConfigLibraryName) {}

void TDdConfig::Require()
{
    if (library_.IsLoaded()) return;
    const bool loaded = library_.Load({{"DDAGetCfgPath", reinterpret_cast<void**>(&getCfgPath_)},
                                       {"DDCGetDir", reinterpret_cast<void**>(&getDir_)}});
    if (!loaded) {
        LogDevice(library_.Problem(), llError);
        throw Exception(Format(library_.IsInstalled() ? "%s could not be loaded" : "%s could not be found",
                               DdConfigLibraryName));
    }
    LogDevice("Loaded ddConfigLib: " + library_.Path(), llInfo);
}

std::string TDdConfig::GetCfgPath(int32_t DeviceCode)
{
    Require();
    return CallForPath(getCfgPath_, DeviceCode);
}

std::string TDdConfig::GetDir(int32_t Number)
{
    Require();
    return CallForPath(getDir_, Number);
}

int32_t DdConfigDeviceCode(const std::string& DeviceType)
{
    if (SameText(DeviceType, "VSCAN")) return 1;
    if (SameText(DeviceType, "VRAY")) return 3;
    if (SameText(DeviceType, "IMDA")) return 4;
    if (SameText(DeviceType, "VIDEO")) return 5;
    if (SameText(DeviceType, "VPANO")) return 6;
    return 0;
}

}  // namespace orbenta::ObDrvAcqDuerr
