// The folders of cameras and phones (PTP, MTP and the other protocols libgphoto2 speaks) as the
// image import's device folders, through the image-device service's camera backend. A folder's
// path is "camera:", the device identifier percent-encoded, then the folder on the camera
// ("camera:gphoto2%3ACanon%20EOS%2080D%40usb%3A001%2C004/DCIM/100CANON"); a camera's caption is
// its model, a folder's its name. A file's key is its name.
#pragma once

#include <memory>
#include <string>

#include "acquisition/imagedevices/ImageDeviceLayer.h"
#include "exchange/import/DeviceFolders.h"

namespace orbenta {

class TCameraDeviceFolderSource : public IDeviceFolderSource {
public:
    // The cameras of Backend (libgphoto2's when none is given).
    explicit TCameraDeviceFolderSource(std::unique_ptr<IImageDeviceBackend> Backend = nullptr);

    std::vector<TDeviceFolderEntry> Folders() override;
    std::vector<TDeviceFolderEntry> SubFolders(const std::string& Path) override;
    // Raises "Error parsing path: " with the device's reason when the camera or the folder is gone.
    std::unique_ptr<IDeviceFolder> Open(const std::string& Path) override;

private:
    std::unique_ptr<IImageDeviceBackend> backend_;
};

// The path of a folder of a camera (Folder "/" for its top folder).
std::string CameraFolderPath(const std::string& DeviceId, const std::string& Folder);

}  // namespace orbenta
