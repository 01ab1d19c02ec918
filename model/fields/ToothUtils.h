// Tooth numbering: the 62 position codes (52 teeth and 10 other positions such as bitewings and
// panoramic images) in the four numbering systems, conversions between them, tooth names, and the
// per-patient image status mask.
//
// Codes are kept internally in FDI notation: tokens separated by blanks ("11 12"). A code index
// is 1 to 62 (0 = none): 1-32 the permanent teeth, (quadrant - 1) x 8 + position; 33-52 the
// deciduous teeth, 32 + (quadrant - 5) x 5 + position; 53-62 the other positions.
//
// One global instance, ToothUtilsGlb, holds the tables; the program makes it when its language
// manager is ready (the names of the other positions are language texts). The free functions
// that need it raise when it does not exist. Built once, then only read.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

class THvxLangIntf;

inline constexpr int ToothCodeCount = 62;
inline constexpr int StatMaskLength = 50;

// The numbering systems: 0 FDI, 1 Universal, 2 Haderup, 3 quadrant letters.
enum TToothNumberingSystem : int32_t { tnsFdi = 0, tnsUniversal = 1, tnsHaderup = 2, tnsQuadrantLetters = 3 };
inline constexpr int ToothNumberingSystemCount = 4;

// ExternalToFdi flags.
inline constexpr int32_t ExternalKeepUnknown = 0x1;
inline constexpr int32_t ExternalAcceptCodes = 0x2;

// One table of 63 texts (index 0 to 62) with a lookup from text to index that ignores ASCII
// letter case; a text that occurs twice keeps the index of its first occurrence.
class TObIndexedModalityStrings {
public:
    explicit TObIndexedModalityStrings(const std::array<std::string, ToothCodeCount + 1>& Codes);

    // The text of Index; empty outside 0..62.
    const std::string& GetCode(int Index) const;
    // The index of Text; 0 when absent.
    int IndexOfCode(std::string_view Text) const;

private:
    std::array<std::string, ToothCodeCount + 1> codes_;
    std::map<std::string, int, TIniNameLess> index_;
};

class TObToothUtils {
public:
    // The names of the other positions come from Lang (texts 1120, 1121, 1399, 1398, 1251, 1122).
    explicit TObToothUtils(const THvxLangIntf& Lang);

    // The index of Code in the FDI table; 0 when none.
    int FdiIndexOf(std::string_view Code) const;
    // The index of Code in System's table, else in the localised names; 0 when none. A code found
    // in the table gives 0 when AcceptCodes is false and its index has a localised name that
    // differs from the code (so "PAS" is refused where the name is "PASS").
    int FindCode(std::string_view Code, int32_t System, bool AcceptCodes) const;
    // The localised name of Index, else System's code.
    std::string CodeName(int Index, int32_t System) const;
    const std::string& GetFdiCode(int Index) const;
    const std::string& LocalisedName(int Index) const;
    // The tooth's name in System; empty when (Quadrant, Position) is no tooth.
    std::string MakeToothName(int Quadrant, int Position, int32_t System) const;
    // Each token found in the FDI table becomes its localised name or System's code; other tokens
    // stay; joined by one blank.
    std::string FdiToExternal(std::string_view Codes, int32_t System) const;
    // Each token found by FindCode (accept-codes from bit 1 of Flags) becomes its FDI code; other
    // tokens stay with bit 0 and are dropped without it; joined by one blank.
    std::string ExternalToFdi(std::string_view Codes, int32_t System, int32_t Flags) const;
    // The 1-based status-mask position of a code index (deciduous teeth at their chart tooth);
    // 0 for none.
    int StatMaskPosition(int Index) const;
    // Each deciduous code replaced by the FDI code of its chart tooth. The list is trimmed and
    // split at every single blank; the tokens are joined by one blank.
    std::string MapDeciduousToChart(std::string_view Codes) const;
    // The tokens: runs between characters up to code 32; each cut to 255 bytes (on a character
    // boundary).
    static std::vector<std::string> SplitCodes(std::string_view Codes);

private:
    const TObIndexedModalityStrings& Table(int32_t System) const;

