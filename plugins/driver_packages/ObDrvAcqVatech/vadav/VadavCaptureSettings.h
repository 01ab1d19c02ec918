// The values of the sensor ini file's "Capture application" section as the sensor object uses
// them, and the calibration flags that follow from the processing mode. Each reader gives its
// value and the messages the user is shown for texts it cannot read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta::VatechVadav {

// "DICOMPixSpacing" ("x\y" in mm, "." as decimal separator) in micrometres. An unreadable part
// counts as 0 and adds a message; Y is X when its part is missing or unreadable. Only a positive
// X is a pixel size.
struct TVadavPixelSpacing {
    double X = 0;
    double Y = 0;
    std::vector<std::string> Messages;
    bool HasPixelSize() const { return X > 0; }
};
TVadavPixelSpacing ParseVadavPixelSpacing(std::string_view Text);

// An integer value of Key (the crop values); a text that is no integer gives 0 and a message.
int32_t ParseVadavIniInteger(std::string_view Text, std::string_view Key, std::vector<std::string>& Messages);

// The processing mode at ModeIndex (counted from 0) of the blank-separated "IPReIndex" list.
// An index outside the list warns and gives mode 1; an item that is no integer fails.
struct TVadavProcessingMode {
    bool Ok = false;
    int32_t Mode = 0;
    std::string Warning;
    std::string Error;
};
TVadavProcessingMode ChooseVadavProcessingMode(std::string_view IPReIndex, int32_t ModeIndex);

// The bytes of a buffer of Width x Height 16-bit samples; 0 when a side is not positive or the
// buffer would exceed what a sensor can deliver (256 MiB).
size_t VadavBufferBytes(int32_t Width, int32_t Height);

// The flags of the calibration call: the processing modes 500 to 599 ask for the wider set.
uint32_t VadavCalibrationFlags(int32_t ProcessingMode);

}  // namespace orbenta::VatechVadav
