// The intra-oral camera's driver library (PointCamLibraryName in the program's library folder),
// loaded once on first use: the camera reports to the window it is given. Every failure is shown
// in an error box and leaves the camera unusable until the next start. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

inline constexpr const char* PointCamLibraryName = "libPointCam.so";

// True when the library is loaded with every entry point; Folder empty: the program's library
// folder.
bool LoadPointCam(const std::string& Folder = "");
// The camera started with its pictures going to Window after Delay (the video form: its own
// window and 330).
bool StartPointCam(uint64_t Window, uint32_t Delay);
void ClosePointCam();
void UnloadPointCamDll();

}  // namespace orbenta
