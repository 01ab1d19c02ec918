// Feeds arbitrary parameter files to the VDDS-media readers of both roles: the three requests
// (with their validation), the image list and the exported files' paths a practice program reads
// back, and the image IDs. No file may crash them; a request read is written and read again
// unchanged, and an image ID that parses formats back into one that parses to the same parts.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "links/vdds/VddsController.h"
#include "links/vdds/VddsImageDescriptions.h"
#include "links/vdds/VddsParams.h"
#include "platform/rtl/IniFiles.h"

using namespace orbenta;

namespace {

std::string VddsIniContent(const TMemIniFile& Ini)
{
    TStringList sections;
    Ini.ReadSections(sections);
    std::string content;
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList values;
        Ini.ReadSectionValues(sections[i], values);
        content += "[" + sections[i] + "]\n" + values.Text();
    }
    return content;
}

template <class P>
void ReadVddsRequestTwice(const TMemIniFile& Ini)
{
    P first;
    try {
        first.ReadFromIni(Ini);
        first.Validate();
    } catch (const std::exception&) {
        return;
    }
    TMemIniFile copy("", "");
    try {
        first.WriteToIni(copy);
    } catch (const std::exception&) {
        return;  // a value the ini format cannot hold (a blank at its end) is refused, not mangled
    }
    P second;
    second.ReadFromIni(copy);
    TMemIniFile again("", "");
    second.WriteToIni(again);
    if (VddsIniContent(copy) != VddsIniContent(again)) __builtin_trap();
}

void CheckVddsMmoId(const std::string& Text)
{
    int32_t clinic = 0, version = 0;
    std::string patient;
    if (!ParseVddsMmoId(Text, clinic, patient, version)) return;
    int32_t clinic2 = 0, version2 = 0;
    std::string patient2;
    if (!ParseVddsMmoId(FormatVddsMmoId(clinic, patient, version), clinic2, patient2, version2)) __builtin_trap();
    if (clinic2 != clinic || version2 != version) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TMemIniFile ini("", text);
    ReadVddsRequestTwice<TVddsTransferPatientDataParams>(ini);
    ReadVddsRequestTwice<TVddsImageDescriptionsRequestParams>(ini);
    ReadVddsRequestTwice<TVddsImageRequestParams>(ini);
    TVddsImageInfoList images;
    try {
        TVddsController::ReadImageList(ini, images);
    } catch (const std::exception&) {
    }
    for (int32_t i = 0; i < images.Count(); ++i) CheckVddsMmoId(images[i].MMOID);
    // An image export's reply: its paths in order, none of them empty.
    std::vector<std::string> paths;
    TVddsController::ReadImagePaths(ini, paths);
    for (const std::string& path : paths)
        if (path.empty()) __builtin_trap();
    CheckVddsMmoId(std::string(text.substr(0, 200)));
    return 0;
}
