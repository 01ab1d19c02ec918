// Feeds arbitrary text to the reader of the parameter lines a DSD control gives with an image.
// Every input must end in parameters and messages, never in a crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugins/xray_modules/MxSensDigora/DsdParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orbenta::MxSensDigora::TDsdImageParms parms;
    (void)orbenta::MxSensDigora::ParseDsdParams(std::string(reinterpret_cast<const char*>(data), size), parms);
    return 0;
}
