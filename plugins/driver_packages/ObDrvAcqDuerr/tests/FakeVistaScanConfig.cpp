// The stand-in for VistaScan Easy's program, where an installation with the test component holds
// the real one. It appends its arguments and each job it takes to $FAKE_VSE_RECORD (when set),
// finds its job folder as the real one does (the registry stand-in's "VistaScanEasyJobs" in
// $ORBENTA_REGISTRY_DIR, else the configuration library's $FAKE_DDCONFIG_JOBS), writes "running.dat" with two registered devices, and answers each scan
// job with one plate: a 400 x 300 raw image (FakeVistaScanPlate.h) (".xyz", written first) and its description (".dat",
// Pixelsize 25000) in "images" beside the job folder. The job
// file is removed 3 s later. A close job ("CloseRequest") ends it. $FAKE_VSE_PLATE "<w>x<h>" gives
// the plate another size; $FAKE_VSE_MODE "vanish" makes it end as soon as a scan job arrives,
// without answering it, and "short" writes a raw image two bytes short of its description's size.
// $FAKE_VSE_PNG names a picture copied beside each plate as the camera's. It never runs longer
// than 120 s.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqDuerr/tests/FakeVistaScanPlate.h"

namespace {

namespace fs = std::filesystem;

using orbenta::ObDrvAcqDuerr::test::FakePlateSample;

int Width = orbenta::ObDrvAcqDuerr::test::FakePlateWidth;
int Height = orbenta::ObDrvAcqDuerr::test::FakePlateHeight;

std::string Mode()
{
    const char* mode = std::getenv("FAKE_VSE_MODE");
    return mode != nullptr ? mode : "";
}

std::string ReadFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Record(const std::string& Line)
{
    if (const char* record = std::getenv("FAKE_VSE_RECORD")) std::ofstream(record, std::ios::app) << Line << "\n";
}

// The value of Key in the text of an ini file (any section), empty when none.
std::string IniValue(const std::string& Text, const std::string& Key)
{
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos && line.substr(0, equals) == Key) return line.substr(equals + 1);
    }
    return {};
}

void WriteRunning(const fs::path& Jobs, const fs::path& Images, bool Active)
{
    std::ofstream out(Jobs / "running.dat.new");
    out << "[GeneralInfo]\nRegisteredDevices=dev-intra,dev-net\n"
        << "[dev-intra]\nActive=1\nDeviceName=VistaScan Mini Plus\nConnection=USB\nDeviceType=VSCAN\nDeviceTypeId=1\n"
        << "ModeListFileName=" << (Jobs / "modes-intra.ini").string() << "\n"
        << "[dev-net]\nActive=0\nDeviceName=VistaScan Perio Net\nConnection=NET\nDeviceType=IMDA\nDeviceTypeId=4\n";
    if (Active) out << "[ActiveJob]\nImageDir=" << Images.string() << "\n";
    out.close();
    std::error_code ec;
    fs::rename(Jobs / "running.dat.new", Jobs / "running.dat", ec);
}

void WritePlate(const fs::path& Images, int Number)
{
    const std::string name = "plate" + std::to_string(Number);
    {
        std::ofstream xyz(Images / (name + ".xyz"), std::ios::binary);
        const uint8_t header[4] = {static_cast<uint8_t>(Width & 0xFF), static_cast<uint8_t>(Width >> 8),
                                   static_cast<uint8_t>(Height & 0xFF), static_cast<uint8_t>(Height >> 8)};
        xyz.write(reinterpret_cast<const char*>(header), 4);
        const int shortBy = Mode() == "short" ? 1 : 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width - (y == Height - 1 ? shortBy : 0); ++x) {
                const uint16_t value = FakePlateSample(x, y);
                const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
                xyz.write(reinterpret_cast<const char*>(bytes), 2);
            }
    }
    // The camera's picture of the job, when one is given.
    if (const char* png = std::getenv("FAKE_VSE_PNG")) fs::copy_file(png, Images / (name + ".png"));
    std::ofstream(Images / (name + ".dat")) << "[ImageInfo]\nPixelsize=25000\nUsed_projection_factor=1.25\nSlot=1\n"
                                            << "Pixel_X=" << Width << "\nPixel_Y=" << Height << "\ntime_year=2026\n"
                                            << "time_month=3\ntime_day=14\ntime_h=9\ntime_m=30\ntime_s=5\n";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += std::string(i > 1 ? " " : "") + argv[i];
    Record("argv " + arguments);
    const char* registry = std::getenv("ORBENTA_REGISTRY_DIR");
    if (registry == nullptr) return 2;
    fs::path jobs = IniValue(ReadFile(fs::path(registry) / "HKEY_LOCAL_MACHINE.ini"), "VistaScanEasyJobs");
    // Without the registry's value, the Duerr configuration library's folder.
    if (jobs.empty() && std::getenv("FAKE_DDCONFIG_JOBS") != nullptr) jobs = fs::path(std::getenv("FAKE_DDCONFIG_JOBS")) / "";
    if (jobs.empty() || !fs::is_directory(jobs)) return 3;
    const fs::path images = jobs.parent_path().parent_path() / "images";
    fs::create_directories(images);
    const bool vanish = Mode() == "vanish";
    if (const char* plate = std::getenv("FAKE_VSE_PLATE")) std::sscanf(plate, "%dx%d", &Width, &Height);
    WriteRunning(jobs, images, false);

    const auto start = std::chrono::steady_clock::now();
    int plates = 0;
    struct TPending {
        fs::path Job;
        std::chrono::steady_clock::time_point Due;
    };
    std::vector<TPending> pending;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(jobs))
            if (entry.path().extension() == ".ini" && entry.path().filename().string().rfind("VSJob", 0) == 0)
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        for (const fs::path& job : found) {
            // A job being answered is left alone; a new file of a removed job's name is a new job.
            if (std::any_of(pending.begin(), pending.end(), [&](const TPending& P) { return P.Job == job; })) continue;
            const std::string text = ReadFile(job);
            std::string flat = text;
            std::replace(flat.begin(), flat.end(), '\n', '|');
            flat.erase(std::remove(flat.begin(), flat.end(), '\r'), flat.end());
            Record("job " + job.filename().string() + " " + flat);
            if (IniValue(text, "PreScanWindowControl") == "CloseRequest") {
                fs::remove(job);
                fs::remove(jobs / "running.dat");
                Record("closed");
                return 0;
            }
            if (vanish) {
                // Closed by its user in the middle of the job.
                WriteRunning(jobs, images, true);
                Record("vanished");
                return 0;
            }
            WriteRunning(jobs, images, true);
            WritePlate(images, ++plates);
            pending.push_back({job, std::chrono::steady_clock::now() + std::chrono::seconds(3)});
        }
        for (auto it = pending.begin(); it != pending.end();) {
            if (std::chrono::steady_clock::now() < it->Due) {
                ++it;
                continue;
            }
            fs::remove(it->Job);
            WriteRunning(jobs, images, false);
            it = pending.erase(it);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
