// The one path by which every new image of the current patient is stored: the compression chosen
// by the settings, the write through the storage controller (with a retry question), the patient's
// image list, the main window's display, the status counters and the link message to a practice
// program.
//
// Stored kinds are those of imaging/codecs/StoredImageCodes.h (1 JPEG, 2 DIB, 3 zlib DIB, 4 JPEG
// 2000); a compression setting is a TCompressionSetting whose Mode counts 0 none, 1 JPEG, 2 zlib,
// 3 JPEG 2000 (the Compression... codes there). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "imaging/codecs/StoredImageCodes.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IImageStoreHost;
class TPhotoData;
struct TSharedImageSettings;

// Image flag bits besides the orientation bits of StoredImageCodes.h.
inline constexpr uint32_t ImageFlagDocument = 0x10;  // more than one plane or fewer than 8 bits

// A block of image data in one stored kind.
struct TStoredImageBlock {
    HGLOBAL Data = nullptr;
    size_t Size = 0;
    int32_t Kind = 0;
};

// The block to store for a DIB: the DIB itself (kind 2) for no compression or JPEG at 100; zlib
// (kind 3) for DIBs with a colour palette of 8 bits or with 1 to 255 palette entries, and for the
// zlib setting; an upright JPEG file (kind 1, bit 0x2000 set in Flags); JPEG 2000 (kind 4). No
// data for any other mode or when the coder fails (ErrorMode as for the coders). Any new block is
// the caller's; the DIB is left as it was.
TStoredImageBlock CompressDibForStorage(HGLOBAL Dib, TCompressionSetting Compression, size_t DibSize,
                                        uint32_t& Flags, int32_t ErrorMode = 0);

// The status-view page (1 X-ray, 2 colour, 5 documents, 3 panoramic, 4 cephalometric; 0 none) and
// the class number of the link message (1 to 5 in the order of the index ranges; 0 none) of a
// pocket index.
int32_t StatusViewPageOfPocketIndex(int32_t PocketIndex);
int32_t LinkClassOfPocketIndex(int32_t PocketIndex);

// "photoadded|<class>|<clinic>|<patient link>|<image display id>|<quadrant><position>|<pocket
// index>". None when a text field holds "|", CR or LF: the receiver splits on them, so such a
// field cannot be sent without changing its meaning.
std::optional<std::string> FormatPhotoAddedMessage(int32_t ClassNo, int32_t ClinicID, const std::string& PatientSrcID,
                                                   const std::string& DisplayId, int Quadrant, int Position,
                                                   int32_t PocketIndex);

// Stores a new image of the current patient. Photo: a new record of the current patient. Data:
// the image in stored kind Kind (1, 2 or 4), Size its byte count (0: the block's size); a DIB
// (kind 2) is compressed by Compression, other kinds are stored as given. Silent: no dialog,
// sound or display. SourceName names the image in the error shown when it cannot be decoded.
// On success the patient's image list owns the record (Photo becomes empty) and the routine owns
// the data (Data becomes none); on failure both stay the caller's, unchanged.
bool InsertNewPhoto(IImageStoreHost& Host, std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Data, size_t Size,
                    int32_t Kind, TCompressionSetting Compression, bool Silent, bool SwitchStatusView,
                    bool UpdatePatient, int32_t NewStatusIndex, const std::string& SourceName = {});

// The steps after every stored image (also silent): the tooth chart and the status counters; with
// UpdatePatient also the patient's status index (when NewStatusIndex is not 0), its record, the
// commands, the status view and the cloud analysis.
void AfterPhotoInserted(IImageStoreHost& Host, TPhotoData& Photo, bool UpdatePatient, int32_t NewStatusIndex);

// Makes a record of the current patient for image data of stored kind Kind (1 JPEG, 4 JPEG 2000,
// any other a DIB) and stores it with InsertNewPhoto (SwitchStatusView: the status view shows the
// image's page). On success the data is the routine's (Data becomes none); on failure it is freed
// as well (Data becomes none) and false is returned.
bool InsertPhotoFromDib(IImageStoreHost& Host, HGLOBAL& Data, int32_t Kind, int32_t PocketIndex,
                        TDateTime CreatedTime, const std::string& ToothCodes, const std::string& Notes,
                        const std::string& SourceName = {}, bool SwitchStatusView = false);

// The settings' pair for a DIB by the program's numbering: documents (more than one plane or
// fewer than 8 bits), gray 8-bit (gray palette, tolerance 0) and 24-bit colour. None for any
// other layout.
std::optional<TCompressionSetting> StorageCompressionForDib(const TSharedImageSettings& Settings, const void* Dib);

// Stores the tooth whitener's DIB as a new image of the current patient: a copy of the source's record
// (notes, teeth, pocket, status) created now, with its display settings neutral (the DIB already
// shows them), no annotations or analysis of its own and the pixel size scaled to the result.
// On success the data belongs to the store (Dib becomes none); on failure it is freed.
bool StoreWhitenedImage(IImageStoreHost& Host, const TPhotoData& Source, HGLOBAL& Dib,
                        double SourcePixelsPerResultPixel);

}  // namespace orbenta
