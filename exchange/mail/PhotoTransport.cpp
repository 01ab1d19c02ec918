/*
 * Builds, writes and reads transport packages: a signature followed by nested, length-prefixed
 * records for the sending clinic, its patients and their photos. Writing runs from TPhotoTransport
 * down through TPatientPkg to TPhoto, each level opening a record, letting its children write, and
 * closing it. Reading follows the same path with the end of the surrounding record handed down, so
 * that a damaged size is caught before its contents are used. A false result stops every level,
 * while damage is thrown and turned into the last error text by LoadFromStream.
 */
#include "exchange/mail/PhotoTransport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/GlobalMem.h"
#include "model/fields/FldObjects.h"
#include "model/records/DbImage2D.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/RecordContexts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/Streams.h"

namespace orbenta {

namespace {

// These numbers are the file format, so changing one makes existing packages unreadable. The
// reader expects 102 (or 100) to hold 600 and 1000; 1000 holds 1001; 1001 holds 700 and 900; 900
// holds 901; and 901 holds 300, 902, 903 and 904. Only 102 is written as the outer record.
enum : int16_t {
    FldTransportOld = 100,
    FldTransport = 102,
    FldClinic = 600,
    FldPatient = 700,
    FldPhotoList = 900,
    FldPhoto = 901,
    FldPhotoImage = 902,
    FldPhotoImageKind = 903,
    FldPhotoImageSize = 904,
    FldPatientList = 1000,
    FldPatientPkg = 1001,
    FldImageRecord = 300,
};

// Packages bigger than this are no package a practice sends; refused before reading.
constexpr int64_t MaxTransportFileBytes = int64_t(64) << 30;

constexpr const char* BadSignatureText = "Unexpected error: invalid or corrupted file (bad signature)\r\n\r\n";

// A stream over an open file descriptor it does not own: reads and seeks for the reader, and
// buffered writes with seeks for the writer, whose records are patched once complete.
class TPackageFileStream final : public TStream {
public:
    // The file size is taken once here and then kept up to date by Write, so Size and seeks from
    // the end also count bytes still waiting in the buffer.
    explicit TPackageFileStream(int Fd) : fd_(Fd)
    {
        struct stat info {};
        if (fstat(fd_, &info) == 0) fileSize_ = info.st_size;
        buffer_.reserve(BufferSize);
    }
    ~TPackageFileStream() override
    {
        // A destructor must not throw, so a write error at this point is lost. SaveToFile
        // therefore calls Flush itself before the stream goes away.
        try {
            Flush();
        } catch (...) {
        }
    }

