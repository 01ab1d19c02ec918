// The cloud-analysis state of one image: the state of its analysis, the replies of the three
// service calls and the cached analysis result (a BSON block built from the query reply). This
// is the record the image's blobs store; building and decoding the cache belong to the cloud
// subsystem, which installs its cache builder here.
//
// Used on one thread; the image record owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

namespace orbenta {

enum class TSecondOpinionDataState : uint8_t {
    sodastNone = 0,
    sodastImageUploading = 1,
    sodastImageUploaded = 2,
    sodastImageUploadError = 3,
    sodastImageAnalyzed = 4,
    sodastImageAnalyzeError = 5,
    sodastImageAnalysisCached = 6,
    sodastImageAnalysisCacheError = 7,
    sodastQueued = 8,
    sodastProcessing = 9,
    sodastImageUploadedAndNotProcessed = 10,
    sodastImageAnalysisNotReady = 11,
};

enum class TSecondOpinionCommand : uint8_t {
    soCmdNone = 0,
    soCmdImagePostToSecondOpinion = 1,
    soCmdImagePostToAmazon = 2,
    soCmdGetImage = 3,
    soCmdCreateCache = 4,
};

// The text shown to users for a state; empty for a value outside the table.
std::string SoStateText(TSecondOpinionDataState State);

// Builds a cache block from the query reply's JSON text for an orientation code; raises on
// failure. The cloud subsystem installs it (an empty one removes it) and gets the one before.
using TSoResponseCacheBuilder = std::function<std::vector<uint8_t>(const std::string& Json, int32_t Orientation)>;
TSoResponseCacheBuilder SetSoResponseCacheBuilder(TSoResponseCacheBuilder Builder);

class TSecondOpinionData {
public:
    // All zero or empty, no cache.
    TSecondOpinionData() = default;

    void Clear() { *this = TSecondOpinionData(); }
    // True when nothing is worth storing: no command, codes, texts, times, state or cache, and
    // an orientation of 0 or 1 (as acquired).
    bool IsEmpty() const;
    // Copies the record; the orientation only when TakeOrientation. A record in state 6 whose
    // own orientation differs from the source's (TakeOrientation off) rebuilds its cache for its
    // own orientation instead of copying the source's block.
    void Assign(const TSecondOpinionData& Source, bool TakeOrientation);
    // Only in the states 4, 6 and 7: drops the cache, sets state 4 and builds a new one from
    // GetImgResponse for NewOrientation, then state 6; a failure (or no installed builder) leaves
    // state 7 with its message in ErrorMessage. True when the state is 6 afterwards.
    bool RebuildResponseCache();

    // Stores a different state and stamps LastCmdTm with the current time.
    void SetState(TSecondOpinionDataState Value);
    void SetResponseBlock(std::vector<uint8_t> Block) { ImgResponseBson = std::move(Block); }
    void SetNewOrientation(int32_t Value) { NewOrientation = Value; }
    // The badge of an image's thumbnail ("AI", "-->AI", "..AI" or empty) and whether it is an
    // error badge (states 3, 5 and 7).
    void GetFindingLabel(std::string& Label, bool& IsError) const;

    TSecondOpinionCommand LastCommand = TSecondOpinionCommand::soCmdNone;
    int32_t PostResponseCode = 0;
    std::string PostResponse;
    int32_t PostAmResponseCode = 0;
    std::string PostAmResponse;
    int32_t GetImgResponseCode = 0;
    std::string GetImgResponse;
    std::vector<uint8_t> ImgResponseBson;  // the cache; empty when there is none
    TDateTime LastCmdTm = 0;
    TDateTime ValidUntilTm = 0;
    TSecondOpinionDataState State = TSecondOpinionDataState::sodastNone;
    std::string RequestID;
    std::string IngestionID;
    std::string ErrorMessage;
    std::string WorkStation;
    int32_t NewOrientation = 0;
};

}  // namespace orbenta
