/*
 * Converts an analysis response to a BSON block and back. On the way in, JSON is parsed into a
 * response object, which is stripped of invalid entries, mirrored and rotated to the image's
 * orientation and then written by the stream writer. On the way out, GetSoResponse hands the
 * stored block to the stream reader, which rebuilds the object. Writer and reader share no table
 * of names: each element name appears as text on both sides and has to match exactly. Null values
 * and empty parts are not written, so the reader sets values to null before it fills in what it
 * finds.
 */
#include "cloud/secondopinion/SoResponseCache.h"

#include <exception>
#include <initializer_list>
#include <type_traits>
#include <string_view>

#include "cloud/documents/BsonDocument.h"
#include "cloud/documents/SecondOpinionJsonConvertor.h"
#include "cloud/secondopinion/SoResponseOrientation.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/OrientationCodes.h"
#include "model/records/SecondOpinionData.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// ---- writing -------------------------------------------------------------------------------------

void SoPut(IBsonDocumentWriter& W, std::string_view Name, const TStringValue& V) {
    // A null value leaves no element at all, not even an empty one. The overloads for the other
    // value types do the same, so callers can list their members without testing them.
    if (!V.IsNull) W.WriteString(Name, V.Value);
}
void SoPut(IBsonDocumentWriter& W, std::string_view Name, const TIntegerValue& V) {
    if (!V.IsNull) W.WriteInt64(Name, V.Value);
}
void SoPut(IBsonDocumentWriter& W, std::string_view Name, const TNumberValue& V) {
    // Numbers are written as doubles even when they are whole, and the reader's overload for
    // numbers checks for exactly that type.
    if (!V.IsNull) W.WriteDouble(Name, V.Value);
}
void SoPut(IBsonDocumentWriter& W, std::string_view Name, const TBooleanValue& V) {
    if (!V.IsNull) W.WriteBoolean(Name, V.Value);
}

// Writes the elements of a list as documents named "0", "1", ...
template <class TList, class TWrite>
void SoPutList(IBsonDocumentWriter& W, std::string_view Name, const TList& List, TWrite WriteItem) {
    // The nested lambdas hold the list, the index and WriteItem by reference, so they are usable
    // only while this call runs. For a list of two, the array holds the documents "0" and "1".
    W.WriteArray(Name, nullptr, [&](IBsonDocumentWriter& Array, TObject*) {
        for (size_t I = 0; I < List.Count(); ++I)
            Array.WriteDocument(std::to_string(I), nullptr,
                                [&](IBsonDocumentWriter& Item, TObject*) { WriteItem(Item, List.Items(I)); });
    });
}

// ---- reading -------------------------------------------------------------------------------------

void SoGet(IBsonDocumentReader& R, const std::string& Name, uint8_t Type, TStringValue& V) {
    V.SetValue(R.ReadString(Name, Type));
}
void SoGet(IBsonDocumentReader& R, const std::string& Name, uint8_t Type, TIntegerValue& V) {
    V.SetValue(R.ReadInt64(Name, Type));
}
void SoGet(IBsonDocumentReader& R, const std::string& Name, uint8_t Type, TNumberValue& V) {
    // ReadDouble is not given the element's type, unlike the other reads here, so the type is
    // checked in a call of its own beforehand.
    R.CheckType(Name, BsonTypes::Double, Type);
    V.SetValue(R.ReadDouble(Name));
}
void SoGet(IBsonDocumentReader& R, const std::string& Name, uint8_t Type, TBooleanValue& V) {
    V.SetValue(R.ReadBoolean(Name, Type));
}

// Reads the element into Field if its name is Key, and tells whether it was. Callers join these
// calls with ||, which stops at the first match, so a chain works like a switch over names. The
// type of Field selects the SoGet overload and with it the BSON read that is used.
template <class TField>
bool SoGetField(IBsonDocumentReader& R, const std::string& Name, uint8_t Type, const char* Key, TField& Field) {
    if (Name != Key) return false;
    SoGet(R, Name, Type, Field);
    return true;
}