    int64_t Read(void* Buffer, int64_t Count) override
    {
        // Pending writes go to disk first, because pread would otherwise return the old bytes. It
        // also leaves the buffer empty, which is what allows bufferStart_ to be moved below.
        Flush();
        if (Count <= 0) return 0;
        auto* bytes = static_cast<uint8_t*>(Buffer);
        int64_t done = 0;
        while (done < Count) {
            // pread may deliver less than asked, so the loop continues until Count is reached. End
            // of file or an error ends it with a short count and no exception; callers have to
            // compare the result.
            const ssize_t got = pread(fd_, bytes + done, size_t(Count - done), position_ + done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += got;
        }
        position_ += done;
        bufferStart_ = position_;
        return done;
    }
    int64_t Write(const void* Buffer, int64_t Count) override
    {
        if (Count <= 0) return 0;
        const auto* bytes = static_cast<const uint8_t*>(Buffer);
        // While bytes are buffered, position_ equals bufferStart_ plus the buffer's size. With
        // 200000 bytes waiting, a write of 100000 would pass the limit of 262144, so the old bytes
        // are flushed first and the new ones buffered. A write of 300000 also flushes and then
        // goes straight to the file.
        if (buffer_.size() + size_t(Count) > BufferSize) Flush();
        if (size_t(Count) >= BufferSize) {
            PutAt(position_, bytes, size_t(Count));
            bufferStart_ = position_ + Count;
        } else {
            buffer_.insert(buffer_.end(), bytes, bytes + Count);
        }
        position_ += Count;
        // Only ever grows: patching a header near the start must not make the file appear shorter.
        fileSize_ = std::max(fileSize_, position_);
        return Count;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? position_
                                                                                                    : fileSize_;
        const int64_t target = base + Offset;
        if (target < 0) throw EStreamError("Seek before the beginning of the file");
        // Seeking to the current position keeps the buffer, so merely asking for the position
        // costs no write. A real move flushes first, since the buffer can only describe one
        // contiguous run of bytes.
        if (target != position_) {
            Flush();
            position_ = bufferStart_ = target;
        }
        return position_;
    }
    int64_t Size() override { return fileSize_; }

    void Flush()
    {
        if (buffer_.empty()) return;
        // The buffer is cleared only after PutAt has succeeded; if it throws, the bytes and their
        // start position are unchanged.
        PutAt(bufferStart_, buffer_.data(), buffer_.size());
        bufferStart_ += int64_t(buffer_.size());
        buffer_.clear();
    }

private:
    static constexpr size_t BufferSize = 256 * 1024;

    void PutAt(int64_t Position, const uint8_t* Bytes, size_t Count)
    {
        while (Count > 0) {
            const ssize_t put = pwrite(fd_, Bytes, Count, Position);
            if (put < 0 && errno == EINTR) continue;
            // A result of 0 counts as failure too, otherwise the loop could run forever without
            // progress.
            if (put <= 0) throw EWriteError();
            Bytes += put;
            Count -= size_t(put);
            Position += put;
        }
    }

    int fd_;
    int64_t position_ = 0;
    int64_t bufferStart_ = 0;  // the file position of buffer_'s first byte
    int64_t fileSize_ = 0;
    std::vector<uint8_t> buffer_;
};

// The reader's damage reports; the read ends with false and the text as LastError.
[[noreturn]] void RefuseImageData(const TFieldHeader& Header, const std::string& Why)
{
    throw EObFieldStreamError(
        Format("Damaged transport package: the image data at %d (size %d) %s", Header.Position, Header.Size, Why));
}

// The end of a record whose header was just read, which must lie inside its parent's (a record's
// size counts its header in both size modes).
int64_t RecordEnd(const TFieldHeader& Header, int64_t FieldEnd, int64_t ParentEnd)
{
    // Checked before a record's contents are read. The returned end becomes the limit for the next
    // level down, so no nested record can claim more than its parent has. A size smaller than the
    // header itself is refused, because such a record could not even contain its own start.
    if (Header.Size < FieldHeaderSize || FieldEnd > ParentEnd)
        throw EObFieldStreamError(Format("Damaged transport package: the record '%s' / %d at %d (size %d) does not fit "
                                         "into the record around it",
                                         Header.NameText(), Header.Id, Header.Position, Header.Size));
    return FieldEnd;
}

}  // namespace

uint8_t BlobKindToSelectFlag(int32_t BlobKind)
{
    // An unknown kind gives 0, which sets no selection bit.
    switch (BlobKind) {
    case DbBlobThumbnail: return rmSmallThumbnail;
    case DbBlobLargeThumbnail: return rmLargeThumbnail;
    case DbBlobImage: return rmImageData;
    default: return 0;
    }
}

// ---- TPhoto ----

TPhoto::TPhoto(const THvxLangIntf* Lang) : photoData_(TPhotoData::CreateEmpty(Lang)) {}

TPhoto::~TPhoto()
{
    // The photo owns its block until TakeImageData hands it over, after which the pointer is null
    // and nothing is freed here.
    if (imageData_ != nullptr) GlobalFree(imageData_);
}

void TPhoto::SetImageData(HGLOBAL Block, int32_t Size, int16_t Kind)
{
    // Takes ownership of Block and frees the one held before. Passing the block already held is
    // allowed and only updates size and kind; without the comparison it would be freed and then
    // kept.
    if (imageData_ != nullptr && imageData_ != Block) GlobalFree(imageData_);
    imageData_ = Block;
    imageDataSize_ = Size;
    imageDataKind_ = Kind;
}

// The caller now has to free the block. Size and kind stay behind, so they can still be read after
// the block has been taken.
HGLOBAL TPhoto::TakeImageData() { return std::exchange(imageData_, nullptr); }

void TPhoto::WriteToStream(TObFldObjects& Stream)
{
    // The returned position is needed by EndRecord, which completes the record once its length is
    // known. The same pattern is used for the lists and packages around it.
    const int64_t record = Stream.WriteFieldHeader(0, FldPhoto);
    TDbImage2D image(photoData_->Lang);
    image.AttachPhotoData(*photoData_);
    Stream.WriteImageRecordFields(image);
    // The whole block, as allocated: the receiver stores exactly these bytes.
    if (imageData_ != nullptr) {
        // The image field is written even without a block, then with length 0. The image size goes
        // into a field of its own, because the allocated block may be longer than the image in it.
        Stream.WriteGlobalMemoryField(imageData_, FldPhotoImage);
    } else {
        Stream.WriteBufferField(nullptr, 0, FldPhotoImage);
    }
    Stream.WriteIntField(imageDataSize_, FldPhotoImageSize);
    Stream.WriteWordField(imageDataKind_, FldPhotoImageKind);
    Stream.EndRecord(record);
}

bool TPhoto::ReadFromStream(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options)
{
    // Fields may come in any order, and one that is missing leaves its value as it was. The loop
    // ends once the position reaches End, so each case has to leave the stream behind the field it
    // handled.
    while (Stream.GetPosition() < End) {
        TFieldHeader header;
        const int64_t fieldEnd = Stream.ReadFieldHeader(header);
        bool goOn = true;
        switch (header.Id) {
        case FldImageRecord: {
            TDbImage2D image(photoData_->Lang);
            image.AttachPhotoData(*photoData_);
            goOn = Stream.ReadImageBlob({}, RecordEnd(header, fieldEnd, End), image);
            break;
        }
        case FldPhotoImage: {
            // Sizes checked before the block is allocated: a size below the header, past the photo
            // record or over the cap is damage, not an allocation to try.
            if (header.Size < FieldHeaderSize && Stream.FieldHeaderMode == TFieldHeaderMode::New)
                RefuseImageData(header, "is smaller than its header");
            // In the new mode Size includes the header, in the old mode it is the data alone. A
            // new-mode field with Size equal to FieldHeaderSize therefore has length 0, an empty
            // image.
            const int64_t length =
                Stream.FieldHeaderMode == TFieldHeaderMode::New ? int64_t(header.Size) - FieldHeaderSize : header.Size;
            // The header has already been read, so End minus the position is what the photo record
            // has left. With 1000 bytes left, a length of 1000 passes and 1001 is refused.
            if (length < 0 || length > End - Stream.GetPosition())
                RefuseImageData(header, "reaches beyond its photo record");
            if (length > Options.MaxImageBytes)
                RefuseImageData(header, Format("is larger than the %d bytes an image may have", Options.MaxImageBytes));
            HGLOBAL block = Stream.ReadGlobalMemoryField(length);
            if (block == nullptr) {
                // Without a block the data is skipped, so that the next header is read from the
                // right place. Size and kind are passed through unchanged here and below, since
                // their own fields may come before or after the image.
                Stream.SeekToFieldEnd(Stream.GetPosition() + length);
                SetImageData(nullptr, imageDataSize_, imageDataKind_);
            } else {
                SetImageData(block, imageDataSize_, imageDataKind_);
            }
            break;
        }
        case FldPhotoImageKind: imageDataKind_ = static_cast<int16_t>(Stream.ReadWord()); break;
        case FldPhotoImageSize: imageDataSize_ = Stream.ReadInt(); break;
        default: goOn = Stream.HandleUnknownField(header); break;
        }
        if (!goOn) return false;
    }
    return true;
}

// ---- TPatientPkg ----

TPatientPkg::TPatientPkg() : patientData_(std::make_unique<TPatientData>()) {}

TPatientPkg::~TPatientPkg() = default;

void TPatientPkg::SetPatientData(const TPatientData& Patient, int16_t SendFlags)
{
    TPatientData& data = *patientData_;
    // Everything is copied first and then whatever SendFlags leaves out is cleared. A field not
    // named below thus travels with the package whatever the flags are, so a new one that should
    // be optional needs its own line here.
    data.Assign(Patient);
    const auto kept = [SendFlags](int16_t Bit) { return (SendFlags & Bit) != 0; };
    if (!kept(sfIds)) {
        data.PatientID.clear();
        data.PatientSrcID.clear();
    }
    if (!kept(sfSsn)) {
        data.Ssn.clear();
        data.SsnFlag = false;
    }
    if (!kept(sfNames)) {
        data.FirstName.clear();
        data.LastName.clear();
    }
    if (!kept(sfBirthDate)) data.BirthDate = 0;
    if (!kept(sfGender)) data.Gender.clear();
    if (!kept(sfAddress)) {
        data.Street.clear();
        data.Zip.clear();
        data.City.clear();
        data.Country.clear();
    }
    if (!kept(sfTelephone)) data.Telephone.clear();
    if (!kept(sfFax)) data.Fax.clear();
    if (!kept(sfEmail)) data.Email.clear();
    if (!kept(sfNotes)) data.Notes.clear();
    if (!kept(sfDiagnosis)) data.Diagnose.clear();
    // Gives the receiver something to show as a name. With sfIds but without sfNames, a patient
    // with PatientSrcID 4711 arrives with the last name 4711. Without sfIds that ID was cleared
    // above, and the name stays empty.
    if (data.FirstName.empty() && data.LastName.empty()) data.LastName = data.PatientSrcID;
}

bool TPatientPkg::AddPhoto(const TPhotoData& Photo, bool Convert, const TTransportImageSource& Source)
{
    // The photo is built separately and joins photos_ only at the end. On failure it is dropped
    // with its block, the user sees the reason, and the photos added earlier remain.
    auto photo = std::make_unique<TPhoto>(Photo.Lang);
    photo->PhotoData().Assign(Photo);
    try {
        if (Source.Reader == nullptr) throw Exception("Database is not readable");
        TDbImage2D stored(Photo.Lang);
        Source.Reader->SelectImage2D(Source.ClinicID, Photo.PatientId, Photo.ImageId, stored,
                                     BlobKindToSelectFlag(DbBlobImage));
        const TDbImageBlob blob = stored.GetImageBitmap();
        if (blob.Handle == nullptr) throw Exception("The image has no stored data");
        const size_t count = BlobByteCount(blob);
        // Conversion needs all three: the caller's wish, a stored DIB and a converter. Images in
        // another format are sent as they are stored, even when Convert is set.
        if (Convert && blob.Format == PhotoFormatDib && Source.Convert) {
            const int32_t mode =
                (Photo.Flags & PhotoFlagIsLetter) != 0 ? Source.LetterCompressMode : Source.ImageCompressMode;
            // Compress mode 1 becomes target 1, mode 2 becomes target 3, and other values become
            // 0. Letters take their mode from LetterCompressMode, so they can be packed
            // differently from other images.
            const int32_t target = mode == 1 ? 1 : mode == 2 ? 3 : 0;
            HGLOBAL result = nullptr;
            size_t resultSize = 0;
            int32_t resultKind = 0;
            if (!Source.Convert(photo->PhotoData(), blob.Handle, count, blob.Format, target, result, resultSize,
                                resultKind))
                throw Exception("The image could not be converted");
            photo->SetImageData(result, static_cast<int32_t>(resultSize), static_cast<int16_t>(resultKind));
        } else {
            // The photo frees its block itself, so it needs a copy of its own and must not keep
            // the handle that came with the stored image.
            HGLOBAL copy = CopyGlobalMemEx(blob.Handle, count);
            if (copy == nullptr) throw Exception("Out of memory");
            photo->SetImageData(copy, static_cast<int32_t>(count), static_cast<int16_t>(blob.Format));
        }
    } catch (const std::exception& error) {
        ShowErrorMsg("Unexpected error loading image: " + Photo.GetDisplayId() + "\r\n\r\n" + error.what());
        return false;
    }
    photos_.push_back(std::move(photo));
    return true;
}

void TPatientPkg::WriteToStream(TObFldObjects& Stream)
{
    const int64_t record = Stream.WriteFieldHeader(0, FldPatientPkg);
    TDbPatient patient;
    patient.SetData(patientData_.get(), false);
    Stream.WritePatientRecord(MakeIntf<TPatientLinkContext>(patientData_->DentistID, patientData_->PatientSrcID),
                              patient);
    // A patient without photos gets no list record at all; the reader then simply ends up with an
    // empty list.
    if (!photos_.empty()) {
        const int64_t list = Stream.WriteFieldHeader(0, FldPhotoList);
        for (const auto& photo : photos_) photo->WriteToStream(Stream);
        Stream.EndRecord(list);
    }
    Stream.EndRecord(record);
}

bool TPatientPkg::ReadFromStream(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options)
{
    // Reading replaces the photos but fills the existing patient record, so fields absent from the
    // stream keep the values they had.
    photos_.clear();
    while (Stream.GetPosition() < End) {
        TFieldHeader header;
        const int64_t fieldEnd = Stream.ReadFieldHeader(header);
        bool goOn = true;
        if (header.Id == FldPatient) {
            TDbPatient patient;
            patient.SetData(patientData_.get(), false);
            goOn = Stream.ReadPatientBlob({}, RecordEnd(header, fieldEnd, End), patient);
        } else if (header.Id == FldPhotoList) {
            const int64_t listEnd = RecordEnd(header, fieldEnd, End);
            // goOn is part of the condition, so a refusal inside a photo ends this loop and then
            // reaches the common check below.
            while (goOn && Stream.GetPosition() < listEnd) {
                TFieldHeader item;
                const int64_t itemEnd = Stream.ReadFieldHeader(item);
                if (item.Id == FldPhoto) {
                    // Added before it is read, so a photo that breaks off halfway is still in the
                    // list with what had arrived.
                    photos_.push_back(std::make_unique<TPhoto>(GlobalLangManager.get()));
                    goOn = photos_.back()->ReadFromStream(Stream, RecordEnd(item, itemEnd, listEnd), Options);
                } else {
                    goOn = Stream.HandleUnknownField(item);
                }
            }
        } else {
            goOn = Stream.HandleUnknownField(header);
        }
        if (!goOn) return false;
    }
    return true;
}

// ---- TPhotoTransport ----

TPhotoTransport::TPhotoTransport() : senderClinic_(std::make_unique<TDentistData>()) {}

TPhotoTransport::~TPhotoTransport() = default;

bool TPhotoTransport::SetSenderClinic(const TDentistData& Current, const std::string& Note)
{
    TDentistData& clinic = *senderClinic_;
    // Fields are copied one by one, so anything not listed keeps its previous value in the sender
    // record. The note travels in TransportLog, and the ID is set to -1 instead of passing on the
    // local one.
    clinic.ClinicName = Current.ClinicName;
    clinic.Description = Current.Description;
    clinic.Street = Current.Street;
    clinic.Zip = Current.Zip;
    clinic.City = Current.City;
    clinic.Country = Current.Country;
    clinic.Telephone = Current.Telephone;
    clinic.Fax = Current.Fax;
    clinic.Email = Current.Email;
    clinic.ClinicLocID = Current.ClinicLocID;
    clinic.ClinicLocList = Current.ClinicLocList;
    clinic.TransportLog = Note;
    clinic.ClinicID = -1;
    return true;
}

void TPhotoTransport::SaveToStream(TStream& Stream)
{
    // The signature stands outside the records and must come first, since the loader compares it
    // before it parses anything.
    Stream.WriteBuffer(TransportSignature.data(), int64_t(TransportSignature.size()));
    TObFldObjects fields(Stream, GlobalLangManager.get(), true);
    // Has to be set before the first header is written: the mode decides how sizes are counted,
    // and the reader derives it from the FldTransport id.
    fields.FieldHeaderMode = TFieldHeaderMode::New;
    const int64_t package = fields.WriteFieldHeader(0, FldTransport);
    TDbClinic clinic;
    clinic.SetData(senderClinic_.get(), false);
    fields.WriteClinicRecord(MakeIntf<TClinicContext>(senderClinic_->ClinicLocID), clinic);
    clinic.DetachData();
    if (!patientPackages_.empty()) {
        const int64_t list = fields.WriteFieldHeader(0, FldPatientList);
        for (const auto& pkg : patientPackages_) pkg->WriteToStream(fields);
        fields.EndRecord(list);
    }
    fields.EndRecord(package);
}

bool TPhotoTransport::SaveToFile(const std::string& FileName, int32_t CurrentClinicID)
{
    int error = 0;
    const bool written = TryWriteFileSafely(
        FileName,
        [this](int Fd) {
            TPackageFileStream stream(Fd);
            SaveToStream(stream);
            // Done inside the callback so that a failed last write is thrown here. Left to the
            // stream's destructor, the error would be swallowed and a truncated file would pass as
            // written.
            stream.Flush();
            return 0;
        },
        error);
    if (!written) throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName, std::strerror(error)));

