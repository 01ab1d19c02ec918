// A transport package: the sending clinic, one or more patients and their images with their full
// records and stored image data, in one ".obd" file. The file is the signature below followed by
// one package record of the field stream (model/fields/FldObjects.h); the clinic, patient and image
// records inside it are those of the field stream, this unit owns the frame around them.
//
// Packages arrive from other installations, so the reader trusts no size in them: a field that
// reaches beyond its record or the file, a size below the header, or image data over the cap of
// TTransportReadOptions is refused before anything is allocated, and the read ends with false and
// a message (LastError) naming the field.
//
// Ownership: the package owns its clinic, patient packages, photos and their image data blocks;
// whoever takes a block over clears the photo's reference (TPhoto::TakeImageData). One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TStream;
class TObFldObjects;
class THvxLangIntf;
struct IO3DbReadConnection;

// "Orbenta transport data" CR LF ^Z: the 25 bytes every package file begins with.
inline constexpr std::string_view TransportSignature{"Orbenta transport data\r\n\x1a", 25};
inline constexpr const char* TransportFileExt = ".obd";

// Send-flag bits: which patient fields leave the practice (15 when no address-book entry applies).
inline constexpr int16_t sfIds = 1;          // PatientID and PatientSrcID
inline constexpr int16_t sfSsn = 2;          // social security number and its flag
inline constexpr int16_t sfNames = 4;        // first and last name
inline constexpr int16_t sfBirthDate = 8;
inline constexpr int16_t sfGender = 16;
inline constexpr int16_t sfAddress = 32;     // street, postal code, city, country
inline constexpr int16_t sfTelephone = 64;
inline constexpr int16_t sfFax = 128;
inline constexpr int16_t sfEmail = 256;
inline constexpr int16_t sfNotes = 512;
inline constexpr int16_t sfDiagnosis = 1024;
inline constexpr int16_t DefaultSendFlags = 15;

// The stored-image format codes a photo's data kind takes (as the image record stores them).
inline constexpr int16_t TransportKindUnknown = -1;

// How a package is read.
struct TTransportReadOptions {
    // Image data of one photo above this many bytes is refused as damage before it is allocated.
    int64_t MaxImageBytes = int64_t(1) << 30;
    // Unknown fields are shown in a box that lets the user go on (true), or reported and the read
    // stopped (false).
    bool Interactive = true;
};

class TPhoto {
public:
    // A new empty record with the language interface (not owned, may be null); kind -1.
    explicit TPhoto(const THvxLangIntf* Lang = nullptr);
    ~TPhoto();
    TPhoto(const TPhoto&) = delete;
    TPhoto& operator=(const TPhoto&) = delete;

    TPhotoData& PhotoData() const { return *photoData_; }
    // The block with the image exactly as the database stores it; null when there is none.
    HGLOBAL ImageData() const { return imageData_; }
    int32_t ImageDataSize() const { return imageDataSize_; }
    int16_t ImageDataKind() const { return imageDataKind_; }
    // Takes Block over (the previous one is freed).
    void SetImageData(HGLOBAL Block, int32_t Size, int16_t Kind);
    // Hands the block to the caller; the photo keeps no image data afterwards.
    HGLOBAL TakeImageData();

    // The 901 record.
    void WriteToStream(TObFldObjects& Stream);
    // The fields of a 901 record whose header has been read, up to End.
    bool ReadFromStream(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options);

private:
    std::unique_ptr<TPhotoData> photoData_;
    HGLOBAL imageData_ = nullptr;
    int32_t imageDataSize_ = 0;
    int16_t imageDataKind_ = TransportKindUnknown;
};

using TPhotoList = std::vector<std::unique_ptr<TPhoto>>;

// Where TPatientPkg::AddPhoto takes an image's stored data from, and how it re-encodes it.
struct TTransportImageSource {
    IO3DbReadConnection* Reader = nullptr;  // not owned
    int32_t ClinicID = 0;                   // the current clinic
    // EmailImageCompressMode / EmailLetterCompressMode of the program settings.
    int32_t ImageCompressMode = 0;
    int32_t LetterCompressMode = 0;
    // Re-encodes stored data (of StoredKind) as TargetKind (0 uncompressed, 1 JPEG, 3 deflate);
    // true when Result/ResultSize/ResultKind hold a new block (the caller's). Raises on failure.
    std::function<bool(TPhotoData& Photo, HGLOBAL Data, size_t Size, int32_t StoredKind, int32_t TargetKind,
                       HGLOBAL& Result, size_t& ResultSize, int32_t& ResultKind)>
        Convert;
};

