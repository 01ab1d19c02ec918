// The stand-in for Sirona's JW SDX component (jwsdx.so). It notes every call in the file that
// FAKE_JWSDX_RECORD names, one line each, and answers each acquisition with the next line of the
// script FAKE_JWSDX_SCRIPT names: "image <width> <height> <pixels per metre>" delivers the
// picture of FakeSironaPicture.h as an 8-bit bottom-up bitmap, "fail <code>" fails with that
// error code. Without a script line it delivers a 40 x 30 image of 25000 pixels per metre.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqSirona/tests/FakeSironaPicture.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32_t lastError = 0;
size_t acquisitions = 0;

void Record(const std::string& Line)
{
    if (const char* file = std::getenv("FAKE_JWSDX_RECORD")) std::ofstream(file, std::ios::app) << Line << "\n";
}

std::string ScriptLine(size_t Index)
{
    const char* file = std::getenv("FAKE_JWSDX_SCRIPT");
    if (file == nullptr) return {};
    std::ifstream in(file);
    std::string line;
    for (size_t i = 0; std::getline(in, line); ++i)
        if (i == Index) return line;
    return {};
}

#pragma pack(push, 1)
struct TInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
#pragma pack(pop)

}  // namespace

FAKE_EXPORT int32_t JWSDX_CheckVersion(int32_t, int32_t* Version)
{
    Record("CheckVersion");
    *Version = 305;
    return 1;
}

FAKE_EXPORT void JWSDX_Configure(uintptr_t) { Record("Configure"); }

FAKE_EXPORT int32_t JWSDX_Initialize(const char* AppName)
{
    Record(std::string("Initialize ") + AppName);
    return 1;
}

FAKE_EXPORT int32_t JWSDX_Acquire(uintptr_t, void** Header, void** Bits)
{
    std::istringstream line(ScriptLine(acquisitions++));
    std::string verb;
    line >> verb;
    Record("Acquire");
    if (verb == "fail") {
        line >> lastError;
        return 0;
    }
    int32_t width = 40, height = 30, ppm = 25000;
    if (verb == "image") line >> width >> height >> ppm;
    const int32_t rowBytes = (width + 3) / 4 * 4;
    auto* header = static_cast<TInfoHeader*>(std::calloc(1, sizeof(TInfoHeader)));
    header->biSize = sizeof(TInfoHeader);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 8;
    header->biSizeImage = static_cast<uint32_t>(rowBytes * height);
    header->biXPelsPerMeter = ppm;
    header->biYPelsPerMeter = ppm;
    auto* bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rowBytes) * height, 1));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bits[static_cast<size_t>(height - 1 - y) * rowBytes + x] =
                orbenta::ObDrvAcqSirona::test::FakeSironaSample(x, y, width, height);
    *Header = header;
    *Bits = bits;
    return 1;
}

FAKE_EXPORT void JWSDX_Uninitialize(const char* AppName) { Record(std::string("Uninitialize ") + AppName); }
FAKE_EXPORT int32_t JWSDX_GetLastError() { return lastError; }

FAKE_EXPORT int32_t JWSDX_SetType(int32_t Type)
{
    Record("SetType " + std::to_string(Type));
    return 1;
}

// Required by the driver, never called by it.
FAKE_EXPORT int32_t JWSDX_SetPath(const char*) { return 1; }
FAKE_EXPORT int32_t JWSDX_GetPath(char*, int32_t) { return 1; }
FAKE_EXPORT int32_t JWSDX_SetPatient(const char*) { return 1; }
FAKE_EXPORT int32_t JWSDX_SetDoc(const char*) { return 1; }
FAKE_EXPORT int32_t JWSDX_GetDoc(char*, int32_t) { return 1; }
FAKE_EXPORT int32_t JWSDX_SetRegio(const char*) { return 1; }
FAKE_EXPORT int32_t JWSDX_GetRegio(char*, int32_t) { return 1; }
FAKE_EXPORT int32_t JWSDX_GetType() { return 1; }
FAKE_EXPORT int32_t JWSDX_SetXRayTime(int32_t) { return 1; }
FAKE_EXPORT int32_t JWSDX_GetXRayTime() { return 1; }
FAKE_EXPORT int32_t JWSDX_SetTubeVoltage(int32_t) { return 1; }
FAKE_EXPORT int32_t JWSDX_GetTubeVoltage() { return 1; }
FAKE_EXPORT int32_t JWSDX_SetTubeCurrent(int32_t) { return 1; }
#ifndef FAKE_JWSDX_WITHOUT_GET_TUBE_CURRENT
FAKE_EXPORT int32_t JWSDX_GetTubeCurrent() { return 1; }
#endif
