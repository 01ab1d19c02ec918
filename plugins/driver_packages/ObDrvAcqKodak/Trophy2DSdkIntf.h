// The entries of the vendor's 2D image-processing SDK that the helper calls, as C functions. The
// libraries are "processings2D.so" and "presets.so"; texts in and out are UTF-8 and stay the
// SDK's (valid until its next call).
//
// A processed bitmap is a packed device-independent bitmap (platform/win/Dib.h: an info header,
// its colour table, the rows bottom-up, each padded to 4 bytes) that the SDK allocated with
// malloc; whoever takes it over frees it with free.
#pragma once

#include <cstdint>

namespace orbenta::MxSensKodakHelper {

inline constexpr const char* Processing2DLibraryName = "processings2D.so";
inline constexpr const char* PresetsLibraryName = "presets.so";

extern "C" {
using TImageProcessor2DCreate = void* (*)();
using TImageProcessor2DDestroy = void (*)(void* Processor);
// Nonzero on success.
using TImageProcessor2DLoadImage = int32_t (*)(void* Processor, const char* FileName);
using TImageProcessor2DGetImageInformation = const char* (*)(void* Processor);
// Nonzero when the SDK took the change.
using TImageProcessor2DEnableAlgo = int32_t (*)(void* Processor, int32_t Step, int32_t Algo, int32_t Enable);
using TImageProcessor2DLoadState = int32_t (*)(void* Processor, const char* FileName);
using TImageProcessor2DSetState = int32_t (*)(void* Processor, const char* State);
// The processed bitmap (see above), or nullptr.
using TImageProcessor2DGetProcessedHBITMAP = void* (*)(void* Processor);
using TImageProcessor2DGetIntegerValue = int32_t (*)(void* Processor, int32_t Value, int32_t* Result);
using TImageProcessor2DGetStringValue = const char* (*)(void* Processor, int32_t Value);

// Those with an out value answer 1 on success.
using TPresetManagerGetImageTypeIdCount = int32_t (*)(int32_t* Count);
using TPresetManagerGetImageTypeId = int32_t (*)(int32_t Index, int32_t* Id);
using TPresetManagerGetImageTypeIdName = const char* (*)(int32_t Id);
using TPresetManagerGetFavoritePresetCount = int32_t (*)(int32_t ImageType, int32_t* Count);
using TPresetManagerGetFavoritePresetName = const char* (*)(int32_t ImageType, int32_t Index);
using TPresetManagerGetFavoritePresetsRoot = const char* (*)();
// The preset's state text, or nullptr when the image type has no favourite preset of that name.
using TPresetManagerGetFavoritePreset = const char* (*)(int32_t ImageType, const char* PresetName);
}

}  // namespace orbenta::MxSensKodakHelper