    TLogPatient patient;
    TLogImage image;
    // The log names a patient or image only when it is unambiguous. One patient with three photos
    // is logged with the patient but an empty image; two patients leave both empty.
    if (patientPackages_.size() == 1) {
        const TPatientPkg& pkg = *patientPackages_.front();
        patient.Key = pkg.PatientData().PatientID;
        patient.Id = pkg.PatientData().PatientSrcID;
        if (pkg.Photos().size() == 1) {
            image.No = pkg.Photos().front()->PhotoData().VNumber;
            image.Key = pkg.Photos().front()->PhotoData().ImageId;
        }
    }
    LogFileExport(CurrentClinicID, patient, image, FileName, false);
    return true;
}

bool TPhotoTransport::LoadFromFile(const std::string& FileName, const TTransportReadOptions& Options)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(FileName, MaxTransportFileBytes, error);
    if (fd < 0) throw EFOpenError(Format("Cannot open file \"%s\". %s", FileName, std::strerror(error)));
    bool loaded = false;
    {
        // The inner block ends the streams before the descriptor is closed. The file stream does
        // not own it, but its destructor may still use it.
        TPackageFileStream file(fd);
        TBufferedReadStream buffered(file);
        loaded = LoadFromStream(buffered, Options);
    }
    close(fd);
    if (!loaded) {
        std::string text = BadSignatureText + FileName;
        // There is a second text only when reading threw an exception. For a wrong signature the
        // message ends with the file name.
        if (!lastError_.empty()) text += "\r\n\r\n" + lastError_;
        ShowErrorMsg(text);
    }
    return loaded;
}

