// A stand-in for the scanner's library, for the tests. Two uses:
//
// Files. Its information and read calls answer from the file they are asked about: a file
// beginning with "FAKEVS\0\0" holds six little-endian 32-bit values (the information call's
// result, the read call's result, width, height, pixel width and height in nanometres) and then
// the samples the read call delivers; any other file is "raw" (-1). With FAKE_VISTASCAN_MOVE_FROM
// and FAKE_VISTASCAN_MOVE_TO set, the information call first renames the one over the other, as
// someone swapping the file after the host checked it would.
//
// The scanner. Open_Scanner reads the script named by FAKE_VISTASCAN_SCRIPT, one step a line:
//   status <word> [<polls>]   Get_Status answers the word (hexadecimal) that many times (1), the
//                             last step for ever; plates become waiting at the first word whose
//                             low byte is not 0
//   plate <name> <width> <height> <turn> <resx> <resy> <slotmask> <y> <mo> <d> <h> <mi> <s>
//                             a plate whose picture, once the host has turned the scan, is the
//                             asymmetric test picture of that size upright: the scanner delivers it
//                             inverted and turned the other way (turn 0 none, 1 a clockwise quarter
//                             turn, 2 a half turn), with its info record
//   features <model> <autoerase>, diag <c1> <c2> <c3> <c4>, param <number> <name>,
//   result <call> <code>      what the features, diagnosis and name calls give; a call's result
// Every call is appended to the file FAKE_VISTASCAN_LOG ("Open_Scanner 2", "Delete_Image p1", ...).
// Get_Status may be called from any thread. FAKE_VISTASCAN_NO_READ builds it without its read call,
// FAKE_VISTASCAN_VERSION gives it that version in its description note (none without).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/PluginNote.h"
#include "tests/fakesdk/FakeImages.h"

#ifdef FAKE_VISTASCAN_VERSION
OB_PLUGIN_NOTE("VistaScan", "Scanner library stand-in", FAKE_VISTASCAN_VERSION)
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TFakeFile {
    int32_t Values[6] = {};
    std::vector<char> Samples;
};

bool ReadFake(const char* FileName, TFakeFile& Fake)
{
    std::ifstream in(FileName, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 32 || std::memcmp(bytes.data(), "FAKEVS\0\0", 8) != 0) return false;
    std::memcpy(Fake.Values, bytes.data() + 8, sizeof Fake.Values);
    Fake.Samples.assign(bytes.begin() + 32, bytes.end());
    return true;
}

struct TPlate {
    std::string Name;
    // The upright picture's size; the scan's own is turned for turn 1.
    int32_t Width = 0, Height = 0, Turn = 0, ResX = 0, ResY = 0, Slots = 0;
    int32_t ScanWidth() const { return Turn == 1 ? Height : Width; }
    int32_t ScanHeight() const { return Turn == 1 ? Width : Height; }
    int32_t Date[6] = {};
    bool Read = false;
};

struct TScript {
    std::vector<std::pair<uint32_t, int32_t>> Steps;
    size_t Step = 0;
    int32_t PollsInStep = 0;
    bool PlatesWaiting = false;
    std::vector<TPlate> Plates;
    int32_t Model = 0, AutoErase = 0;
    uint8_t Diag[4] = {};
    std::map<int32_t, std::string> Params;
    std::map<std::string, int32_t> Results;
    uint8_t PrescanValue = 0;
};

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

TScript& Script()
{
    static TScript script;
    return script;
}

void Log(const std::string& Line)
{
    if (const char* file = std::getenv("FAKE_VISTASCAN_LOG")) std::ofstream(file, std::ios::app) << Line << "\n";
}

int32_t Result(const std::string& Call)
{
    const auto found = Script().Results.find(Call);
    return found == Script().Results.end() ? 0 : found->second;
}

int32_t Called(const std::string& Call, const std::string& Argument = {})
{
    Log(Argument.empty() ? Call : Call + " " + Argument);
    return Result(Call);
}

void LoadScript()
{
    TScript script;
    if (const char* file = std::getenv("FAKE_VISTASCAN_SCRIPT")) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "status") {
                std::string word;
                int32_t polls = 1;
                words >> word >> polls;
                script.Steps.emplace_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)), polls);
            } else if (kind == "plate") {
                TPlate plate;
                words >> plate.Name >> plate.Width >> plate.Height >> plate.Turn >> plate.ResX >> plate.ResY >> plate.Slots;
                for (int32_t& part : plate.Date) words >> part;
                script.Plates.push_back(plate);
            } else if (kind == "features") {
                words >> script.Model >> script.AutoErase;
            } else if (kind == "diag") {
                for (uint8_t& code : script.Diag) {
                    int value = 0;
                    words >> value;
                    code = static_cast<uint8_t>(value);
                }
            } else if (kind == "param") {
                int32_t number = 0;
                words >> number;
                std::string name;
                std::getline(words >> std::ws, name);
                script.Params[number] = name;
            } else if (kind == "result") {
                std::string call;
                int32_t code = 0;
                words >> call >> code;
                script.Results[call] = code;
            }
        }
    }
    Script() = script;
}

