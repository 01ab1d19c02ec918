/*
 * Copies, clears and prunes the reply objects of the image service. Each Assign copies field by
 * field down the tree, from the query reply through its result to findings, tooth parts and their
 * sub-objects, so source and target share no owned object afterwards. Clear and IsEmpty both work
 * on the null state of the holders, which lets a sub-object exist and still count as empty.
 * RemoveInvalid thins a filled result in place, using the vocabulary functions to classify
 * findings and relationships.
 */
#include "cloud/documents/SecondOpinionResponseData.h"

#include <cmath>

#include "cloud/documents/SoVocabularies.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

namespace {

// The target's sub-object becomes a copy of the source's (made when missing), or none.
template <class T>
void SoAssignSub(std::unique_ptr<T>& Target, const std::unique_ptr<T>& Source)
{
    if (!Source) {
        Target.reset();
        return;
    }
    // An existing target object is filled in place, so its address stays the same.
    if (!Target) Target = std::make_unique<T>();
    Target->Assign(*Source);
}

// The explicit Clear makes IsEmpty true for a fresh sub-object without relying on the holders'
// initial state.
template <class T>
std::unique_ptr<T> SoEmptySub()
{
    auto sub = std::make_unique<T>();
    sub->Clear();
    return sub;
}

}  // namespace

void TSoUrlFieldsItemData::Assign(const TSoUrlFieldsItemData& Source)
{
    header.Assign(Source.header);
    value.Assign(Source.value);
}

void TSoUrlFieldsData::ToStrings(TStringList& Lines) const
{
    Lines.Clear();
    // Nothing is escaped: header "key" with value "a=b" gives "key=a=b", so a reader has to split
    // at the first equals sign.
    for (size_t i = 0; i < Count(); ++i) Lines.Add(Items(i).header.Value + "=" + Items(i).value.Value);
}

void TSoPresignedUrlData::Assign(const TSoPresignedUrlData& Source)
{
    url.Assign(Source.url);
    fields.Assign(Source.fields);
}

void TSoPresignedUrlData::Clear()
{
    url.Clear();
    fields.Clear();
}

void TSoContour::Assign(const TSoContour& Source)
{
    x.Assign(Source.x);
    y.Assign(Source.y);
    width.Assign(Source.width);
    height.Assign(Source.height);
}

void TSoContour::Clear()
{
    x.Clear();
    y.Clear();
    width.Clear();
    height.Clear();
}

bool TSoContour::IsEmpty() const { return x.IsNull && y.IsNull && width.IsNull && height.IsNull; }
// A missing corner does not matter: x and y null with width 12 and height 8 is valid, while width
// 0 is not.
bool TSoContour::IsValid() const { return !IsEmpty() && width.Value > 0 && height.Value > 0; }

void TSoPolygonItem::Assign(const TSoPolygonItem& Source)
{
    x.Assign(Source.x);
    y.Assign(Source.y);
}

void TSoRelationShipsItem::Assign(const TSoRelationShipsItem& Source)
{
    id.Assign(Source.id);
    relation.Assign(Source.relation);
    prop_value.Assign(Source.prop_value);
    metric_value.Assign(Source.metric_value);
    annotation_id.Assign(Source.annotation_id);
}

void TSoLineSegment::Assign(const TSoLineSegment& Source)
{
    x1.Assign(Source.x1);
    x2.Assign(Source.x2);
    y1.Assign(Source.y1);
    y2.Assign(Source.y2);
    size.Assign(Source.size);
}

void TSoLineSegment::Clear()
{
    x1.Clear();
    x2.Clear();
    y1.Clear();
    y2.Clear();
    size.Clear();
}

// The size is left out of the test: a segment holding only a size of 3.5 still counts as empty.
bool TSoLineSegment::IsEmpty() const { return x1.IsNull && x2.IsNull && y1.IsNull && y2.IsNull; }

void TSoText::Assign(const TSoText& Source)
{
    text.Assign(Source.text);
    x.Assign(Source.x);
    y.Assign(Source.y);
}

void TSoText::Clear()
{
    text.Clear();
    x.Clear();
    y.Clear();
}

bool TSoText::IsEmpty() const { return text.IsNull && x.IsNull && y.IsNull; }

void TSoLabelColors::Assign(const TSoLabelColors& Source)
{
    fill_color.Assign(Source.fill_color);
    text_color.Assign(Source.text_color);
}

void TSoLabelColors::Clear()
{
    fill_color.Clear();
    text_color.Clear();
}

bool TSoLabelColors::IsEmpty() const { return fill_color.IsNull && text_color.IsNull; }

// These four sub-objects can be read without a null check only on a new finding; after a setter or
// Assign any of them may be missing.
TSoAnnotationsItem::TSoAnnotationsItem()
    : contour_box(SoEmptySub<TSoContour>()),
      line_segment(SoEmptySub<TSoLineSegment>()),
      text(SoEmptySub<TSoText>()),
      label_colors(SoEmptySub<TSoLabelColors>())
{
}