class TPatientPkg {
public:
    TPatientPkg();
    ~TPatientPkg();
    TPatientPkg(const TPatientPkg&) = delete;
    TPatientPkg& operator=(const TPatientPkg&) = delete;

    TPatientData& PatientData() { return *patientData_; }
    const TPatientData& PatientData() const { return *patientData_; }
    TPhotoList& Photos() { return photos_; }
    const TPhotoList& Photos() const { return photos_; }

    // Copies every field of Patient, then clears those whose send flag is not set; a patient left
    // without first and last name gets the PatientSrcID (itself cleared without bit 0) as last name.
    void SetPatientData(const TPatientData& Patient, int16_t SendFlags);
    // Loads the image's stored data and appends it as a new photo, re-encoding an uncompressed
    // bitmap when Convert. On an error the box "Unexpected error loading image: <display id>"
    // shows, the photo is not added and the result is false.
    bool AddPhoto(const TPhotoData& Photo, bool Convert, const TTransportImageSource& Source);
    // Appends a photo that already holds its record and image data.
    void AppendPhoto(std::unique_ptr<TPhoto> Photo) { photos_.push_back(std::move(Photo)); }

    // The 1001 record.
    void WriteToStream(TObFldObjects& Stream);
    // The fields of a 1001 record whose header has been read, up to End.
    bool ReadFromStream(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options);

private:
    std::unique_ptr<TPatientData> patientData_;
    TPhotoList photos_;
};

using TPatientPkgList = std::vector<std::unique_ptr<TPatientPkg>>;

class TPhotoTransport {
public:
    TPhotoTransport();
    ~TPhotoTransport();
    TPhotoTransport(const TPhotoTransport&) = delete;
    TPhotoTransport& operator=(const TPhotoTransport&) = delete;

    // ClinicID -1 (the sender's number means nothing to the receiver).
    TDentistData& SenderClinic() { return *senderClinic_; }
    const TDentistData& SenderClinic() const { return *senderClinic_; }
    TPatientPkgList& PatientPackages() { return patientPackages_; }
    const TPatientPkgList& PatientPackages() const { return patientPackages_; }

    // Mail reading's state: the current and next message IDs (at most 256 characters), whether the
    // current message delivered a package, and the messages to delete.
    std::string CurrentMessageId;
    std::string NextMessageId;
    bool MessageDeliveredPackage = false;
    std::vector<std::string> MessageIdsToDelete;

    // Copies the name, description, address, telephone, fax, e-mail, location ID and list of
    // Current into the package's clinic and keeps Note as its transport note. Always true.
    bool SetSenderClinic(const TDentistData& Current, const std::string& Note);
    // Writes the package file through a temporary file that replaces FileName only when complete,
    // and records the export in the user log for the clinic CurrentClinicID. Always true; a
    // failure to create or write the file raises.
    bool SaveToFile(const std::string& FileName, int32_t CurrentClinicID);
    // The package's bytes.
    void SaveToStream(TStream& Stream);
    // Replace the clinic and patient packages with those of a package. False for a bad signature
    // or damaged data (LastError says what; from a file an error box names the file too); true
    // also when the signature is followed by something that is no package record (nothing read).
    // A file that cannot be opened (missing, no regular file, over 64 GB) raises EFOpenError.
    bool LoadFromFile(const std::string& FileName, const TTransportReadOptions& Options = {});
    bool LoadFromStream(TStream& Stream, const TTransportReadOptions& Options = {});
    // Why the last load returned false; empty after a bad signature and after success.
    const std::string& LastError() const { return lastError_; }

private:
    bool ReadPackage(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options);
    bool ReadPatientList(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options);

    std::unique_ptr<TDentistData> senderClinic_;
    TPatientPkgList patientPackages_;
    std::string lastError_;
};

// The flag of IO3DbReadConnection::SelectImage2D that loads a blob kind: 0 small thumbnail 4,
// 1 large thumbnail 8, 2 main image 16, others 0.
uint8_t BlobKindToSelectFlag(int32_t BlobKind);

}  // namespace orbenta
