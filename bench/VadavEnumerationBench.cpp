// The cycle the sensor runs for every image: the enumerator's part alone (the library loaded
// from the vendor folder, its form asked, ten sensor records enumerated and read, the sensor
// chosen, the library unloaded again), and the sensor object's whole climb from nothing to the
// processed image and back, which unloads, enumerates and reloads both libraries; on the
// stand-in libraries without their pauses, so the time is ours (there is no independent peer of
// this work).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSdk.h"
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

void BM_SensorImageCycle(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_vadav";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);  // lives until the process ends
    const std::string folder = VendorSdkFolder(VadavSdkName);
    fs::create_directories(folder);
    fs::copy_file(OB_BENCH_VADAV_ENUM, folder + "/EzSensorEnuM.so", fs::copy_options::overwrite_existing);
    fs::copy_file(OB_BENCH_VADAV_INTF, folder + "/EzSensor.so", fs::copy_options::overwrite_existing);
    ::setenv("OB_FAKE_VADAV_SENSORS", "0|SN-1|EzSensor.dll", 1);
    ::setenv("OB_FAKE_VADAV_PAUSE_MS", "0", 1);
    TVadavSdk sdk;
    int32_t images = 0;
    sdk.OnImage = [&](TVadavSdk&, const uint16_t* Samples, int32_t, int32_t, double, bool&) {
        benchmark::DoNotOptimize(Samples);
        ++images;
    };
    for (auto _ : state) {
        const int32_t before = images;
        sdk.MoveUpTo(vdsImageProcessed);
        if (sdk.State() < vdsAcquisitionStarted) {
            state.SkipWithError("the sensor object did not reach the exposure");
            break;
        }
        while (images == before && sdk.State() != vdsNone) app->processEvents(QEventLoop::WaitForMoreEvents);
        if (images == before) {
            state.SkipWithError("the stand-in libraries gave no image");
            break;
        }
        while (sdk.State() != vdsNone) app->processEvents(QEventLoop::WaitForMoreEvents);
    }
    ::unsetenv("OB_FAKE_VADAV_SENSORS");
    ::unsetenv("OB_FAKE_VADAV_PAUSE_MS");
    fs::remove_all(folder);
}
BENCHMARK(BM_SensorImageCycle)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace orbenta::VatechVadav

BENCHMARK_MAIN();
