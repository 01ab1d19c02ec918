#include "model/fields/ToothUtils.h"

#include "foundation/lang/HvxLangIntf.h"
#include "model/fields/PocketIndex.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

std::unique_ptr<TObToothUtils> ToothUtilsGlb;

namespace {

using TCodeTable = std::array<std::string, ToothCodeCount + 1>;

constexpr int FirstDeciduousIndex = 33;
constexpr int FirstOtherIndex = 53;

// The other positions (index 53 + i) and the language text naming each (0 = none).
struct TOtherPosition {
    const char* Code;
    const char* UniversalCode;  // null: the same as Code
    int32_t NameText;
    int StatPosition;  // 0: not counted
};
constexpr std::array<TOtherPosition, 10> OtherPositions = {{
    {"bwL1", nullptr, 0, 36},
    {"bwL2", nullptr, 0, 38},
    {"bwR1", nullptr, 0, 35},
    {"bwR2", nullptr, 0, 37},
    {"PAN", "pan", 1120, 33},
    {"CEPH", nullptr, 1121, 34},
    {"OCCLU", nullptr, 1399, 49},
    {"OCCLL", nullptr, 1398, 50},
    {"TOMO", nullptr, 1251, 0},
    {"PAS", nullptr, 1122, 39},
}};

char Letter(char First, int Offset)
{
    return static_cast<char>(First + Offset);
}

// The code of tooth (q, p) in a system.
std::string ToothCode(int32_t System, int q, int p)
{
    const std::string digit(1, static_cast<char>('0' + p));
    switch (System) {
    case tnsUniversal:
        switch (q) {
        case 1: return std::to_string(9 - p);
        case 2: return std::to_string(8 + p);
        case 3: return std::to_string(25 - p);
        case 4: return std::to_string(24 + p);
        case 5: return std::string(1, Letter('E', -(p - 1)));
        case 6: return std::string(1, Letter('F', p - 1));
        case 7: return std::string(1, Letter('O', -(p - 1)));
        default: return std::string(1, Letter('P', p - 1));
        }
    case tnsHaderup:
        switch (q) {
        case 1: return digit + "+";
        case 2: return "+" + digit;
        case 3: return "-" + digit;
        case 4: return digit + "-";
        case 5: return "0" + digit + "+";
        case 6: return "+0" + digit;
        case 7: return "-0" + digit;
        default: return "0" + digit + "-";
        }
    case tnsQuadrantLetters: {
        static constexpr std::array<const char*, 4> prefixes = {"ur", "ul", "ll", "lr"};
        const std::string prefix = prefixes[static_cast<size_t>((q - 1) % 4)];
        return q <= 4 ? prefix + digit : prefix + Letter('A', p - 1);
    }
    default:
        return std::to_string(q * 10 + p);
    }
}

TCodeTable MakeSystemTable(int32_t System)
{
    TCodeTable table;
    for (int index = 1; index < FirstOtherIndex; ++index) {
        int q = 0, p = 0;
        ToothQuadPosOfIndex(index, q, p);
        table[static_cast<size_t>(index)] = ToothCode(System, q, p);
    }
    for (size_t i = 0; i < OtherPositions.size(); ++i) {
        const TOtherPosition& other = OtherPositions[i];
        table[FirstOtherIndex + i] = (System == tnsUniversal && other.UniversalCode) ? other.UniversalCode : other.Code;
    }
    return table;
}

TCodeTable MakeNameTable(const THvxLangIntf& Lang)
{
    TCodeTable table;
    for (size_t i = 0; i < OtherPositions.size(); ++i)
        if (OtherPositions[i].NameText != 0) table[FirstOtherIndex + i] = Lang.GetStr(OtherPositions[i].NameText);
    return table;
}

const TObToothUtils& RequireGlobal(const char* Function, const char* Wording = "not assigned")
{
    if (!ToothUtilsGlb) throw Exception(std::string(Function) + ": ToothUtilsGlb " + Wording);
    return *ToothUtilsGlb;
}

std::string JoinTokens(const std::vector<std::string>& Tokens)
{
    std::string result;
    for (const auto& token : Tokens) {
        if (token.empty()) continue;
        if (!result.empty()) result += ' ';
        result += token;
    }
    return result;
}

bool IsDeciduousIndex(int Index)
{
    return Index >= FirstDeciduousIndex && Index < FirstOtherIndex;
}

}  // namespace