TPlate* FindPlate(const char* Name)
{
    for (TPlate& plate : Script().Plates)
        if (plate.Name == Name) return &plate;
    return nullptr;
}

void PutInt(uint8_t* Record, size_t At, int32_t Value) { std::memcpy(Record + At, &Value, 4); }

}  // namespace

FAKE_EXPORT int32_t Get_ImageInfo(void* Info, const char* Name)
{
    {
        const std::lock_guard lock(Lock());
        if (const TPlate* plate = FindPlate(Name)) {
            Log(std::string("Get_ImageInfo ") + Name);
            auto* record = static_cast<uint8_t*>(Info);
            std::memset(record, 0, 104);
            PutInt(record, 0, plate->ScanWidth());
            PutInt(record, 4, plate->ScanHeight());
            PutInt(record, 8, plate->ResX);
            PutInt(record, 12, plate->ResY);
            record[28] = static_cast<uint8_t>(plate->Slots);
            const uint16_t year = static_cast<uint16_t>(plate->Date[0]);
            std::memcpy(record + 30, &year, 2);
            for (int i = 1; i < 6; ++i) record[31 + i] = static_cast<uint8_t>(plate->Date[i]);
            return Result("Get_ImageInfo");
        }
    }
    const char* from = std::getenv("FAKE_VISTASCAN_MOVE_FROM");
    const char* to = std::getenv("FAKE_VISTASCAN_MOVE_TO");
    if (from != nullptr && to != nullptr) std::rename(from, to);
    TFakeFile fake;
    if (!ReadFake(Name, fake)) return -1;
    auto* record = static_cast<char*>(Info);
    std::memcpy(record + 4, &fake.Values[2], 16);
    return fake.Values[0];
}

#ifndef FAKE_VISTASCAN_NO_READ
FAKE_EXPORT int32_t Read_DiskImage(void* Samples, const char* Name)
{
    {
        const std::lock_guard lock(Lock());
        if (TPlate* plate = FindPlate(Name)) {
            Log(std::string("Read_DiskImage ") + Name);
            const int32_t code = Result("Read_DiskImage");
            if (code != 0 && code > -10000) return code;
            // Rows top row first, each sample the complement of the picture's at the place the
            // host's turn takes it to.
            const int32_t w = plate->Width, h = plate->Height, sw = plate->ScanWidth(), sh = plate->ScanHeight();
            const std::vector<uint16_t> picture = orbenta::fakesdk::FakeRaw16(w, h);
            auto* out = static_cast<uint16_t*>(Samples);
            for (int32_t b = 0; b < sh; ++b)
                for (int32_t a = 0; a < sw; ++a) {
                    int32_t x = a, y = b;
                    if (plate->Turn == 1) x = sh - 1 - b, y = a;
                    if (plate->Turn == 2) x = w - 1 - a, y = h - 1 - b;
                    out[size_t(b) * size_t(sw) + size_t(a)] = static_cast<uint16_t>(~picture[size_t(y) * size_t(w) + size_t(x)]);
                }
            plate->Read = true;
            return code;
        }
    }
    TFakeFile fake;
    if (!ReadFake(Name, fake)) return -1;
    const size_t wanted = static_cast<size_t>(fake.Values[2]) * static_cast<size_t>(fake.Values[3]) * 2;
    std::memcpy(Samples, fake.Samples.data(), std::min(wanted, fake.Samples.size()));
    return fake.Values[1];
}
#endif

FAKE_EXPORT int32_t Get_Status()
{
    const std::lock_guard lock(Lock());
    TScript& s = Script();
    if (s.Steps.empty()) return 0;
    const auto [word, polls] = s.Steps[s.Step];
    if ((word & 0xFF) != 0) s.PlatesWaiting = true;
    if (++s.PollsInStep >= polls && s.Step + 1 < s.Steps.size()) {
        ++s.Step;
        s.PollsInStep = 0;
    }
    return static_cast<int32_t>(word);
}

