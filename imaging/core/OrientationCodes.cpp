/*
 * Works out orientation codes by treating each one as a pair of sides, that of the first stored
 * row and that of the first stored column. Turning and mirroring look up the pair, change its
 * sides and search the same table for the code with the new pair. Sides are numbered clockwise, so
 * a turn is an addition modulo 4. GetOrientationTransform goes the other way and derives from two
 * codes the turn and the mirroring between them. Nothing is stored between calls.
 */
#include "imaging/core/OrientationCodes.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

struct TOrientationSides {
    TImageSide FirstRow;
    TImageSide FirstColumn;
};

// Index = code (0 counts as 1).
constexpr TOrientationSides kSides[9] = {
    {TImageSide::isTop, TImageSide::isLeft},    {TImageSide::isTop, TImageSide::isLeft},
    {TImageSide::isTop, TImageSide::isRight},   {TImageSide::isBottom, TImageSide::isRight},
    {TImageSide::isBottom, TImageSide::isLeft}, {TImageSide::isLeft, TImageSide::isTop},
    {TImageSide::isRight, TImageSide::isTop},   {TImageSide::isRight, TImageSide::isBottom},
    {TImageSide::isLeft, TImageSide::isBottom},
};

const TOrientationSides& SidesOf(int32_t Code, const char* Caller)
{
    if (Code < 0 || Code > 8) throw Exception(Format("%s: orientation '%d' is not handled", Caller, Code));
    return kSides[Code];
}

int32_t Normalised(int32_t Code) { return Code == 0 ? 1 : Code; }

}  // namespace

std::string ImageSideName(TImageSide Side)
{
    switch (Side) {
    case TImageSide::isLeft: return "isLeft";
    case TImageSide::isTop: return "isTop";
    case TImageSide::isRight: return "isRight";
    case TImageSide::isBottom: return "isBottom";
    }
    return std::to_string(static_cast<int32_t>(Side));
}

TImageSide GetFirstRowSide(int32_t Code) { return SidesOf(Code, "GetFirstRowSide").FirstRow; }

TImageSide GetFirstColumnSide(int32_t Code) { return SidesOf(Code, "GetFirstColumnSide").FirstColumn; }

// No side is looked up here, so a code outside the table gives false and no exception.
bool IsMirroredOrientation(int32_t Code) { return Code == 2 || Code == 4 || Code == 5 || Code == 7; }

TImageSide RotateImageSide(TImageSide Side, int32_t Steps)
{
    // Steps % 4 keeps the sign of Steps, so 4 is added before the last modulo: isLeft with -1 step
    // gives (0 - 1 + 4) % 4 = 3, isBottom.
    const int32_t turned = (static_cast<int32_t>(Side) + Steps % 4 + 4) % 4;
    return static_cast<TImageSide>(turned);
}

int32_t ImageSidesToOrientation(TImageSide FirstRow, TImageSide FirstColumn)
{
    // Starts at 1 because entry 0 repeats entry 1; the result is therefore never 0.
    for (int32_t code = 1; code <= 8; ++code) {
        if (kSides[code].FirstRow == FirstRow && kSides[code].FirstColumn == FirstColumn) return code;
    }
    throw Exception(Format("ImageSidesToOrientation: Invalid combination of image sides (%s,%s)",
                           ImageSideName(FirstRow), ImageSideName(FirstColumn)));
}

TImageSide MirrorImageSide(TImageSide Side)
{
    switch (Side) {
    case TImageSide::isLeft: return TImageSide::isRight;
    case TImageSide::isRight: return TImageSide::isLeft;
    case TImageSide::isTop: return TImageSide::isBottom;
    case TImageSide::isBottom: return TImageSide::isTop;
    }
    throw Exception(Format("MirrorImageSide: imageside '%s' is not handled", ImageSideName(Side)));
}