bool TPhotoTransport::LoadFromStream(TStream& Stream, const TTransportReadOptions& Options)
{
    lastError_.clear();
    char signature[TransportSignature.size()] = {};
    if (Stream.Read(signature, int64_t(sizeof(signature))) != int64_t(sizeof(signature)) ||
        std::string_view(signature, sizeof(signature)) != TransportSignature)
        return false;

    bool result = true;
    try {
        TObFldObjects fields(Stream, GlobalLangManager.get(), Options.Interactive);
        TFieldHeader header;
        // The outer header is read before the mode is known, because its id is what selects the
        // mode for all records inside: 102 means new, 100 means old.
        const int64_t end = fields.ReadFieldHeader(header);
        if (header.Id == FldTransport || header.Id == FldTransportOld) {
            // Called only for its check: the outer record has no parent, so the stream's size
            // serves as the limit. A file cut short is therefore refused before any package is
            // read.
            RecordEnd(header, end, Stream.Size());
            fields.FieldHeaderMode = header.Id == FldTransport ? TFieldHeaderMode::New : TFieldHeaderMode::Old;
            result = ReadPackage(fields, end, Options);
        }
    } catch (const Exception& error) {
        // Damage found at any depth ends up here as text. Patients read before it stay in the
        // transport, so a false result does not mean an empty one.
        lastError_ = error.Message;
        result = false;
    }
    MessageDeliveredPackage = result;
    return result;
}

