/*
 * Derives a language identifier from the environment's locale, renders identifiers as hex digits
 * or abbreviations, and formats texts so that a mismatch with the arguments still gives readable
 * output. Two tables drive the language part, one with a default sub-language for each locale
 * language and one with further sub-languages. SafeFormat converts the argument records for the
 * formatter and falls back to ArgsToText when a kind or the format does not fit. The manager base
 * starts with the user's language and holds it fixed while active.
 */
#include "foundation/lang/HvxLangIntf.h"

#include <cstdlib>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

struct LanguageInfo {
    const char* iso;        // ISO 639-1 code of the locale
    uint16_t primary;       // primary language id
    uint16_t defaultSub;    // the platform's default sub-language
    const char* abbrev;     // three-letter name of the default sub-language
};

// The languages the program ships texts for, and a few near ones that locales name.
constexpr LanguageInfo kLanguages[] = {
    {"da", 0x06, 1, "DAN"}, {"de", 0x07, 1, "DEU"}, {"en", 0x09, 1, "ENU"}, {"es", 0x0A, 3, "ESN"},
    {"fi", 0x0B, 1, "FIN"}, {"fr", 0x0C, 1, "FRA"}, {"it", 0x10, 1, "ITA"}, {"nl", 0x13, 1, "NLD"},
    {"nb", 0x14, 1, "NOR"}, {"no", 0x14, 1, "NOR"}, {"nn", 0x14, 2, "NON"}, {"pl", 0x15, 1, "PLK"},
    {"pt", 0x16, 1, "PTB"}, {"ru", 0x19, 1, "RUS"}, {"sv", 0x1D, 1, "SVE"},
};

struct SubLanguageInfo {
    LANGID langId;
    // Null in a row that no locale country selects; such a row serves only LangAbbrevName.
    const char* country;  // ISO 3166 code of the locale
    const char* abbrev;
};

// Sub-languages other than the default one.
constexpr SubLanguageInfo kSubLanguages[] = {
    {0x0807, "CH", "DES"}, {0x0C07, "AT", "DEA"}, {0x0809, "GB", "ENG"}, {0x0C09, "AU", "ENA"},
    {0x1009, "CA", "ENC"}, {0x1809, "IE", "ENI"}, {0x040A, nullptr, "ESP"}, {0x080A, "MX", "ESM"},
    {0x080C, "BE", "FRB"}, {0x0C0C, "CA", "FRC"}, {0x100C, "CH", "FRS"}, {0x0810, "CH", "ITS"},
    {0x0813, "BE", "NLB"}, {0x0816, "PT", "PTG"}, {0x081D, "FI", "SVF"},
};

// Rows can share a primary id, and the first one wins: 0x14 gives the "nb" row, so the order of
// the table matters.
const LanguageInfo* LanguageByPrimary(uint16_t primary)
{
    for (const LanguageInfo& l : kLanguages)
        if (l.primary == primary) return &l;
    return nullptr;
}

}  // namespace

std::string LangIdToHex(LANGID LangId)
{
    // The fixed width matters, because FindResourceName locates the sub-language digits by
    // counting from the end of the name.
    return Format("%.4x", static_cast<uint32_t>(LangId));
}

std::string LangAbbrevName(LANGID LangId)
{
    // The exact sub-languages go first: 0x0807 gives "DES" here. 0x0407 and 0x0007 find no row and
    // get "DEU" from the language table below, while a German sub-language in neither table gives
    // an empty name.
    for (const SubLanguageInfo& s : kSubLanguages)
        if (s.langId == LangId) return s.abbrev;
    const LanguageInfo* language = LanguageByPrimary(PrimaryLangOf(LangId));
    if (!language) return {};
    const uint16_t sub = static_cast<uint16_t>(LangId >> 10);
    return (sub == 0 || sub == language->defaultSub) ? language->abbrev : std::string();
}

