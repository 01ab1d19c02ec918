// What SANE and libgphoto2 hand back, read into the image-device layer's records: the device
// lists, a scanner's resolution option and scan parameters, a camera file's information. Apart
// from the calls that fetch them, so that each reader can be given records of any content.
#pragma once

#include <gphoto2/gphoto2-filesys.h>
#include <gphoto2/gphoto2-list.h>
#include <sane/sane.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/imagedevices/ImageDeviceLayer.h"
#include "acquisition/imagedevices/SaneDevices.h"

namespace orbenta {

// A backend fills SANE's enumerations as C ints, with values of later standards or of its own
// (other frame formats): read as numbers, never as the C++ enumeration, which cannot hold them.
template <class E>
int SaneEnumValue(const E& Field)
{
    static_assert(sizeof(E) == sizeof(int));
    int value = 0;
    std::memcpy(&value, &Field, sizeof value);
    return value;
}

// The scanners of a device list as sane_get_devices hands it over (ended by a null entry); a
// missing text reads as empty.
std::vector<TImageDeviceDescription> SaneDevicesOfList(const SANE_Device* const* List);

// The dots per inch of Option holding Value; none for another option or one of another shape.
std::optional<int32_t> SaneResolutionOf(const SANE_Option_Descriptor& Option, SANE_Word Value);

// The shape of the frame Parameters announce; none for a frame the device sends in three passes
// or in a format that is not gray or RGB.
std::optional<TSaneFrameShape> SaneFrameShapeOf(const SANE_Parameters& Parameters, int32_t DotsPerInch);

// The cameras of an autodetected list (the names are the models, the values the ports).
std::vector<TImageDeviceDescription> GphotoCamerasOfList(CameraList* List);
// The names of a folder listing, in the camera's order.
std::vector<std::string> GphotoNamesOfList(CameraList* List);

// What a camera tells of a file.
struct TGphotoFileFacts {
    TImageFormat Format = TImageFormat::Unknown;
    std::optional<int32_t> Size;
    std::optional<std::time_t> Time;
};
TGphotoFileFacts GphotoFileFactsOf(const CameraFileInfo& Info);

// A file time as system-time words (year, month, day of week, day, hour, minute, second,
// milliseconds) of the local time; none for a time the calendar cannot hold.
std::optional<std::vector<uint16_t>> LocalTimeWords(std::time_t Time);

}  // namespace orbenta
