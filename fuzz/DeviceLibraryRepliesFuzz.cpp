// What SANE and libgphoto2 hand back, of any content, read into the image-device layer: the
// scanner list, a scanner's resolution option, the scan parameters (and the frame they announce),
// the camera list and a folder's names, a camera file's information and its time. Every input
// must end in records, never in a crash, a leak or a read past what the library gave; a file time
// given in words is one the program's calendar takes.
//
// Input: the first byte chooses the record. Lists: lines of tab-separated texts (a field "\x01"
// is a missing text). Option: type, size and value (32-bit each), then the name. Parameters: the
// six fields and the resolution (32-bit each), then the frame's bytes. File information: the
// library's record as it lies in memory (with the flags the library has).
#include <gphoto2/gphoto2-list.h>
#include <gphoto2/gphoto2-result.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/imagedevices/DeviceLibraryReplies.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

using namespace orbenta;

namespace {

int32_t DeviceReplyWord(const uint8_t*& Data, size_t& Size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && Size > 0; ++i, ++Data, --Size) value |= uint32_t{*Data} << (8 * i);
    return static_cast<int32_t>(value);
}

// Lines of fields; a field "\x01" stands for a null pointer.
std::vector<std::vector<std::string>> DeviceReplyRecords(std::string_view Text)
{
    std::vector<std::vector<std::string>> records;
    size_t at = 0;
    while (at <= Text.size() && records.size() < 64) {
        const size_t end = std::min(Text.find('\n', at), Text.size());
        std::vector<std::string> fields;
        std::string_view line = Text.substr(at, end - at);
        for (size_t from = 0;;) {
            const size_t tab = line.find('\t', from);
            fields.emplace_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        records.push_back(std::move(fields));
        at = end + 1;
    }
    return records;
}

const char* FieldOrNull(const std::vector<std::string>& Fields, size_t Index)
{
    if (Index >= Fields.size() || Fields[Index] == "\x01") return nullptr;
    return Fields[Index].c_str();
}

void SaneList(std::string_view Text)
{
    const auto records = DeviceReplyRecords(Text);
    std::vector<SANE_Device> devices(records.size());
    std::vector<const SANE_Device*> list;
    for (size_t i = 0; i < records.size(); ++i) {
        devices[i] = {FieldOrNull(records[i], 0), FieldOrNull(records[i], 1), FieldOrNull(records[i], 2),
                      FieldOrNull(records[i], 3)};
        list.push_back(&devices[i]);
    }
    list.push_back(nullptr);
    if (SaneDevicesOfList(list.data()).size() != records.size()) std::abort();
}

void SaneOption(const uint8_t* Data, size_t Size)
{
    SANE_Option_Descriptor option{};
    option.type = static_cast<SANE_Value_Type>(DeviceReplyWord(Data, Size));
    option.size = DeviceReplyWord(Data, Size);
    const SANE_Word value = DeviceReplyWord(Data, Size);
    const std::string name(reinterpret_cast<const char*>(Data), Size);
    option.name = Size > 0 && Data[0] == 1 ? nullptr : name.c_str();
    if (SaneResolutionOf(option, value) && std::strcmp(option.name, "resolution") != 0) std::abort();
}

void SaneParameters(const uint8_t* Data, size_t Size)
{
    SANE_Parameters parameters{};
    parameters.format = static_cast<SANE_Frame>(DeviceReplyWord(Data, Size));
    parameters.last_frame = DeviceReplyWord(Data, Size);
    parameters.bytes_per_line = DeviceReplyWord(Data, Size);
    parameters.pixels_per_line = DeviceReplyWord(Data, Size);
    parameters.lines = DeviceReplyWord(Data, Size);
    parameters.depth = DeviceReplyWord(Data, Size);
    const int32_t dpi = DeviceReplyWord(Data, Size);
    const std::optional<TSaneFrameShape> shape = SaneFrameShapeOf(parameters, dpi);
    if (!shape) return;
    std::string problem;
    if (HGLOBAL dib = SaneFrameToDib(*shape, Data, Size, problem)) GlobalFree(dib);
}

void GphotoList(std::string_view Text)
{
    CameraList* list = nullptr;
    if (gp_list_new(&list) < GP_OK) return;
    for (const auto& record : DeviceReplyRecords(Text)) gp_list_append(list, FieldOrNull(record, 0), FieldOrNull(record, 1));
    GphotoCamerasOfList(list);
    GphotoNamesOfList(list);
    gp_list_free(list);
}

void GphotoFileInfo(const uint8_t* Data, size_t Size)
{
    CameraFileInfo info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(&info, Data, std::min(Size, sizeof info));
    // The library sets the flags from its own constants, never other bits.
    for (CameraFileInfoFields* fields : {&info.file.fields, &info.preview.fields, &info.audio.fields}) {
        int bits = 0;
        std::memcpy(&bits, fields, sizeof bits);
        *fields = static_cast<CameraFileInfoFields>(bits & GP_FILE_INFO_ALL);
    }
    const TGphotoFileFacts facts = GphotoFileFactsOf(info);
    if (facts.Size && *facts.Size < 0) std::abort();
    if (!facts.Time) return;
    const std::optional<std::vector<uint16_t>> words = LocalTimeWords(*facts.Time);
    TDateTime date = 0;
    if (words && (words->size() != 8 || !TryEncodeDate((*words)[0], (*words)[1], (*words)[3], date))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: SaneList(text); break;
    case 1: SaneOption(data + 1, size - 1); break;
    case 2: SaneParameters(data + 1, size - 1); break;
    case 3: GphotoList(text); break;
    default: GphotoFileInfo(data + 1, size - 1); break;
    }
    return 0;
}
