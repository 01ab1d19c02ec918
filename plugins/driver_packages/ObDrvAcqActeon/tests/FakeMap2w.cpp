// A stand-in for Acteon's MAP2W program in tests: writes its arguments, one a line, to the file
// $FAKE_MAP2W_RECORD, then scans the plates of the script $FAKE_MAP2W_PLATES into the folder of
// its "/image_path" argument and runs until SIGTERM (or, with $FAKE_MAP2W_IGNORE_TERM, until
// killed). Script lines:
//   plate <name> <width> <height> <pixel width> <pixel height>
//       <name>.tif (16 bits, or 8 with "/output8") and then its information file <name>.nfo,
//       which names the patient and doctor MAP2W was given; each file appears complete at once
//   sleep <milliseconds>
#include <signal.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqActeon/tests/FakeMap2wPlate.h"

namespace {

using orbenta::ObDrvAcqActeon::test::FakeMap2wSample;

std::string ArgumentAfter(int argc, char** argv, const std::string& Switch)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == Switch) return argv[i + 1];
    return {};
}

bool HasArgument(int argc, char** argv, const std::string& Switch)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] == Switch) return true;
    return false;
}

bool WriteTiff(const std::string& Path, int Width, int Height, int Bits)
{
    TIFF* tiff = TIFFOpen(Path.c_str(), "w");
    if (tiff == nullptr) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(Height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(Bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(Height));
    bool ok = true;
    for (int y = 0; y < Height && ok; ++y) {
        std::vector<uint16_t> wide(static_cast<size_t>(Width));
        std::vector<uint8_t> narrow(static_cast<size_t>(Width));
        for (int x = 0; x < Width; ++x) {
            wide[size_t(x)] = FakeMap2wSample(x, y);
            narrow[size_t(x)] = static_cast<uint8_t>(wide[size_t(x)] >> 8);
        }
        void* row = Bits == 16 ? static_cast<void*>(wide.data()) : static_cast<void*>(narrow.data());
        ok = TIFFWriteScanline(tiff, row, static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

// Written under a hidden name and renamed, so the folder never holds half a file.
void Publish(const std::string& Folder, const std::string& Name) { std::rename((Folder + "." + Name).c_str(), (Folder + Name).c_str()); }

void ScanPlates(const char* Script, const std::string& Folder, int Bits, const std::string& Patient, const std::string& Doctor)
{
    std::ifstream in(Script);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "sleep") {
            int ms = 0;
            words >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (kind == "plate") {
            std::string name, pixelWidth, pixelHeight;
            int width = 0, height = 0;
            words >> name >> width >> height >> pixelWidth >> pixelHeight;
            if (!WriteTiff(Folder + "." + name + ".tif", width, height, Bits)) continue;
            Publish(Folder, name + ".tif");
            std::ofstream(Folder + "." + name + ".nfo")
                << "[Patient]\nName=" << Patient << "\n[doctor]\nname=" << Doctor << "\n[sensor]\ntype=PSPIX2\nsize=2\n"
                << "[acquisition]\nwidth=" << width << "\nheight=" << height << "\nPixelWidth=" << pixelWidth
                << "\nPixelHeight=" << pixelHeight << "\nFile8=" << name << ".tif\nFile16=" << name << ".tif\n";
            Publish(Folder, name + ".nfo");
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("FAKE_MAP2W_IGNORE_TERM") != nullptr) ::signal(SIGTERM, SIG_IGN);
    if (const char* record = std::getenv("FAKE_MAP2W_RECORD")) {
        std::ofstream out(record + std::string(".part"));
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
        out.close();
        std::rename((record + std::string(".part")).c_str(), record);
    }
    const std::string folder = ArgumentAfter(argc, argv, "/image_path");
    if (const char* script = std::getenv(orbenta::ObDrvAcqActeon::test::FakeMap2wPlatesVariable); script && !folder.empty())
        ScanPlates(script, folder, HasArgument(argc, argv, "/output8") ? 8 : 16, ArgumentAfter(argc, argv, "/patient"),
                   ArgumentAfter(argc, argv, "/doctor"));
    for (;;) ::pause();
}
