// The enumerations of the intra-oral scanner's orders and configurations (each stored in one byte).
#pragma once

#include <cstdint>

namespace orbenta {

enum class TIoScanGender : uint8_t { sgMale = 0, sgFemale = 1 };

enum class TIoScanVisibility : uint8_t { svFullScreen = 0, svWindowed = 1 };

enum class TIoScanReconstructionType : uint8_t {
    AnatomicCrown = 0,
    AnatomicPontic = 1,
    AnatomicInlay = 2,
    Veneer = 3,
    Antagonist = 4,
};

enum class TIoScanImplantType : uint8_t {
    None = 0,
    CustomAbutment = 1,
    CustomAbutmentManual = 2,
    WithoutAbutment = 3,
    WithoutAbutmentManual = 4,
};

// The kind of an order: 0 restoration, 1 orthodontics.
enum class TIoScanDentistryEx : uint8_t { Restoration = 0, Ortho = 1 };

}  // namespace orbenta
