// The status-view buttons' pictures from the open patient's image counts, and the texts of the
// time-range tabs of the X-ray and intra-oral status views.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

// The number of pocket indexes in Low..High.
int32_t CountImagesInRange(const std::vector<int32_t>& PocketIndexes, int32_t Low, int32_t High);

// The images of each class by pocket index: X-ray 0..9999, colour 10000..19999, documents
// 20000..20999, implant 21000..21999, ortho 22000..22999.
struct TImageClassCounts {
    int32_t Xray = 0;
    int32_t Colour = 0;
    int32_t Implant = 0;
    int32_t Ortho = 0;
    int32_t Documents = 0;
};
TImageClassCounts CountImagesByClass(const std::vector<int32_t>& PocketIndexes);

// The image indexes of the buttons "X-Rays", "Color status", "Implant", "Ortho", "Docs", "CT View"
// and "Files".
struct TStatusViewButtonImages {
    int32_t Xrays = 1;
    int32_t Colour = 3;
    int32_t Implant = 5;
    int32_t Ortho = 7;
    int32_t Docs = 9;
    int32_t CtView = 51;
    int32_t Files = 30;
    bool operator==(const TStatusViewButtonImages&) const = default;
};
// A class with images shows the second picture of its pair; the CT button shows whether the CT
// drivers found 2D images (61) or recordings (52) of the patient; "Files" whether the file
// database has entries. The defaults are the pictures without a patient.
TStatusViewButtonImages StatusViewButtonImages(const TImageClassCounts& Counts, bool Ct2dImages, bool CtRecordings,
                                               int32_t FileCount);

// The text of a time-range tab: "<year>  " for a range from the start to the end of one year;
// "<start>  ---  <end>  " in the short date format; one date and two blanks when the other is 0;
// empty when both are 0. None when a date cannot be formatted (the tab is dropped).
std::optional<std::string> TimeRangeTabText(TDateTime Start, TDateTime End, const TFormatSettings& Format);

// The first tab: "---" without a patient, empty when the patient has no image of the class,
// otherwise All (language text 317) and the oldest and newest image date as a range tab shows them.
std::string AllImagesTabText(bool PatientOpen, const std::optional<std::pair<TDateTime, TDateTime>>& OldestNewest,
                             const std::string& All, const TFormatSettings& Format);

}  // namespace orbenta
