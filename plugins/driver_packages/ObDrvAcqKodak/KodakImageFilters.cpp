/*
 * Maps an image's type id and the device's settings to algorithm numbers and enables these on the
 * loaded image through the caller's Enable callback. The lookups are pure table searches that
 * answer nullopt when an id or setting has no filter, and the Filter functions then leave that
 * step out. For RVG and pano images the look-up-table step is requested before the optional
 * sharpness step, while ceph images use a single filter. No state is kept between calls.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakImageFilters.h"

#include <array>

#include "platform/rtl/Format.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// The mode is the column of the row: mode 2 in the row 20004, 20005, 20006 gives 20006, while mode
// 3 or -1 gives nullopt.
template <size_t N>
std::optional<int32_t> ByMode(const std::array<int32_t, N>& Row, int32_t Mode)
{
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    if (Mode < 0 || static_cast<size_t>(Mode) >= N) return std::nullopt;
    return Row[static_cast<size_t>(Mode)];
}

}  // namespace

std::optional<int32_t> RvgLutFilter(const std::string& TypeId, int32_t FilterMode)
{
    struct TRow {
        const char* Prefix;
        std::array<int32_t, 3> Filters;
    };
    static constexpr std::array<TRow, 4> Rows = {{{"RVG_5", {20001, 20002, 20003}},
                                                  {"RVG_6", {20004, 20005, 20006}},
                                                  {"RVG_7", {20007, 20008, 20009}},
                                                  {"RVG_8", {20010, 20011, 20012}}}};
    // Prefixes are compared with exact case, so "RVG_5HS" and "RVG_5HR" both use the "RVG_5" row.
    // The first matching row decides, even when the mode is out of range and the answer is
    // nullopt.
    for (const TRow& row : Rows)
        if (TypeId.starts_with(row.Prefix)) return ByMode(row.Filters, FilterMode);
    return std::nullopt;
}

std::optional<int32_t> RvgSharpnessFilter(const std::string& TypeId)
{
    // The two RVG_5 variants have to match as whole ids because their filters differ; any other
    // RVG_5 id gets no sharpness filter, although RvgLutFilter has a row for it.
    if (SameText(TypeId, "RVG_5HS")) return 10014;
    if (SameText(TypeId, "RVG_5HR")) return 10013;
    if (TypeId.starts_with("RVG_6")) return 10016;
    if (TypeId.starts_with("RVG_7") || TypeId.starts_with("RVG_8")) return 10001;
    return std::nullopt;
}

std::optional<int32_t> PanoLutFilter(const std::string& TypeId, int32_t ContrastMode)
{
    struct TRow {
        const char* TypeId;
        std::array<int32_t, 3> Filters;
    };
    static constexpr std::array<TRow, 6> Rows = {{{"PANO", {20016, 20017, 20018}},
                                                  {"PANOV2", {20019, 20020, 20021}},
                                                  {"PANOV3", {20022, 20023, 20024}},
                                                  {"PANOV4", {20056, 20057, 20058}},
                                                  {"PANOV5", {20059, 20060, 20061}},
                                                  {"PANOV6", {20062, 20063, 20064}}}};
    // Whole ids are compared here, unlike in RvgLutFilter: "PANO" is the beginning of all the
    // other ids, so a prefix test would pick the first row for "PANOV4" too.
    for (const TRow& row : Rows)
        if (SameText(TypeId, row.TypeId)) return ByMode(row.Filters, ContrastMode);
    return std::nullopt;
}

std::optional<int32_t> PanoSharpnessFilter(const std::string& TypeId)
{
    if (SameText(TypeId, "PANO")) return 10015;
    return std::nullopt;
}

std::optional<int32_t> CephFilter(const std::string& TypeId, int32_t CephFilterIndex)
{
    // Columns: index 1-2, 3-5, 8, 9, and 6, 7 or above 9; index 0 (or below) has no filter.
    struct TRow {
        const char* TypeId;
        std::array<int32_t, 5> Filters;
    };
    static constexpr std::array<TRow, 3> Rows = {{{"CEPHV1", {20028, 20029, 20029, 20029, 20029}},
                                                  {"CEPHV2", {20032, 20033, 20034, 20035, 20029}},
                                                  {"CEPHV3", {20036, 20037, 20038, 20039, 20029}}}};
    if (CephFilterIndex <= 0) return std::nullopt;
    // Column 4 is the default that indexes 6, 7 and those above 9 fall through to. For "CEPHV2",
    // index 4 takes column 1 and gives 20033, index 8 gives 20034 and index 7 gives 20029.
    size_t column = 4;
    if (CephFilterIndex <= 2) column = 0;
    else if (CephFilterIndex <= 5) column = 1;
    else if (CephFilterIndex == 8) column = 2;
    else if (CephFilterIndex == 9) column = 3;
    for (const TRow& row : Rows)
        if (SameText(TypeId, row.TypeId)) return row.Filters[column];
    return std::nullopt;
}

void FilterRvgImage(const TEnableAlgo& Enable, const std::string& TypeId, int32_t FilterMode, bool Sharpness)
{
    if (const std::optional<int32_t> filter = RvgLutFilter(TypeId, FilterMode)) {
        KodakTrace(Format("Filtering (LUTJOBS) RVG image with filtertype=%d", *filter));
        if (Enable(LutJobsStep, *filter, 1) != 1) KodakTrace(Format("Filtering Rvg image with filtertype=%d failed", *filter));
    }
    // A missing or failed look-up-table filter does not end the work; sharpness depends only on
    // the flag and the type id.
    if (!Sharpness) return;
    if (const std::optional<int32_t> filter = RvgSharpnessFilter(TypeId)) {
        KodakTrace(Format("Applying sharpness filter to RVG image with filtertype=%d", *filter));
        Enable(SharpnessStep, *filter, 1);
    }
}

void FilterPanoImage(const TEnableAlgo& Enable, const std::string& TypeId, int32_t ContrastMode, bool Sharpness)
{
    if (const std::optional<int32_t> filter = PanoLutFilter(TypeId, ContrastMode)) {
        KodakTrace(Format("Filtering (LUTJOBS) Pano image with filtertype=%d", *filter));
        Enable(LutJobsStep, *filter, 1);
    }
    // Both pano steps are independent: an id such as "PANOV3" gets its contrast filter but has no
    // sharpness filter, whatever the flag says.
    if (!Sharpness) return;
    if (const std::optional<int32_t> filter = PanoSharpnessFilter(TypeId)) {
        KodakTrace("Applying sharpness filter to PANO image");
        Enable(SharpnessStep, *filter, 1);
    }
}

void FilterCephImage(const TEnableAlgo& Enable, const std::string& TypeId, int32_t CephFilterIndex)
{
    // One lookup covers both reasons for leaving the image unfiltered, an index of 0 or below and
    // an unlisted type id.
    const std::optional<int32_t> filter = CephFilter(TypeId, CephFilterIndex);
    if (!filter) {
        KodakTrace("Not filtering Ceph image");
        return;
    }
    KodakTrace(Format("Filtering Ceph image with filtertype=%d", *filter));
    if (Enable(LutJobsStep, *filter, 1) != 1) KodakTrace(Format("Filtering Ceph image with filtertype=%d failed", *filter));
}

}  // namespace orbenta::ObDrvAcqKodak
