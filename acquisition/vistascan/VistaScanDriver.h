// The image-plate scanner's own library driven directly: loading and binding it (only from the
// installation's vendor folder, at least version 5.0.1.0), reading the scanner installation's
// configuration (the registry stand-in and the scanner's ini file) and choosing the scanner's
// parameter set for each image kind. The library is loaded for each scan and freed after it.
//
// Library-wide state (VistaScanState) as the scanner software keeps one library per process.
// Main thread only, except Get_Status, which the status thread (VistaScanThread.h) calls too.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orbenta {

class TCustomIniFile;

inline constexpr const char* VistaScanSdkName = "vistascan";
inline constexpr const char* VistaScanRegistryKey = "\\Software\\Duerr\\VistaScan";

// The bound calls; all of them are none while the library is not loaded. The optional three stay
// none when the library lacks them.
struct TVistaScanApi {
    int32_t (*Get_Status)() = nullptr;
    int32_t (*Open_Scanner)(int32_t ParamNumber) = nullptr;
    void (*Close_Scanner)() = nullptr;
    int32_t (*Aktivate_Scanner)() = nullptr;
    void (*Deaktivate_Scanner)() = nullptr;
    int32_t (*Get_LightStatus)() = nullptr;
    int32_t (*Set_ImageFilterMode)(int32_t Mode) = nullptr;
    int32_t (*Set_Prescanmode)(int32_t LineLength) = nullptr;
    int32_t (*Get_Prescanline)(uint8_t* Line) = nullptr;
    int32_t (*Get_ImageName)(char* Name) = nullptr;
    int32_t (*Get_ImageInfo)(void* Info, const char* Name) = nullptr;
    int32_t (*Read_DiskImage)(void* Pixels, const char* Name) = nullptr;
    int32_t (*Delete_Image)(const char* Name) = nullptr;
    int32_t (*Get_Paramname)(char* Name, int32_t ParamNumber) = nullptr;
    void (*Run_Beltdrive)(int32_t Speed) = nullptr;
    void (*SetEraseMode)(int32_t Erase) = nullptr;
    int32_t (*Get_ScannerFeatures)(void* Features) = nullptr;
    int32_t (*Get_ScannerDiag)(void* Diagnosis) = nullptr;
};

// The five image kinds that each have a parameter set, in the order of the table.
enum TVistaScanParamKind : int32_t { vpIntraOral = 0, vpEndo, vpOcclusal, vpPanoramic, vpCephalometric };
inline constexpr size_t VistaScanParamKindCount = 5;

struct TVistaScanParamSet {
    // Zero-based number of the ini parameter section; -1: none chosen.
    int32_t Index = -1;
    bool NoiseFilter = true;
};

// Image kinds of a scan.
enum TVistaScanKind : int32_t { vkIntraOral = 1, vkPanoramic = 2, vkCephalometric = 3, vkOcclusal = 4, vkTomographic = 5 };

struct TVistaScanState {
    std::string IniFileName;
    // [Scanner] ImagePath with a trailing delimiter; kept, not used further.
    std::string ImagePath;
    std::string ParamPrefix = "Param_#";
    bool IsPerioScan = false;
    std::array<TVistaScanParamSet, VistaScanParamKindCount> ParamSets{};
    int32_t ScanKind = vkIntraOral;
    // Milliseconds the scanning dialog waits after the last data before it closes itself.
    int32_t CloseDelay = 1000;
};

TVistaScanState& VistaScanState();
const TVistaScanApi& VistaScan();

// The folder the library is loaded from: the installation's vendor folder of the SDK unless a
// module names its own (the vendor folder beside its library file).
void SetVistaScanFolder(const std::string& Folder);
std::string VistaScanLibraryPath();

// True at once when loaded; otherwise loads and binds the library, each failure one error box
// (missing library, missing required entry, version older than 5.0.1.0 or none) and false.
bool LoadVistaScan();
// Frees the library when loaded and logs "VistaScan.dll unloaded.".
void UnloadVistaScan();
bool VistaScanLoaded();

// The four parts of a version text "a.b.c.d" packed as the file version's two words (a.b, c.d);
// 0 for a text that is no such version.
uint64_t VistaScanVersionNumber(const std::string& Text);
bool VistaScanVersionAccepted(uint64_t Version);
// The library's version text as its description note carries it; empty without one.
std::string VistaScanLibraryVersion(const std::string& Path);

// The scanner ini file the registry names: true with its path, or false with the box text in
// Problem (not installed, no key).
bool VistaScanIniFileFromRegistry(std::string& IniFile, std::string& Problem);

// Reads the registry and the scanner's ini file, checks, completes and chooses the parameter sets
// (ParamSets as the caller stored them); Changed when a stored choice was dropped or a set was
// added. False after one box when the scanner software is not installed.
bool VistaScanLoadCfg(bool& Changed);

// Sets ParamPrefix and IsPerioScan from [Scanner] ScannerType.
void ReadScannerType(const TCustomIniFile& Ini);
// Whether [Scanner] ScannerType names the Perio scanner, and the prefix of its parameter sections.
bool IsPerioScanner(const TCustomIniFile& Ini);
const char* VistaScanParamPrefix(bool PerioScan);
// Section of parameter set Number (1-based).
std::string VistaScanParamSection(int32_t Number);
// Drops stored choices whose section is gone or of another kind.
void ValidateParamSets(const TCustomIniFile& Ini, bool& Changed);
// Adds the endo and occlusal intra-oral sets as copies of the last standard intra-oral set;
// Changed when either kind was missing. True when sections were written into Ini.
bool AddMissingIntraParamSets(TCustomIniFile& Ini, bool& Changed);
// Chooses by name every kind still without a set.
void FindParamSets(const TCustomIniFile& Ini);

}  // namespace orbenta