// New objects start with every member null: what the block does not carry stays so.
void SoClearAll(std::initializer_list<TDataValue*> Holders) {
    // Takes addresses of the common base type, so values of different types can be cleared from
    // one list.
    for (TDataValue* H : Holders) H->Clear();
}
void SoNull(TSoPolygonItem& P) { SoClearAll({&P.x, &P.y}); }
void SoNull(TSoRelationShipsItem& R) { SoClearAll({&R.id, &R.relation, &R.prop_value, &R.metric_value, &R.annotation_id}); }
// Covers the plain values of a finding; its nested objects are created by ReadFinding when their
// element turns up. A value added to the type needs a place here, in WriteFinding and in
// ReadFinding, or it is lost or does not start as null.
void SoNull(TSoAnnotationsItem& F) {
    SoClearAll({&F.enml_annotation_id, &F.category_id, &F.category, &F.condition_id, &F.condition, &F.level,
                &F.confidence, &F.is_deleted, &F.is_dismissed, &F.is_accepted, &F.stroke_color, &F.stroke_width,
                &F.fill_color, &F.hover_fill_color, &F.text_color, &F.hover_stroke_color});
}
void SoNull(TSoToothPartsItem& P) {
    SoClearAll({&P.id, &P.confidence, &P.condition, &P.condition_id, &P.category, &P.category_id});
}


// Reads an array whose elements are documents into List, cleared first.
template <class TList, class TRead>
void SoGetList(IBsonDocumentReader& R, const std::string& Name, uint8_t Type, TList& List, TRead ReadItem) {
    // Clearing first means that a repeated element of the same name replaces the earlier list
    // instead of adding to it.
    List.Clear();
    R.ReadArray(Name, Type, nullptr, [&](IBsonDocumentReader& Array, const std::string& Index, TObject*, uint8_t T) {
        using TItem = std::remove_reference_t<decltype(List.Items(0))>;
        // The item joins the list before it is filled, and the reference is used from then on.
        // Items keep the order in which they are met; the index name is passed on for reading but
        // does not decide the position.
        auto& Item = List.Add(std::make_unique<TItem>());
        // Has to happen before the document is read, as it would otherwise wipe the values just
        // filled in.
        SoNull(Item);
        Array.ReadDocument(Index, T, nullptr, [&](IBsonDocumentReader& Doc, const std::string& N, TObject*, uint8_t E) {
            ReadItem(Doc, N, E, Item);
        });
    });
}

}  // namespace

// ---- writer --------------------------------------------------------------------------------------

void TSecondOpinionObjectsBsonStreamWriter::WriteResponse(TStream& Stream,
                                                          const TSoImageResponseGetEndpoints& Response) const {
    // The lambda describes the root's content, and the WriteDocument call at the end of the
    // statement starts the writing. A response without a result gives a root with no members.
    TBsonDocumentWriter(Stream, nullptr, [&](IBsonDocumentWriter& Root, TObject*) {
        if (Response.result)
            Root.WriteDocument("result", nullptr,
                               [&](IBsonDocumentWriter& W, TObject*) { WriteResult(W, *Response.result); });
    }).WriteDocument();
}

void TSecondOpinionObjectsBsonStreamWriter::WriteResult(IBsonDocumentWriter& W,
                                                        const TSoImageResponseGetEndpointsResult& R) {
    // Every name in this method has its counterpart in ReadResult. Changing one side alone makes
    // the value come back as null, without an error from the name comparison.
    SoPut(W, "request_id", R.request_id);
    SoPut(W, "is_completed", R.is_completed);
    SoPut(W, "is_rejected", R.is_rejected);
    SoPut(W, "phash", R.phash);
    SoPut(W, "width", R.width);
    SoPut(W, "height", R.height);
    SoPut(W, "enml_image_id", R.enml_image_id);
    SoPut(W, "is_deleted", R.is_deleted);
    SoPut(W, "image_ingestion_id", R.image_ingestion_id);
    SoPut(W, "patient_id", R.patient_id);
    SoPut(W, "pearl_patient_id", R.pearl_patient_id);
    SoPut(W, "study_date", R.study_date);
    SoPut(W, "organization_id", R.organization_id);
    SoPut(W, "office_id", R.office_id);
    SoPut(W, "result_id", R.result_id);
    // Empty lists are left out. The reader then does not touch the list of the new result object.
    if (R.annotations.Count() > 0) SoPutList(W, "annotations", R.annotations, WriteFinding);
    // The stored name has a capital P although the member is spelled toothparts; ReadResult
    // compares with the same spelling.
    if (R.toothparts.Count() > 0) SoPutList(W, "toothParts", R.toothparts, WriteToothPart);
}

