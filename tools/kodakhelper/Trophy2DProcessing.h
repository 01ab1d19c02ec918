// One image through the vendor's 2D processing: its preset or state, the filters its image type
// and the parameters ask for, its description as XML and the processed bitmap as a BMP file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/rtl/IniFiles.h"
#include "plugins/driver_packages/ObDrvAcqKodak/Trophy2DSdkDrivers.h"

namespace orbenta::MxSensKodakHelper {

// What the Kodak module asks for, from the section "Trophy2DProcessing" of its parameters file;
// the defaults are those of an empty file.
struct TTrophyProcessing2DParameters {
    std::string ImgFn;
    std::string SdkPath;  // logged only
    std::string ImgProcFn;
    std::string ImgInfoOutFn;
    std::string ImgOutFn;
    int32_t RvgFilterMode = 3;         // 0, 1, 2; 3 none
    int32_t RvgSharpnessEnabled = 2;   // 0 off, 1 on, 2 as the SDK chose
    int32_t PanoContrastMode = 3;      // 0, 1, 2; 3 none
    int32_t PanoSharpnessEnabled = 2;  // as RvgSharpnessEnabled
    int32_t CephFilterType = 4;        // 0 to 3; 4 none
    // "Trophy2DProcessing_presets": image type number (as written) to favourite preset name.
    std::map<std::string, std::string> Presets;

    void ReadFromIni(const TCustomIniFile& Ini);
};

// Switches one algorithm of a step on (1) or off (0); false when the SDK refused.
using TEnableAlgo = std::function<bool(int32_t Step, int32_t Algo, int32_t Enable)>;

// The filters the image type (its type ID text) and the parameters ask for, through Enable,
// with their log lines through Log.
void ApplyTrophy2DFilters(const std::string& TypeId, const TTrophyProcessing2DParameters& Parameters,
                          const TEnableAlgo& Enable, const std::function<void(const std::string&)>& Log);

// Writes the packed DIB as a BMP file. Raises for a bitmap whose header does not describe an
// uncompressed one of sensible size, and EFCreateError when the file cannot be written.
void SaveTrophyBitmap(const void* Dib, const std::string& FileName);

class TTrophyProcessing2DWrapper {
public:
    TTrophyProcessing2DWrapper() = default;
    // Destroys the SDK's processor.
    ~TTrophyProcessing2DWrapper();
    TTrophyProcessing2DWrapper(const TTrophyProcessing2DWrapper&) = delete;
    TTrophyProcessing2DWrapper& operator=(const TTrophyProcessing2DWrapper&) = delete;

    // Processes ImgFn; whether a processed bitmap was obtained. ImageInformation receives the
    // SDK's description of the image.
    bool Process(const TTrophyProcessing2DParameters& Parameters, std::string& ImageInformation);

private:
    TTrophy2DProcessingSdkDriver processing_;
    TTrophyPresetsSdkDriver presets_;
    void* processor_ = nullptr;
};

}  // namespace orbenta::MxSensKodakHelper
