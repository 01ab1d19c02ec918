#include "model/fields/PocketIndex.h"

#include <array>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

struct TPocketPosition {
    int32_t Index;
    const char* Position;
};

constexpr auto PocketPositions = std::to_array<TPocketPosition>({
    {100, "bwR1"},       {101, "bwR2"},       {200, "bwL1"},       {201, "bwL2"},       {300, "15 16"},
    {301, "17 18"},      {302, "17 18"},      {448, "13 14"},      {449, "11 12"},      {450, "11 21"},
    {451, "21 22"},      {452, "23 24"},      {500, "25 26"},      {501, "27 28"},      {502, "27 28"},
    {600, "45 46"},      {601, "47 48"},      {602, "47 48"},      {748, "43 44"},      {749, "41 42"},
    {750, "31 41"},      {751, "31 32"},      {752, "33 34"},      {800, "35 36"},      {801, "37 38"},
    {802, "37 38"},      {2010, "occlu"},     {2020, "occll"},     {10000, "col"},      {10100, "colr"},
    {10101, "colm"},     {10102, "coll"},     {10103, "colocclu"}, {10200, "colrintra"}, {10201, "colmintra"},
    {10202, "collintra"}, {10203, "coloccll"}, {10400, "colxcl"},  {10401, "colxop"},   {10402, "colxang"},
    {10403, "colxpro"},  {10404, "colxany"},  {10410, "coliri"},   {10411, "colifr"},   {10412, "colile"},
    {10413, "coliup"},   {10414, "colilo"},   {10420, "colcri"},   {10421, "colcfr"},   {10422, "colcle"},
    {10423, "colcup"},   {10424, "colclo"},   {20000, "doc"},      {21000, "pan"},      {22000, "ceph"},
});

// Keywords tested in this order after the panoramic and cephalometric tests; the first one the
// text contains gives the index. Order matters: "colocclu" before "OCCLU", "colrintra" before
// "colr", every "col..." before "col".
struct TKeyword {
    const char* Text;
    int32_t Index;
};
constexpr auto Keywords = std::to_array<TKeyword>({
    {"colocclu", 10103}, {"coloccll", 10203}, {"occlu", 2010},      {"occll", 2020},      {"pas", 10000},
    {"bwl1", 200},       {"bwl2", 201},       {"bwr1", 100},        {"bwr2", 101},        {"colrintra", 10200},
    {"colmintra", 10201}, {"collintra", 10202}, {"colr", 10100},    {"colm", 10101},      {"coll", 10102},
    {"colxcl", 10400},   {"colxop", 10401},   {"colxpro", 10403},   {"colxang", 10402},   {"colxany", 10404},
    {"coliri", 10410},   {"colifr", 10411},   {"colile", 10412},    {"coliup", 10413},    {"colilo", 10414},
    {"colcri", 10420},   {"colcfr", 10421},   {"colcle", 10422},    {"colcup", 10423},    {"colclo", 10424},
    {"col", 10000},      {"doc", 20000},
});

