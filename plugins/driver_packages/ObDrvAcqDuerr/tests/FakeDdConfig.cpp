// The stand-in for the Duerr configuration library: directory 8 (the job folder) and 16 (the
// program's folder) from $FAKE_DDCONFIG_JOBS and $FAKE_DDCONFIG_PROGRAM, the configuration file of
// every device code from $FAKE_DDCONFIG_CFG; an unset variable answers an error (1).
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int32_t Answer(const char* Variable, char* Buffer)
{
    const char* value = std::getenv(Variable);
    if (value == nullptr || std::strlen(value) >= 261) return 1;
    std::strcpy(Buffer, value);
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t DDAGetCfgPath(int32_t, char* Buffer, int32_t)
{
    return Answer("FAKE_DDCONFIG_CFG", Buffer);
}

extern "C" __attribute__((visibility("default"))) int32_t DDCGetDir(int32_t Number, char* Buffer, int32_t)
{
    if (Number == 8) return Answer("FAKE_DDCONFIG_JOBS", Buffer);
    if (Number == 16) return Answer("FAKE_DDCONFIG_PROGRAM", Buffer);
    return 1;
}
