// The settings of the PSPIX2 driver in its settings record, with the value used for each key
// that is absent.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta::ObDrvAcqActeon {

class TActeonPsPix2Settings {
public:
    explicit TActeonPsPix2Settings(IPersistentValues* Values) : values_(Values) {}

    // The installed MAP2W folder to use; empty for the one in the SDK folder itself.
    std::string SdkPath() const;
    bool CenterWindow() const;
    // Whether the acquisition dialog closes after CloseIfNotUsedTimeOut without an image.
    bool CloseIfNotUsed() const;
    int32_t CloseIfNotUsedTimeOut() const;  // milliseconds
    // MAP2W's image depth: 0 its default, 1 8 bits, 2 16 bits.
    int32_t ImgBitsMode() const;

    void SetSdkPath(const std::string& Value);
    void SetCenterWindow(bool Value);
    void SetCloseIfNotUsed(bool Value);
    void SetCloseIfNotUsedTimeOut(int32_t Value);
    void SetImgBitsMode(int32_t Value);

private:
    IPersistentValues* values_;
};

}  // namespace orbenta::ObDrvAcqActeon