FAKE_EXPORT int32_t Open_Scanner(int32_t Number)
{
    const std::lock_guard lock(Lock());
    LoadScript();
    return Called("Open_Scanner", std::to_string(Number));
}

FAKE_EXPORT void Close_Scanner()
{
    const std::lock_guard lock(Lock());
    Called("Close_Scanner");
}

FAKE_EXPORT int32_t Aktivate_Scanner()
{
    const std::lock_guard lock(Lock());
    return Called("Aktivate_Scanner");
}

FAKE_EXPORT void Deaktivate_Scanner()
{
    const std::lock_guard lock(Lock());
    Called("Deaktivate_Scanner");
}

FAKE_EXPORT int32_t Get_LightStatus()
{
    const std::lock_guard lock(Lock());
    return Called("Get_LightStatus");
}

FAKE_EXPORT int32_t Set_ImageFilterMode(int32_t Mode)
{
    const std::lock_guard lock(Lock());
    return Called("Set_ImageFilterMode", std::to_string(Mode));
}

FAKE_EXPORT int32_t Set_Prescanmode(int32_t Length)
{
    const std::lock_guard lock(Lock());
    return Called("Set_Prescanmode", std::to_string(Length));
}

FAKE_EXPORT int32_t Get_Prescanline(uint8_t* Line)
{
    const std::lock_guard lock(Lock());
    for (int i = 0; i < 250; ++i) Line[i] = static_cast<uint8_t>(i);
    return Result("Get_Prescanline");
}

FAKE_EXPORT int32_t Get_ImageName(char* Name)
{
    const std::lock_guard lock(Lock());
    TScript& s = Script();
    int32_t waiting = 0;
    Name[0] = '\0';
    if (!s.PlatesWaiting) return 0;
    for (const TPlate& plate : s.Plates) {
        if (plate.Read) continue;
        if (waiting++ == 0) std::snprintf(Name, 257, "%s", plate.Name.c_str());
    }
    return waiting;
}

FAKE_EXPORT int32_t Delete_Image(const char* Name)
{
    const std::lock_guard lock(Lock());
    return Called("Delete_Image", Name);
}

FAKE_EXPORT int32_t Get_Paramname(char* Name, int32_t Number)
{
    const std::lock_guard lock(Lock());
    const auto found = Script().Params.find(Number);
    std::snprintf(Name, 256, "%s", found == Script().Params.end() ? "" : found->second.c_str());
    return 0;
}

FAKE_EXPORT void Run_Beltdrive(int32_t Speed)
{
    const std::lock_guard lock(Lock());
    Called("Run_Beltdrive", std::to_string(Speed));
}

FAKE_EXPORT void SetEraseMode(int32_t Erase)
{
    const std::lock_guard lock(Lock());
    Called("SetEraseMode", std::to_string(Erase));
}

FAKE_EXPORT int32_t Get_ScannerFeatures(void* Features)
{
    const std::lock_guard lock(Lock());
    auto* record = static_cast<uint8_t*>(Features);
    std::memset(record, 0, 52);
    PutInt(record, 0, Script().Model);
    record[13] = static_cast<uint8_t>(Script().AutoErase);
    return Called("Get_ScannerFeatures");
}

FAKE_EXPORT int32_t Get_ScannerDiag(void* Diagnosis)
{
    const std::lock_guard lock(Lock());
    auto* record = static_cast<uint8_t*>(Diagnosis);
    std::memset(record, 0, 24);
    std::memcpy(record, Script().Diag, 4);
    return Called("Get_ScannerDiag");
}

// Bound by the host but never called.
#define FAKE_UNUSED(Name) \
    FAKE_EXPORT int32_t Name() { return 0; }
FAKE_UNUSED(Get_Paramcount)
FAKE_UNUSED(Get_Serialnumber)
FAKE_UNUSED(Get_DriverVersion)
FAKE_UNUSED(Ext_ScannerCTRL)
FAKE_UNUSED(Set_ImageExtraHeader)
FAKE_UNUSED(Get_ImageExtraHeader)
FAKE_UNUSED(Get_IniFileName)
FAKE_UNUSED(Set_IniFileName)
FAKE_UNUSED(Get_ImageValue)
FAKE_UNUSED(Opt_ImageGreyscale)
FAKE_UNUSED(Invert_Image)
FAKE_UNUSED(Get_FirstOldImageName)
FAKE_UNUSED(Get_NextOldImageName)
FAKE_UNUSED(Convert_Image16_8)
FAKE_UNUSED(Convert_Image8_16)
FAKE_UNUSED(Write_DiskImageEx)
FAKE_UNUSED(DBSWIN_Mode)
FAKE_UNUSED(Check_Imo)
