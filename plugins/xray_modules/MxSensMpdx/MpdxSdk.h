// The facade of the MPDx sensor SDK: its 54 entries with C linkage, loaded only by full path from
// the module's vendor folder (ModuleVendorFolder(MpdxSdkName)/libMPDxUSB.so); every entry is
// required. The SDK's status window is a small record of ours that the SDK posts to from any
// thread; the captured image is a packed DIB in a block of the boundary library (HMXBLOCK),
// which the SDK gives up when it returns it. Main thread only, except MpdxCapture, which the
// module runs on a worker while the main thread keeps its event loop.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/MxBlock.h"

namespace orbenta::MxSensMpdx {

inline constexpr const char* MpdxSdkName = "mpdx";
inline constexpr const char* MpdxLibraryFileName = "libMPDxUSB.so";
inline constexpr const char* MpdxSettingsFileName = "MPDxSettings.dat";
inline constexpr int32_t MpdxTextBufferSize = 513;

// Where the SDK posts its status messages: Post(Context, Message, code, text), the text valid
// only during the call.
struct TMpdxWindow {
    void* Context;
    void (*Post)(void* Context, uint32_t Message, uintptr_t WParam, intptr_t LParam);
};

// An error box with an OK button.
void MpdxErrorBox(const std::string& Text);

// The SDK's folder: the module's vendor folder of the SDK, unless a test set another.
std::string& MpdxSdkFolder();

// Loads the SDK once (true when it is loaded already), binds its entries, hands it its settings
// file from the SDK's folder (defaults when there is none yet) and the folder of the sensor
// description files. A missing library or entry is shown as an error and gives false.
bool LoadMpdxLibrary(const std::string& Folder);
// Keeps the library while a capture is still inside the SDK (an abort it did not honour).
void UnloadMpdxLibrary();
bool IsMpdxLoaded();

// The calls of the module; each does nothing (or answers 0 / none) while the SDK is not loaded.
void MpdxSetMainWindow(void* Window);
void MpdxSetStatusMessageWindow(TMpdxWindow* Window, uint32_t Message);
bool MpdxIsCapturing();
void MpdxAbortCapture();
void MpdxSetCurrentSensor(int32_t Port, const std::string& Sensor);
// Blocks until the capture ends: the image, or none.
HMXBLOCK MpdxCapture();
std::string MpdxErrorMessage();

}  // namespace orbenta::MxSensMpdx
