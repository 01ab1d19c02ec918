// The model's records in the field stream: clinics and patients (transport records, the patient
// extension record of the database, the patient storage blob), images (the image record, the
// display records, the cloud-analysis block), annotations and implant objects. Each operation
// reads or writes
// one record at the stream's position; those that take a context set it for messages and clear
// it on exit. The ids and names are those of GetFldDefName.
#pragma once

#include <cstdint>
#include <functional>

#include "model/fields/FieldStream.h"
#include "model/fields/ImageFields.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"

namespace orbenta {

class TAnnotItem;
class TAnnotations;
class TAiImplant;
class TImplantItem;
class TSecondOpinionData;

using TFieldContext = IntfPtr<IObFieldStreamContext>;

// The magic number that starts a patient storage blob holding a compound file.
inline constexpr uint32_t PatientStorageMarker = 0xBD2010F7;

class TObFldObjects : public TObFieldsStream {
public:
    using TObFieldsStream::TObFieldsStream;

    // ---- clinics ----
    void WriteClinicRecord(TFieldContext Context, TDbClinic& Clinic);
    // Reads clinic fields from the position to End (the record header has been read); true
    // when the end was reached.
    bool ReadClinicBlob(TFieldContext Context, int64_t End, TDbClinic& Clinic);

    // ---- patients ----
    // The patient record with the veterinary fields and the extension record.
    void WritePatientRecord(TFieldContext Context, TDbPatient& Patient);
    bool ReadPatientBlob(TFieldContext Context, int64_t End, TDbPatient& Patient);
    // The database form: the new header mode and the extension record.
    void WritePatientExt(TFieldContext Context, TDbPatient& Patient);
    // Reads the extension record that fills the whole stream; never raises: damaged data is
    // reported, the last view becomes split type 6 with no selected pane and the result false.
    bool ReadPatientExt(TFieldContext Context, TDbPatient& Patient);
    void WritePatientExtRecord(TDbPatient& Patient);
    // Resets the patient's extension data and reads its fields up to End.
    bool ReadPatientExtRecord(int64_t End, TDbPatient& Patient);
    void WriteTimeRangeList(ITimeRangeList& List);
    // The list field whose header was just read, into the patient's list of the stored kind.
    bool ReadTimeRangeList(const TFieldHeader& Header, TDbPatient& Patient);
    void WriteTimeRange(ITimeRangeItem& Range);
    bool ReadTimeRange(int64_t End, ITimeRangeItem& Range);

    // The non-empty veterinary fields as name=value lines (List cleared first).
    static void WriteVetFields(const TDbPatient& Patient, TStringList& List);
    // Each veterinary field from the first line whose name matches without regard to case;
    // empty when there is none.
    static void ReadVetFields(const TStringList& List, TDbPatient& Patient);
    // AsField: the veterinary fields as field 720; otherwise the patient storage blob.
    void WriteExtraFields(TDbPatient& Patient, bool AsField);
    // AsField: the string list of field 720 (its header has been read) into the veterinary fields,
    // the deleted images cleared; otherwise the patient storage blob of the whole stream.
    void ReadExtraFields(TDbPatient& Patient, bool AsField);
    // The 4-byte marker and a compound file with "ExtraFields.txt" and "DeletedImages.txt", or
    // the 4-byte 0 when there is nothing to keep. Failures raise "Exception saving patient
    // storage:" with two line breaks and the cause.
    void WritePatientStorageBlob(TDbPatient& Patient);
    void ReadPatientStorage(TDbPatient& Patient);

