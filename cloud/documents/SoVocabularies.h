// The codes of the second-opinion service's category, condition, tooth-part and level texts.
// Texts match whole, without regard to letter case; a null text gives code 0, a text outside the
// list code 1. The lists are constant tables: lookups are safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "cloud/documents/DataValues.h"

namespace orbenta {

class TSoAnnotationsItem;
struct TSoRelationShipsItem;

enum class TSoCategory : int32_t {
    socNone = 0,
    socUnknown = 1,
    socAnatomy = 2,
    socCalculus = 3,
    socCaries = 4,
    socMarginDiscrepancy = 5,
    socPeriapicalRadiolucency = 6,
    socBridge = 7,
    socCrown = 8,
    socFilling = 9,
    socImplant = 10,
    socRootCanal = 11,
};

enum class TSoCondition : int32_t {
    sconNone = 0,
    sconUnknown = 1,
    sconCaEo = 2,
    sconCaId = 3,
    sconCaAoip = 4,
    sconPr = 5,
    sconRestorationECm = 6,
    sconRestorationECnm = 7,
    sconRestorationEFm = 8,
    sconRestorationEFnm = 9,
    sconRestorationERc = 10,
    sconRestorationEIm = 11,
    sconRestorationEBr = 12,
    sconRestorationFOm = 13,
    sconRestorationFSm = 14,
    sconCalculusLow = 15,
    sconCalculusHigh = 16,
    sconRestorationFOh = 17,
    sconAnatomyTooth = 18,
    sconAnatomyBiowidth = 19,
    sconAnatomyOcclusal = 20,
    sconCaRd = 21,
    sconAnatomyOverlap = 22,
};

enum class TSoToothPart : int32_t {
    sotpNone = 0,
    sotpUnknown = 1,
    sotpBackground = 2,
    sotpBone = 3,
    sotpCementum = 4,
    sotpDentin = 5,
    sotpEnamel = 6,
    sotpRestorationE = 7,
    sotpOcclusal = 8,
};

// "l", "m", "h"; an empty or null text is 4, any other text 0.
enum class TSoLevel : int32_t { solOther = 0, solLow = 1, solMedium = 2, solHigh = 3, solNone = 4 };

enum class TSoGroup : int32_t {
    sogNone = 0,           // category 0
    sogUnknown = 1,        // category 1
    sogPathology = 2,      // calculus, caries, notable margin, periapical radiolucency
    sogRestoration = 3,    // bridge, crown, filling, implant, root canal
    sogMeasurement = 4,    // anatomy with the biowidth condition (a line segment)
    sogOtherAnatomy = 5,   // anatomy with any other condition
};

TSoCategory SoCategoryOfText(const TStringValue& Text);
TSoCondition SoConditionOfText(const TStringValue& Text);
TSoToothPart SoToothPartOfText(const TStringValue& Text);
TSoLevel SoLevelOfText(const TStringValue& Text);

TSoCategory GetSoCategory(const TSoAnnotationsItem& Finding);
TSoCondition GetSoCondition(const TSoAnnotationsItem& Finding);
TSoLevel GetSoLevel(const TSoAnnotationsItem& Finding);
TSoGroup GetSoGroup(TSoCategory Category, TSoCondition Condition);
TSoToothPart GetSoToothPart(const TSoRelationShipsItem& Relationship);

// "Caries", "Unknown", empty for code 0, the decimal number for a code beyond the list.
std::string SoCategoryName(TSoCategory Category);
std::string SoToothPartName(TSoToothPart ToothPart);
// "metal", "non-metal" or empty.
std::string SoConditionSuffix(TSoCondition Condition);

}  // namespace orbenta
