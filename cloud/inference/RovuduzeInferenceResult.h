// The inference service's caries reply: the reply objects as the service sends them, the reader
// that fills them from the reply's JSON text, and their transfer into the compact outcome an image
// entry keeps (TObRovuduzeInferenceData).
//
// Reply members the service leaves out leave their holders null. Used by one upload thread at a
// time; SetFromResult runs on the main thread, where the image entries live.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "cloud/documents/DataValues.h"
#include "foundation/util/Geometry.h"

namespace orbenta {

class TObRovuduzeInferenceData;

class TRovuduzeInferenceCoordinates {
public:
    // With at least four numbers: left, top, right, bottom of the first four and true; otherwise
    // an empty rectangle and false.
    bool GetRect(TRect& Rect) const;

    std::vector<int32_t> Values;
};

class TRovuduzeInferenceTensor {
public:
    TIntegerValue id;
    std::unique_ptr<TRovuduzeInferenceCoordinates> coordinates;  // none when the reply has none
    TNumberValue confidence;
    TStringValue classification;
};

class TRovuduzeInferenceCariesValue {
public:
    std::vector<std::unique_ptr<TRovuduzeInferenceTensor>> tensors;
};

class TRovuduzeInferenceCariesResult {
public:
    TBooleanValue ok;
    TStringValue error;
    std::unique_ptr<TRovuduzeInferenceCariesValue> value;  // none when the reply has none
    TStringValue request_id;
};

class TRovuduzeInferenceJsonConvertor {
public:
    // Fills Result from the reply. A text that is not JSON, a member of the wrong kind or an
    // integer beyond 32 bits raises EJsonParseException naming the member's path
    // ("/value/tensors[0]/id: ..."); a "tensors" member that is not an array gives no findings.
    void ReadCariesResult(std::string_view Reply, TRovuduzeInferenceCariesResult& Result) const;
};

// The class code of a reply's classification, letter case counting: "SECONDARY_LESIONS" 1,
// "ENAMEL" 2, "DENTINE" 3, anything else 0.
uint8_t InferenceClassCode(std::string_view Classification);

// State 1 when "ok" holds true, else 2; the error text and request identifier; the findings
// replaced by the result's, in reply order.
void SetFromResult(TObRovuduzeInferenceData& Data, const TRovuduzeInferenceCariesResult& Result);

}  // namespace orbenta
