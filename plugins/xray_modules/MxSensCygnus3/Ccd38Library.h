// The binding of the sensor maker's capture library (Ccd38Intf.h) that the Cygnus 3 module and the
// Progeny package's Cygnus Ray driver share: its entry points resolved by name, the texts of its
// result codes and the reading of the image record it hands over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/xray_modules/MxSensCygnus3/Ccd38Intf.h"

namespace orbenta::MxSensCygnus3 {

// The ten entry points; GetExtendedCaptureParameters is the one a library may lack.
struct TCcd38Entries {
    TCcd38Call StartSession = nullptr;
    TCcd38Call EndSession = nullptr;
    TCcd38Call CancelPendingCaptures = nullptr;
    TCcd38TestAndSimulation ControlTestAndSimulation = nullptr;
    TCcd38CaptureParameters GetCaptureParameters = nullptr;
    TCcd38CaptureParameters SetCaptureParameters = nullptr;
    TCcd38ExtendedParameters GetExtendedCaptureParameters = nullptr;
    TCcd38CaptureWithPostMessage CaptureBitmapWithPostMessage = nullptr;
    TCcd38CaptureWithPostMessage CaptureRawImageWithPostMessage = nullptr;
    TCcd38CaptureWithEventSignal CaptureRawImageWithEventSignal = nullptr;
};

// Resolves the entry points of the loaded Library; the names of the required ones it lacks.
std::vector<std::string> Ccd38ResolveEntries(void* Library, TCcd38Entries& Entries);

// The text of a result code of the library ("unknown error code: 7" for codes it has no text for).
std::string Cr3ErrorText(int32_t Code);

// The image's 16-bit pixels, when the header names a pixel block that holds them all; the pixel
// block is freed and no longer named by Header.
bool Ccd38TakePixels(TCr3CaptureHeader& Header, std::vector<uint16_t>& Pixels);
// Frees an image block of the library: its header block and the pixel block it still names.
void Ccd38FreeImageBlock(HMXBLOCK Image);
// The message of a capture that came back with an error record.
std::string Ccd38CaptureProblemText(const TCr3CaptureHeader& Header);

// "<file name>: "<description>", version <version>" of a file's version note, or
// "<file name>: (no versioninfo)" when it has none.
std::string FileVersionText(const std::string& Path);

}  // namespace orbenta::MxSensCygnus3