// The fields are listed by hand, so one added to the class must be added here too or copies lose
// it. A sub-object missing in Source is removed here, even one the constructor made.
void TSoAnnotationsItem::Assign(const TSoAnnotationsItem& Source)
{
    enml_annotation_id.Assign(Source.enml_annotation_id);
    category_id.Assign(Source.category_id);
    category.Assign(Source.category);
    condition_id.Assign(Source.condition_id);
    condition.Assign(Source.condition);
    SoAssignSub(contour_box, Source.contour_box);
    level.Assign(Source.level);
    confidence.Assign(Source.confidence);
    SoAssignSub(polygon, Source.polygon);
    relationships.Assign(Source.relationships);
    SoAssignSub(line_segment, Source.line_segment);
    SoAssignSub(text, Source.text);
    is_deleted.Assign(Source.is_deleted);
    is_dismissed.Assign(Source.is_dismissed);
    is_accepted.Assign(Source.is_accepted);
    stroke_color.Assign(Source.stroke_color);
    stroke_width.Assign(Source.stroke_width);
    fill_color.Assign(Source.fill_color);
    hover_fill_color.Assign(Source.hover_fill_color);
    text_color.Assign(Source.text_color);
    hover_stroke_color.Assign(Source.hover_stroke_color);
    SoAssignSub(label_colors, Source.label_colors);
}

void TSoToothPartColor::Assign(const TSoToothPartColor& Source)
{
    legend_color.Assign(Source.legend_color);
    stroke_color.Assign(Source.stroke_color);
    fill_color.Assign(Source.fill_color);
    stroke_width.Assign(Source.stroke_width);
}

void TSoToothPartColor::Clear()
{
    legend_color.Clear();
    stroke_color.Clear();
    fill_color.Clear();
    stroke_width.Clear();
}

bool TSoToothPartColor::IsEmpty() const
{
    return legend_color.IsNull && stroke_color.IsNull && fill_color.IsNull && stroke_width.IsNull;
}

TSoToothPartsItem::TSoToothPartsItem() : contour(SoEmptySub<TSoContour>()), color(SoEmptySub<TSoToothPartColor>()) {}

void TSoToothPartsItem::Assign(const TSoToothPartsItem& Source)
{
    id.Assign(Source.id);
    confidence.Assign(Source.confidence);
    SoAssignSub(contour, Source.contour);
    condition.Assign(Source.condition);
    condition_id.Assign(Source.condition_id);
    SoAssignSub(polygon, Source.polygon);
    category.Assign(Source.category);
    category_id.Assign(Source.category_id);
    SoAssignSub(color, Source.color);
}

void TSoImageResponseGetEndpointsResult::Assign(const TSoImageResponseGetEndpointsResult& Source)
{
    request_id.Assign(Source.request_id);
    is_completed.Assign(Source.is_completed);
    is_rejected.Assign(Source.is_rejected);
    phash.Assign(Source.phash);
    width.Assign(Source.width);
    height.Assign(Source.height);
    enml_image_id.Assign(Source.enml_image_id);
    is_deleted.Assign(Source.is_deleted);
    image_ingestion_id.Assign(Source.image_ingestion_id);
    patient_id.Assign(Source.patient_id);
    pearl_patient_id.Assign(Source.pearl_patient_id);
    study_date.Assign(Source.study_date);
    organization_id.Assign(Source.organization_id);
    office_id.Assign(Source.office_id);
    result_id.Assign(Source.result_id);
    // Copying from another result rebuilds both lists item by item, so references to earlier items
    // of this result no longer hold.
    annotations.Assign(Source.annotations);
    toothparts.Assign(Source.toothparts);
}

void TSoImageResponseGetEndpoints::Assign(const TSoImageResponseGetEndpoints& Source)
{
    if (&Source != this) SoAssignSub(result, Source.result);
}

// A removed finding counts once, whatever relationships it held: one dropped finding with three
// relationships plus one dropped tooth part returns 2.
int TSoImageResponseGetEndpoints::RemoveInvalid()
{
    if (!result) return 0;
    int removed = 0;
    TSoAnnotations& findings = result->annotations;
    // Counting down keeps the index right, since Delete shifts only later items, which were
    // already visited. With three findings i takes 2, 1, 0; an empty list runs no step.
    for (size_t i = findings.Count(); i-- > 0;) {
        const TSoGroup group = GetSoGroup(GetSoCategory(findings.Items(i)), GetSoCondition(findings.Items(i)));
        // The comparison relies on the order in which TSoGroup declares its values. Category
        // "anatomy" with "conditions.anatomy.tooth" becomes sogOtherAnatomy and goes; with
        // "conditions.anatomy.biowidth" it becomes sogMeasurement instead.
        if (group < TSoGroup::sogPathology || group == TSoGroup::sogOtherAnatomy) {
            findings.Delete(i);
            ++removed;
            // Index i now names another finding or none, so the relationship step must not run
            // with it.
            continue;
        }
        TSoRelationShips& relationships = findings.Items(i).relationships;
        for (size_t r = relationships.Count(); r-- > 0;) {
            const TSoRelationShipsItem& relationship = relationships.Items(r);
            const TSoToothPart part = GetSoToothPart(relationship);
            // The magnitude is compared, so -0.4 is not zero, while a rounding residue up to 1e-12
            // is.
            const bool zeroMetric =
                relationship.metric_value.IsNull || std::fabs(relationship.metric_value.Value) <= 1e-12;
            if (zeroMetric ||
                (part != TSoToothPart::sotpDentin && part != TSoToothPart::sotpEnamel)) {
                // This frees the item that relationship refers to, so part and zeroMetric have to
                // be worked out before. For "conditions.anatomy.dentin" a metric of 0.35 stays and
                // 0 goes; "background" goes with any metric.
                relationships.Delete(r);
                ++removed;
            }
        }
    }
    TSoToothParts& parts = result->toothparts;
    for (size_t i = parts.Count(); i-- > 0;) {
        // Only the presence of the polygon object is tested; one without points stays.
        if (!parts.Items(i).polygon) {
            parts.Delete(i);
            ++removed;
        }
    }
    return removed;
}

}  // namespace orbenta
