// A sensor's image arriving in the X-ray input form until it is shown: a gray JPEG file handed to
// the form as a module delivers it (a copy of the module's block, decoded, the default image
// settings with the automatic contrast of its histogram, the pixel size, the display) and the
// form's image display painted into a frame; beside it TurboJPEG, djpeg's library, decoding the
// same file into gray rows in the same process. Sizes: an intra-oral image of 1.5 MP and a
// panoramic one of 6 MP, 8 bits. The goal is at most twice the decode alone, and well under
// 100 ms for the intra-oral image. The pair also runs in turns (InTurns.h) for the ratio
// ArrivalOverDecode.
//
// One run on a shared machine (load 3 to 5), Release: arrival shown 10.3 ms / 35.9 ms, TurboJPEG
// 5.9 ms / 23.2 ms; ArrivalOverDecode 1.63 (1.5 MP) and 1.43 (6 MP).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <opencv2/core.hpp>

#include <turbojpeg.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/interfaces/MxBlock.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/XrayHost.h"
#include "app/images/ImageStoreHost.h"
#include "bench/BenchThreads.h"
#include "bench/InTurns.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/ToothUtils.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_inform_arrival";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        testing_support::ActivateEnglishGlobTexts();
        // The tooth tables that the program makes with its language texts.
        CreateToothUtilsGlb(*GlobalLangManager);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The program around the form: an open patient, every role, no storage work (nothing is saved).
class TBenchHost : public IXrayHost, public IImageStoreHost {
public:
    // IXrayHost
    QWidget* MainWindow() override { return nullptr; }
    const TProgramSettings& Settings() override { return settings_; }
    bool IsPatientOpen() override { return true; }
    TInformPatient OpenPatient() override { return {1, "5", "Anna", "Berg"}; }
    std::string PatientCaption() override { return "Berg, Anna"; }
    bool IsFunctionAllowed(int32_t) override { return true; }
    TFootPedalHandler ExchangeFootPedalHandler(TFootPedalHandler Handler) override { return Handler; }
    void RestoreStayOnTop() override {}
    void AutoReplicate() override {}
    void ShowStatusText(const std::string&) override {}
    IntfPtr<IO3DbMxSettingsConnection> DbXraySettings() override { return {}; }
    ISessionData* Session() override { return nullptr; }
    bool StoreNewPhoto(std::unique_ptr<TPhotoData>&, HGLOBAL&, int32_t, const TCompressionSetting&, bool) override
    {
        return false;
    }
    bool StoreHandedOverImage(const TConfigLinkImage&) override { return false; }
    HGLOBAL ReadImageFile(const std::string&, TDateTime&, int32_t&) override { return nullptr; }
    bool SelectImportFile(HGLOBAL&, int32_t&, TDateTime&) override { return false; }
    bool SelectImportImage(HGLOBAL&, TDateTime&) override { return false; }
    TSaveLastImage* LastImageKeeper() override { return nullptr; }
    bool AskImageDate(TDateTime&) override { return false; }
    void ClearImagesBeforeAcquire() override {}
    void SendToXrayHelper(const std::string&) override {}
    void ShowHelp(int32_t) override {}
    bool ScanWithDefinition(const std::string&) override { return false; }
    void OpenScannerSource() override {}
    void OpenVideoSource() override {}
    // IImageStoreHost: only the image settings are read on the way to the display.
    TDbConnection& Storage() override { std::abort(); }
    int32_t CurrentClinicID() override { return 1; }
    TPatientData* CurrentPatient() override { return nullptr; }
    std::string StoreRefusal() override { return {}; }
    const TSharedImageSettings& ImageSettings() override { return shared_; }
    void PlaySoundFile(const std::string&) override {}
    std::optional<TImportFileChoice> SelectOpenFile(const std::string&, const std::string&, int32_t,
                                                    const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    void RepaintMainWindow() override {}
    std::string ReadFoldersSetting(const std::string&, const std::string&, const std::string& Default) override
    {
        return Default;
    }
    void WriteFoldersSetting(const std::string&, const std::string&, const std::string&) override {}
    std::string ConfiguredRootFolder(const std::string&) override { return {}; }
    void ClearStatusText() override {}
    bool IsStatusViewShown() override { return false; }
    int32_t StatusViewPage() override { return 0; }
    void SelectStatusView(int32_t) override {}
    void ShowPhotoInStatusView(TPhotoData&) override {}
    void RefreshStatusView() override {}
    void UpdateStatusViewButtons(bool) override {}
    void SetToothChartMask(const std::string&) override {}
    void AddToThumbnailList(TPhotoData&, bool) override {}
    void RefreshThumbnailList() override {}
    void ShowDibInWindow(TImageWindowKind, HGLOBAL Dib, TPhotoData&) override { GlobalFree(Dib); }
    void ShowInImageArea(HGLOBAL Dib, TPhotoData&) override { GlobalFree(Dib); }
    void SavePatientRecord() override {}
    void RefreshImageCommands() override {}
    void RefreshPatientButtons() override {}
    TPhotoData* ActiveImagePhoto() override { return nullptr; }
    void ShowTransformedImage(HGLOBAL Dib, TPhotoData&) override { GlobalFree(Dib); }
    void CloseImageInViewers(const std::string&) override {}
    void ReloadThumbnails() override {}
    bool ClosePatient() override { return true; }
    void SavePatientRecordAllFlags() override {}
    std::string WorkstationName() override { return "bench"; }
    void StartFileDrag(const std::string&) override {}
    void SendAdminNotification(const std::string&) override {}
    void QueueForCloudAnalysis(const TPhotoData&, const std::string&) override {}
    void SaveCloudAnalysisData(const TPhotoData&) override {}
    void RemoveCloudWorkOfPatient(const std::string&) override {}

private:
    TProgramSettings settings_;
    TSharedImageSettings shared_;
};

// A radiograph-like gray JPEG file: noise over a gradient with a bright disc.
std::vector<uint8_t> SensorJpeg(int Width, int Height)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(Width, Height, 8, size);
    void* locked = GlobalLock(dib);
    cv::Mat rows(Height, Width, CV_8UC1, DibGetBits(locked), static_cast<size_t>(DibRowBytes(locked)));
    cv::RNG(7).fill(rows, cv::RNG::NORMAL, 100, 20);
    for (int y = 0; y < Height; ++y) rows.row(y) += y * 100 / Height;
    GlobalUnlock(dib);
    size_t bytes = 0;
    HGLOBAL jpeg = CompressDibToJpeg(dib, 90, bytes, 0);
    GlobalFree(dib);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(jpeg));
    std::vector<uint8_t> file(data, data + bytes);
    GlobalUnlock(jpeg);
    GlobalFree(jpeg);
    return file;
}

