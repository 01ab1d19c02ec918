// The replies of the cloud image-analysis service as the program keeps them: the token, error
// and image-post replies and the image query's result with its findings ("annotations") and
// segmented tooth parts ("toothparts"). Fields carry the JSON keys' names; every scalar is a
// nullable holder, null when the reply did not provide it. Objects own their sub-objects and
// lists. Used on one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/documents/DataValues.h"
#include "cloud/documents/SoOwnedList.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TStringList;

// The body of the token request: plain texts.
struct TSoTokenRequestData {
    std::string client_id;
    std::string client_secret;
};

struct TSoTokenResponseData {
    TStringValue access_token;
    TStringValue scope;
    TIntegerValue expires_in;
    TStringValue token_type;
};

struct TSoErrorData {
    TNumberValue statusCode;
    TStringValue error;
    TStringValue message;
};

struct TSoUrlFieldsItemData {
    void Assign(const TSoUrlFieldsItemData& Source);

    TStringValue header;
    TStringValue value;
};

// The form fields of the upload to the pre-signed address.
class TSoUrlFieldsData : public TSoOwnedList<TSoUrlFieldsItemData> {
public:
    // One line "<header>=<value>" (the UTF-8 texts as held) per field, in order, replacing Lines.
    void ToStrings(TStringList& Lines) const;
};

struct TSoPresignedUrlData {
    void Assign(const TSoPresignedUrlData& Source);
    // Null url, no fields: what a reply without a usable pre-signed address gives.
    void Clear();

    TStringValue url;
    TSoUrlFieldsData fields;
};

// The reply to the image post.
class TSoImageResponseData {
public:
    TStringValue id;
    TStringValue acquisition_date;
    TStringValue request_id;
    TStringValue image_url;
    TStringValue submit_url;
    TStringValue patient_id;
    TStringValue study_date;
    TStringValue organization_id;
    TStringValue office_id;
    TStringValue extension;
    TStringValue image_ingestion_id;
    TIso8601DateTimeValue created_at;
    TIso8601DateTimeValue updated_at;
    TSoPresignedUrlData presigned_url;  // always present
};

// A box in image pixels: top-left corner and size.
struct TSoContour {
    void Assign(const TSoContour& Source);
    void Clear();
    // All four fields null.
    bool IsEmpty() const;
    // Not empty, width and height above 0.
    bool IsValid() const;

    TIntegerValue x;
    TIntegerValue y;
    TIntegerValue width;
    TIntegerValue height;
};

// A point as fractions of the image's width and height (0 to 1).
struct TSoPolygonItem {
    void Assign(const TSoPolygonItem& Source);

    TNumberValue x;
    TNumberValue y;
};

class TSoPolygon : public TSoOwnedList<TSoPolygonItem> {
public:
    bool IsEmpty() const { return Count() == 0; }
    // More than one point.
    bool IsDrawable() const { return Count() > 1; }
};

struct TSoRelationShipsItem {
    void Assign(const TSoRelationShipsItem& Source);

    TIntegerValue id;
    TStringValue relation;
    TStringValue prop_value;
    TNumberValue metric_value;
    TStringValue annotation_id;
};

class TSoRelationShips : public TSoOwnedList<TSoRelationShipsItem> {};

// End points in image pixels and the measured size.
struct TSoLineSegment {
    void Assign(const TSoLineSegment& Source);
    void Clear();
    // x1, x2, y1 and y2 null.
    bool IsEmpty() const;

    TNumberValue x1;
    TNumberValue x2;
    TNumberValue y1;
    TNumberValue y2;
    TNumberValue size;
};

struct TSoText {
    void Assign(const TSoText& Source);
    void Clear();
    bool IsEmpty() const;

    TStringValue text;
    TNumberValue x;
    TNumberValue y;
};

struct TSoLabelColors {
    void Assign(const TSoLabelColors& Source);
    void Clear();
    bool IsEmpty() const;

    TStringValue fill_color;
    TStringValue text_color;
};

// One finding. A new one has an empty contour, line segment, text and label colours and no
// polygon; the reader replaces or removes them as the reply says.
class TSoAnnotationsItem : public TObject {
public:
    TSoAnnotationsItem();
    void Assign(const TSoAnnotationsItem& Source);