// ---- pure helpers ----

int ToothCodeIndex(int Quadrant, int Position)
{
    if (Quadrant >= 1 && Quadrant <= 4 && Position >= 1 && Position <= 8) return (Quadrant - 1) * 8 + Position;
    if (Quadrant >= 5 && Quadrant <= 8 && Position >= 1 && Position <= 5)
        return FirstDeciduousIndex - 1 + (Quadrant - 5) * 5 + Position;
    return 0;
}

bool ToothQuadPosOfIndex(int Index, int& Quadrant, int& Position)
{
    if (Index >= 1 && Index < FirstDeciduousIndex) {
        Quadrant = (Index - 1) / 8 + 1;
        Position = (Index - 1) % 8 + 1;
        return true;
    }
    if (IsDeciduousIndex(Index)) {
        Quadrant = (Index - FirstDeciduousIndex) / 5 + 5;
        Position = (Index - FirstDeciduousIndex) % 5 + 1;
        return true;
    }
    return false;
}

int ToothChartIndex(int Index)
{
    int q = 0, p = 0;
    if (!IsDeciduousIndex(Index) || !ToothQuadPosOfIndex(Index, q, p)) return Index;
    return ToothCodeIndex(q - 4, p <= 3 ? p : p + 2);
}

// ---- TObIndexedModalityStrings ----

TObIndexedModalityStrings::TObIndexedModalityStrings(const TCodeTable& Codes) : codes_(Codes)
{
    for (size_t i = 0; i < codes_.size(); ++i) index_.emplace(codes_[i], static_cast<int>(i));
}

const std::string& TObIndexedModalityStrings::GetCode(int Index) const
{
    static const std::string none;
    return (Index >= 0 && Index <= ToothCodeCount) ? codes_[static_cast<size_t>(Index)] : none;
}

int TObIndexedModalityStrings::IndexOfCode(std::string_view Text) const
{
    const auto it = index_.find(Text);
    return it == index_.end() ? 0 : it->second;
}

// ---- TObToothUtils ----

TObToothUtils::TObToothUtils(const THvxLangIntf& Lang) : names_(MakeNameTable(Lang))
{
    for (int32_t system = 0; system < ToothNumberingSystemCount; ++system)
        systems_.emplace_back(MakeSystemTable(system));
}

const TObIndexedModalityStrings& TObToothUtils::Table(int32_t System) const
{
    // A system outside the four is read as FDI.
    return systems_[(System >= 0 && System < ToothNumberingSystemCount) ? static_cast<size_t>(System) : 0];
}

int TObToothUtils::FdiIndexOf(std::string_view Code) const
{
    return Table(tnsFdi).IndexOfCode(Code);
}

int TObToothUtils::FindCode(std::string_view Code, int32_t System, bool AcceptCodes) const
{
    const int index = Table(System).IndexOfCode(Code);
    if (index == 0) return names_.IndexOfCode(Code);
    const std::string& name = names_.GetCode(index);
    if (!AcceptCodes && !name.empty() && !SameText(name, Code)) return 0;
    return index;
}

std::string TObToothUtils::CodeName(int Index, int32_t System) const
{
    const std::string& name = names_.GetCode(Index);
    return name.empty() ? Table(System).GetCode(Index) : name;
}

const std::string& TObToothUtils::GetFdiCode(int Index) const
{
    return Table(tnsFdi).GetCode(Index);
}

const std::string& TObToothUtils::LocalisedName(int Index) const
{
    return names_.GetCode(Index);
}

std::string TObToothUtils::MakeToothName(int Quadrant, int Position, int32_t System) const
{
    const int index = ToothCodeIndex(Quadrant, Position);
    return index == 0 ? std::string() : CodeName(index, System);
}

