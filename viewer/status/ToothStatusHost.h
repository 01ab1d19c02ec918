// What the tooth chart needs of the acquisition host: the tooth status block (one record per
// position of the chart, as the host and the X-ray modules store it in their ini sections) with
// the host's readers and writers of that block, and the tooth numbering system in force.
//
// The acquisition host implements IToothStatusHost and hands it to the chart; the chart never
// parses the ini sections itself. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orbenta {

class TCustomIniFile;

// Short strings of the record hold at most this many characters.
inline constexpr size_t ToothStatusTextLimit = 25;

// One tooth status record. The chart shows Code and Caption and carries the rest; the tooth
// properties dialog edits the acquisition values.
struct TToothStatusRec {
    std::string Code;     // FDI code ("11".."85"), "bwR1" .. "bwL2", or "PAN", "CEPH", ...
    std::string Caption;  // empty: the standard name of the position
    int32_t Rotation = 0;                // 0 none, 1 90, 2 180, 3 270 degrees
    int32_t Mirror = 0;                  // 0 none, 1 in X, 2 in Y, 3 in X and Y
    bool CompressionDefault = true;      // the program's default compression applies
    uint8_t Compression = 0;             // 0 none, 1 JPEG, 2 ZIP, 3 JPEG 2000
    int32_t JpegQuality = 85;
    uint8_t AcquisitionMode = 0;         // 0 default, 1 none, 2 X-ray, ... 8 video
    std::string ScannerProfile;
    uint8_t AcquisitionSource = 0;       // 0 default, 1..3 intra-oral sizes 2..0, 4 pan, ...
    int32_t Brightness = 50;
    int32_t Contrast = 50;
    int32_t BrightnessOffset = 0;
    bool BrightnessOffsetDefault = true;
    double ScaleFactor = 1.0;
    uint8_t Kind = 0;                    // 0 tooth, 1 bitewing, 2 other image type
    double DefaultPixelSize = 0;         // micrometres; 0 none
};

// The block: records 0..35 the permanent dentition (32 teeth 11..18, 21..28, 31..38, 41..48,
// then "bwR1", "bwR2", "bwL1", "bwL2"), 36..59 the primary dentition (20 teeth 51..55 ..
// 81..85 and the four bitewings), 60..65 "PAN", "CEPH", "OCCLU", "OCCLL", "TOMO", "PAS".
inline constexpr int PermanentRecordCount = 36;
inline constexpr int PrimaryRecordCount = 24;
inline constexpr int OtherTypeRecordCount = 6;
inline constexpr int FirstPrimaryRecord = PermanentRecordCount;
inline constexpr int FirstOtherTypeRecord = PermanentRecordCount + PrimaryRecordCount;
inline constexpr int ToothStatusRecordCount = FirstOtherTypeRecord + OtherTypeRecordCount;
using TToothStatusBlock = std::array<TToothStatusRec, ToothStatusRecordCount>;

// One scale factor per X-ray device category (intra-oral, pan, ceph, TMJ, tomo, occlusal,
// colour, document).
using TCategoryScaleFactors = std::array<double, 8>;
// Default rotations: bitewings left and right, then the 32 permanent teeth in block order.
using TDefaultRotations = std::array<int32_t, 34>;

class IToothStatusHost {
public:
    virtual ~IToothStatusHost() = default;
    // Reads the block that Kind selects from Ini (none: defaults only); records missing from the
    // file are filled from the defaults by category.
    virtual void LoadToothStatus(const TCustomIniFile* Ini, uint8_t Kind, uint8_t DefaultAcquisitionMode,
                                 const TCategoryScaleFactors& CategoryScaleFactors,
                                 const TDefaultRotations& DefaultRotations, TToothStatusBlock& Block) = 0;
    // Writes the block that Kind selects into Ini.
    virtual void SaveToothStatus(TCustomIniFile& Ini, uint8_t Kind, const TToothStatusBlock& Block) = 0;
    // The tooth numbering system of the program settings (0 FDI, 1 universal, 2 Haderup,
    // 3 quadrant letters).
    virtual int32_t GetToothNumberMode() = 0;
};

}  // namespace orbenta
