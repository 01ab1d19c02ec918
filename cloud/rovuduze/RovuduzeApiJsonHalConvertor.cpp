/*
 * Turns the records of the analysis service into request text and its reply text back into
 * records, keeping no state between calls. Requests are put together line by line, so each caller
 * supplies its own braces and commas. An analysis reply is read member by member through
 * TJsonObject, and the small readers empty a field when its member is absent. A settings reply
 * goes through an ordered parser instead, because its texts must keep the order in which the
 * service sent them.
 */
#include "cloud/rovuduze/RovuduzeApiJsonHalConvertor.h"

#include <nlohmann/json.hpp>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/documents/JsonObject.h"
#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "cloud/rovuduze/RovuduzeApiData.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

using ordered_json = nlohmann::ordered_json;

// Replies nest a few levels; a deeper text is no reply of this service.
constexpr int RovuduzeMaxDepth = 64;

// The member line: "<name>": <value>, the value a JSON string, a number or null.
std::string MemberLine(std::string_view Name, const TStringValue& Value)
{
    // A null value still writes its member, as a bare null outside quotes; a set value is quoted
    // even when it is empty text.
    return JsonQuoted(Name) + ": " + (Value.IsNull ? std::string("null") : JsonQuoted(Value.Value));
}

// Numbers go out without quotes and with a dot, the one decimal mark JSON accepts, whatever the
// locale of the computer.
std::string MemberLine(std::string_view Name, const TNumberValue& Value)
{
    return JsonQuoted(Name) + ": " + (Value.IsNull ? std::string("null") : FloatToStrDot(Value.Value));
}

// The lines of a request, each ended by LF (the CR LF of the text form becomes LF on sending).
std::string JoinLines(std::initializer_list<std::string> Lines)
{
    std::string text;
    for (const std::string& line : Lines) text += line + "\n";
    return text;
}

// Unlike the second-opinion readers, a JSON null makes a text or number null here, not empty or 0.
void ReadText(const TJsonObject& Object, std::string_view Name, TStringValue& Holder)
{
    // The holder is overwritten on both paths, so a record that is read into twice keeps no text
    // from the earlier reply.
    TJsonValue value;
    std::string text;
    if (Object.GetValue(Name, value) && Object.GetRawUtf8(Name, text))
        Holder.SetValue(std::move(text));
    else
        Holder.Clear();
}

void ReadNumber(const TJsonObject& Object, std::string_view Name, TNumberValue& Holder)
{
    // GetValue decides first whether there is anything to read; the conversion is not tried for an
    // absent member.
    TJsonValue value;
    double number = 0;
    if (Object.GetValue(Name, value) && Object.GetDouble(Name, number))
        Holder.SetValue(number);
    else
        Holder.Clear();
}

void ReadDate(const TJsonObject& Object, std::string_view Name, TIso8601DateTimeValue& Holder)
{
    // Going through ReadText gives dates the same treatment of absent and null members as texts.
    // Any text that is not null reaches ParseRovuduzeDate, whose error goes on to the caller.
    TStringValue text;
    ReadText(Object, Name, text);
    if (text.IsNull)
        Holder.Clear();
    else
        ParseRovuduzeDate(text.Value, Holder);
}

void ReadImage(const TJsonObject& Object, TRovuduzeImage& Image)
{
    TJsonValue value;
    // Without an image member the whole record is cleared, so its IsNull tells callers that there
    // is no picture to fetch.
    if (!Object.GetValue("image", value)) {
        Image.Clear();
        return;
    }
    // The nested object gets a path built from its parent's path, so that it is not taken for the
    // root "/".
    const TJsonObject image(JsonMemberPath(Object.Path(), "image"), value);
    Image.IsNull = false;
    ReadNumber(image, "id", Image.id);
    ReadText(image, "encodedContent", Image.encodedContent);
    ReadText(image, "filename", Image.filename);
    ReadText(image, "contentType", Image.contentType);
    ReadText(image, "url", Image.url);
    ReadText(image, "urlWithRoi", Image.urlWithRoi);
}

// The member of Name: the exact name first, else the first that differs only in letter case.
const ordered_json* FindMember(const ordered_json& Object, std::string_view Name)
{
    // The exact match wins even when a member that differs in letter case stands earlier in the
    // object. The pointer returned points into Object and is valid only while that document lives
    // unchanged.
    if (const auto exact = Object.find(Name); exact != Object.end()) return &*exact;
    for (auto it = Object.begin(); it != Object.end(); ++it)
        if (SameText(it.key(), Name)) return &it.value();
    return nullptr;
}

// A member's value as text: strings as they are, null as empty, anything else as its JSON text.
std::string TextOf(const ordered_json& Value)
{
    // Strings are taken out directly because dump would add quotes and escapes: the string abc
    // gives abc, while the number 5 gives 5 and true gives true.
    if (Value.is_string()) return Value.get<std::string>();
    if (Value.is_null()) return {};
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters
    // instead of raising an exception.
    return Value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

ordered_json ParseOrdered(std::string_view Text)
{
    // The parser calls this during parsing, so a text that nests too deeply is given up at once:
    // depth 64 passes, 65 raises. Returning true keeps the element in the result.
    const ordered_json::parser_callback_t depthLimit = [](int Depth, ordered_json::parse_event_t, ordered_json&) {
        if (Depth > RovuduzeMaxDepth) throw EJsonParseException("/", "the document nests too deeply");
        return true;
    };
    try {
        return ordered_json::parse(Text.begin(), Text.end(), depthLimit);
    } catch (const ordered_json::exception& e) {
        // The library's own exceptions are turned into EJsonParseException, so callers of
        // ReadSettings need to handle one type for bad JSON.
        throw EJsonParseException("/", e.what());
    }
}

}  // namespace

