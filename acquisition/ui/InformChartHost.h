// The acquisition host's side of the input form's tooth chart: the tooth status block read from
// and written to an ini (the program ini when no configuration or module keeps it) in the
// program's tooth numbering.
#pragma once

#include <cstdint>

#include "viewer/status/ToothStatusHost.h"

namespace orbenta {

struct TProgramSettings;

class TInformChartHost : public IToothStatusHost {
public:
    // Settings (not owned) give the numbering in force.
    explicit TInformChartHost(const TProgramSettings& Settings) : settings_(Settings) {}

    void LoadToothStatus(const TCustomIniFile* Ini, uint8_t Kind, uint8_t DefaultAcquisitionMode,
                         const TCategoryScaleFactors& CategoryScaleFactors, const TDefaultRotations& DefaultRotations,
                         TToothStatusBlock& Block) override;
    void SaveToothStatus(TCustomIniFile& Ini, uint8_t Kind, const TToothStatusBlock& Block) override;
    int32_t GetToothNumberMode() override;

private:
    const TProgramSettings& settings_;
};

}  // namespace orbenta
