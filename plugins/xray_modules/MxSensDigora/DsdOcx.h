// The facade of the maker's DSD control itself, as the PCT connection drives it directly (the
// other connections go through the DSD drivers of DsdDriver.h): open and close the scanner, its
// version and label, the image store the scanner writes its bitmap to, scans, the image status
// and pixel size, the vendor's setup and service programs; and the two events it raises, the
// scanner status and the end of an image.
//
// Status codes are the control's (1 OK; DigoraStatusText gives their texts). Main thread only:
// the events arrive through the host window's message handling, never inside a call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/interfaces/ConfigLinkIntf.h"

namespace orbenta::MxSensDigora {

class IDsdOcxEvents {
public:
    virtual void DsdEndOfImage(int32_t ScanStatus) = 0;
    virtual void DsdStatusEvent(int32_t ScannerStatus) = 0;

protected:
    ~IDsdOcxEvents() = default;
};

class IDsdOcx {
public:
    virtual ~IDsdOcx() = default;
    virtual int32_t OpenScanner(int32_t DeviceCode, int32_t Option, const std::string& WorkFolder) = 0;
    // 1 OK, 6 driver not opened; anything else: the scanner is busy.
    virtual int32_t CloseScanner() = 0;
    virtual std::string GetScannerLabel() = 0;
    virtual int32_t SetImageStore(const std::string& FileName) = 0;
    // The file the scanner wrote.
    virtual std::string GetImageStore() = 0;
    // DSD version in the high 16 bits (major in bits 8..15 of that word, minor in bits 0..7),
    // the scanner's in the low 16 bits.
    virtual int32_t GetScannerVersion() = 0;
    virtual int32_t ActivateScan(int32_t Mode) = 0;
    // Low 16 bits 1 when an image is available, high 16 bits the image type.
    virtual int32_t GetImageStatus() = 0;
    // Pixel width in the high 16 bits, height in the low 16 bits, micrometres.
    virtual int32_t GetPixelSize() = 0;
    virtual int32_t DiscardImage() = 0;
    virtual int32_t GetScannerStatus() = 0;
    virtual int32_t ActivateSetup(int32_t Mode) = 0;
    virtual int32_t ActivateSM(int32_t Mode) = 0;
    // Width in the high 16 bits, height in the low 16 bits (pixels).
    virtual int32_t GetImageSize() = 0;
    // Bits per pixel in the high 16 bits, the image format in the low 16 bits (15: not supported).
    virtual int32_t GetImageFormat() = 0;
    // Bits << 16 | format.
    virtual int32_t SetImageFormat(int32_t BitsAndFormat) = 0;
    // One line per parameter: its name, a blank, its value.
    virtual std::string GetImageParms() = 0;
    virtual int32_t SetPatientName(const std::string& Name) = 0;
};

// Makes a control on the window Parent, raising its events to Events; nullptr when none can be had.
using TDsdOcxFactory = std::function<std::unique_ptr<IDsdOcx>(TObHandle Parent, IDsdOcxEvents& Events)>;

// Replaces the library's factory (an empty one: the vendor bridge's, when there is one).
void SetDsdOcxFactory(TDsdOcxFactory Factory);
std::unique_ptr<IDsdOcx> MakeDsdOcx(TObHandle Parent, IDsdOcxEvents& Events);

}  // namespace orbenta::MxSensDigora
