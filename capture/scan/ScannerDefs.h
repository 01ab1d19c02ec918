// Scanner definitions (scan profiles): a source and the capabilities to set for it, and where in
// the program it is offered. The program keeps one list, sorted by name, loaded from the settings
// ini "ScannerDef" (settings group 4): section "ScannerDefs" with "NumberOf" and every key with
// the profile's number appended, and section "ScannerDefDefault" with the template of new
// profiles. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Object.h"

namespace orbenta {

// The places a profile can be kept out of (bits of ScannerUsage).
inline constexpr int32_t ScanUsageMainWindow = 0;
inline constexpr int32_t ScanUsageDocumentView = 1;
inline constexpr int32_t ScanUsageInputForm = 2;

class TScannerDef : public TObject {
public:
    // Name's default is language text 648 "Default".
    TScannerDef();

    std::string Name;
    uint8_t ScannerUsage = 0;  // places where the profile is NOT offered
    std::string ScannerName;
    uint8_t TwainDriver = 0;  // THvxScannerProfile.DriverModel
    bool UseUi = true;
    bool SetParameters = true;
    bool KeepOpen = true;
    int32_t PixelType = 1;  // 0 black and white, 1 gray, 2 colour
    int32_t BitDepth = 8;   // shown in the caption only
    int32_t Resolution = 300;
    int32_t Contrast = 50;
    int32_t Brightness = 50;
    int32_t ExposureScale = 0;
    double Gamma = 0;
    int32_t AutoBright = -1;
    int32_t LightPath = -1;
    int32_t XferMech = 0;  // 0 native, else memory
    int32_t Rotation = 0;  // 0 none, 1 90 degrees, 2 180, 3 270
    int32_t Mirror = 0;    // 0 none, 1 in X, 2 in Y, 3 both
    int32_t Units = 0;     // 0 inches, 1 pixels, 2 centimetres
    bool NoFrame = true;
    double FrameLeft = 0, FrameTop = 0, FrameRight = 8, FrameBottom = 11;
};

inline constexpr const char* ScannerDefsSection = "ScannerDefs";
inline constexpr const char* ScannerDefDefaultSection = "ScannerDefDefault";

// One definition from Section, every key with Suffix appended. Decimals are read with "," or ".";
// one that does not parse reads as 1.7E308.
void LoadScannerDef(const TCustomIniFile& Ini, const std::string& Section, const std::string& Suffix, TScannerDef& Def);
void SaveScannerDef(TCustomIniFile& Ini, const std::string& Section, const std::string& Suffix, const TScannerDef& Def);

// The program's list (names to owned definitions, sorted, duplicates refused).
TObjStringList& ScannerDefList();
// The list from Ini: the numbered profiles that have a name, or the default one when there are
// none.
void LoadScannerDefsFrom(const TCustomIniFile& Ini);
// The list into Ini, numbered 1, 2, ... in list order (not yet stored: the caller updates the file).
void SaveScannerDefsTo(TCustomIniFile& Ini);
// Through the program's settings manager; nothing without one.
void LoadScannerDefs();
void SaveScannerDefs();
// The template of new profiles (section "ScannerDefDefault") into Def, or Def stored as it; nothing
// without a settings manager.
void LoadScannerDefDefault(TScannerDef& Def);
void SaveScannerDefDefault(const TScannerDef& Def);

// The definitions offered at Usage (a usage above 7: all), sorted by name; the program's list
// owns them.
std::vector<TScannerDef*> GetScannerDefsForUsage(int32_t Usage);
// "<name>: defined by scanner", or "<name>: Gray 8bpp 300dpi" (Mono, Col with three samples).
std::string FormatScannerDefCaption(const TScannerDef& Def);

}  // namespace orbenta