    // ---- images ----
    // The image record (transport packages) with its display record nested.
    void WriteImageRecordFields(IObImageFields& Image);
    bool ReadImageBlob(TFieldContext Context, int64_t End, IObImageFields& Image);
    // The display record with the annotations and the cloud-analysis block.
    void WriteImageDisplayData2(IObImageFields& Image);
    // The short display record: display settings and the cloud-analysis block only.
    void WriteImageDisplayData3(IObImageFields& Image);
    bool ReadImageDisplayData(int64_t End, IObImageFields& Image);
    bool ReadImageDisplayData3(int64_t End, IObImageFields& Image);
    // The database forms: the new header mode, then the display record / the short one.
    void WriteImageForContext(TFieldContext Context, IObImageFields& Image);
    void WriteImageExt3(TFieldContext Context, IObImageFields& Image);
    // Read a display record (either header mode) / a short one from the position; never raise:
    // after a failure of ReadImageExt the image has no annotations.
    void ReadImageExt(TFieldContext Context, IObImageFields& Image);
    void ReadImageExt3(TFieldContext Context, IObImageFields& Image);
    // The annotation record alone (the Firebird column); a failure is reported and leaves the
    // items read so far.
    void ReadImageAnnotations(TFieldContext Context, IObImageFields& Image);
    void WriteImageAnnotations(TFieldContext Context, IObImageFields& Image);
    // Block 217, unless the state is empty; true.
    bool WriteSecondOpinion(const TSecondOpinionData& State);
    // Block 217 whose header has just been read; false, after an error dialog, for a version
    // this program does not read (the caller then skips the field).
    bool ReadSecondOpinion(int64_t End, TSecondOpinionData& State);

    // ---- annotations ----
    // Record 400 with every storable item, in list order.
    void WriteAnnotationsRecord(TAnnotations& List);
    // Empties the list and reads the item records up to End into new items; an item is added
    // even when its record was cut short.
    bool ReadAnnotationList(int64_t End, TAnnotations& List);
    // The common record 401 of an item.
    void WriteAnnotationItem(TAnnotItem& Item);
    bool ReadAnnotationCommon(int64_t End, TAnnotItem& Item);
    // One item record of the item's kind: BeforeSave, the common and the kind's own fields,
    // AfterSave. Items of other kinds write nothing.
    void WriteAnnotationRecord(TAnnotItem& Item);
    // One item record's fields: BeforeLoad, the fields, AfterLoad when the end was reached.
    bool ReadAnnotationRecord(int64_t End, TAnnotItem& Item);
    // The implant object of an implant annotation as field 446.
    void WriteImplantObject(TAiImplant& Annotation, TImplantItem& Implant);
    // Field 446 whose header has just been read: replaces the annotation's implant object.
    // False, after an error dialog, for a version this program does not read or bad data (the
    // implant object then reset).
    bool ReadImplantObject(TAiImplant& Annotation);

    // What a field reader did with a field: read it, asks to stop, or does not know it.
    enum class TFieldRead { Done, Stop, Unknown };

protected:
    // Reads the fields up to End, handing each header and its end to OnField; an unknown field
    // goes to HandleUnknownField. False as soon as a field reader or the handler says stop.
    bool ReadFields(int64_t End, const std::function<TFieldRead(const TFieldHeader&, int64_t)>& OnField);
    static TFieldRead Result(bool GoOn) { return GoOn ? TFieldRead::Done : TFieldRead::Stop; }

    // Sets the context for the lifetime of the guard.
    class TContextScope {
    public:
        TContextScope(TObFieldsStream& Stream, TFieldContext Context) : stream_(Stream)
        {
            stream_.SetContext(std::move(Context));
        }
        ~TContextScope() { stream_.ClearContext(); }
        TContextScope(const TContextScope&) = delete;
        TContextScope& operator=(const TContextScope&) = delete;

    private:
        TObFieldsStream& stream_;
    };

private:
    bool ReadItemField(const TFieldHeader& Header, TAnnotItem& Item);
    // An error dialog with the context's text appended.
    void ShowVersionError(const std::string& Text);
    void WriteViewBlock(const TImgViewRecord& View);
    void ReadViewBlock(TImgViewRecord& View);
    void WriteViewIds(const TImgViewRecord& View);
    void ReadViewIds(TImgViewRecord& View);
    void ReadSavedViews(TDbPatient& Patient);
};

}  // namespace orbenta
