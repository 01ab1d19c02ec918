/*
 * Turns the JSON replies of an image annotation service into data objects and writes the token
 * request. Each parse method wraps the reply's root in a TJsonObject under the path "/" and hands
 * it to the Read functions, which set a holder or make it null; nested objects and arrays go
 * through the helper templates, which create the targets and extend the path. A member that does
 * not convert throws EJsonParseException from whatever depth it is at. An image reply that is not
 * JSON throws, while a token or error reply then leaves the fields null.
 */
#include "cloud/documents/SecondOpinionJsonConvertor.h"

#include <functional>
#include <memory>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/documents/JsonObject.h"

namespace orbenta {

namespace {

using TSoConvertor = TSecondOpinionJsonConvertor;

// Fills the sub-object from the member when the reply has it, else removes it.
template <class T, class Fill>
void SoReadSubObject(const TJsonObject& Owner, std::string_view Key, std::unique_ptr<T>& Target, Fill FillFrom)
{
    TJsonValue value;
    if (!Owner.GetValue(Key, value)) {
        Target.reset();
        return;
    }
    // A new object, so nothing of an earlier reply survives in it. A member that is present but no
    // object, such as 5, still gives a sub-object, with null fields, because a TJsonObject without
    // data reports its members absent.
    Target = std::make_unique<T>();
    FillFrom(TJsonObject(JsonMemberPath(Owner.Path(), Key), value), *Target);
}

// Every element of the member's array becomes a new item; an object leaves the list empty, any
// other value fails the reply.
template <class T, class Fill>
void SoReadListElements(const TJsonObject& Owner, std::string_view Key, const TJsonValue& Value,
                        TSoOwnedList<T>& List, Fill FillFrom)
{
    // The element index added to this path lets an error name the exact place: a bad width in the
    // third annotation's box is reported at /result/annotations[2]/contour_box/width.
    const std::string path = JsonMemberPath(Owner.Path(), Key);
    List.Clear();
    if (Value.IsObject()) return;
    if (!Value.IsArray()) throw EJsonParseException(path, "Value is not an array");
    // A null or non-object element still adds an item, with null fields, so item positions match
    // those of the array.
    for (size_t i = 0; i < Value.Count(); ++i) {
        auto item = std::make_unique<T>();
        FillFrom(TJsonObject(path + "[" + std::to_string(i) + "]", Value.Item(i)), *item);
        // Added only once filled: an item whose reading throws does not enter the list, but the
        // ones before it stay.
        List.Add(std::move(item));
    }
}

template <class T, class Fill>
void SoReadList(const TJsonObject& Owner, std::string_view Key, TSoOwnedList<T>& List, Fill FillFrom)
{
    TJsonValue value;
    if (!Owner.GetValue(Key, value)) {
        List.Clear();
        return;
    }
    SoReadListElements(Owner, Key, value, List, FillFrom);
}

// These are integers, so a fraction is rounded, 10.5 to 10 and 11.5 to 12, whereas the points of a
// polygon keep theirs.
void SoReadContour(const TJsonObject& O, TSoContour& C)
{
    TSoConvertor::ReadInteger(O, "x", C.x);
    TSoConvertor::ReadInteger(O, "y", C.y);
    TSoConvertor::ReadInteger(O, "width", C.width);
    TSoConvertor::ReadInteger(O, "height", C.height);
}

void SoReadPolygonPoint(const TJsonObject& O, TSoPolygonItem& P)
{
    TSoConvertor::ReadNumber(O, "x", P.x);
    TSoConvertor::ReadNumber(O, "y", P.y);
}

// A polygon member replaces the owner's polygon with a new one; without it the owner has none.
void SoReadPolygon(const TJsonObject& Owner, std::unique_ptr<TSoPolygon>& Target)
{
    TJsonValue value;
    if (!Owner.GetValue("polygon", value)) {
        Target.reset();
        return;
    }
    Target = std::make_unique<TSoPolygon>();
    // The polygon is itself the list to fill. An object in place of the array leaves a polygon
    // without points, while a missing or null member leaves no polygon at all.
    SoReadListElements(Owner, "polygon", value, *Target, SoReadPolygonPoint);
}

void SoReadRelationship(const TJsonObject& O, TSoRelationShipsItem& R)
{
    TSoConvertor::ReadInteger(O, "id", R.id);
    TSoConvertor::ReadString(O, "relation", R.relation);
    // Any kind of value is taken as text here: a number 1.50 is kept as "1.50".
    TSoConvertor::ReadString(O, "prop_value", R.prop_value);
    TSoConvertor::ReadNumber(O, "metric_value", R.metric_value);
    TSoConvertor::ReadString(O, "annotation_id", R.annotation_id);
}

void SoReadLineSegment(const TJsonObject& O, TSoLineSegment& L)
{
    TSoConvertor::ReadNumber(O, "x1", L.x1);
    TSoConvertor::ReadNumber(O, "x2", L.x2);
    TSoConvertor::ReadNumber(O, "y1", L.y1);
    TSoConvertor::ReadNumber(O, "y2", L.y2);
    TSoConvertor::ReadNumber(O, "size", L.size);
}

void SoReadText(const TJsonObject& O, TSoText& T)
{
    TSoConvertor::ReadString(O, "text", T.text);
    TSoConvertor::ReadNumber(O, "x", T.x);
    TSoConvertor::ReadNumber(O, "y", T.y);
}

void SoReadLabelColors(const TJsonObject& O, TSoLabelColors& L)
{
    TSoConvertor::ReadString(O, "fill_color", L.fill_color);
    TSoConvertor::ReadString(O, "text_color", L.text_color);
}

void SoReadFinding(const TJsonObject& O, TSoAnnotationsItem& F)
{
    TSoConvertor::ReadString(O, "enml_annotation_id", F.enml_annotation_id);
    TSoConvertor::ReadInteger(O, "category_id", F.category_id);
    TSoConvertor::ReadString(O, "category", F.category);
    TSoConvertor::ReadInteger(O, "condition_id", F.condition_id);
    TSoConvertor::ReadString(O, "condition", F.condition);
    // A sub-object the reply leaves out is an empty pointer, not an object with null fields, so it
    // has to be tested before use.
    SoReadSubObject(O, "contour_box", F.contour_box, SoReadContour);
    TSoConvertor::ReadString(O, "level", F.level);
    TSoConvertor::ReadNumber(O, "confidence", F.confidence);
    SoReadPolygon(O, F.polygon);
    SoReadList(O, "relationships", F.relationships, SoReadRelationship);
    SoReadSubObject(O, "line_segment", F.line_segment, SoReadLineSegment);
    SoReadSubObject(O, "text", F.text, SoReadText);
    // The flags also accept numbers and the texts "true" and "false". A missing or null flag makes
    // the holder null with Value false, so IsNull tells "not sent" from "no".
    TSoConvertor::ReadBoolean(O, "is_deleted", F.is_deleted);
    TSoConvertor::ReadBoolean(O, "is_dismissed", F.is_dismissed);
    TSoConvertor::ReadBoolean(O, "is_accepted", F.is_accepted);
    TSoConvertor::ReadString(O, "stroke_color", F.stroke_color);
    TSoConvertor::ReadInteger(O, "stroke_width", F.stroke_width);
    TSoConvertor::ReadString(O, "fill_color", F.fill_color);
    TSoConvertor::ReadString(O, "hover_fill_color", F.hover_fill_color);
    TSoConvertor::ReadString(O, "text_color", F.text_color);
    TSoConvertor::ReadString(O, "hover_stroke_color", F.hover_stroke_color);
    SoReadSubObject(O, "label_colors", F.label_colors, SoReadLabelColors);
}

void SoReadToothPartColor(const TJsonObject& O, TSoToothPartColor& C)
{
    TSoConvertor::ReadString(O, "legend_color", C.legend_color);
    TSoConvertor::ReadString(O, "stroke_color", C.stroke_color);
    TSoConvertor::ReadString(O, "fill_color", C.fill_color);
    TSoConvertor::ReadInteger(O, "stroke_width", C.stroke_width);
}

void SoReadToothPart(const TJsonObject& O, TSoToothPartsItem& T)
{
    // Read as text, unlike the integer id of a relationship: a numeric 17 becomes "17".
    TSoConvertor::ReadString(O, "id", T.id);
    TSoConvertor::ReadNumber(O, "confidence", T.confidence);
    SoReadSubObject(O, "contour", T.contour, SoReadContour);
    TSoConvertor::ReadString(O, "condition", T.condition);
    TSoConvertor::ReadInteger(O, "condition_id", T.condition_id);
    SoReadPolygon(O, T.polygon);
    TSoConvertor::ReadString(O, "category", T.category);
    TSoConvertor::ReadInteger(O, "category_id", T.category_id);
    SoReadSubObject(O, "color", T.color, SoReadToothPartColor);
}

void SoReadResult(const TJsonObject& O, TSoImageResponseGetEndpointsResult& R, bool WithFindings)
{
    TSoConvertor::ReadString(O, "request_id", R.request_id);
    TSoConvertor::ReadBoolean(O, "is_completed", R.is_completed);
    TSoConvertor::ReadBoolean(O, "is_rejected", R.is_rejected);
    TSoConvertor::ReadString(O, "phash", R.phash);
    TSoConvertor::ReadInteger(O, "width", R.width);
    TSoConvertor::ReadInteger(O, "height", R.height);
    TSoConvertor::ReadString(O, "enml_image_id", R.enml_image_id);
    TSoConvertor::ReadBoolean(O, "is_deleted", R.is_deleted);
    TSoConvertor::ReadString(O, "image_ingestion_id", R.image_ingestion_id);
    TSoConvertor::ReadString(O, "patient_id", R.patient_id);
    TSoConvertor::ReadString(O, "pearl_patient_id", R.pearl_patient_id);
    // Kept as the text that was sent and not parsed as a date, so its form is not checked here.
    TSoConvertor::ReadString(O, "study_date", R.study_date);
    TSoConvertor::ReadString(O, "organization_id", R.organization_id);
    TSoConvertor::ReadString(O, "office_id", R.office_id);
    TSoConvertor::ReadString(O, "result_id", R.result_id);
    // Cleared before the test so that a read without findings leaves both lists empty. The arrays
    // are then not looked at, and a bad element in them cannot fail the reply.
    R.annotations.Clear();
    R.toothparts.Clear();
    if (!WithFindings) return;
    SoReadList(O, "annotations", R.annotations, SoReadFinding);
    SoReadList(O, "toothparts", R.toothparts, SoReadToothPart);
}

void SoReadUrlField(const TJsonObject& O, TSoUrlFieldsItemData& F)
{
    TSoConvertor::ReadString(O, "header", F.header);
    TSoConvertor::ReadString(O, "value", F.value);
}

// A pre-signed address without form fields cannot be used: it reads as absent.
void SoReadPresignedUrl(const TJsonObject& Root, TSoPresignedUrlData& Url)
{
    TJsonValue value;
    if (!Root.GetValue("presigned_url", value)) {
        Url.Clear();
        return;
    }
    const TJsonObject object(JsonMemberPath(Root.Path(), "presigned_url"), value);
    TSoConvertor::ReadString(object, "url", Url.url);
    TJsonValue fields;
    // The url has been read by now, so it has to be cleared again. An empty "fields" array counts
    // as present and keeps the url.
    if (!object.GetValue("fields", fields)) {
        Url.Clear();
        return;
    }
    SoReadListElements(object, "fields", fields, Url.fields, SoReadUrlField);
}

TJsonValue SoParseImageReply(std::string_view Reply)
{
    TJsonValue root = TJsonValue::Parse(Reply);
    // The literal null is refused along with text that is not JSON, as both give a null value. An
    // array or a number passes and then reads as having no members.
    if (root.IsNull()) throw Exception("Could not parse image response");
    return root;
}

}  // namespace

std::string TSecondOpinionJsonConvertor::TokenRequestToJson(const TSoTokenRequestData& Request) const
{
    // JsonQuoted supplies the surrounding quotes and the escapes, so a quote or line break inside
    // either value cannot end its literal early.
    return "{\n\"client_id\": " + JsonQuoted(Request.client_id) + ",\n\"client_secret\": " +
           JsonQuoted(Request.client_secret) + "\n}";
}

void TSecondOpinionJsonConvertor::ParseTokenResponse(std::string_view Reply, TSoTokenResponseData& Data) const
{
    // The parse result is not tested: text that is not JSON shows only in the null fields, not as
    // an exception.
    const TJsonObject root("/", TJsonValue::Parse(Reply));
    ReadString(root, "access_token", Data.access_token);
    ReadString(root, "scope", Data.scope);
    ReadInteger(root, "expires_in", Data.expires_in);
    ReadString(root, "token_type", Data.token_type);
}

void TSecondOpinionJsonConvertor::ParseError(std::string_view Reply, TSoErrorData& Data) const
{
    const TJsonObject root("/", TJsonValue::Parse(Reply));
    // Goes through ReadNumber, so both 404 and "404" are accepted.
    ReadNumber(root, "statusCode", Data.statusCode);
    ReadString(root, "error", Data.error);
    ReadString(root, "message", Data.message);
}

// Data is overwritten in place: a throw part way leaves the fields before the bad member new and
// the later ones as they were. A reply that does not parse throws before any field is touched.
void TSecondOpinionJsonConvertor::ParseImageResponse(std::string_view Reply, TSoImageResponseData& Data) const
{
    const TJsonObject root("/", SoParseImageReply(Reply));
    ReadString(root, "id", Data.id);
    ReadString(root, "acquisition_date", Data.acquisition_date);
    ReadString(root, "request_id", Data.request_id);
    ReadString(root, "image_url", Data.image_url);
    ReadString(root, "submit_url", Data.submit_url);
    ReadString(root, "patient_id", Data.patient_id);
    ReadString(root, "study_date", Data.study_date);
    ReadString(root, "organization_id", Data.organization_id);
    ReadString(root, "office_id", Data.office_id);
    ReadString(root, "extension", Data.extension);
    ReadString(root, "image_ingestion_id", Data.image_ingestion_id);
    ReadDateTime(root, "created_at", Data.created_at);
    ReadDateTime(root, "updated_at", Data.updated_at);
    SoReadPresignedUrl(root, Data.presigned_url);
}

void TSecondOpinionJsonConvertor::ParseGetImageResponse(std::string_view Reply, TSoImageResponseGetEndpoints& Data,
                                                       bool WithFindings) const
{
    const TJsonObject root("/", SoParseImageReply(Reply));
    // The previous result goes whatever happens: a failed reply leaves none rather than a stale one.
    Data.SetResult(nullptr);
    TJsonValue value;
    // An explicit null is refused like a missing member, while an empty object gives a result
    // whose fields are null.
    if (!root.GetValue("result", value)) throw Exception("Result not present in image response");
    // Filled apart and handed over last, so a conversion error does not leave Data with a
    // half-read result.
    auto result = std::make_unique<TSoImageResponseGetEndpointsResult>();
    SoReadResult(TJsonObject(JsonMemberPath(root.Path(), "result"), value), *result, WithFindings);
    Data.SetResult(std::move(result));
}

void TSecondOpinionJsonConvertor::ReadString(const TJsonObject& Object, std::string_view Name, TStringValue& Value)
{
    std::string text;
    // Takes the raw text because TStringValue holds UTF-8, while GetString would convert it to
    // ANSI. A member holding null counts as present here and gives an empty text that is not null;
    // only a missing member makes the holder null.
    if (Object.GetRawUtf8(Name, text))
        Value.SetValue(std::move(text));
    else
        Value.Clear();
}

void TSecondOpinionJsonConvertor::ReadBoolean(const TJsonObject& Object, std::string_view Name, TBooleanValue& Value)
{
    bool flag = false;
    // Unlike in ReadString, a member holding null makes the holder null, just as a missing one
    // does; ReadInteger works the same way.
    if (Object.GetBoolean(Name, flag))
        Value.SetValue(flag);
    else
        Value.Clear();
}

void TSecondOpinionJsonConvertor::ReadInteger(const TJsonObject& Object, std::string_view Name, TIntegerValue& Value)
{
    int64_t number = 0;
    if (Object.GetInt64(Name, number))
        Value.SetValue(number);
    else
        Value.Clear();
}

void TSecondOpinionJsonConvertor::ReadNumber(const TJsonObject& Object, std::string_view Name, TNumberValue& Value)
{
    double number = 0;
    // A member holding null or an empty string gives a 0 that is not null; only a missing one
    // makes the holder null.
    if (Object.GetDouble(Name, number))
        Value.SetValue(number);
    else
        Value.Clear();
}

void TSecondOpinionJsonConvertor::ReadDateTime(const TJsonObject& Object, std::string_view Name,
                                              TIso8601DateTimeValue& Value)
{
    std::string text;
    // Empty text is caught here because Parse accepts it and would leave a holder that is not null
    // around a cleared date-time.
    if (!Object.GetString(Name, text) || text.empty()) {
        Value.Clear();
        return;
    }
    auto dateTime = std::make_unique<TIso8601DateTime>();
    try {
        dateTime->Parse(text);
    } catch (const Exception&) {
        // Text that does not parse makes only this holder null and lets the rest of the reply be
        // read, unlike a bad number. "2023-05-01T10:20:30+02:00" ends here; a month of 13 does
        // not, since Parse lets it through and EncodeValue raises later.
        Value.Clear();
        return;
    }
    Value.SetValue(std::move(dateTime));
}

}  // namespace orbenta
