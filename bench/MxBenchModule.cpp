// An X-ray module library as the module-info cache meets it at start: a file in the module
// folder with its description note, and the entries of a module, so that a first start loads it
// once to learn its connection types (none) and keeps them in its cache file. A start with the
// cache files never loads it.
#include <cstddef>
#include <cstdint>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "platform/win/PluginNote.h"

OB_PLUGIN_NOTE("BenchModule", "Module of the start benchmark", "15.0.0")

namespace orbenta::MxBench {
namespace {

class TBenchModule : public MxTest::TStubModule<TBenchModule, IXRayModule> {
public:
    std::string GetModuleName() override { return "BenchModule"; }
};

}  // namespace
}  // namespace orbenta::MxBench

using namespace orbenta;

OB_PLUGIN_EXPORT int32_t GetMxInterfaceVersion() { return 15; }
OB_DEFINE_PLUGIN_BUILD_TAG()
OB_PLUGIN_EXPORT void InitObDLL(TObHandle, IConfigLink*) {}
OB_PLUGIN_EXPORT void CreateModule(IXRayModule*& Module, IMxXRayModuleManager*)
{
    Module = new MxBench::TBenchModule;
    Module->_AddRef();
}
OB_PLUGIN_EXPORT void ExitObDLL() {}