// Writes the four values into a document that the caller has already opened, so the caller picks
// the name: "contour_box" for findings, "contour" for tooth parts. ReadContour differs in that it
// opens the document itself.
void TSecondOpinionObjectsBsonStreamWriter::WriteContour(IBsonDocumentWriter& W, const TSoContour& C) {
    SoPut(W, "x", C.x);
    SoPut(W, "y", C.y);
    SoPut(W, "width", C.width);
    SoPut(W, "height", C.height);
}

// Opens the array itself under the fixed name "polygon", which findings and tooth parts share.
// Each point is a small document with x and y.
void TSecondOpinionObjectsBsonStreamWriter::WritePolygon(IBsonDocumentWriter& W, const TSoPolygon& P) {
    SoPutList(W, "polygon", P, [](IBsonDocumentWriter& Point, const TSoPolygonItem& Item) {
        SoPut(Point, "x", Item.x);
        SoPut(Point, "y", Item.y);
    });
}

void TSecondOpinionObjectsBsonStreamWriter::WriteFinding(IBsonDocumentWriter& W, const TSoAnnotationsItem& F) {
    SoPut(W, "enml_annotation_id", F.enml_annotation_id);
    SoPut(W, "category_id", F.category_id);
    SoPut(W, "category", F.category);
    SoPut(W, "condition_id", F.condition_id);
    SoPut(W, "condition", F.condition);
    // Tests the pointer before IsEmpty, as the box is optional. An empty box is not written, so it
    // comes back as no box at all; the same holds for the other nested parts below.
    if (F.contour_box && !F.contour_box->IsEmpty())
        W.WriteDocument("contour_box", nullptr, [&](IBsonDocumentWriter& C, TObject*) { WriteContour(C, *F.contour_box); });
    SoPut(W, "level", F.level);
    SoPut(W, "confidence", F.confidence);
    if (F.polygon && !F.polygon->IsEmpty()) WritePolygon(W, *F.polygon);
    // Relationships carry the metric values from which the popup computes its enamel and dentin
    // shares, so they have to survive the round trip.
    if (F.relationships.Count() > 0)
        SoPutList(W, "relationships", F.relationships, [](IBsonDocumentWriter& R, const TSoRelationShipsItem& Item) {
            SoPut(R, "id", Item.id);
            SoPut(R, "relation", Item.relation);
            SoPut(R, "prop_value", Item.prop_value);
            SoPut(R, "metric_value", Item.metric_value);
            SoPut(R, "annotation_id", Item.annotation_id);
        });
    if (F.line_segment && !F.line_segment->IsEmpty())
        W.WriteDocument("line_segment", nullptr, [&](IBsonDocumentWriter& S, TObject*) {
            SoPut(S, "x1", F.line_segment->x1);
            SoPut(S, "y1", F.line_segment->y1);
            SoPut(S, "x2", F.line_segment->x2);
            SoPut(S, "y2", F.line_segment->y2);
            SoPut(S, "size", F.line_segment->size);
        });
    if (F.text && !F.text->IsEmpty())
        W.WriteDocument("text", nullptr, [&](IBsonDocumentWriter& T, TObject*) {
            SoPut(T, "text", F.text->text);
            SoPut(T, "x", F.text->x);
            SoPut(T, "y", F.text->y);
        });
    SoPut(W, "is_deleted", F.is_deleted);
    SoPut(W, "is_dismissed", F.is_dismissed);
    SoPut(W, "is_accepted", F.is_accepted);
    SoPut(W, "stroke_color", F.stroke_color);
    SoPut(W, "stroke_width", F.stroke_width);
    SoPut(W, "fill_color", F.fill_color);
    SoPut(W, "hover_fill_color", F.hover_fill_color);
    SoPut(W, "text_color", F.text_color);
    SoPut(W, "hover_stroke_color", F.hover_stroke_color);
    // fill_color and text_color also exist directly in the finding. They do not clash, because
    // these two lie in a document of their own.
    if (F.label_colors && !F.label_colors->IsEmpty())
        W.WriteDocument("label_colors", nullptr, [&](IBsonDocumentWriter& L, TObject*) {
            SoPut(L, "fill_color", F.label_colors->fill_color);
            SoPut(L, "text_color", F.label_colors->text_color);
        });
}

