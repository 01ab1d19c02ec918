// The analysis cache of an image: the image query's reply, cleaned of what is never drawn and
// turned to the image's current orientation, kept as one BSON block that drawing decodes in one
// pass. The image record (TSecondOpinionData) holds the reply text and the block; this unit
// builds the block, installs itself as the record's cache builder and decodes the block.
//
// Building runs on any one thread at a time (the link builds on its worker thread); decoding on
// the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/documents/SecondOpinionResponseData.h"

namespace orbenta {

class TStream;
class TSecondOpinionData;
struct IBsonDocumentReader;
struct IBsonDocumentWriter;

// The block's layout: members in a fixed order, each scalar only when not null (texts as type 2,
// integers 18, numbers 1, booleans 8), sub-objects only when not empty.
class TSecondOpinionObjectsBsonStreamWriter {
public:
    // Writes one document at the stream's position.
    void WriteResponse(TStream& Stream, const TSoImageResponseGetEndpoints& Response) const;

private:
    static void WriteResult(IBsonDocumentWriter& Writer, const TSoImageResponseGetEndpointsResult& Result);
    static void WriteFinding(IBsonDocumentWriter& Writer, const TSoAnnotationsItem& Finding);
    static void WriteToothPart(IBsonDocumentWriter& Writer, const TSoToothPartsItem& Part);
    static void WriteContour(IBsonDocumentWriter& Writer, const TSoContour& Contour);
    static void WritePolygon(IBsonDocumentWriter& Writer, const TSoPolygon& Polygon);
};

// Reads what the writer wrote; keys compared exactly, unknown keys passed over. A wrong type or a
// damaged block raises.
class TSecondOpinionObjectsBsonStreamReader {
public:
    // A new reply read from the document at the stream's position, which must end by EndPosition.
    std::unique_ptr<TSoImageResponseGetEndpoints> ReadResponse(TStream& Stream, int64_t EndPosition) const;

private:
    static void ReadResult(IBsonDocumentReader& Reader, const std::string& Name, uint8_t Type,
                           TSoImageResponseGetEndpointsResult& Result);
    static void ReadFinding(IBsonDocumentReader& Reader, const std::string& Name, uint8_t Type,
                            TSoAnnotationsItem& Finding);
    static void ReadToothPart(IBsonDocumentReader& Reader, const std::string& Name, uint8_t Type,
                              TSoToothPartsItem& Part);
    static void ReadContour(IBsonDocumentReader& Reader, const std::string& Name, uint8_t Type, TSoContour& Contour);
    static void ReadPolygon(IBsonDocumentReader& Reader, const std::string& Name, uint8_t Type, TSoPolygon& Polygon);
};

// The block of the reply for an orientation code (0 and 1: as the service received the image):
// a copy of Response is cleaned and turned unless UseUnchanged, in which case Response itself is.
// Errors of cleaning, turning and writing propagate.
std::vector<uint8_t> BuildResponseCache(TSoImageResponseGetEndpoints& Response, bool UseUnchanged,
                                        int32_t Orientation);
// The same from the query reply's JSON text; its parse errors propagate.
std::vector<uint8_t> BuildResponseCacheFromJson(const std::string& Json, int32_t Orientation);

// The decoded cache of a record in state 6 with a block; none otherwise, and none after logging
// "Exception loading second opinion data: <message>" for a block that does not decode.
std::unique_ptr<TSoImageResponseGetEndpoints> GetSoResponse(const TSecondOpinionData& Data);

// Makes BuildResponseCacheFromJson the records' cache builder (what RebuildResponseCache runs).
void InstallSoResponseCacheBuilder();

}  // namespace orbenta
