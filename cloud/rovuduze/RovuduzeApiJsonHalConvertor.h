// The documents of the osteoporosis-analysis service: the request bodies the client sends (built
// line by line, LF line ends, UTF-8 as it stands) and the replies it reads into the records of
// RovuduzeApiData.h. Member names of replies are found without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace orbenta {

class TRovuduzeOpAnalysis;
class TRovuduzeOpAnalysisCreate;
class TRovuduzeSettings;

class TRovuduzeApiJsonHalConvertor {
public:
    // {"sessionLanguage": <tag>} with the service's own line layout.
    std::string SessionLanguageDocument(const std::string& Tag) const;
    // The create request: the patient fields, then the image's content, name and type.
    std::string OpAnalysisCreateDocument(const TRovuduzeOpAnalysisCreate& Request) const;

    // Fills every field of Analysis from the reply; a reply that is not a JSON object leaves
    // every field null. A date that does not parse raises EConvertError; a number member that
    // holds no number raises EJsonParseException.
    void ReadOpAnalysis(std::string_view Text, TRovuduzeOpAnalysis& Analysis) const;
    // availableLanguages (array of texts), sessionLanguage and languageSpecificTexts (each member
    // one "<name>=<value as text>" line, in the order of the reply). A reply that is not a JSON
    // object, an availableLanguages that is not an array or a languageSpecificTexts that is not
    // an object raises EJsonParseException naming the member; absent or null members stay empty.
    void ReadSettings(std::string_view Text, TRovuduzeSettings& Settings) const;
};

}  // namespace orbenta