    std::vector<TObIndexedModalityStrings> systems_;
    TObIndexedModalityStrings names_;
};

// The global tables; null until CreateToothUtilsGlb.
extern std::unique_ptr<TObToothUtils> ToothUtilsGlb;
// Replaces any previous instance with one whose names come from Lang.
void CreateToothUtilsGlb(const THvxLangIntf& Lang);
void FreeToothUtilsGlb();

// ---- pure helpers ------------------------------------------------------------------------------

// The code index of a tooth; 0 when the pair is no tooth (quadrants 1-4 need positions 1-8,
// quadrants 5-8 positions 1-5).
int ToothCodeIndex(int Quadrant, int Position);
// The code index at which a deciduous tooth is drawn on the chart (positions 1-3 keep their
// place, 4 and 5 go to 6 and 7 of the permanent quadrant); any other index itself.
int ToothChartIndex(int Index);
// Quadrant and position of a tooth's code index (1-52); false for other indexes.
bool ToothQuadPosOfIndex(int Index, int& Quadrant, int& Position);

// ---- the free functions on code texts (they raise without ToothUtilsGlb) -----------------------

std::string fdi2external(std::string_view Codes, int32_t System);
std::string fdi2externalLc(std::string_view Codes, int32_t System);
// Tokens that are no code are kept; codes are accepted also where a localised name exists.
std::string external2fdi(std::string_view Codes, int32_t System);
std::string external2fdiLc(std::string_view Codes, int32_t System);
std::string mktoothname(int Quadrant, int Position, int32_t System);
// Pads (or cuts) a shorter Mask to 50 characters with "0", then increments, for each token of
// Codes found in the FDI table, the digit at its status position when it is below "9".
void setstatmaskindicators(std::string_view Codes, std::string& Mask);

// ---- further functions -------------------------------------------------------------------------

// Exactly two characters, both decimal digits.
bool IsTwoDigitToothText(std::string_view Text);
// 0-based tooth indexes: permanent 0-31 (quadrant Index div 8 + 1, position Index mod 8 + 1),
// deciduous 0-19 (quadrant Index div 5 + 5, position Index mod 5 + 1).
bool ToothIndexToQuadPos(int Index, bool Permanent, int& Quadrant, int& Position);
// The 0-based index; -1 when the pair is no tooth of that kind.
int QuadPosToToothIndex(int Quadrant, int Position, bool Permanent);
// A positive number n gives QuadPosToToothIndex(n div 10, n mod 10); failing that the bitewing
// codes (any letter case) give base - 4 ("bwR1"), base - 3 ("bwR2"), base - 2 ("bwL1"),
// base - 1 ("bwL2") with base 36 for permanent and 24 for deciduous teeth; else -1.
int ToothTextToIndex(std::string_view Text, bool Permanent);
// The reverse of ToothTextToIndex: "qp", a bitewing code, or empty.
std::string ToothIndexToText(int Index, bool Permanent);
// Pads a shorter Mask to 50 characters with "0", then writes Count at the 1-based Position: 0-9
// as the digit, more as "9". Nothing for a position outside the mask or a negative count.
void SetStatMaskCount(std::string& Mask, int Position, int32_t Count);
// SetStatMaskCount of the counts (X-ray, colour, panoramic, cephalometric, documents, files) at
// positions 43 to 48.
void SetStatMaskCounters(std::string& Mask, int32_t XrayCount, int32_t ColourCount, int32_t PanCount,
                         int32_t CephCount, int32_t DocumentCount, int32_t FileCount);
// Increments the digit of the pocket index's class position (43-47) when it is "0" to "8";
// nothing for other pocket indexes or a mask shorter than 50 characters.
void IncStatMaskClassCounter(int32_t PocketIndex, std::string& Mask);

}  // namespace orbenta