// Mirrors ReadToothPart name by name. The contour, polygon and colour are optional and are skipped
// when absent or empty.
void TSecondOpinionObjectsBsonStreamWriter::WriteToothPart(IBsonDocumentWriter& W, const TSoToothPartsItem& P) {
    SoPut(W, "id", P.id);
    SoPut(W, "confidence", P.confidence);
    if (P.contour && !P.contour->IsEmpty())
        W.WriteDocument("contour", nullptr, [&](IBsonDocumentWriter& C, TObject*) { WriteContour(C, *P.contour); });
    SoPut(W, "condition", P.condition);
    SoPut(W, "condition_id", P.condition_id);
    if (P.polygon && !P.polygon->IsEmpty()) WritePolygon(W, *P.polygon);
    SoPut(W, "category", P.category);
    SoPut(W, "category_id", P.category_id);
    if (P.color && !P.color->IsEmpty())
        W.WriteDocument("color", nullptr, [&](IBsonDocumentWriter& C, TObject*) {
            SoPut(C, "legend_color", P.color->legend_color);
            SoPut(C, "stroke_color", P.color->stroke_color);
            SoPut(C, "fill_color", P.color->fill_color);
            SoPut(C, "stroke_width", P.color->stroke_width);
        });
}

// ---- reader --------------------------------------------------------------------------------------

std::unique_ptr<TSoImageResponseGetEndpoints> TSecondOpinionObjectsBsonStreamReader::ReadResponse(
    TStream& Stream, int64_t EndPosition) const {
    // Held by a unique_ptr until the end, so if reading throws, the half-filled response is freed
    // and the caller gets none of it.
    auto Response = std::make_unique<TSoImageResponseGetEndpoints>();
    TBsonDocumentReader Root(
        Stream, "root", nullptr,
        [&](IBsonDocumentReader& R, const std::string& Name, TObject*, uint8_t Type) {
            // Other elements of the root are not evaluated. If "result" does not occur, the
            // response is returned without one being set.
            if (Name != "result") return;
            auto Result = std::make_unique<TSoImageResponseGetEndpointsResult>();
            // Target refers to the object, not to the pointer. The object is cleared, filled and
            // attached to the response only after its document was read completely.
            TSoImageResponseGetEndpointsResult& Target = *Result;
            SoClearAll({&Target.request_id, &Target.is_completed, &Target.is_rejected, &Target.phash, &Target.width,
                        &Target.height, &Target.enml_image_id, &Target.is_deleted, &Target.image_ingestion_id,
                        &Target.patient_id, &Target.pearl_patient_id, &Target.study_date, &Target.organization_id,
                        &Target.office_id, &Target.result_id});
            R.ReadDocument(Name, Type, nullptr, [&](IBsonDocumentReader& D, const std::string& N, TObject*, uint8_t T) {
                ReadResult(D, N, T, Target);
            });
            Response->SetResult(std::move(Result));
        },
        EndPosition);
    Root.ReadElements();
    return Response;
}