std::string TObToothUtils::FdiToExternal(std::string_view Codes, int32_t System) const
{
    std::vector<std::string> tokens = SplitCodes(Codes);
    for (auto& token : tokens) {
        const int index = FdiIndexOf(token);
        if (index != 0) token = CodeName(index, System);
    }
    return JoinTokens(tokens);
}

std::string TObToothUtils::ExternalToFdi(std::string_view Codes, int32_t System, int32_t Flags) const
{
    std::vector<std::string> tokens = SplitCodes(Codes);
    for (auto& token : tokens) {
        const int index = FindCode(token, System, (Flags & ExternalAcceptCodes) != 0);
        if (index != 0)
            token = GetFdiCode(index);
        else if ((Flags & ExternalKeepUnknown) == 0)
            token.clear();
    }
    return JoinTokens(tokens);
}

int TObToothUtils::StatMaskPosition(int Index) const
{
    const int chart = ToothChartIndex(Index);
    if (chart >= 1 && chart < FirstDeciduousIndex) return chart;
    if (chart >= FirstOtherIndex && chart <= ToothCodeCount)
        return OtherPositions[static_cast<size_t>(chart - FirstOtherIndex)].StatPosition;
    return 0;
}

std::string TObToothUtils::MapDeciduousToChart(std::string_view Codes) const
{
    const std::string trimmed = Trim(Codes);
    std::string result;
    size_t start = 0;
    for (;;) {
        const size_t blank = trimmed.find(' ', start);
        const std::string token = trimmed.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        const int index = FdiIndexOf(token);
        if (start > 0) result += ' ';
        result += IsDeciduousIndex(index) ? GetFdiCode(ToothChartIndex(index)) : token;
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return result;
}

std::vector<std::string> TObToothUtils::SplitCodes(std::string_view Codes)
{
    std::vector<std::string> tokens;
    size_t pos = 0;
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (pos < Codes.size()) {
        while (pos < Codes.size() && isBlank(Codes[pos])) ++pos;
        const size_t start = pos;
        while (pos < Codes.size() && !isBlank(Codes[pos])) ++pos;
        if (pos > start) tokens.push_back(TruncateUtf8(Codes.substr(start, pos - start), 255));
    }
    return tokens;
}

// ---- the global instance ----

void CreateToothUtilsGlb(const THvxLangIntf& Lang)
{
    ToothUtilsGlb.reset();
    ToothUtilsGlb = std::make_unique<TObToothUtils>(Lang);
}

void FreeToothUtilsGlb()
{
    ToothUtilsGlb.reset();
}

// ---- free functions on code texts ----

std::string fdi2external(std::string_view Codes, int32_t System)
{
    return RequireGlobal("fdi2external").FdiToExternal(Codes, System);
}

std::string fdi2externalLc(std::string_view Codes, int32_t System)
{
    return AnsiLowerCase(RequireGlobal("fdi2externalLc").FdiToExternal(Codes, System));
}

std::string external2fdi(std::string_view Codes, int32_t System)
{
    return RequireGlobal("external2fdi").ExternalToFdi(Codes, System, ExternalKeepUnknown | ExternalAcceptCodes);
}

std::string external2fdiLc(std::string_view Codes, int32_t System)
{
    return AnsiLowerCase(
        RequireGlobal("external2fdiLc").ExternalToFdi(Codes, System, ExternalKeepUnknown | ExternalAcceptCodes));
}

std::string mktoothname(int Quadrant, int Position, int32_t System)
{
    return RequireGlobal("mktoothname", "is not assigned").MakeToothName(Quadrant, Position, System);
}

void setstatmaskindicators(std::string_view Codes, std::string& Mask)
{
    const TObToothUtils& utils = RequireGlobal("setstatmaskindicators");
    if (Mask.size() < StatMaskLength) Mask.resize(StatMaskLength, '0');
    for (const auto& token : TObToothUtils::SplitCodes(Codes)) {
        const int position = utils.StatMaskPosition(utils.FdiIndexOf(token));
        if (position < 1) continue;
        char& digit = Mask[static_cast<size_t>(position - 1)];
        if (digit < '9') ++digit;
    }
}

// ---- further functions ----

bool IsTwoDigitToothText(std::string_view Text)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    return Text.size() == 2 && isDigit(Text[0]) && isDigit(Text[1]);
}

