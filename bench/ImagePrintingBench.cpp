// An A4 page at 600 dpi with four 3000 x 1500 images: the image print job (header, two rows of
// half-width images, footer) beside a plain QPainter on a QPdfWriter drawing the same images into
// the same boxes. Reports time and the peak resident memory of each run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "exchange/print/ImagePrinting.h"
#include "exchange/print/tests/FakePrintHost.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"

namespace orbenta {
namespace {

// The kernel's peak resident set since the last reset, in MiB; the reset starts a new peak.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void AddFourImages(print_test::TFakePrintHost& Host)
{
    const QColor colours[] = {QColor(200, 30, 30), QColor(30, 160, 60), QColor(40, 40, 200), QColor(90, 90, 90)};
    for (const QColor& colour : colours) {
        TPhotoData& photo = Host.Add(3000, 1500, colour);
        // Grey ramps, so the images do not compress to nothing.
        QImage& image = Host.bitmaps[&photo];
        for (int y = 0; y < image.height(); ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < image.width() * 3; ++x) row[x] = static_cast<uchar>((x / 3 + y) & 0xFF);
        }
    }
}

void BM_ImagePrintJob(benchmark::State& State)
{
    print_test::TFakePrintHost host;
    AddFourImages(host);
    QTemporaryDir dir;
    double peak = 0;
    for (auto _ : State) {
        ResetPeakMemory();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("job.pdf"));
        printer.setResolution(600);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
        benchmark::DoNotOptimize(PrintImagesOn(printer, host, "", false).size());
        peak = std::max(peak, PeakMemoryMiB());
    }
    State.counters["peak_MiB"] = peak;
}

void BM_PlainPainterPdf(benchmark::State& State)
{
    print_test::TFakePrintHost host;
    AddFourImages(host);
    QTemporaryDir dir;
    double peak = 0;
    for (auto _ : State) {
        ResetPeakMemory();
        QPdfWriter writer(dir.filePath("plain.pdf"));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
        QPainter painter(&writer);
        const QRect page = writer.pageLayout().paintRectPixels(600);
        const int w = page.width() / 2 - 100, h = w / 2;
        for (int i = 0; i < 4; ++i)
            painter.drawImage(QRect((i % 2) * (w + 100), 1000 + (i / 2) * (h + 400), w, h),
                              host.bitmaps[host.photos[size_t(i)].get()]);
        painter.end();
        peak = std::max(peak, PeakMemoryMiB());
    }
    State.counters["peak_MiB"] = peak;
}

BENCHMARK(BM_ImagePrintJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPainterPdf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbenta

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    orbenta::testing_support::ActivateEnglishGlobTexts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