// The form as the X-ray manager shows it, with no module.
struct TShownForm {
    TShownForm()
    {
        App();
        form = std::make_unique<TInputFormMx>(nullptr, false, manager, TInputFormMx::omNormal, host);
        form->resize(1200, 900);
        form->show();
        QApplication::processEvents();
        window = form->findChild<TO3BitmapWindow*>("BitWindow");
    }
    ~TShownForm()
    {
        form->hide();
        form.reset();
    }
    // The file arrives as a module delivers it and the display is painted.
    void Arrive(const std::vector<uint8_t>& File)
    {
        TMxImageRecord record;
        MxInitImageRecord(record);
        record.Memory = MxBlockAlloc(File.size());
        std::memcpy(MxBlockLock(record.Memory), File.data(), File.size());
        MxBlockUnlock(record.Memory);
        record.Format = MxFormatImageFile;
        record.PixelSizeX = record.PixelSizeY = 20;
        form->NewImage(nullptr, record);
        if (frame.size() != window->size()) frame = QImage(window->size(), QImage::Format_RGB32);
        window->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }

    TBenchHost host;
    TMxXRayModuleManager manager{&host.Settings()};
    std::unique_ptr<TInputFormMx> form;
    TO3BitmapWindow* window = nullptr;
    QImage frame;
};

// TurboJPEG decoding the file into gray rows, bottom row first as a DIB holds them.
struct TTurboDecoder {
    TTurboDecoder() : handle(tjInitDecompress()) {}
    ~TTurboDecoder() { tjDestroy(handle); }
    void Decode(const std::vector<uint8_t>& File, int Width, int Height)
    {
        rows.resize(static_cast<size_t>((Width + 3) & ~3) * Height);
        if (tjDecompress2(handle, File.data(), static_cast<unsigned long>(File.size()), rows.data(), Width,
                          (Width + 3) & ~3, Height, TJPF_GRAY, TJFLAG_BOTTOMUP) != 0)
            std::abort();
        benchmark::DoNotOptimize(rows.data());
    }
    tjhandle handle;
    std::vector<uint8_t> rows;
};

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1500, 1000})->Args({3000, 2000})->MinWarmUpTime(0.2);
}

void BM_Arrival_Shown(benchmark::State& state)
{
    KeepFreedMemory();
    const std::vector<uint8_t> file = SensorJpeg(int(state.range(0)), int(state.range(1)));
    TShownForm shown;
    for (auto _ : state) shown.Arrive(file);
}
BENCHMARK(BM_Arrival_Shown)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Sizes);

void BM_Arrival_TurboJpegDecode(benchmark::State& state)
{
    KeepFreedMemory();
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> file = SensorJpeg(width, height);
    TTurboDecoder decoder;
    for (auto _ : state) decoder.Decode(file, width, height);
}
BENCHMARK(BM_Arrival_TurboJpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Sizes);

void BM_Arrival_InTurns(benchmark::State& state)
{
    KeepFreedMemory();
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<uint8_t> file = SensorJpeg(width, height);
    TShownForm shown;
    TTurboDecoder decoder;
    RunInTurns(
        state, "ArrivalOverDecode", [&] { shown.Arrive(file); }, [&] { decoder.Decode(file, width, height); },
        [](int) {});
}
BENCHMARK(BM_Arrival_InTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(Sizes);

}  // namespace
}  // namespace orbenta

BENCHMARK_MAIN();
