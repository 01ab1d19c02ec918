// A test X-ray module, built as a shared library of its own against the boundary headers only,
// as a real module is; its faulty variants come from the compile definitions below. Its one
// connection "PROBE" delivers an image on PollDevices: to the host while the instance "probe-1"
// is active, freed by itself otherwise. LoadLastImages asks the host for a file and frees the
// block it gets. GetStatusText reports what happened.
#include <stdexcept>
#include <string>
#include <vector>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "platform/win/PluginNote.h"

#ifndef MXPROBE_VERSION
#define MXPROBE_VERSION 15
#endif

// The note's version starts with the interface version the library reports, as a module's does.
#define MXPROBE_TEXT(Value) #Value
#define MXPROBE_VERSION_TEXT(Value) MXPROBE_TEXT(Value)
OB_PLUGIN_NOTE("MxProbe", "Probe X-ray module of the tests", MXPROBE_VERSION_TEXT(MXPROBE_VERSION) ".2.7")

namespace orbenta::MxProbe {
namespace {

using namespace MxTest;

int initCalls = 0;
int delivered = 0;
int freedHere = 0;
int importsFreed = 0;

class TProbeInstance : public TStubDeviceInstance<TProbeInstance, IXrayDeviceInstance> {
public:
    std::string GetInstanceID() override { return "probe-1"; }
    std::string GetDeviceID() override { return "PROBE"; }
};

class TProbeModule : public TStubModule<TProbeModule, IXRayModule> {
public:
    explicit TProbeModule(IMxXRayModuleManager* Host) : host_(Host) {}

    std::string GetModuleName() override { return "Probe"; }
    IMxXRayModuleManager* GetModuleManager() override { return host_; }
    void SetCurrentDeviceInstance(const std::string& InstanceID) override
    {
        active_ = InstanceID == "probe-1" ? IntfPtr<IXrayDeviceInstance>(new TProbeInstance) : nullptr;
    }
    IntfPtr<IXrayDeviceInstance> GetCurrentDeviceInstance() override { return active_; }

    // One 4x2 8-bit bitmap per call.
    void PollDevices() override
    {
        TMxBlockOwner block(MxBlockAlloc(40 + 256 * 4 + 8));
        if (block.get() == nullptr) return;
        auto* bytes = static_cast<uint8_t*>(MxBlockLock(block.get()));
        bytes[0] = 40;
        bytes[4] = 4;
        bytes[8] = 2;
        bytes[12] = 1;
        bytes[14] = 8;
        MxBlockUnlock(block.get());
        if (!active_ || host_ == nullptr) {
            // Nobody takes it: freed here, and counted once it is gone from the block registry.
            const HMXBLOCK own = block.release();
            if (MxBlockFree(own) == nullptr && MxBlockSize(own) == 0) ++freedHere;
            return;
        }
        TMxImageRecord record;
        MxInitImageRecord(record);
        MxSetText(record.DeviceID, "PROBE");
        record.MemorySize = int64_t(MxBlockSize(block.get()));
        record.Format = MxFormatDib;
        record.PixelSizeX = record.PixelSizeY = 20;
        record.Memory = block.release();
        ++delivered;
        host_->NewImage(active_.get(), record);
    }

    bool LoadLastImages() override
    {
        HMXBLOCK image = nullptr;
        int32_t format = 0;
        TDateTime date = 0;
        if (host_ == nullptr || !host_->ImportImageFile(image, format, date)) return false;
        TMxBlockOwner owned(image);
        ++importsFreed;
        return MxBlockSize(image) > 0;
    }

    std::string GetStatusText() override
    {
        return "init=" + std::to_string(initCalls) + " delivered=" + std::to_string(delivered) +
               " freed=" + std::to_string(freedHere) + " imports=" + std::to_string(importsFreed);
    }

private:
    IMxXRayModuleManager* host_;
    IntfPtr<IXrayDeviceInstance> active_;
};

}  // namespace
}  // namespace orbenta::MxProbe

using namespace orbenta;

#ifndef MXPROBE_NO_VERSION
OB_PLUGIN_EXPORT int32_t GetMxInterfaceVersion() { return MXPROBE_VERSION; }
#endif

#ifdef MXPROBE_OTHER_TAG
OB_PLUGIN_EXPORT const char* ObPluginBuildTag() { return "0123456789abcdef"; }
#else
OB_DEFINE_PLUGIN_BUILD_TAG()
#endif

#ifndef MXPROBE_NO_INIT
OB_PLUGIN_EXPORT void InitObDLL(TObHandle, IConfigLink*)
{
#ifdef MXPROBE_INIT_THROWS
    throw std::runtime_error("the probe's vendor library is missing");
#endif
    ++MxProbe::initCalls;
}
#endif

OB_PLUGIN_EXPORT void CreateModule(IXRayModule*& Module, IMxXRayModuleManager* Host)
{
#ifdef MXPROBE_THROWS
    throw std::runtime_error("no sensor driver installed");
#endif
    Module = new MxProbe::TProbeModule(Host);
    Module->_AddRef();
}

OB_PLUGIN_EXPORT void ExitObDLL()
{
#ifdef MXPROBE_THROWS
    throw std::logic_error("vendor library already gone");
#endif
}
