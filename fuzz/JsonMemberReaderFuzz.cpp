// Feeds arbitrary text to the JSON member reader as a cloud service's reply: every input must
// parse or read as no object, and every reply reader must fill its objects or raise one of ours,
// never crash, leak, hang or let a parser error of the library escape. What reads as a query
// reply survives copying and cleaning, and cleaning twice removes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/documents/JsonObject.h"
#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "cloud/documents/SoVocabularies.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

namespace {

// Reads every member by every reader, and descends into objects and arrays.
void FuzzReadMembers(const TJsonObject& Object, const TJsonValue& Value, int Depth)
{
    if (Depth > 4) return;  // each level may branch several ways: keep the walk small
    for (const char* name : {"a", "x", "result", "annotations", "0", "A", ""}) {
        TJsonValue member;
        bool flag = false;
        int64_t integer = 0;
        double number = 0;
        std::string text;
        try {
            Object.GetBoolean(name, flag);
        } catch (const EJsonParseException&) {
        }
        try {
            Object.GetInt64(name, integer);
        } catch (const EJsonParseException&) {
        }
        Object.GetRawUtf8(name, text);
        try {
            Object.GetDouble(name, number);
        } catch (const EJsonParseException&) {
        }
        Object.GetString(name, text);
        if (Object.GetValue(name, member)) FuzzReadMembers(TJsonObject(JsonMemberPath(Object.Path(), name), member), member, Depth + 1);
    }
    for (size_t i = 0; i < Value.Count() && i < 4; ++i)
        FuzzReadMembers(TJsonObject(Object.Path() + "[" + std::to_string(i) + "]", Value.Item(i)), Value.Item(i), Depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TJsonValue root = TJsonValue::Parse(text);
    FuzzReadMembers(TJsonObject("/", root), root, 0);

    const TSecondOpinionJsonConvertor convertor;
    TSoTokenResponseData token;
    TSoErrorData error;
    TSoImageResponseData image;
    TSoImageResponseGetEndpoints query;
    try {
        convertor.ParseTokenResponse(text, token);
    } catch (const Exception&) {
    }
    try {
        convertor.ParseError(text, error);
    } catch (const Exception&) {
    }
    try {
        convertor.ParseImageResponse(text, image);
        if (image.created_at.Value) (void)image.created_at.Value->ToIso8601();
    } catch (const Exception&) {
    }
    try {
        convertor.ParseGetImageResponse(text, query, true);
    } catch (const Exception&) {
        return 0;
    }
    if (!query.result) std::abort();
    TSoImageResponseGetEndpoints copy;
    copy.Assign(query);
    if (copy.RemoveInvalid() != query.RemoveInvalid()) std::abort();
    if (query.RemoveInvalid() != 0) std::abort();
    for (size_t i = 0; i < query.result->annotations.Count(); ++i) {
        const auto& finding = query.result->annotations.Items(i);
        (void)SoCategoryName(GetSoCategory(finding));
        (void)SoConditionSuffix(GetSoCondition(finding));
        (void)GetSoLevel(finding);
    }
    return 0;
}
