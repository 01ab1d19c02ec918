// The VADAV enumerator's part of the cycle the sensor runs for every image: the library loaded
// from the vendor folder, its form asked, ten sensor records enumerated and read, the sensor
// chosen, the library unloaded again; on the instant stand-in enumerator, so the time is ours
// (there is no independent peer of this work).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSensorChoice.h"

namespace orbenta::VatechVadav {
namespace {

namespace fs = std::filesystem;

void BM_EnumeratorCycle(benchmark::State& state)
{
    const std::string folder = VendorSdkFolder(VadavSdkName);
    fs::create_directories(folder);
    fs::copy_file(OB_BENCH_VADAV_ENUM, folder + "/EzSensorEnuM.so", fs::copy_options::overwrite_existing);
    std::string sensors;
    for (int i = 0; i < VadavMaxSensors; ++i) sensors += "0|SN-" + std::to_string(i) + "|/opt/EzSensor" + std::to_string(i) + ".dll;";
    ::setenv("OB_FAKE_VADAV_SENSORS", sensors.c_str(), 1);
    std::vector<uint8_t> records(VadavSensorRecordSizeWide * VadavMaxSensors);
    const auto noText = [](int32_t) { return std::string(); };
    for (auto _ : state) {
        TVadavEnumSdkFunctionsDll library;
        if (!library.Load()) {
            state.SkipWithError("the stand-in enumerator did not load");
            break;
        }
        const bool wide = library.IsUnicode();
        const int32_t count = wide ? library.EnumConnectedW(VadavMaxSensors, records.data())
                                   : library.EnumConnectedA(VadavMaxSensors, records.data());
        const std::vector<TVadavSensorInfo> found = DecodeVadavSensorRecords(records.data(), records.size(), count, wide);
        benchmark::DoNotOptimize(ChooseVadavSensor(found, "/opt/EzSensor9.dll", noText));
        library.Unload();
    }
    ::unsetenv("OB_FAKE_VADAV_SENSORS");
    fs::remove_all(folder);
}
BENCHMARK(BM_EnumeratorCycle)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace orbenta::VatechVadav

BENCHMARK_MAIN();
