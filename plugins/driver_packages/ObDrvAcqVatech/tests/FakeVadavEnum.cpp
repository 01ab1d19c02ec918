// Stand-in for the VADAV sensor enumerator library, built in an ANSI and a wide form (and a wide
// one without the wide prepare entry). Both forms export the entries of both kinds, so that only
// the form's own answer tells the caller which to use. It reports the sensors the environment describes:
// OB_FAKE_VADAV_SENSORS "<status>|<serial>|<interface library>[|<ini file>|<calibration folder>];..."
// (one entry per sensor, none when unset), OB_FAKE_VADAV_ENUM_RESULT a negative count to report instead, and
// OB_FAKE_VADAV_PREPARE the prepare result (1 unless set). Records are laid out by hand at the
// library's offsets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef FAKE_VADAV_WIDE
constexpr bool kWide = true;
#else
constexpr bool kWide = false;
#endif

struct TLayout {
    bool Wide;
    size_t RecordSize, Serial, Title, Ini, Dll, Calibration;
};
constexpr TLayout kAnsi{false, 732, 28, 60, 92, 284, 476};
constexpr TLayout kWideLayout{true, 1436, 28, 92, 156, 540, 924};

void PutInt32(uint8_t* At, int32_t Value)
{
    std::memcpy(At, &Value, 4);  // the machines it runs on are little-endian
}

void PutText(uint8_t* At, const std::string& Text, bool Wide)
{
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Wide) {
            At[2 * i] = uint8_t(Text[i]);
            At[2 * i + 1] = 0;
        } else {
            At[i] = uint8_t(Text[i]);
        }
    }
}

std::vector<std::string> Split(const std::string& Text, char Delimiter)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t end = Text.find(Delimiter, at);
        parts.push_back(Text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return parts;
        at = end + 1;
    }
}

int32_t EnumConnected(int32_t MaxCount, void* Sensors, const TLayout& Layout)
{
    if (const char* result = std::getenv("OB_FAKE_VADAV_ENUM_RESULT")) return std::atoi(result);
    const char* described = std::getenv("OB_FAKE_VADAV_SENSORS");
    if (described == nullptr || *described == 0) return 0;
    int32_t count = 0;
    for (const std::string& sensor : Split(described, ';')) {
        if (count >= MaxCount) break;
        const std::vector<std::string> fields = Split(sensor, '|');
        if (fields.size() < 3) continue;
        uint8_t* record = static_cast<uint8_t*>(Sensors) + size_t(count) * Layout.RecordSize;
        std::memset(record, 0, Layout.RecordSize);
        PutInt32(record, 0x1000 + count);
        PutInt32(record + 4, std::atoi(fields[0].c_str()));
        PutInt32(record + 8, 2);
        PutText(record + Layout.Serial, fields[1], Layout.Wide);
        PutText(record + Layout.Title, "EzSensor", Layout.Wide);
        PutText(record + Layout.Ini, fields.size() > 3 ? fields[3] : "EzSensor.ini", Layout.Wide);
        PutText(record + Layout.Dll, fields[2], Layout.Wide);
        PutText(record + Layout.Calibration, fields.size() > 4 ? fields[4] : "Calibration", Layout.Wide);
        ++count;
    }
    return count;
}

template <class Char>
int32_t ErrMsgText(int32_t Code, Char* Text)
{
    const std::string text = "Fake enumerator error " + std::to_string(Code);
    for (size_t i = 0; i <= text.size(); ++i) Text[i] = Char(i < text.size() ? text[i] : 0);
    return 0;
}

int32_t Prepare(const void*)
{
    const char* result = std::getenv("OB_FAKE_VADAV_PREPARE");
    return result != nullptr ? std::atoi(result) : 1;
}

}  // namespace

FAKE_EXPORT int32_t VDEIOrM_IsUnicode() { return kWide ? 1 : 0; }

FAKE_EXPORT int32_t VDEIOrM_EnumConnectedW(int32_t MaxCount, void* Sensors)
{
    return EnumConnected(MaxCount, Sensors, kWideLayout);
}
FAKE_EXPORT int32_t VDEIOrM_EnumConnectedA(int32_t MaxCount, void* Sensors) { return EnumConnected(MaxCount, Sensors, kAnsi); }
FAKE_EXPORT int32_t VDEIOrM_GetErrMsgTextW(int32_t Code, char16_t* Text) { return ErrMsgText(Code, Text); }
FAKE_EXPORT int32_t VDEIOrM_GetErrMsgTextA(int32_t Code, char* Text) { return ErrMsgText(Code, Text); }
#ifndef FAKE_VADAV_WITHOUT_PREPARE
FAKE_EXPORT int32_t VDEIOrM_PrepareW(const void* Sensor) { return Prepare(Sensor); }
#endif
FAKE_EXPORT int32_t VDEIOrM_PrepareA(const void* Sensor) { return Prepare(Sensor); }