void TSecondOpinionObjectsBsonStreamReader::ReadResult(IBsonDocumentReader& R, const std::string& N, uint8_t T,
                                                       TSoImageResponseGetEndpointsResult& Res) {
    // Called once per element of the result document. A matching plain value is read as a side
    // effect of the condition, and the return then skips the list names below. A name that matches
    // nothing falls through and changes nothing.
    if (SoGetField(R, N, T, "request_id", Res.request_id) || SoGetField(R, N, T, "is_completed", Res.is_completed) ||
        SoGetField(R, N, T, "is_rejected", Res.is_rejected) || SoGetField(R, N, T, "phash", Res.phash) ||
        SoGetField(R, N, T, "width", Res.width) || SoGetField(R, N, T, "height", Res.height) ||
        SoGetField(R, N, T, "enml_image_id", Res.enml_image_id) || SoGetField(R, N, T, "is_deleted", Res.is_deleted) ||
        SoGetField(R, N, T, "image_ingestion_id", Res.image_ingestion_id) ||
        SoGetField(R, N, T, "patient_id", Res.patient_id) ||
        SoGetField(R, N, T, "pearl_patient_id", Res.pearl_patient_id) ||
        SoGetField(R, N, T, "study_date", Res.study_date) ||
        SoGetField(R, N, T, "organization_id", Res.organization_id) ||
        SoGetField(R, N, T, "office_id", Res.office_id) || SoGetField(R, N, T, "result_id", Res.result_id))
        return;
    // Each array element is built by SoGetList, which calls the given lambda once for every member
    // of that element's document.
    if (N == "annotations")
        SoGetList(R, N, T, Res.annotations, [](IBsonDocumentReader& D, const std::string& K, uint8_t E,
                                               TSoAnnotationsItem& F) { ReadFinding(D, K, E, F); });
    else if (N == "toothParts")
        SoGetList(R, N, T, Res.toothparts, [](IBsonDocumentReader& D, const std::string& K, uint8_t E,
                                              TSoToothPartsItem& P) { ReadToothPart(D, K, E, P); });
}

void TSecondOpinionObjectsBsonStreamReader::ReadContour(IBsonDocumentReader& R, const std::string& N, uint8_t T,
                                                        TSoContour& C) {
    // Assigns just the members that occur in the document; the rest keep what they held before the
    // call.
    R.ReadDocument(N, T, nullptr, [&](IBsonDocumentReader& D, const std::string& K, TObject*, uint8_t E) {
        SoGetField(D, K, E, "x", C.x) || SoGetField(D, K, E, "y", C.y) || SoGetField(D, K, E, "width", C.width) ||
            SoGetField(D, K, E, "height", C.height);
    });
}

void TSecondOpinionObjectsBsonStreamReader::ReadPolygon(IBsonDocumentReader& R, const std::string& N, uint8_t T,
                                                        TSoPolygon& P) {
    // The points are appended in stored order, which matters because the order of the points
    // defines the outline.
    SoGetList(R, N, T, P, [](IBsonDocumentReader& D, const std::string& K, uint8_t E, TSoPolygonItem& Point) {
        SoGetField(D, K, E, "x", Point.x) || SoGetField(D, K, E, "y", Point.y);
    });
}

