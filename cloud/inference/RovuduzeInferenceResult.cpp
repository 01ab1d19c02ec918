/*
 * Turns the JSON text of a caries reply into typed objects and copies those into the record an
 * image keeps. ReadCariesResult walks from the root through "value" and "tensors" down to the
 * single coordinate, handing the member path along so that a failure can name its place. Integer
 * ranges are checked on this walk, and SetFromResult relies on that when it narrows identifiers.
 * An exception abandons the whole reply, since none is caught here, while left-out members end as
 * zero, empty or unknown in the record.
 */
#include "cloud/inference/RovuduzeInferenceResult.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/documents/JsonObject.h"
#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "model/records/RovuduzeInferenceData.h"

namespace orbenta {

namespace {

using TFieldReader = TSecondOpinionJsonConvertor;

constexpr int64_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

// The service's integers are 32-bit: a larger one is refused rather than cut.
void ReadInteger32(const TJsonObject& Object, std::string_view Name, TIntegerValue& Value)
{
    // Reads the wide integer first and then checks it: 2147483647 passes and 2147483648 raises. A
    // null value skips the check.
    TFieldReader::ReadInteger(Object, Name, Value);
    if (!Value.IsNull && (Value.Value < Int32Min || Value.Value > Int32Max))
        throw EJsonParseException(JsonMemberPath(Object.Path(), Name), "Integer out of 32-bit range");
}

int32_t CoordinateOf(const nlohmann::json& Element, const std::string& Path)
{
    // Has to be tested before is_number_integer, which is also true for unsigned numbers; a value
    // above the signed 64-bit range would otherwise wrap before its range check.
    if (Element.is_number_unsigned()) {
        const uint64_t number = Element.get<uint64_t>();
        if (number > static_cast<uint64_t>(Int32Max)) throw EJsonParseException(Path, "Integer out of 32-bit range");
        return static_cast<int32_t>(number);
    }
    if (Element.is_number_integer()) {
        const int64_t number = Element.get<int64_t>();
        if (number < Int32Min || number > Int32Max) throw EJsonParseException(Path, "Integer out of 32-bit range");
        return static_cast<int32_t>(number);
    }
    if (Element.is_number_float()) {
        // Rounds to the nearest integer, halves to even by default: 12.5 gives 12 and 13.5 gives
        // 14. The range is checked before the cast, which is undefined for a double outside it,
        // and the negated form also refuses a NaN.
        const double number = std::nearbyint(Element.get<double>());
        if (!(number >= static_cast<double>(Int32Min) && number <= static_cast<double>(Int32Max)))
            throw EJsonParseException(Path, "Integer out of 32-bit range");
        return static_cast<int32_t>(number);
    }
    throw EJsonParseException(Path, "Value is not a number");
}

// Every element of an array becomes an integer; any other value gives an empty list.
void ReadCoordinates(const TJsonObject& Tensor, std::unique_ptr<TRovuduzeInferenceCoordinates>& Target)
{
    std::string text;
    TJsonValue value;
    // Absent coordinates leave no object at all, while a value that is not an array leaves an
    // empty one; GetRect reports false for the latter.
    if (!Tensor.GetValue("coordinates", value) || !Tensor.GetRawUtf8("coordinates", text)) {
        Target.reset();
        return;
    }
    Target = std::make_unique<TRovuduzeInferenceCoordinates>();
    if (!value.IsArray()) return;
    const std::string path = JsonMemberPath(Tensor.Path(), "coordinates");
    // Parses the raw text again to give CoordinateOf the number kinds it tells apart. With
    // exceptions switched off, a failed parse yields a value that is not an array, so the next
    // line reports it with the member's path.
    const nlohmann::json array = nlohmann::json::parse(text, nullptr, false);
    if (!array.is_array()) throw EJsonParseException(path, "Value is not an array");
    for (size_t i = 0; i < array.size(); ++i)
        Target->Values.push_back(CoordinateOf(array[i], path + "[" + std::to_string(i) + "]"));
}

void ReadTensor(const TJsonObject& Object, TRovuduzeInferenceTensor& Tensor)
{
    ReadInteger32(Object, "id", Tensor.id);
    ReadCoordinates(Object, Tensor.coordinates);
    TFieldReader::ReadNumber(Object, "confidence", Tensor.confidence);
    TFieldReader::ReadString(Object, "classification", Tensor.classification);
}

void ReadValue(const TJsonObject& Object, TRovuduzeInferenceCariesValue& Value)
{
    Value.tensors.clear();
    TJsonValue tensors;
    if (!Object.GetValue("tensors", tensors) || !tensors.IsArray()) return;
    const std::string path = JsonMemberPath(Object.Path(), "tensors");
    for (size_t i = 0; i < tensors.Count(); ++i) {
        // Filled before it joins the list, so a tensor that raises halfway is never left in it.
        auto tensor = std::make_unique<TRovuduzeInferenceTensor>();
        ReadTensor(TJsonObject(path + "[" + std::to_string(i) + "]", tensors.Item(i)), *tensor);
        Value.tensors.push_back(std::move(tensor));
    }
}

}  // namespace

bool TRovuduzeInferenceCoordinates::GetRect(TRect& Rect) const
{
    Rect = TRect{};
    if (Values.size() < 4) return false;
    // Numbers after the fourth are ignored and the corners are not put in order: 10, 20, 110, 60,
    // 5 gives left 10, top 20, right 110, bottom 60.
    Rect = TRect{Values[0], Values[1], Values[2], Values[3]};
    return true;
}

void TRovuduzeInferenceJsonConvertor::ReadCariesResult(std::string_view Reply, TRovuduzeInferenceCariesResult& Result) const
{
    const TJsonValue document = TJsonValue::Parse(Reply);
    if (document.IsNull()) throw EJsonParseException("/", "The reply is not JSON");
    const TJsonObject root("/", document);
    // Members are written into Result one after another, so an exception leaves it partly filled.
    TFieldReader::ReadBoolean(root, "ok", Result.ok);
    TFieldReader::ReadString(root, "error", Result.error);
    TJsonValue value;
    if (root.GetValue("value", value)) {
        Result.value = std::make_unique<TRovuduzeInferenceCariesValue>();
        ReadValue(TJsonObject(JsonMemberPath(root.Path(), "value"), value), *Result.value);
    } else {
        Result.value.reset();
    }
    TFieldReader::ReadString(root, "request_id", Result.request_id);
}

uint8_t InferenceClassCode(std::string_view Classification)
{
    if (Classification == "SECONDARY_LESIONS") return InferenceClassSecondaryLesion;
    if (Classification == "ENAMEL") return InferenceClassEnamel;
    if (Classification == "DENTINE") return InferenceClassDentine;
    return InferenceClassUnknown;
}

void SetFromResult(TObRovuduzeInferenceData& Data, const TRovuduzeInferenceCariesResult& Result)
{
    // A missing "ok" counts as a failure. The findings below are copied in either state.
    Data.State = !Result.ok.IsNull && Result.ok.Value ? TObRovuduzeInferenceData::StateResult
                                                      : TObRovuduzeInferenceData::StateFailed;
    Data.ErrorText = Result.error.IsNull ? std::string() : Result.error.AnsiValue();
    Data.RequestId = Result.request_id.IsNull ? std::string() : Result.request_id.AnsiValue();
    // The old findings go before the early return, so a reply without "value" leaves the record
    // with none.
    Data.ClearTensors();
    if (!Result.value) return;
    for (const auto& source : Result.value->tensors) {
        TObRovuduzeInferenceTensor& tensor = Data.AddTensor();
        // The cast loses nothing for a result from ReadCariesResult, where ReadInteger32 has
        // already refused wider numbers.
        tensor.Identifier = source->id.IsNull ? 0 : static_cast<int32_t>(source->id.Value);
        tensor.Confidence = source->confidence.IsNull ? 0 : source->confidence.Value;
        // With fewer than four coordinates the rectangle is empty; the finding is still added, but
        // the display draws no outline for it.
        if (source->coordinates) source->coordinates->GetRect(tensor.Rect);
        tensor.ClassCode = source->classification.IsNull ? InferenceClassUnknown
                                                         : InferenceClassCode(source->classification.Value);
    }
}

}  // namespace orbenta