    // Each replaces the sub-object (none removes it), freeing the previous one.
    void SetContourBox(std::unique_ptr<TSoContour> Value) { contour_box = std::move(Value); }
    void SetPolygon(std::unique_ptr<TSoPolygon> Value) { polygon = std::move(Value); }
    void SetLineSegment(std::unique_ptr<TSoLineSegment> Value) { line_segment = std::move(Value); }
    void SetText(std::unique_ptr<TSoText> Value) { text = std::move(Value); }
    void SetLabelColors(std::unique_ptr<TSoLabelColors> Value) { label_colors = std::move(Value); }

    TStringValue enml_annotation_id;
    TIntegerValue category_id;
    TStringValue category;
    TIntegerValue condition_id;
    TStringValue condition;
    std::unique_ptr<TSoContour> contour_box;
    TStringValue level;
    TNumberValue confidence;
    std::unique_ptr<TSoPolygon> polygon;
    TSoRelationShips relationships;  // always present
    std::unique_ptr<TSoLineSegment> line_segment;
    std::unique_ptr<TSoText> text;
    TBooleanValue is_deleted;
    TBooleanValue is_dismissed;
    TBooleanValue is_accepted;
    TStringValue stroke_color;  // colours: "#" and hexadecimal digits
    TIntegerValue stroke_width;
    TStringValue fill_color;
    TStringValue hover_fill_color;
    TStringValue text_color;
    TStringValue hover_stroke_color;
    std::unique_ptr<TSoLabelColors> label_colors;
};

class TSoAnnotations : public TSoOwnedList<TSoAnnotationsItem> {};

struct TSoToothPartColor {
    void Assign(const TSoToothPartColor& Source);
    void Clear();
    bool IsEmpty() const;

    TStringValue legend_color;
    TStringValue stroke_color;
    TStringValue fill_color;
    TIntegerValue stroke_width;
};

// One segmented tooth part. A new one has an empty contour and colour and no polygon.
class TSoToothPartsItem : public TObject {
public:
    TSoToothPartsItem();
    void Assign(const TSoToothPartsItem& Source);

    void SetContour(std::unique_ptr<TSoContour> Value) { contour = std::move(Value); }
    void SetPolygon(std::unique_ptr<TSoPolygon> Value) { polygon = std::move(Value); }
    void SetColor(std::unique_ptr<TSoToothPartColor> Value) { color = std::move(Value); }

    TStringValue id;
    TNumberValue confidence;
    std::unique_ptr<TSoContour> contour;
    TStringValue condition;
    TIntegerValue condition_id;
    std::unique_ptr<TSoPolygon> polygon;
    TStringValue category;
    TIntegerValue category_id;
    std::unique_ptr<TSoToothPartColor> color;
};

class TSoToothParts : public TSoOwnedList<TSoToothPartsItem> {};

// The result of the image query. width and height are the image size in pixels that the
// findings' coordinates refer to.
class TSoImageResponseGetEndpointsResult : public TObject {
public:
    void Assign(const TSoImageResponseGetEndpointsResult& Source);

    TStringValue request_id;
    TBooleanValue is_completed;
    TBooleanValue is_rejected;
    TStringValue phash;
    TIntegerValue width;
    TIntegerValue height;
    TStringValue enml_image_id;
    TBooleanValue is_deleted;
    TStringValue image_ingestion_id;
    TStringValue patient_id;
    TStringValue pearl_patient_id;
    TStringValue study_date;
    TStringValue organization_id;
    TStringValue office_id;
    TStringValue result_id;
    TSoAnnotations annotations;
    TSoToothParts toothparts;
};

// The reply to the image query.
class TSoImageResponseGetEndpoints : public TObject {
public:
    void Assign(const TSoImageResponseGetEndpoints& Source);
    void SetResult(std::unique_ptr<TSoImageResponseGetEndpointsResult> Value) { result = std::move(Value); }

    // Drops what is not drawn, before the reply is cached: findings outside the pathology,
    // restoration and measurement groups; of the others, relationships whose metric is zero
    // (or null) or whose tooth part is neither dentin nor enamel; tooth parts without a polygon.
    // Returns how many entries were removed (0 without a result).
    int RemoveInvalid();

    std::unique_ptr<TSoImageResponseGetEndpointsResult> result;
};

}  // namespace orbenta
