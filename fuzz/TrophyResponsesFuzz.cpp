// Feeds arbitrary bytes, as an answer of the Trophy acquisition library, to every reader of its
// answers: the status, the device and line inventory, the image information and the output list.
// Every input must end without a crash, and a pixel spacing is always a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/testing/CoreTestDouble.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyImageInfo.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyInventory.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyXml.h"

using namespace orbenta;
using namespace orbenta::ObDrvAcqKodak;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Messages and warnings are recorded instead of shown.
    static TCoreTestDouble core(TCoreTestDouble::TOptions{true, false, false});
    core.ClearRecords();
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    pugi::xml_document document;
    pugi::xml_node acquisition;
    CheckResponseStatus(text, document, acquisition);
    if (!acquisition) acquisition = document.document_element();

    TQueryDevices devices;
    ReadQueryDevices(acquisition, devices);
    TQueryLineDevices lines;
    ReadQueryLines(acquisition, lines);
    for (int d = 0; d < lines.Count(); ++d)
        for (int l = 0; l < lines.Item(d).Count(); ++l) lines.Item(d).Item(l).HasSensorType("IO");

    TImageInfo info;
    info.LoadFromInformation(acquisition.child("imagefiles").first_child().child("information"));
    const TImageInstance& image = info.Instance.Image;
    if (!std::isfinite(image.FirstPixelSpacing) || !std::isfinite(image.SecondPixelSpacing)) std::abort();

    const std::vector<TTrophyOutputFile> files = ReadOutputFiles(acquisition);
    IsVolumeOutput(files, "");
    return 0;
}
