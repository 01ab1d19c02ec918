// Orientation codes: the TIFF/EXIF Orientation values 1 to 8, which tell on which side of the
// picture the first stored row and the first stored column lie, with the arithmetic that turns,
// mirrors and compares them. Code 0 (no orientation stored) counts as 1 everywhere except in
// IsMirroredOrientation. Failures raise Exception with the texts below.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The sides of a picture in clockwise order.
enum class TImageSide : int32_t { isLeft = 0, isTop = 1, isRight = 2, isBottom = 3 };

// "isLeft", "isTop", "isRight", "isBottom"; the number for any other value.
std::string ImageSideName(TImageSide Side);

// Raise "GetFirstRowSide: orientation '%d' is not handled" (and the same for GetFirstColumnSide)
// for codes outside 0..8.
TImageSide GetFirstRowSide(int32_t Code);
TImageSide GetFirstColumnSide(int32_t Code);
// True for 2, 4, 5 and 7.
bool IsMirroredOrientation(int32_t Code);
// (Side + Steps) mod 4 in clockwise order: one step turns left into top.
TImageSide RotateImageSide(TImageSide Side, int32_t Steps);
// The code of the two sides; "ImageSidesToOrientation: Invalid combination of image sides (%s,%s)"
// for two sides that are not neighbours.
int32_t ImageSidesToOrientation(TImageSide FirstRow, TImageSide FirstColumn);
// Left <-> right, top <-> bottom; "MirrorImageSide: imageside '%s' is not handled" otherwise.
TImageSide MirrorImageSide(TImageSide Side);
// The code after turning the picture by Degrees clockwise (90, 180, 270; 0 keeps the code; any
// other value turns by nothing).
int32_t RotateOrientation(int32_t Code, int32_t Degrees);
int32_t OrientationMirrorColumns(int32_t Code);
int32_t OrientationMirrorRows(int32_t Code);
// Clockwise quarter steps from one side to the other (0..3).
int32_t CalcRotationFromImageSideChange(TImageSide From, TImageSide To);

// How to get from orientation From to orientation To: turn by Degrees (0, 90, 180, 270), then
// mirror the rows (MirrorRows) and the columns (MirrorColumns) as flagged.
void GetOrientationTransform(int32_t From, int32_t To, int32_t& Degrees, bool& MirrorRows, bool& MirrorColumns);

}  // namespace orbenta
