// Cameras through libgphoto2 as image devices. A device's identifier is "gphoto2:", the camera
// model, "@" and its port ("gphoto2:Canon EOS 80D@usb:001,004"); the root item is the camera's
// top folder, its folders are folder items and its image files image items, which transfer as
// the camera stores them (a JPEG camera's files as JPEG).
#pragma once

#include "acquisition/imagedevices/ImageDeviceLayer.h"

namespace orbenta {

class TGphotoBackend : public IImageDeviceBackend {
public:
    // Cameras are always local.
    std::vector<TImageDeviceDescription> Devices(bool LocalOnly) override;
    bool Owns(const std::string& Id) const override;
    HRESULT CreateDevice(const std::string& Id, TImageDeviceItemPtr& Root) override;
};

// The image format of a MIME type; Unknown for anything that is not an image the program reads.
TImageFormat ImageFormatOfMimeType(const std::string& MimeType);

}  // namespace orbenta