void TSecondOpinionObjectsBsonStreamReader::ReadFinding(IBsonDocumentReader& R, const std::string& N, uint8_t T,
                                                        TSoAnnotationsItem& F) {
    // Plain values come first and return early, so the comparisons below are reached only for
    // nested parts and unknown names.
    if (SoGetField(R, N, T, "enml_annotation_id", F.enml_annotation_id) ||
        SoGetField(R, N, T, "category_id", F.category_id) || SoGetField(R, N, T, "category", F.category) ||
        SoGetField(R, N, T, "condition_id", F.condition_id) || SoGetField(R, N, T, "condition", F.condition) ||
        SoGetField(R, N, T, "level", F.level) || SoGetField(R, N, T, "confidence", F.confidence) ||
        SoGetField(R, N, T, "is_deleted", F.is_deleted) || SoGetField(R, N, T, "is_dismissed", F.is_dismissed) ||
        SoGetField(R, N, T, "is_accepted", F.is_accepted) || SoGetField(R, N, T, "stroke_color", F.stroke_color) ||
        SoGetField(R, N, T, "stroke_width", F.stroke_width) || SoGetField(R, N, T, "fill_color", F.fill_color) ||
        SoGetField(R, N, T, "hover_fill_color", F.hover_fill_color) ||
        SoGetField(R, N, T, "text_color", F.text_color) ||
        SoGetField(R, N, T, "hover_stroke_color", F.hover_stroke_color))
        return;
    if (N == "contour_box") {
        if (!F.contour_box) F.SetContourBox(std::make_unique<TSoContour>());
        ReadContour(R, N, T, *F.contour_box);
    } else if (N == "polygon") {
        // A new polygon replaces any earlier one, and SoGetList then fills it from an empty state.
        F.SetPolygon(std::make_unique<TSoPolygon>());
        ReadPolygon(R, N, T, *F.polygon);
    } else if (N == "relationships") {
        SoGetList(R, N, T, F.relationships,
                  [](IBsonDocumentReader& D, const std::string& K, uint8_t E, TSoRelationShipsItem& Item) {
                      SoGetField(D, K, E, "id", Item.id) || SoGetField(D, K, E, "relation", Item.relation) ||
                          SoGetField(D, K, E, "prop_value", Item.prop_value) ||
                          SoGetField(D, K, E, "metric_value", Item.metric_value) ||
                          SoGetField(D, K, E, "annotation_id", Item.annotation_id);
                  });
    } else if (N == "line_segment") {
        auto Segment = std::make_unique<TSoLineSegment>();
        // Cleared before reading, so that a coordinate missing from the block is null and not some
        // default.
        Segment->Clear();
        // The reference has to be taken before the pointer is moved, because Segment is empty
        // afterwards. The finding owns the object from then on, and the lambda fills it there.
        // Text and label colours below follow the same pattern.
        TSoLineSegment& S = *Segment;
        F.SetLineSegment(std::move(Segment));
        R.ReadDocument(N, T, nullptr, [&](IBsonDocumentReader& D, const std::string& K, TObject*, uint8_t E) {
            SoGetField(D, K, E, "x1", S.x1) || SoGetField(D, K, E, "y1", S.y1) || SoGetField(D, K, E, "x2", S.x2) ||
                SoGetField(D, K, E, "y2", S.y2) || SoGetField(D, K, E, "size", S.size);
        });
    } else if (N == "text") {
        auto Text = std::make_unique<TSoText>();
        Text->Clear();
        TSoText& X = *Text;
        F.SetText(std::move(Text));
        R.ReadDocument(N, T, nullptr, [&](IBsonDocumentReader& D, const std::string& K, TObject*, uint8_t E) {
            // This inner "text" is the string inside the document of the same name; the inner
            // lambda sees only that document's members, so the two are not confused.
            SoGetField(D, K, E, "text", X.text) || SoGetField(D, K, E, "x", X.x) || SoGetField(D, K, E, "y", X.y);
        });
    } else if (N == "label_colors") {
        auto Colors = std::make_unique<TSoLabelColors>();
        Colors->Clear();
        TSoLabelColors& L = *Colors;
        F.SetLabelColors(std::move(Colors));
        R.ReadDocument(N, T, nullptr, [&](IBsonDocumentReader& D, const std::string& K, TObject*, uint8_t E) {
            SoGetField(D, K, E, "fill_color", L.fill_color) || SoGetField(D, K, E, "text_color", L.text_color);
        });
    }
}

void TSecondOpinionObjectsBsonStreamReader::ReadToothPart(IBsonDocumentReader& R, const std::string& N, uint8_t T,
                                                          TSoToothPartsItem& P) {
    // Works like ReadFinding: plain values return early, and the nested contour, polygon and
    // colour are handled by name afterwards.
    if (SoGetField(R, N, T, "id", P.id) || SoGetField(R, N, T, "confidence", P.confidence) ||
        SoGetField(R, N, T, "condition", P.condition) || SoGetField(R, N, T, "condition_id", P.condition_id) ||
        SoGetField(R, N, T, "category", P.category) || SoGetField(R, N, T, "category_id", P.category_id))
        return;
    if (N == "contour") {
        auto Contour = std::make_unique<TSoContour>();
        // Needed because ReadContour leaves members alone that the document does not carry.
        Contour->Clear();
        TSoContour& C = *Contour;
        P.SetContour(std::move(Contour));
        ReadContour(R, N, T, C);
    } else if (N == "polygon") {
        P.SetPolygon(std::make_unique<TSoPolygon>());
        ReadPolygon(R, N, T, *P.polygon);
    } else if (N == "color") {
        auto Color = std::make_unique<TSoToothPartColor>();
        Color->Clear();
        TSoToothPartColor& C = *Color;
        P.SetColor(std::move(Color));
        // stroke_width and the colour names are compared within the "color" document alone, so
        // they are independent of the equally named values of a finding.
        R.ReadDocument(N, T, nullptr, [&](IBsonDocumentReader& D, const std::string& K, TObject*, uint8_t E) {
            SoGetField(D, K, E, "legend_color", C.legend_color) ||
                SoGetField(D, K, E, "stroke_color", C.stroke_color) ||
                SoGetField(D, K, E, "fill_color", C.fill_color) ||
                SoGetField(D, K, E, "stroke_width", C.stroke_width);
        });
    }
}

