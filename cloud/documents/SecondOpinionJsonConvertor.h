// Reads the second-opinion service's JSON replies into the reply objects and writes the token
// request body. Holds no state. Errors while reading (EJsonParseException with the failing path,
// "Could not parse image response", "Result not present in image response", a list member that
// is not an array) propagate to the caller.
#pragma once

#include <string>
#include <string_view>

#include "cloud/documents/SecondOpinionResponseData.h"

namespace orbenta {

class TJsonObject;

class TSecondOpinionJsonConvertor {
public:
    // Four lines: "{", "\"client_id\": \"...\",", "\"client_secret\": \"...\"", "}", separated
    // by line feeds. The values are escaped as JSON strings, so any secret gives valid JSON.
    std::string TokenRequestToJson(const TSoTokenRequestData& Request) const;

    // Replies are UTF-8 JSON texts as received. A text that gives no JSON object leaves every
    // field null; the image post and query replies raise "Could not parse image response" for
    // a text that is not JSON at all.
    void ParseTokenResponse(std::string_view Reply, TSoTokenResponseData& Data) const;
    void ParseError(std::string_view Reply, TSoErrorData& Data) const;
    void ParseImageResponse(std::string_view Reply, TSoImageResponseData& Data) const;
    // Replaces Data.result with a new object; the findings and tooth parts only when
    // WithFindings, else they stay empty.
    void ParseGetImageResponse(std::string_view Reply, TSoImageResponseGetEndpoints& Data, bool WithFindings) const;

    // The field readers: each fills the holder from the member, null when the lookup finds
    // nothing (used by every reader above and by the other cloud services' replies).
    static void ReadString(const TJsonObject& Object, std::string_view Name, TStringValue& Value);
    static void ReadBoolean(const TJsonObject& Object, std::string_view Name, TBooleanValue& Value);
    static void ReadInteger(const TJsonObject& Object, std::string_view Name, TIntegerValue& Value);
    static void ReadNumber(const TJsonObject& Object, std::string_view Name, TNumberValue& Value);
    // A text that does not parse as a date-time gives null too.
    static void ReadDateTime(const TJsonObject& Object, std::string_view Name, TIso8601DateTimeValue& Value);
};

}  // namespace orbenta