LANGID GetUserDefaultLangID()
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, so the next one is tried.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // language[_COUNTRY][.codeset][@modifier]
    const std::string language = LowerCase(locale.substr(0, locale.find_first_of("_.@")));
    std::string country;
    // In "de_CH.UTF-8" the underscore is at 2 and the dot at 5, so the length is 5 - 2 - 1 = 2 and
    // the country "CH". Without a codeset or modifier the length comes from npos and stays huge,
    // and substr cuts it at the end of the string.
    if (size_t underscore = locale.find('_'); underscore != std::string::npos)
        country = UpperCase(locale.substr(underscore + 1, locale.find_first_of(".@", underscore) - underscore - 1));

    // "de" with "CH" gives 0x0807. A country without a row of its own, such as "DE", or no country
    // at all, gets the default sub-language, here 0x0407.
    for (const LanguageInfo& l : kLanguages) {
        if (language != l.iso) continue;
        for (const SubLanguageInfo& s : kSubLanguages)
            if (PrimaryLangOf(s.langId) == l.primary && s.country && country == s.country) return s.langId;
        return MakeLangId(l.primary, l.defaultSub);
    }
    return MakeLangId(9, 1);
}

std::string THvxLangIntf::SafeFormat(std::string_view Fmt, std::span<const TVarRec> Args) const
{
    // The format "%d items" with the text "x" comes back as "%d items(x)".
    auto unformatted = [&] {
        std::string result(Fmt);
        std::string text = ArgsToText(Args);
        if (!text.empty()) result += "(" + text + ")";
        return result;
    };
    std::vector<FormatArg> args;
    args.reserve(Args.size());
    for (const TVarRec& a : Args) {
        switch (a.kind()) {
        case TVarRec::vtInteger:
            // The narrowing loses nothing, since the TVarRec constructor gives this kind only to
            // types whose values fit a signed 32-bit integer.
            args.emplace_back(static_cast<int32_t>(a.asInteger()));
            break;
        case TVarRec::vtInt64:
            args.emplace_back(a.asInteger());
            break;
        case TVarRec::vtBoolean:
            args.emplace_back(a.asInteger() != 0);
            break;
        case TVarRec::vtChar:
            args.emplace_back(static_cast<char>(a.asInteger()));
            break;
        case TVarRec::vtExtended:
            args.emplace_back(a.asFloat());
            break;
        case TVarRec::vtPChar:
        case TVarRec::vtAnsiString:
            args.emplace_back(a.asText());
            break;
        case TVarRec::vtPointer:
            args.emplace_back(a.asPointer());
            break;
        case TVarRec::vtObject:
            // The formatter gets the bare address; the class name appears only in the ArgsToText
            // fallback.
            args.emplace_back(static_cast<const void*>(a.asObject()));
            break;
        default:
            // A kind the formatter has no form for fails the format, as it does in the runtime.
            return unformatted();
        }
    }
    try {
        return FormatArgs(Fmt, args);
    } catch (const Exception&) {
        return unformatted();
    }
}

std::string THvxLangIntf::ArgsToText(std::span<const TVarRec> Args)
{
    std::string result;
    for (size_t i = 0; i < Args.size(); ++i) {
        const TVarRec& a = Args[i];
        // Decided by position, not by whether result is empty, so an empty first argument keeps
        // its place: "" and "x" give ",x".
        if (i > 0) result += ',';
        switch (a.kind()) {
        case TVarRec::vtInteger:
            result += IntToStr(a.asInteger());
            break;
        case TVarRec::vtBoolean:
            result += a.asInteger() ? "true" : "false";
            break;
        case TVarRec::vtChar:
            result += static_cast<char>(a.asInteger());
            break;
        case TVarRec::vtExtended:
            result += FloatToStr(a.asFloat());
            break;
        case TVarRec::vtPChar:
        case TVarRec::vtAnsiString:
            result += a.asText();
            break;
        case TVarRec::vtPointer:
            // Shorter addresses are padded with zeros: 0x1A2B becomes "00001A2B".
            result += Format("%.8x", reinterpret_cast<uintptr_t>(a.asPointer()));
            break;
        case TVarRec::vtObject:
            result += a.asObject() ? a.asObject()->ClassName() : std::string("nil");
            break;
        default:
            // The number identifies the kind, so a vtCurrency argument shows as "?12".
            result += "?" + IntToStr(a.kind());
            break;
        }
    }
    return result;
}

THvxLangMgrBase::THvxLangMgrBase() : LocaleId(MakeLocaleId(GetUserDefaultLangID(), 0)) {}

void THvxLangMgrBase::SetLocaleId(LCID Value)
{
    // Tested before the assignment, so a refused call keeps the old value. The loaded tables were
    // chosen by LocaleId at activation, and a change now would make it disagree with the texts in
    // use.
    if (IsActive()) throw Exception("Language manager: cannot set language ID when active");
    LocaleId = Value;
}

}  // namespace orbenta
