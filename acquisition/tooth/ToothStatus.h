// The tooth-status block in ini sections: reading (format versions 0 and 100 to 105), writing
// (version 105) and the defaults, shared by the host's input-form configurations and the X-ray
// modules. The block itself (TToothStatusRec, TToothStatusBlock) is the one the tooth chart shows.
//
// Sections for a prefix P: "P_AdultTeeth", "P_InfantTeeth", "P_ExtraImageTypes" (the bare names
// for an empty prefix). The block is plain data and never stored as bytes.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/status/ToothStatusHost.h"

namespace orbenta {

class TCustomIniFile;

// Fills Record from its field values: texts cut to 25 bytes on a character boundary; C is the
// stored compression (1..4: no default, compression C-1; anything else: the default); an
// AcquisitionMode outside 0..8 becomes 1, an AcquisitionSource outside 0..7 becomes 0.
void SetToothRecord(TToothStatusRec& Record, const std::string& Code, const std::string& Caption, int32_t Rotation,
                    int32_t Mirror, int32_t Contrast, int32_t Brightness, int32_t C, int32_t JpegQuality,
                    int32_t AcquisitionMode, const std::string& ScannerProfile, int32_t BrightnessOffset,
                    bool BrightnessOffsetDefault, double ScaleFactor, int32_t AcquisitionSource,
                    double DefaultPixelSize, uint8_t Kind);

// Reads Records from Ini's three sections for Prefix; a section without keys (or no Ini) gives
// the defaults: rotations from DefaultRotations, scale factors from CategoryScaleFactors, the
// acquisition mode of the other image types from DefaultAcquisitionMode. A tooth or bitewing
// whose key is missing keeps what Records held. Raises Exception "MxIntf.LoadToothStatus: Tooth
// names not loaded" without the tooth tables (ToothUtilsGlb).
void LoadToothStatus(const TCustomIniFile* Ini, const std::string& Prefix,
                     const TCategoryScaleFactors& CategoryScaleFactors, int32_t NumberingSystem,
                     TToothStatusBlock& Records, uint8_t DefaultAcquisitionMode,
                     const TDefaultRotations& DefaultRotations);

// Writes Version 105 and every record into Ini's three sections for Prefix; a caption that is a
// tooth code of NumberingSystem is written empty.
void SaveToothStatus(TCustomIniFile& Ini, const std::string& Prefix, const TToothStatusBlock& Records,
                     int32_t NumberingSystem);

}  // namespace orbenta
