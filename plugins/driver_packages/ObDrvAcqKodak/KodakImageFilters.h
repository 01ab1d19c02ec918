// The vendor's 2D processing filters a Kodak image gets, chosen from its image type id (the
// processing SDK's string value 38) and the device's filter settings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orbenta::ObDrvAcqKodak {

// The processing steps the filters are enabled in.
inline constexpr int32_t SharpnessStep = 1;
inline constexpr int32_t LutJobsStep = 2;

// Enables an algorithm of a step on the loaded image; the SDK's answer (1 = success).
using TEnableAlgo = std::function<int32_t(int32_t Step, int32_t Algo, int32_t Enable)>;

// The look-up-table filter of an RVG image by type-id prefix and filter mode (0 "PARO", 1 "ENDO",
// 2 "DEJ").
std::optional<int32_t> RvgLutFilter(const std::string& TypeId, int32_t FilterMode);
std::optional<int32_t> RvgSharpnessFilter(const std::string& TypeId);
// By type id (any case) and contrast mode (0 "Linear", 1 "Best", 2 "High").
std::optional<int32_t> PanoLutFilter(const std::string& TypeId, int32_t ContrastMode);
std::optional<int32_t> PanoSharpnessFilter(const std::string& TypeId);
// By type id (any case) and ceph filter index (0 "None" ... 9 "Edges").
std::optional<int32_t> CephFilter(const std::string& TypeId, int32_t CephFilterIndex);

void FilterRvgImage(const TEnableAlgo& Enable, const std::string& TypeId, int32_t FilterMode, bool Sharpness);
void FilterPanoImage(const TEnableAlgo& Enable, const std::string& TypeId, int32_t ContrastMode, bool Sharpness);
void FilterCephImage(const TEnableAlgo& Enable, const std::string& TypeId, int32_t CephFilterIndex);

}  // namespace orbenta::ObDrvAcqKodak