bool ToothIndexToQuadPos(int Index, bool Permanent, int& Quadrant, int& Position)
{
    if (Permanent && Index >= 0 && Index <= 31) {
        Quadrant = Index / 8 + 1;
        Position = Index % 8 + 1;
        return true;
    }
    if (!Permanent && Index >= 0 && Index <= 19) {
        Quadrant = Index / 5 + 5;
        Position = Index % 5 + 1;
        return true;
    }
    return false;
}

int QuadPosToToothIndex(int Quadrant, int Position, bool Permanent)
{
    if (Permanent && Quadrant >= 1 && Quadrant <= 4 && Position >= 1 && Position <= 8)
        return Quadrant * 8 + Position - 9;
    if (!Permanent && Quadrant >= 5 && Quadrant <= 8 && Position >= 1 && Position <= 5)
        return Position + Quadrant * 5 - 26;
    return -1;
}

namespace {

// The bitewing codes at base - 4 ... base - 1.
constexpr std::array<const char*, 4> BitewingCodes = {"bwR1", "bwR2", "bwL1", "bwL2"};

int BitewingBase(bool Permanent)
{
    return Permanent ? 36 : 24;
}

}  // namespace

int ToothTextToIndex(std::string_view Text, bool Permanent)
{
    int32_t number = 0;
    if (TryStrToInt(Text, number) && number > 0) {
        const int index = QuadPosToToothIndex(number / 10, number % 10, Permanent);
        if (index >= 0) return index;
    }
    for (size_t i = 0; i < BitewingCodes.size(); ++i)
        if (SameText(Text, BitewingCodes[i])) return BitewingBase(Permanent) - 4 + static_cast<int>(i);
    return -1;
}

std::string ToothIndexToText(int Index, bool Permanent)
{
    int q = 0, p = 0;
    if (ToothIndexToQuadPos(Index, Permanent, q, p)) return std::to_string(q * 10 + p);
    const int slot = Index - (BitewingBase(Permanent) - 4);
    if (slot >= 0 && slot < static_cast<int>(BitewingCodes.size())) return BitewingCodes[static_cast<size_t>(slot)];
    return {};
}

void SetStatMaskCount(std::string& Mask, int Position, int32_t Count)
{
    if (Mask.size() < StatMaskLength) Mask.resize(StatMaskLength, '0');
    if (Position < 1 || static_cast<size_t>(Position) > Mask.size() || Count < 0) return;
    Mask[static_cast<size_t>(Position - 1)] = Count > 9 ? '9' : static_cast<char>('0' + Count);
}

void SetStatMaskCounters(std::string& Mask, int32_t XrayCount, int32_t ColourCount, int32_t PanCount,
                         int32_t CephCount, int32_t DocumentCount, int32_t FileCount)
{
    const std::array<int32_t, 6> counts = {XrayCount, ColourCount, PanCount, CephCount, DocumentCount, FileCount};
    for (size_t i = 0; i < counts.size(); ++i) SetStatMaskCount(Mask, 43 + static_cast<int>(i), counts[i]);
}

void IncStatMaskClassCounter(int32_t PocketIndex, std::string& Mask)
{
    int position = 0;
    switch (PocketIndexClass(PocketIndex)) {
    case PocketClassXray: position = 43; break;
    case PocketClassColour: position = 44; break;
    case PocketClassPanoramic: position = 45; break;
    case PocketClassCeph: position = 46; break;
    case PocketClassDocument: position = 47; break;
    default: return;
    }
    if (Mask.size() < StatMaskLength) return;
    char& digit = Mask[static_cast<size_t>(position - 1)];
    if (digit >= '0' && digit <= '8') ++digit;
}

}  // namespace orbenta