// The X-ray pocket of a permanent tooth: quadrant row, position pairs 1-2, 3-4, 5-6, 7-8.
constexpr std::array<std::array<int32_t, 4>, 4> ToothPockets = {{
    {449, 448, 300, 301},
    {451, 452, 500, 501},
    {751, 752, 800, 801},
    {749, 748, 600, 601},
}};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The index a keyword gives, or no value.
bool KeywordIndex(const std::string& Lower, int32_t& Index)
{
    if (std::string_view("pan").find(Lower) != std::string_view::npos || Lower == "tomo") {
        Index = PocketClassPanoramic;
        return true;
    }
    if (Lower.find("ceph") != std::string::npos) {
        Index = PocketClassCeph;
        return true;
    }
    for (const TKeyword& keyword : Keywords) {
        if (Lower.find(keyword.Text) != std::string::npos) {
            Index = keyword.Index;
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t MkXrPocketIndex(int Quadrant, int Position)
{
    if (!ToothUtilsGlb) throw Exception("MkXrPocketIndex: ToothUtilsGlb not assigned");
    int q = 0, p = 0;
    if (!ToothQuadPosOfIndex(ToothChartIndex(ToothCodeIndex(Quadrant, Position)), q, p) || q > 4) return 0;
    return ToothPockets[static_cast<size_t>(q - 1)][static_cast<size_t>((p - 1) / 2)];
}

std::string PocketIndexToPosition(int32_t PocketIndex)
{
    for (const TPocketPosition& entry : PocketPositions)
        if (entry.Index == PocketIndex) return entry.Position;
    return {};
}

// An empty text gives Default. Keywords are tried first (ignoring letter case): the text being
// any part of "PAN", or "TOMO", gives 21000; containing "CEPH" 22000; then the keyword table.
// A keyword whose index differs from Default is the result. Otherwise the tokens of the text's
// first 255 characters that begin with two digits are averaged (first digit the quadrant, second
// the position; each mean rounded half to even) into MkXrPocketIndex; without such a token the
// result is Default.
int32_t PocketIndexFromPosition(std::string_view Text, int32_t Default, int& Quadrant, int& Position)
{
    Quadrant = 0;
    Position = 0;
    if (Text.empty()) return Default;
    int32_t keyword = 0;
    if (KeywordIndex(LowerCase(Text), keyword) && keyword != Default) return keyword;

    int64_t quadrantSum = 0, positionSum = 0, count = 0;
    for (const auto& token : TObToothUtils::SplitCodes(TruncateUtf8(Text, 255))) {
        if (token.size() < 2 || !IsDigit(token[0]) || !IsDigit(token[1])) continue;
        quadrantSum += token[0] - '0';
        positionSum += token[1] - '0';
        ++count;
    }
    if (count == 0) return Default;
    Quadrant = static_cast<int>(Round(static_cast<double>(quadrantSum) / static_cast<double>(count)));
    Position = static_cast<int>(Round(static_cast<double>(positionSum) / static_cast<double>(count)));
    return MkXrPocketIndex(Quadrant, Position);
}

int32_t PocketIndexFromPositionLc(std::string_view Text, int32_t Default, int& Quadrant, int& Position)
{
    return PocketIndexFromPosition(AnsiLowerCase(Text), Default, Quadrant, Position);
}

int32_t PocketIndexOfImage(std::string_view Text, int32_t ImageClass, int& Quadrant, int& Position)
{
    const int32_t index = PocketIndexFromPositionLc(Text, ImageClass, Quadrant, Position);
    if (ImageClass == PocketClassColour && PocketIndexClass(index) == PocketClassXray) return PocketClassColour;
    return index;
}

int32_t PocketIndexFromDibInfo(const void* Dib)
{
    if (!Dib) return PocketIndexNotComputed;
    if (!DibIsGrayScale(Dib, 0)) return PocketClassColour;
    const int32_t bits = DibBitCount(Dib);
    return (bits >= 2 && bits <= 7) ? PocketClassDocument : PocketClassXray;
}

int32_t PocketIndexFromDib(HGLOBAL Dib)
{
    const void* dib = GlobalLock(Dib);
    if (!dib) return PocketIndexNotComputed;
    // A block too small for the header and colour table it declares is no usable bitmap; its
    // table is not read past the block.
    const auto size = static_cast<int64_t>(GlobalSize(Dib));
    int32_t result = PocketIndexNotComputed;
    if (size >= 4 && size >= (DibIsCoreHeader(dib) ? 12 : 40) && size >= DibHeaderAndPaletteSize(dib))
        result = PocketIndexFromDibInfo(dib);
    GlobalUnlock(Dib);
    return result;
}

int32_t ResolvePocketIndex(int32_t PocketIndex, HGLOBAL Dib, bool& IsDocument)
{
    const int32_t result = PocketIndex == PocketIndexNotComputed ? PocketIndexFromDib(Dib) : PocketIndex;
    IsDocument = PocketIndexClass(result) == PocketClassDocument;
    return result;
}

int32_t PocketIndexClass(int32_t PocketIndex)
{
    if (PocketIndex >= 0 && PocketIndex <= 9999) return PocketClassXray;
    if (PocketIndex >= 10000 && PocketIndex <= 19999) return PocketClassColour;
    if (PocketIndex >= 20000 && PocketIndex <= 20999) return PocketClassDocument;
    if (PocketIndex >= 21000 && PocketIndex <= 21999) return PocketClassPanoramic;
    if (PocketIndex >= 22000 && PocketIndex <= 22999) return PocketClassCeph;
    return PocketIndex;
}

}  // namespace orbenta
