// Work on images already stored for the current patient: loading an image's data in the kind a
// caller wants, converting and re-encoding it, rotating or mirroring it (losslessly for JPEG),
// rebuilding thumbnails, changing flag bits, deleting images and patients, and dragging an image
// out as a file.
//
// Stored kinds and compression settings as in NewImageStore.h. Target kinds of a conversion:
// 0 DIB, 1 JPEG, 2 JPEG 2000, 3 zlib. Operations: 1 mirror left-right, 2 mirror top-bottom,
// 3 rotate 90, 4 rotate 180, 5 rotate 270 (RotateMirrorDib's codes). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/images/NewImageStore.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IImageStoreHost;
class TDbImage2D;
class TPhotoData;

inline constexpr int32_t TargetDib = 0;
inline constexpr int32_t TargetJpeg = 1;
inline constexpr int32_t TargetJpeg2000 = 2;
inline constexpr int32_t TargetZip = 3;

// A DIB coded as JPEG (1), JPEG 2000 (2) or zlib (3), anything else copied; a DIB whose record
// lacks bit 0x8 is first flipped in place (and stays so). No data without a DIB.
TStoredImageBlock EncodeDibAs(int32_t TargetKind, TPhotoData& Photo, HGLOBAL Dib);

// Stored image data of StoredKind in TargetKind (a copy when it is already of that kind). A DIB
// result carries the record's pixel size; ApplyFilters runs the record's display filters over it.
// True when Result holds new data (the caller's).
bool ConvertPhotoImageData(TPhotoData& Photo, HGLOBAL Data, size_t Size, bool ApplyOrientation, bool ApplyFilters,
                           int32_t TargetKind, int32_t StoredKind, TStoredImageBlock& Result);

// Reads the image's data and converts it to TargetKind. StoredKind receives the kind of the
// database blob (not of Result); -1 when nothing was read. Read errors are shown.
bool LoadPhotoImage(IImageStoreHost& Host, int32_t ClinicID, const std::string& PatientID, TPhotoData& Photo,
                    int32_t TargetKind, bool ApplyFilters, TStoredImageBlock& Result, int32_t& StoredKind);

// One blob of the image: code 0 thumbnail, 1 and 2 image data, 3 large thumbnail; none for other
// codes. The data is the caller's.
TStoredImageBlock LoadImageBlob(IImageStoreHost& Host, const TPhotoData& Photo, int32_t StoredIndexCode);

// Whether the cloud analysis of an image allows changing it: states 0, 3, 5, 6 and 7 always,
// others only on the workstation that recorded the state (names compared without case).
bool AnalysisAllowsChange(int32_t State, const std::string& StateWorkstation, const std::string& ThisWorkstation);

// Mode 0 turns or mirrors the stored image by Operation and stores it; mode 1 stores it unchanged
// so that its thumbnails are made again. Data: the image data to use, of stored kind Kind (none:
// read from the database with its own kind; Kind is not used then). ShowResult: refresh the
// thumbnail entry and the active window. NewSize receives the size of the stored data. False
// after an error box; nothing is stored then.
bool TransformStoredImage(IImageStoreHost& Host, HGLOBAL Data, int32_t Operation, bool ShowResult, int32_t Kind,
                          int32_t Mode, TPhotoData& Photo, size_t& NewSize);

// The rotate and mirror commands on the active image window, with their user-log records.
void RotateActiveImage(IImageStoreHost& Host, int32_t Operation);
// Stores every image of the current patient again so that its thumbnails are rebuilt.
void RebuildThumbnailsOfPatient(IImageStoreHost& Host);
// Sets (SetOn) or clears Bits on every image of the current patient, stored and listed. Raises
// "Database does not support changing image flags".
void ChangeImageFlags(IImageStoreHost& Host, int32_t Bits, bool SetOn);

// Marks the image deleted (restorable) and drops it from the current patient's list. Raises
// "Database does not support deleting images".
void DeleteStoredImage(IImageStoreHost& Host, int32_t ClinicID, const std::string& PatientID,
                       const std::string& PatientLinkID, const std::string& ImageID, int32_t VNumber, bool WriteLog);
// Closes the image in the viewers, deletes it, then saves and recounts the patient.
bool DeleteImageOfCurrentPatient(IImageStoreHost& Host, const std::string& ImageID, int32_t VNumber, bool WriteLog);
// Deletes the patient with all its images after closing it; false when it cannot.
bool DeletePatientFromDatabase(IImageStoreHost& Host, const std::string& PatientID, const std::string& Reply);
// Whether another workstation changed the image since Current was read; Stored receives the
// stored record. False (logged) without both records or on an error.
bool CheckIfImageHasChanged(IImageStoreHost& Host, TDbImage2D* Current, TDbImage2D* Stored);

// Rotation 1, 2, 3 turns by 90, 180, 270; then mirror 1 left-right, 2 top-bottom, 3 both; in place.
void ApplyRotationAndMirror(HGLOBAL& Dib, int32_t RotationCode, int32_t MirrorCode);

// A file name made of Name that cannot leave its folder or confuse a shell: letters, digits, "-",
// "_" and "." only, no leading dot, at most 64 characters; "image" when nothing is left.
std::string SafeImageFileName(const std::string& Name);
// Writes the DIB (scaled down to fit BudgetMiB) as a bitmap file into a new private temporary
// folder and starts dragging it out. The file's path; empty after an error.
std::string DragImageOut(IImageStoreHost& Host, HGLOBAL Dib, int32_t BudgetMiB, const std::string& Name);

}  // namespace orbenta
