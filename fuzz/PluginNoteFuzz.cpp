// The plug-in note reader over an ELF file's bytes: the section table, the section names and the
// notes are all the file's word.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/PluginNote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    orbenta::ParsePluginNote(size, orbenta::ReadAtBytes(data, size), error);
    return 0;
}