int32_t RotateOrientation(int32_t Code, int32_t Degrees)
{
    Code = Normalised(Code);
    if (Degrees == 0) return Code;
    int32_t steps = Degrees == 90 ? 1 : Degrees == 180 ? 2 : Degrees == 270 ? 3 : 0;
    // The stored rows of a mirrored code run the other way round the picture.
    if (IsMirroredOrientation(Code) && steps % 2 == 1) steps = 4 - steps;
    // Code 1 (top, left) turned by 90 becomes (right, top), code 6. Code 2 (top, right) takes 3
    // steps instead of 1 and becomes (left, top), code 5.
    const TImageSide row = RotateImageSide(GetFirstRowSide(Code), steps);
    return ImageSidesToOrientation(row, RotateImageSide(GetFirstColumnSide(Code), steps));
}

// Changes the column side alone: code 1 (top, left) becomes (top, right), code 2.
int32_t OrientationMirrorColumns(int32_t Code)
{
    Code = Normalised(Code);
    const TImageSide row = GetFirstRowSide(Code);
    return ImageSidesToOrientation(row, MirrorImageSide(GetFirstColumnSide(Code)));
}

int32_t OrientationMirrorRows(int32_t Code)
{
    Code = Normalised(Code);
    const TImageSide row = MirrorImageSide(GetFirstRowSide(Code));
    return ImageSidesToOrientation(row, GetFirstColumnSide(Code));
}

int32_t CalcRotationFromImageSideChange(TImageSide From, TImageSide To)
{
    const int32_t d = static_cast<int32_t>(To) - static_cast<int32_t>(From);
    switch (d) {
    case 0: return 0;
    case 1:
    // A step past the end of the numbering wraps: from bottom (3) to left (0) d is -3, one
    // clockwise step.
    case -3: return 1;
    case 2:
    case -2: return 2;
    case 3:
    case -1: return 3;
    default: throw Exception(Format("CalcRotationFromImageSideChange: invalid value %d of RotStepCount", d));
    }
}

void GetOrientationTransform(int32_t From, int32_t To, int32_t& Degrees, bool& MirrorRows, bool& MirrorColumns)
{
    Degrees = 0;
    MirrorRows = false;
    MirrorColumns = false;
    From = Normalised(From);
    To = Normalised(To);
    if (From == To) return;
    // This turn brings the column side of From onto that of To. The row sides then share an axis,
    // so they are either equal or opposite.
    int32_t g = CalcRotationFromImageSideChange(GetFirstColumnSide(From), GetFirstColumnSide(To));
    TImageSide row = RotateImageSide(GetFirstRowSide(From), g);
    TImageSide column = RotateImageSide(GetFirstColumnSide(From), g);
    // As in RotateOrientation, a mirrored code turns the other way for odd steps, which puts both
    // sides opposite to the plain sum.
    if (IsMirroredOrientation(From) && g % 2 == 1) {
        row = MirrorImageSide(row);
        column = MirrorImageSide(column);
    }
    MirrorRows = GetFirstRowSide(To) != row;
    MirrorColumns = GetFirstColumnSide(To) != column;
    // Mirroring both ways is a half turn.
    if (MirrorRows && MirrorColumns) {
        // From 5 to 2 arrives with g = 1 and both flags set, and leaves with g = 3, a plain turn
        // by 270.
        MirrorRows = MirrorColumns = false;
        g = (g + 2) % 4;
    }
    // A half turn with one mirroring equals the other mirroring alone: from 1 to 2, g = 2 with
    // MirrorRows becomes g = 0 with MirrorColumns.
    if (g == 2 && (MirrorRows || MirrorColumns)) {
        MirrorRows = !MirrorRows;
        MirrorColumns = !MirrorColumns;
        g = 0;
    }
    // A quarter turn exchanges rows and columns, so the one flag set moves to the other axis: from
    // 1 to 5 ends as 90 degrees with MirrorColumns.
    if ((MirrorRows || MirrorColumns) && g % 2 == 1) {
        MirrorRows = !MirrorRows;
        MirrorColumns = !MirrorColumns;
    }
    Degrees = 90 * g;
}

}  // namespace orbenta
