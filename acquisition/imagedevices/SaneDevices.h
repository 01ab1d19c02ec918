// Scanners through SANE as image devices. A device's identifier is "sane:" and the SANE device
// name; its root item holds one image item, "Scan", which scans with the device's current options
// and delivers a packed DIB (8-bit gray or 24-bit colour, bottom-up) as a memory bitmap. SANE reads
// its configuration from SANE_CONFIG_DIR when set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/imagedevices/ImageDeviceLayer.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// One SANE initialisation shared by every user of SANE in the process (the image devices, the
// scan engine's sources); SANE ends with the last holder.
struct TSaneSession {
    TSaneSession();
    ~TSaneSession();
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;
    bool Ok = false;

    // The current session, started when there is none.
    static std::shared_ptr<TSaneSession> Get();
};

class TSaneBackend : public IImageDeviceBackend {
public:
    TSaneBackend();
    ~TSaneBackend() override;

    std::vector<TImageDeviceDescription> Devices(bool LocalOnly) override;
    bool Owns(const std::string& Id) const override;
    HRESULT CreateDevice(const std::string& Id, TImageDeviceItemPtr& Root) override;

private:
    std::shared_ptr<TSaneSession> session_;
};

// The shape of a scanned frame as the device reports it.
struct TSaneFrameShape {
    bool Colour = false;  // three samples per pixel (red, green, blue), else one gray sample
    int32_t Depth = 8;    // bits per sample: 1 (1 is black), 8 or 16 (host byte order)
    int32_t PixelsPerLine = 0;
    int32_t BytesPerLine = 0;
    int32_t Lines = 0;
    int32_t DotsPerInch = 0;  // 0: unknown
};

// The frame's Size bytes (rows top first, BytesPerLine each) as a packed DIB, bottom-up: 8-bit
// gray with a gray ramp, or 24-bit; 16-bit samples keep their high byte. Rows the data does not
// fill stay zero (black). None with Problem set for a shape that is not consistent or too large.
HGLOBAL SaneFrameToDib(const TSaneFrameShape& Shape, const uint8_t* Data, size_t Size, std::string& Problem);

}  // namespace orbenta
