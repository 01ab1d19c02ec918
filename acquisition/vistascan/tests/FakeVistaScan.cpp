// A stand-in for the scanner's library, for the tests: its answers come from the file it is
// asked about. A file beginning with "FAKEVS\0\0" holds six little-endian 32-bit values (the
// information call's result, the read call's result, width, height, pixel width and height in
// nanometres) and then the samples the read call delivers; any other file is "raw" (-1).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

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

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t Get_ImageInfo(void* Info, const char* FileName)
{
    TFakeFile fake;
    if (!ReadFake(FileName, fake)) return -1;
    auto* record = static_cast<char*>(Info);
    std::memcpy(record + 4, &fake.Values[2], 16);
    return fake.Values[0];
}

#ifndef FAKE_VISTASCAN_NO_READ
extern "C" __attribute__((visibility("default"))) int32_t Read_DiskImage(void* Samples, const char* FileName)
{
    TFakeFile fake;
    if (!ReadFake(FileName, fake)) return -1;
    const size_t wanted = static_cast<size_t>(fake.Values[2]) * static_cast<size_t>(fake.Values[3]) * 2;
    std::memcpy(Samples, fake.Samples.data(), std::min(wanted, fake.Samples.size()));
    return fake.Values[1];
}
#endif
