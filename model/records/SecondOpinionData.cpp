/*
 * Tracks the AI analysis of an image through its states and turns them into texts and a badge.
 * GetImgResponse holds the reply, and ImgResponseBson a cache built from it for one orientation.
 * The cache comes from a builder installed at run time with SetSoResponseCacheBuilder; until then
 * a rebuild ends in the cache error state. Assign and RebuildResponseCache work together to keep
 * cache and orientation matched.
 */
#include "model/records/SecondOpinionData.h"

#include <exception>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

using S = TSecondOpinionDataState;

// The one builder is shared by all records. As a local static it is made on first use, so it can
// be installed during static initialisation of another file.
TSoResponseCacheBuilder& CacheBuilder()
{
    static TSoResponseCacheBuilder builder;
    return builder;
}

}  // namespace

std::string SoStateText(TSecondOpinionDataState State)
{
    switch (State) {
    case S::sodastNone: return "Image not uploaded";
    case S::sodastImageUploading: return "Image upload not finished";
    case S::sodastImageUploaded: return "Image uploaded";
    case S::sodastImageUploadError: return "Image upload error";
    case S::sodastImageAnalyzed: return "Analysis ready to process";
    case S::sodastImageAnalyzeError: return "Analysis error";
    case S::sodastImageAnalysisCached: return "Analysis ready";
    case S::sodastImageAnalysisCacheError: return "Analysis processing error";
    case S::sodastQueued: return "Queued";
    case S::sodastProcessing: return "Processing";
    case S::sodastImageUploadedAndNotProcessed: return "Image uploaded, but not processed";
    case S::sodastImageAnalysisNotReady: return "Analysis not ready";
    }
    // Reached for a value outside the listed states, which gets an empty text.
    return {};
}

// Hands back the former builder so that a caller can reinstall it later. After an empty builder is
// installed, rebuilds fail with an error text.
TSoResponseCacheBuilder SetSoResponseCacheBuilder(TSoResponseCacheBuilder Builder)
{
    TSoResponseCacheBuilder previous = std::move(CacheBuilder());
    CacheBuilder() = std::move(Builder);
    return previous;
}

// Orientations 0 and 1 both count as unchanged, so an otherwise blank record with orientation 3 is
// not empty. Neither is one that SetState moved away from sodastNone and back, because LastCmdTm
// stays set.
bool TSecondOpinionData::IsEmpty() const
{
    return LastCommand == TSecondOpinionCommand::soCmdNone && PostResponseCode == 0 && PostAmResponseCode == 0 &&
           GetImgResponseCode == 0 && State == S::sodastNone && PostResponse.empty() && PostAmResponse.empty() &&
           GetImgResponse.empty() && RequestID.empty() && IngestionID.empty() && ErrorMessage.empty() &&
           WorkStation.empty() && LastCmdTm == 0 && ValidUntilTm == 0 && ImgResponseBson.empty() &&
           (NewOrientation == 0 || NewOrientation == 1);
}

void TSecondOpinionData::Assign(const TSecondOpinionData& Source, bool TakeOrientation)
{
    LastCommand = Source.LastCommand;
    PostResponseCode = Source.PostResponseCode;
    PostResponse = Source.PostResponse;
    PostAmResponseCode = Source.PostAmResponseCode;
    PostAmResponse = Source.PostAmResponse;
    GetImgResponseCode = Source.GetImgResponseCode;
    GetImgResponse = Source.GetImgResponse;
    LastCmdTm = Source.LastCmdTm;
    ValidUntilTm = Source.ValidUntilTm;
    State = Source.State;
    RequestID = Source.RequestID;
    IngestionID = Source.IngestionID;
    ErrorMessage = Source.ErrorMessage;
    WorkStation = Source.WorkStation;
    if (TakeOrientation) NewOrientation = Source.NewOrientation;
    // A cache made for the source's orientation would show the findings turned wrongly here.
    if (!TakeOrientation && State == S::sodastImageAnalysisCached && NewOrientation != Source.NewOrientation) {
        // This needs the state and reply copied above. With orientation 3 here and 1 in the
        // source, the cache is built anew for 3, and returning keeps the source's cache from
        // replacing it. If the build fails, state and error text differ from the source's.
        RebuildResponseCache();
        return;
    }
    ImgResponseBson = Source.ImgResponseBson;
}

bool TSecondOpinionData::RebuildResponseCache()
{
    // In other states the record stays untouched, its old cache included.
    if (State != S::sodastImageAnalyzed && State != S::sodastImageAnalysisCached &&
        State != S::sodastImageAnalysisCacheError)
        return false;
    // The old cache goes first, so a failed build leaves none behind. State is set directly here,
    // not through SetState, so LastCmdTm keeps its time.
    ImgResponseBson.clear();
    State = S::sodastImageAnalyzed;
    try {
        // Thrown inside the try, so a missing builder is recorded in the same way as a failing
        // one.
        if (!CacheBuilder()) throw Exception("No builder of analysis caches is installed");
        ImgResponseBson = CacheBuilder()(GetImgResponse, NewOrientation);
        State = S::sodastImageAnalysisCached;
    } catch (const std::exception& e) {
        ErrorMessage = e.what();
        State = S::sodastImageAnalysisCacheError;
    }
    return State == S::sodastImageAnalysisCached;
}

void TSecondOpinionData::SetState(TSecondOpinionDataState Value)
{
    // Setting the same state again keeps the time of the last real change.
    if (Value == State) return;
    State = Value;
    LastCmdTm = Now();
}

// Failed and finished analyses share the label "AI" and differ only in IsError, so a caller needs
// both results. States without a case of their own, such as sodastProcessing, get "-->AI".
void TSecondOpinionData::GetFindingLabel(std::string& Label, bool& IsError) const
{
    IsError = false;
    switch (State) {
    case S::sodastImageUploadError:
    case S::sodastImageAnalyzeError:
    case S::sodastImageAnalysisCacheError:
        Label = "AI";
        IsError = true;
        break;
    case S::sodastImageAnalysisCached:
        Label = "AI";
        break;
    case S::sodastQueued:
        Label = "..AI";
        break;
    case S::sodastNone:
        Label.clear();
        break;
    default:
        // States stored by a newer program have no badge.
        Label = static_cast<uint8_t>(State) <= uint8_t(S::sodastImageAnalysisNotReady) ? "-->AI" : "";
        break;
    }
}

}  // namespace orbenta