// ---- building and decoding -----------------------------------------------------------------------

std::vector<uint8_t> BuildResponseCache(TSoImageResponseGetEndpoints& Response, bool UseUnchanged,
                                        int32_t Orientation) {
    // With UseUnchanged true there is no copy: the steps below work on the caller's own object,
    // which loses its invalid entries and has its geometry changed. With false, a copy takes these
    // changes and Response stays as it was.
    std::unique_ptr<TSoImageResponseGetEndpoints> Copy;
    if (!UseUnchanged) {
        Copy = std::make_unique<TSoImageResponseGetEndpoints>();
        Copy->Assign(Response);
    }
    TSoImageResponseGetEndpoints& Work = Copy ? *Copy : Response;
    // Done before the transforms, so that they do not have to deal with entries that are dropped
    // anyway.
    Work.RemoveInvalid();
    // The transform is asked for as the way from orientation 1 to the given one, so 1 needs no
    // change; 0 and negative values are treated the same.
    if (Orientation > 1) {
        // Mirrored columns are a left-right mirror, mirrored rows a top-bottom one.
        int32_t Degrees = 0;
        bool MirrorRows = false, MirrorColumns = false;
        GetOrientationTransform(1, Orientation, Degrees, MirrorRows, MirrorColumns);
        if (Degrees != 0 || MirrorRows || MirrorColumns) {
            const TSoTextExtentMeasure Measure = SoOverlayTextMeasure();
            // The mirrors must come before the rotation, since swapping them changes the result. A
            // point at the right edge goes left by a left-right mirror and then to the top by a
            // clockwise quarter turn; turned first, it goes to the bottom, and the mirror leaves
            // it there.
            if (MirrorColumns) FlipHorizontal(Work, Measure);
            if (MirrorRows) FlipVertical(Work, Measure);
            if (Degrees != 0) Rotate(Work, Degrees, Measure);
        }
    }
    TMemoryStream Stream;
    TSecondOpinionObjectsBsonStreamWriter().WriteResponse(Stream, Work);
    if (Stream.Size() == 0) return {};
    const auto* Bytes = static_cast<const uint8_t*>(Stream.Memory());
    // Copies the bytes out, because the stream and its memory end with this function.
    return {Bytes, Bytes + Stream.Size()};
}

std::vector<uint8_t> BuildResponseCacheFromJson(const std::string& Json, int32_t Orientation) {
    TSoImageResponseGetEndpoints Response;
    TSecondOpinionJsonConvertor().ParseGetImageResponse(Json, Response, true);
    // The parsed response is local and not needed afterwards, so it is changed in place and the
    // copy is saved. Exceptions from parsing or building pass to the caller; on the worker thread,
    // TSoThread::Run keeps them as the step's failure.
    return BuildResponseCache(Response, true, Orientation);
}

std::unique_ptr<TSoImageResponseGetEndpoints> GetSoResponse(const TSecondOpinionData& Data) {
    // Gives null for any state other than a cached analysis and for an empty block. A block that
    // cannot be read also ends in null below, so callers have to test the result and cannot tell
    // these cases apart by it.
    if (Data.State != TSecondOpinionDataState::sodastImageAnalysisCached || Data.ImgResponseBson.empty()) return {};
    try {
        // The const_cast is there because the data is const while the stream is given a plain
        // pointer; the stream is used here for reading alone.
        TPointerStream Stream(const_cast<uint8_t*>(Data.ImgResponseBson.data()),
                              static_cast<int64_t>(Data.ImgResponseBson.size()));
        return TSecondOpinionObjectsBsonStreamReader().ReadResponse(Stream,
                                                                    static_cast<int64_t>(Data.ImgResponseBson.size()));
    } catch (const std::exception& E) {
        // A damaged block is logged and treated like a missing one, so it does not interrupt the
        // caller.
        LogImage(std::string("Exception loading second opinion data: ") + E.what(), llInfo);
        return {};
    }
}

// Registers the JSON variant as the builder, so code that goes through the registered function
// does not have to name this one.
void InstallSoResponseCacheBuilder() { SetSoResponseCacheBuilder(BuildResponseCacheFromJson); }

}  // namespace orbenta
