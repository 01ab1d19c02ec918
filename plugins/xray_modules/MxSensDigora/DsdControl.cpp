#include "plugins/xray_modules/MxSensDigora/DsdControl.h"

namespace orbenta::MxSensDigora {
namespace {

TDsdControlFactory& InstalledFactory()
{
    static TDsdControlFactory factory;
    return factory;
}

}  // namespace

void SetDsdControlFactory(TDsdControlFactory Factory) { InstalledFactory() = std::move(Factory); }

std::unique_ptr<IDsdControl> MakeDsdControl(uint8_t DeviceType, IDsdControlEvents& Events)
{
    const TDsdControlFactory& factory = InstalledFactory();
    return factory ? factory(DeviceType, Events) : nullptr;
}

}  // namespace orbenta::MxSensDigora
