// The records of the osteoporosis-analysis service: the account's settings with its texts, an
// analysis as the service returns it, the request that creates one, and the analysis image. Every
// field is a nullable holder (cloud/documents/DataValues.h), so that a member the service left
// out is told apart from zero or empty; texts are the UTF-8 the documents carried.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/documents/DataValues.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

// A refused reply status (the message is the reply's status line) and the file checks of
// TRovuduzeImage::LoadFromFile.
OB_DECLARE_EXCEPTION(ERovuduzeError, Exception);

// A nested object that can be null; its members are the descendant's own holders.
class TObjectValue : public TDataValue {};

class TRovuduzeImage : public TObjectValue {
public:
    // Nulls the image and every member.
    void Clear() override;
    // Fills filename (without folder), contentType "image/jpeg" and encodedContent (the bytes in
    // Base64, one line) from a JPEG file and makes the image not null. Raises ERovuduzeError
    // "Image file does not exist: " CR LF CR LF <name>, or "Unsupported file type: " <name> for an
    // extension other than ".jpg" (any letter case).
    void LoadFromFile(const std::string& FileName);

    TNumberValue id;
    TStringValue encodedContent;
    TStringValue filename;
    TStringValue contentType;
    TStringValue url;
    TStringValue urlWithRoi;
};

class TRovuduzeOpAnalysisCreate {
public:
    TStringValue patientReference;
    TNumberValue yearOfBirth;
    TStringValue gender;
    TStringValue riskAnswer1;
    TStringValue riskAnswer2;
    TStringValue riskAnswer3;
    TRovuduzeImage image;
};

// "EVAL_AUTO" while the service evaluates an analysis, "DONE" when its result is ready.
inline constexpr const char* RovuduzeStatusEvaluating = "EVAL_AUTO";
inline constexpr const char* RovuduzeStatusDone = "DONE";

class TRovuduzeOpAnalysis {
public:
    TNumberValue id;
    TStringValue title;
    TStringValue patientReference;
    TNumberValue yearOfBirth;
    TStringValue gender;
    TStringValue status;
    TStringValue riskAnswer1;
    TStringValue riskAnswer2;
    TStringValue riskAnswer3;
    TRovuduzeImage image;
    TStringValue regionOfInterestCoordinates;
    TStringValue regionOfInterestManualInput;
    TStringValue regionOfInterestDetection;
    TIso8601DateTimeValue createdDate;
    TIso8601DateTimeValue lastChangedDate;
    TStringValue riskLevel;
    TBooleanValue readByCurrentUser;
    TNumberValue organizationId;
    TStringValue organizationTitle;
    TNumberValue creatorId;
    TStringValue creatorTitle;
    TStringValue acl;
    TIso8601DateTimeValue submittedDate;
    TNumberValue tScore;
    TNumberValue tScoreNoCal;
    TStringValue tScoreType;
    // The member's JSON text as the service sent it; none when absent or null.
    std::optional<std::string> _links;

    // The status text, empty when null.
    const std::string& StatusText() const { return status.Value; }
    // The id truncated to an integer; ERovuduzeError "The service gave no usable analysis id" for a
    // null id or one outside the 32-bit range.
    int32_t IdAsInteger() const;
    // Finished: any status but "EVAL_AUTO".
    bool IsFinished() const { return status.Value != RovuduzeStatusEvaluating; }
};

class TRovuduzeSettings {
public:
    // The language-specific text of Key; empty for a key the service did not deliver.
    std::string Text(std::string_view Key) const;

    std::vector<std::string> AvailableLanguages;
    std::string SessionLanguage;
    // "<key>=<value>" lines in the order of the reply.
    TStringList Texts;
};

// Reads a date of this service into Holder: an empty text makes it null. Unlike the documents'
// ISO 8601 reader, a fractional second is refused: the seconds piece must be a decimal integer
// (EConvertError "'<piece>' is not a valid integer value"); a wrong number of date or time pieces
// raises EConvertError "Error parsing date time string". "Z" and what follows it mark UTC.
void ParseRovuduzeDate(std::string_view Text, TIso8601DateTimeValue& Holder);

}  // namespace orbenta
