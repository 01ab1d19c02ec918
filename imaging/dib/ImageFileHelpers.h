// Free-standing image helpers: packed DIBs read from and written to ".bmp" files, two per-pixel
// colour transforms of 32-bit pixel rows (blue, green, red, unused), and the small value helpers
// the enhancement dialogs and annotation measurements share. No state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TCustomIniFile;
class TStringList;

// The file type word of a bitmap file ("BM").
inline constexpr uint16_t BitmapFileType = 19778;

// Files above this size are not read as bitmaps (far beyond any image the program shows).
inline constexpr int64_t BitmapFileSizeLimit = int64_t{2} << 30;

// Reads a ".bmp" file (a 14-byte file header and a DIB) or a file holding a bare DIB (a 40-byte
// header at its start). Files of 8 bits a pixel or fewer become an 8-bit gray DIB when their
// colour table is gray (entries within 16), else a 24-bit DIB; an 8-bit file without a table is
// read as gray. Deeper files keep their pixels under a 40-byte header. Only plain rows are read
// (no run lengths, no bit fields). The rows of the result are top row first when TopDown is
// wanted, else bottom row first; the header's height is positive either way.
// True with Dib (the caller owns it) and FileDate (the file's modification time); false, with
// Dib none, when the file cannot be opened, is no such file or is cut short.
bool LoadDibFromBitmapFile(const std::string& FileName, HGLOBAL& Dib, bool TopDown, TDateTime& FileDate);

// Writes the DIB as a ".bmp" file: file header (size = DIB size + 14, pixel offset = 14 + header
// and colour table), then the DIB; with Flip the rows go out in the opposite order (the DIB is
// as it was afterwards). The file is replaced whole or not at all. Its modification time becomes
// FileDate (0: now). 0, -1 without a DIB, or the errno of the step that failed.
int32_t SaveDibToBitmapFile(HGLOBAL Dib, const std::string& FileName, bool Flip, TDateTime FileDate);
// The bytes of that file (rows as they lie); empty without a DIB or when it would be too large.
std::string DibToBitmapFileBytes(HGLOBAL Dib);

// A false-colour view: the luminance range of the pixels is cut into five bands, each mapped to
// a ramp between two of magenta, blue, cyan, green, yellow and red. Nothing when all pixels have
// nearly the same luminance.
void PseudoColorize(uint8_t* Pixels, int32_t Count);

// The record the tone curve reads. Low and High are fractions of full scale (0..1).
struct TToneSettings {
    int32_t ToneType = 0;  // 0 off, 1..9
    double ToneLow = 0;
    double ToneHigh = 1;
    double ToneParam = 0;
    double ToneGamma = 0;
};

// Applies the tone curve of the settings to the pixels; Table (256 doubles, may be null) is the
// curve's shape indexed by a pixel's green value, needed by types 2 to 7.
void ApplyToneCurve(const double* Table, uint8_t* Pixels, int32_t Count, const TToneSettings& Settings);

// The contrast window of brightness and contrast percentages: 50 % and 50 % give 0 and 1.
void BrightnessContrastToWindow(double& Low, double& High, double Brightness, double Contrast);

// X and Y as given, unless either is below 1e-15: then both defaults.
void PairOrDefault(double& X, double& Y, double DefaultX, double DefaultY, double ValueX, double ValueY);

// An edit's text as a number with "," or "." as decimal separator; 0 for an empty text. Raises
// EConvertError for a text that is no number.
double EditToFloat(const std::string& EditText);

// The sex code of an animal patient's text: "UN" 1, "M" 2, "MS" 3, "F" 4, "FS" 5 (any case),
// anything else 0.
int32_t SexCodeFromText(const std::string& Text);
// The language text of a sex code (1509 unknown, 1512 male, 1513 male castrated, 1510 female,
// 1511 female sterilized); empty for other codes.
std::string SexCodeCaption(int32_t Code);

// Number + "," + the language text 3000 - Offset; NumberedLangText1 takes the number as offset.
std::string NumberedLangText(int32_t Number, int32_t Offset);
inline std::string NumberedLangText1(int32_t Number) { return NumberedLangText(Number, Number); }

// A list kept in a settings section under the keys Prefix + 1, Prefix + 2, ...: saving erases the
// section first; loading takes the non-empty values of the first ten keys, in order.
void SaveListToSettings(const std::string& Prefix, const std::string& Section, const TStringList& List,
                        TCustomIniFile& Settings);
void LoadListFromSettings(const std::string& Prefix, const std::string& Section, TStringList& List,
                          const TCustomIniFile& Settings);

// The colour dialog's custom colours ("ColorA=<value>" lines) kept in section "CustColors": entry
// n is written under "Color" + chr(65 + n); loading reads the whole section back as such lines.
void StoreCustColors(const TStringList& DialogColours, TCustomIniFile& Settings);
void LoadCustColors(TStringList& DialogColours, const TCustomIniFile& Settings);

}  // namespace orbenta