// The tag must already be UTF-8. For sv-SE the lines are {, then "sessionLanguage": "sv-SE", then
// the closing brace indented by two spaces.
std::string TRovuduzeApiJsonHalConvertor::SessionLanguageDocument(const std::string& Tag) const
{
    TStringValue tag;
    tag.SetValue(Tag);
    return JoinLines({"{", MemberLine("sessionLanguage", tag), "  }"});
}

std::string TRovuduzeApiJsonHalConvertor::OpAnalysisCreateDocument(const TRovuduzeOpAnalysisCreate& Request) const
{
    const TRovuduzeImage& image = Request.image;
    // Commas are added by hand after every member but the last of its object, here contentType and
    // the image object itself. A member added at the end of either must move the comma
    // accordingly. The image object is written even when its members are null.
    return JoinLines({"{",
                      MemberLine("patientReference", Request.patientReference) + ",",
                      MemberLine("yearOfBirth", Request.yearOfBirth) + ",",
                      MemberLine("gender", Request.gender) + ",",
                      MemberLine("riskAnswer1", Request.riskAnswer1) + ",",
                      MemberLine("riskAnswer2", Request.riskAnswer2) + ",",
                      MemberLine("riskAnswer3", Request.riskAnswer3) + ",",
                      JsonQuoted("image") + ": {",
                      "  " + MemberLine("encodedContent", image.encodedContent) + ",",
                      "  " + MemberLine("filename", image.filename) + ",",
                      "  " + MemberLine("contentType", image.contentType),
                      "  }",
                      "}"});
}

void TRovuduzeApiJsonHalConvertor::ReadOpAnalysis(std::string_view Text, TRovuduzeOpAnalysis& Analysis) const
{
    TJsonValue document = TJsonValue::Parse(Text);
    // A reply such as [] or 5 is replaced by an empty value, so the reads below find no members
    // and clear their fields rather than leave old contents.
    if (!document.IsObject()) document = TJsonValue();
    const TJsonObject o("/", document);
    TRovuduzeOpAnalysis& a = Analysis;
    ReadNumber(o, "id", a.id);
    ReadText(o, "title", a.title);
    ReadText(o, "patientReference", a.patientReference);
    ReadNumber(o, "yearOfBirth", a.yearOfBirth);
    ReadText(o, "gender", a.gender);
    ReadText(o, "status", a.status);
    ReadText(o, "riskAnswer1", a.riskAnswer1);
    ReadText(o, "riskAnswer2", a.riskAnswer2);
    ReadText(o, "riskAnswer3", a.riskAnswer3);
    ReadImage(o, a.image);
    ReadText(o, "regionOfInterestCoordinates", a.regionOfInterestCoordinates);
    ReadText(o, "regionOfInterestManualInput", a.regionOfInterestManualInput);
    ReadText(o, "regionOfInterestDetection", a.regionOfInterestDetection);
    ReadDate(o, "createdDate", a.createdDate);
    ReadDate(o, "lastChangedDate", a.lastChangedDate);
    ReadText(o, "riskLevel", a.riskLevel);
    // This flag uses the reader of the second-opinion service, so that reader's handling of null
    // applies here, not the one of ReadText and ReadNumber.
    TSecondOpinionJsonConvertor::ReadBoolean(o, "readByCurrentUser", a.readByCurrentUser);
    ReadNumber(o, "organizationId", a.organizationId);
    ReadText(o, "organizationTitle", a.organizationTitle);
    ReadNumber(o, "creatorId", a.creatorId);
    ReadText(o, "creatorTitle", a.creatorTitle);
    ReadText(o, "acl", a.acl);
    ReadDate(o, "submittedDate", a.submittedDate);
    ReadNumber(o, "tScore", a.tScore);
    ReadNumber(o, "tScoreNoCal", a.tScoreNoCal);
    ReadText(o, "tScoreType", a.tScoreType);
    // The links are kept as one text and not taken apart; the holder in between turns an absent or
    // null member into an empty optional.
    TStringValue links;
    ReadText(o, "_links", links);
    a._links = links.IsNull ? std::nullopt : std::optional<std::string>(links.Value);
}

void TRovuduzeApiJsonHalConvertor::ReadSettings(std::string_view Text, TRovuduzeSettings& Settings) const
{
    const ordered_json document = ParseOrdered(Text);
    if (!document.is_object()) throw EJsonParseException("/", "the settings reply is not an object");
    // Clearing comes after the parse and the object check, so a reply that fails those leaves
    // Settings as it was. A member of the wrong type found further down leaves it partly filled.
    Settings.AvailableLanguages.clear();
    Settings.SessionLanguage.clear();
    Settings.Texts.Clear();
    if (const ordered_json* languages = FindMember(document, "availableLanguages"); languages && !languages->is_null()) {
        if (!languages->is_array()) throw EJsonParseException("/availableLanguages", "not an array");
        for (const ordered_json& language : *languages) Settings.AvailableLanguages.push_back(TextOf(language));
    }
    // No null check is needed here, since TextOf turns null into empty text.
    if (const ordered_json* session = FindMember(document, "sessionLanguage")) Settings.SessionLanguage = TextOf(*session);
    if (const ordered_json* texts = FindMember(document, "languageSpecificTexts"); texts && !texts->is_null()) {
        if (!texts->is_object()) throw EJsonParseException("/languageSpecificTexts", "not an object");
        // A member "opAnalysis.data.gender" with the value "Gender" becomes the line
        // opAnalysis.data.gender=Gender.
        for (auto it = texts->begin(); it != texts->end(); ++it) Settings.Texts.Add(it.key() + "=" + TextOf(it.value()));
    }
}

}  // namespace orbenta
