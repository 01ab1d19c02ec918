/*
 * Chooses who makes the engine and the vendor control. An installed factory goes first at either
 * level; otherwise the engine is TDsdEngine and the control comes from the bridge. Both makers
 * return null when the bridge is needed but cannot be had.
 */
#include "plugins/xray_modules/MxSensDigora/DsdControl.h"

#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdEngine.h"
#include "plugins/xray_modules/MxSensDigora/DsdOcx.h"

namespace orbenta::MxSensDigora {
namespace {

TDsdControlFactory& InstalledFactory()
{
    static TDsdControlFactory factory;
    return factory;
}

TDsdOcxFactory& InstalledOcxFactory()
{
    static TDsdOcxFactory factory;
    return factory;
}

}  // namespace

void SetDsdControlFactory(TDsdControlFactory Factory) { InstalledFactory() = std::move(Factory); }

std::unique_ptr<IDsdControl> MakeDsdControl(uint8_t DeviceType, IDsdControlEvents& Events)
{
    // A factory here replaces the whole engine, so neither the control factory nor the bridge is
    // consulted, even when it returns null.
    if (const TDsdControlFactory& factory = InstalledFactory()) return factory(DeviceType, Events);
    // Our engine, on the vendor's control that the bridge (or an installed control factory) makes.
    if (!InstalledOcxFactory() && DsdBridgeEngine() == nullptr) return nullptr;
    return std::make_unique<TDsdEngine>(DeviceType, Events);
}

void SetDsdOcxFactory(TDsdOcxFactory Factory) { InstalledOcxFactory() = std::move(Factory); }

std::unique_ptr<IDsdOcx> MakeDsdOcx(TObHandle Parent, IDsdOcxEvents& Events)
{
    if (const TDsdOcxFactory& factory = InstalledOcxFactory()) return factory(Parent, Events);
    IDsdBridgeEngine* bridge = DsdBridgeEngine();
    // Parent and Events are passed on unchanged, and the caller owns the control it receives.
    return bridge != nullptr ? bridge->MakeOcx(Parent, Events) : nullptr;
}

}  // namespace orbenta::MxSensDigora
