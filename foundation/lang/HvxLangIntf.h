// The language interface handed to objects that need texts, the base of language managers, and
// the language identifiers of the platform (LANGID, LCID).
//
// Texts are numbers; a manager turns a number into the text of the current language. Formatting a
// text with arguments never raises: a format that does not fit its arguments comes back as it is,
// followed by the arguments in parentheses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/rtl/Object.h"

namespace orbenta {

// --- Language identifiers -----------------------------------------------------------------

using LANGID = uint16_t;  // primary language in bits 0-9, sub-language in bits 10-15
using LCID = uint32_t;    // sort id in bits 16-19, LANGID in bits 0-15

constexpr LANGID MakeLangId(uint16_t Primary, uint16_t Sub)
{
    return static_cast<LANGID>((Sub << 10) | Primary);
}
constexpr uint16_t PrimaryLangOf(LANGID LangId) { return static_cast<uint16_t>(LangId & 0x3FF); }
constexpr LCID MakeLocaleId(LANGID LangId, uint16_t SortId) { return (static_cast<LCID>(SortId) << 16) | LangId; }
constexpr LANGID LangIdOfLocale(LCID LocaleId) { return static_cast<LANGID>(LocaleId & 0xFFFF); }
inline constexpr LANGID EnglishLangId = MakeLangId(9, 0);

// Four upper-case hexadecimal digits ("0009", "0409").
std::string LangIdToHex(LANGID LangId);

// The platform's three-letter abbreviation of the language ("ENU", "DEU", "NLD"), as help file
// names use it; for sub-language 0 that of the language's default sub-language; empty for a
// language the platform does not know.
std::string LangAbbrevName(LANGID LangId);

// The user's language, from the locale of the environment (LC_ALL, LC_MESSAGES, LANG): "de_DE"
// gives German (Germany), 0x0407; no locale or "C"/"POSIX" gives English (United States), 0x0409.
LANGID GetUserDefaultLangID();

// --- Argument lists -----------------------------------------------------------------------

// One argument of a formatted text, with the kind numbers of the runtime's variant records
// (which the argument rendering shows for kinds it cannot render). Holds views: an argument list
// lives only as long as the call it is passed to.
class TVarRec {
public:
    enum Kind : int {
        vtInteger = 0,
        vtBoolean = 1,
        vtChar = 2,
        vtExtended = 3,
        vtString = 4,
        vtPointer = 5,
        vtPChar = 6,
        vtObject = 7,
        vtClass = 8,
        vtWideChar = 9,
        vtPWideChar = 10,
        vtAnsiString = 11,
        vtCurrency = 12,
        vtVariant = 13,
        vtInterface = 14,
        vtWideString = 15,
        vtInt64 = 16,
        vtUnicodeString = 17,
    };

    // Integers of up to 32 bits that fit a signed 32-bit value are vtInteger; the wider ones vtInt64.
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    TVarRec(T value)  // NOLINT(google-explicit-constructor): arguments convert implicitly
        : kind_((sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) ? vtInteger : vtInt64),
          int_(static_cast<int64_t>(value))
    {
    }
    TVarRec(bool value) : kind_(vtBoolean), int_(value ? 1 : 0) {}
    TVarRec(char value) : kind_(vtChar), int_(static_cast<unsigned char>(value)) {}
    TVarRec(double value) : kind_(vtExtended), float_(value) {}
    TVarRec(const char* value) : kind_(vtPChar), text_(value ? value : "") {}
    TVarRec(std::string_view value) : kind_(vtAnsiString), text_(value) {}
    TVarRec(const std::string& value) : kind_(vtAnsiString), text_(value) {}
    TVarRec(const void* value) : kind_(vtPointer), pointer_(value) {}
    TVarRec(const TObject* value) : kind_(vtObject), object_(value) {}
    TVarRec(TObject* value) : kind_(vtObject), object_(value) {}
    // Any other kind: carried with its number only, rendered as "?" and the number.
    static TVarRec OfKind(Kind kind)
    {
        TVarRec r(0);
        r.kind_ = kind;
        return r;
    }

    Kind kind() const { return kind_; }
    int64_t asInteger() const { return int_; }
    double asFloat() const { return float_; }
    std::string_view asText() const { return text_; }
    const void* asPointer() const { return pointer_; }
    const TObject* asObject() const { return object_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    double float_ = 0;
    std::string_view text_;
    const void* pointer_ = nullptr;
    const TObject* object_ = nullptr;
};

// --- The language interface ---------------------------------------------------------------

class THvxLangIntf : public TObject {
public:
    // The text of Fmt formatted with Args; when that fails, Fmt unchanged followed by
    // "(" + ArgsToText(Args) + ")" (nothing appended when that text is empty). Never raises for a
    // bad format or argument.
    virtual std::string SafeFormat(std::string_view Fmt, std::span<const TVarRec> Args) const;
    // The text of the number in the current language.
    virtual std::string GetStr(int32_t Id) const = 0;
    virtual LCID GetLocaleId() const = 0;

    std::string GetFmt(int32_t Id, std::span<const TVarRec> Args) const { return SafeFormat(GetStr(Id), Args); }
    std::string GetFmt(int32_t Id, std::initializer_list<TVarRec> Args) const
    {
        return SafeFormat(GetStr(Id), {Args.begin(), Args.size()});
    }
    std::string GetStrColon(int32_t Id) const { return GetStr(Id) + ":"; }
    std::string GetStrDots(int32_t Id) const { return GetStr(Id) + "..."; }

    // The arguments as text, separated by "," without blanks: integers in decimal, Booleans as
    // "true"/"false", characters and texts as themselves, floating-point values in the general
    // form with up to 15 significant digits and ".", pointers as at least eight upper-case hex
    // digits, objects as their class name ("nil" for none), any other kind as "?" and its number.
    static std::string ArgsToText(std::span<const TVarRec> Args);
};

// The base of the module's language manager: the language as an LCID and the activation.
class THvxLangMgrBase : public THvxLangIntf {
public:
    // The language is the user's default (GetUserDefaultLangID).
    THvxLangMgrBase();

    LCID GetLocaleId() const override { return LocaleId; }
    // True while the manager has its tables loaded.
    virtual bool IsActive() const = 0;
    virtual void SetActive(bool Value) = 0;

    // Raises Exception "Language manager: cannot set language ID when active" (and changes
    // nothing) while active.
    void SetLocaleId(LCID Value);
    void SetLangId(LANGID Value) { SetLocaleId(MakeLocaleId(Value, 0)); }

protected:
    LCID LocaleId = 0;
};

}  // namespace orbenta
