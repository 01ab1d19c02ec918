// The X-ray pocket index: the integer that sorts a patient's images and files each into a pocket
// of the status view. Its range is its class; within the X-ray class it names the tooth pair,
// bitewing or occlusal view, within the colour class the view.
//
// Ranges: 0-9999 X-ray images by tooth position (class 0), 10000-19999 colour images (10000),
// 20000-20999 documents (20000), 21000-21999 panoramic and tomography (21000), 22000-22999
// cephalometric (22000); PocketIndexNotComputed means not computed yet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

inline constexpr int32_t PocketIndexNotComputed = 2147483647;
inline constexpr int32_t PocketClassXray = 0;
inline constexpr int32_t PocketClassColour = 10000;
inline constexpr int32_t PocketClassDocument = 20000;
inline constexpr int32_t PocketClassPanoramic = 21000;
inline constexpr int32_t PocketClassCeph = 22000;

// The pocket index of a tooth (deciduous teeth at their chart tooth); 0 for no tooth. Raises
// "MkXrPocketIndex: ToothUtilsGlb not assigned" without the tooth tables.
int32_t MkXrPocketIndex(int Quadrant, int Position);

// The position text of a pocket index ("11 12", "bwR1", "colr", "pan" ...); empty for others.
std::string PocketIndexToPosition(int32_t PocketIndex);

// The pocket index of a position text (keywords first, then the mean of its tooth tokens; see
// the .cpp). Quadrant and Position are the averaged pair, 0 when no tooth token counted. An empty
// text gives Default.
int32_t PocketIndexFromPosition(std::string_view Text, int32_t Default, int& Quadrant, int& Position);
// The same on the lower-cased text.
int32_t PocketIndexFromPositionLc(std::string_view Text, int32_t Default, int& Quadrant, int& Position);
// The pocket index of an image of class ImageClass (PocketIndexFromDib) at the position text, on
// the lower-cased text: a colour photograph stays a colour image when its text names teeth or an
// X-ray view, since tooth numbers only choose an X-ray's pocket.
int32_t PocketIndexOfImage(std::string_view Text, int32_t ImageClass, int& Quadrant, int& Position);

// The class of a packed DIB: PocketIndexNotComputed without one; 10000 when it is not grey (no
// grey colour table, tolerance 0); 20000 for a grey DIB of 2 to 7 bits per pixel; 0 for any
// other grey DIB.
int32_t PocketIndexFromDibInfo(const void* Dib);
// PocketIndexFromDibInfo of the locked block; PocketIndexNotComputed without a block.
int32_t PocketIndexFromDib(HGLOBAL Dib);
// PocketIndex, or the class of the DIB when PocketIndex is PocketIndexNotComputed. IsDocument:
// the result lies in 20000-20999.
int32_t ResolvePocketIndex(int32_t PocketIndex, HGLOBAL Dib, bool& IsDocument);

// The class value of the index's range; an index outside every range comes back unchanged.
int32_t PocketIndexClass(int32_t PocketIndex);

}  // namespace orbenta