bool TPhotoTransport::ReadPackage(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options)
{
    // Packages of an earlier load are dropped here and not in ReadPatientList, so a file with
    // several patient lists would have them all added together.
    patientPackages_.clear();
    while (Stream.GetPosition() < End) {
        TFieldHeader header;
        const int64_t fieldEnd = Stream.ReadFieldHeader(header);
        bool goOn = true;
        if (header.Id == FldClinic) {
            TDbClinic clinic;
            clinic.SetData(senderClinic_.get(), false);
            goOn = Stream.ReadClinicBlob({}, RecordEnd(header, fieldEnd, End), clinic);
            clinic.DetachData();
        } else if (header.Id == FldPatientList) {
            goOn = ReadPatientList(Stream, RecordEnd(header, fieldEnd, End), Options);
        } else {
            goOn = Stream.HandleUnknownField(header);
        }
        if (!goOn) return false;
    }
    return true;
}

bool TPhotoTransport::ReadPatientList(TObFldObjects& Stream, int64_t End, const TTransportReadOptions& Options)
{
    while (Stream.GetPosition() < End) {
        TFieldHeader header;
        const int64_t fieldEnd = Stream.ReadFieldHeader(header);
        bool goOn = true;
        if (header.Id == FldPatientPkg) {
            // A package read only in part stays, so that the caller sees what arrived.
            patientPackages_.push_back(std::make_unique<TPatientPkg>());
            goOn = patientPackages_.back()->ReadFromStream(Stream, RecordEnd(header, fieldEnd, End), Options);
        } else {
            // A record with an unfamiliar id is left to the stream, whose answer decides whether
            // reading goes on.
            goOn = Stream.HandleUnknownField(header);
        }
        if (!goOn) return false;
    }
    return true;
}

}  // namespace orbenta
