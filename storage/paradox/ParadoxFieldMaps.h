// The field maps of the Paradox tables: each binds the columns of one table by name (a missing
// column raises the engine's error when bound) and moves the current row's values into a record
// object and back. Writers write into the current row, which the caller has put into insert or
// edit state and posts. Blob columns are opened through the map's blob-stream creator, whose
// folder the disk-space recovery of the blob streams checks; a map bound without one cannot open
// blobs. A map is bound again whenever its table is reopened. Caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/fields/FldObjects.h"
#include "storage/fields/ObTableFields.h"
#include "storage/paradox/BdeUtils.h"
#include "platform/win/GlobalMemory.h"
#include "storage/paradox/engine/ParadoxTable.h"

namespace orbenta {

class TDbConnection;
class TDbImage2D;
class TDbPatient;
class TDbPrinterProfile;
class TDbWorkstation;
struct TDbPrinterProfileItem;
struct TDbWorkstationPatient;

// What the maps, the datasets and the connection instance take from the Paradox connection,
// which holds it.
struct TParadoxConnectionState {
    std::string DbPath;
    bool Exclusive = false;
    // No questions are asked (a server program): a locked row raises at once.
    bool NonInteractive = false;
    // Patients carry a species in their country column.
    bool VetDB = false;
};

// Blob streams of one table checked against the drive of Folder.
class TParadoxBlobStreamCreator {
public:
    explicit TParadoxBlobStreamCreator(std::string Folder) : folder_(std::move(Folder)) {}
    const std::string& Folder() const { return folder_; }
    std::unique_ptr<TBlobStreamEx> CreateBlobStream(TParadoxTable& Table, int Field, TBlobStreamMode Mode) const
    {
        return std::make_unique<TBlobStreamEx>(folder_, Table, Field, Mode);
    }

private:
    std::string folder_;
};

// The bound table and the typed access to its columns every Paradox map shares.
class TParadoxColumns {
public:
    TParadoxColumns(TDbConnection& Connection, const TParadoxConnectionState& State) : connection_(Connection), state_(State) {}
    virtual ~TParadoxColumns() = default;
    TParadoxColumns(const TParadoxColumns&) = delete;
    TParadoxColumns& operator=(const TParadoxColumns&) = delete;

    // Looks the columns up in Table (open) and keeps Creator (may be none).
    void Bind(TParadoxTable& Table, std::unique_ptr<TParadoxBlobStreamCreator> Creator);
    const TParadoxBlobStreamCreator* BlobStreamCreator() const { return creator_.get(); }
    bool IsBound() const { return table_ != nullptr; }

protected:
    virtual void BindColumns() = 0;
    int Column(const char* Name) const { return table_->FieldByName(Name); }
    TParadoxTable& Table() const { return *table_; }
    TDbConnection& Connection() const { return connection_; }
    const TParadoxConnectionState& State() const { return state_; }

    // Values of the current row; null gives "" and 0. Texts in the program's code page.
    std::string Text(int Field) const;
    int64_t Integer(int Field) const;
    double Number(int Field) const;
    TDateTime Date(int Field) const { return Number(Field); }
    // Memo and blob columns as text.
    std::string BlobText(int Field) const;
    void SetText(int Field, const std::string& Value);
    void SetInteger(int Field, int64_t Value);
    // Null for 0 when NullForZero.
    void SetDate(int Field, TDateTime Value, bool NullForZero = false);
    void SetNumber(int Field, double Value) { SetDate(Field, Value); }
    void SetNull(int Field);
    void SetBlobText(int Field, const std::string& Value);
    // A stream over the blob column; raises without a blob-stream creator.
    std::unique_ptr<TBlobStreamEx> OpenBlob(int Field, TBlobStreamMode Mode) const;

private:
    TDbConnection& connection_;
    const TParadoxConnectionState& state_;
    TParadoxTable* table_ = nullptr;
    std::unique_ptr<TParadoxBlobStreamCreator> creator_;
};

// The clinics table ("obdent").
class TObDentParadoxFields : public TObDentTableFields, public TParadoxColumns {
public:
    TObDentParadoxFields(TDbConnection& Connection, const TParadoxConnectionState& State)
        : TObDentTableFields(Connection), TParadoxColumns(Connection, State)
    {
    }

    // Every value but the clinic ID and the patient counter, which the caller sets.
    void WriteClinic(TDbClinic& Clinic);

protected:
    void BindColumns() override;
    std::string ColumnText(int Field) const override { return Text(Field); }
    int64_t ColumnInteger(int Field) const override { return Integer(Field); }
    std::string ColumnBlobText(int Field) const override { return BlobText(Field); }
};

// The patients table ("obpat").
class TObPatParadoxFields : public TParadoxColumns {
public:
    using TParadoxColumns::TParadoxColumns;

    // List mode reads the columns of a patient list only; otherwise the whole row with its
    // extension and storage blobs (whose damage is logged, and the row still read).
    void ReadPatient(TDbPatient& Patient, bool ListMode);
    void ReadPatientExt(TDbPatient& Patient);
    void ReadPatientStorage(TDbPatient& Patient);
    // Mode 0 (insert) and 1 (update: the deleted-images list stored meanwhile is kept) write the
    // whole row, 2 only the changed date and the status, 3 only the changed date; Stamp makes the
    // changed date now.
    void WritePatient(TDbPatient& Patient, int Mode, bool Stamp);
    void WritePatientStorage(TDbPatient& Patient);
    void WritePatientExt(TDbPatient& Patient);
    // Adds ImageID to the current row's deleted-images list once.
    void AddDeletedImage(const std::string& ImageID);

    int DentistID = -1, PatientID = -1, SrcPatientID = -1, FirstName = -1, LastName = -1, PhotoDb = -1, PhotoCounter = -1,
        ChangedDate = -1;

protected:
    void BindColumns() override;

private:
    int sofinumber_ = -1, street_ = -1, zip_ = -1, city_ = -1, country_ = -1, telephone_ = -1, fax_ = -1, email_ = -1,
        birthDate_ = -1, gender_ = -1, notes_ = -1, ext_ = -1, createdDate_ = -1, nameSortField_ = -1, orderNumber_ = -1,
        statusIndex_ = -1, statusMask_ = -1, diagnosis_ = -1, storage_ = -1;
};

// The image information table ("obinfo").
class TObInfoParadoxFields : public TParadoxColumns {
public:
    using TParadoxColumns::TParadoxColumns;

    // The keys, times and flags always; with mask bit 0 or 1 the notes, tooth codes and pocket
    // index; with bit 1 the rest, the display record of "Ext" (whose damage is reported) included.
    void ReadImage(TDbImage2D& Image, uint8_t ReadMask);
    void ReadImageExt(TDbImage2D& Image);
    // The times, notes, diagnosis, doctor, flags (FlagsValue), status (null for 0), tooth codes,
    // pocket index and display record; Stamp makes the changed date now (as does a changed time
    // of 0).
    void WriteImage(int32_t FlagsValue, TDbImage2D& Image, bool Stamp);
    void WriteImageExt(TDbImage2D& Image);

    int Flags = -1;

protected:
    void BindColumns() override;

private:
    int dentistId_ = -1, patientId_ = -1, photoId_ = -1, position_ = -1, notes_ = -1, diagnose_ = -1, ext_ = -1, createdDate_ = -1,
        changedDate_ = -1, pocketIndex_ = -1, statusIndex_ = -1, doctor_ = -1;
};

// An image-data table (the numbered tables): one row per picture of an image, by kind code.
class TObDataParadoxFields : public TParadoxColumns {
public:
    using TParadoxColumns::TParadoxColumns;

    // The current row's picture into Image when ReadMask asks for its kind (code 0 small
    // thumbnail, also the GUID with bit 1; 3 large thumbnail; 1 and 2 the image). A picture that
    // cannot be read raises "Error loading main image from Blob: " with the cause.
    void ReadImageData(TDbImage2D& Image, uint8_t ReadMask);
    // The kind code of Kind (Letter: a letter or document), the created time, the GUID, the
    // format and Count bytes of Block as the picture; Replace empties the picture first.
    void WriteImageData(uint8_t Kind, TDbImage2D& Image, const std::string& Guid, HGLOBAL Block, int32_t Count, int32_t Format,
                        bool Letter, bool Replace);

protected:
    void BindColumns() override;

private:
    // The "Bitmap" blob of the current row.
    std::string Picture() const;

    int photoIndex_ = -1, createdDate_ = -1, bitmapType_ = -1, bitmap_ = -1, guid_ = -1;
};

// The workstation list ("ObWorkStList").
class TObWorkstationsParadoxFields : public TParadoxColumns {
public:
    using TParadoxColumns::TParadoxColumns;
    void ReadWorkstation(TDbWorkstation& Workstation);
    // The name and description; the ID is the table's own.
    void WriteWorkstation(const TDbWorkstation& Workstation);

protected:
    void BindColumns() override;

private:
    int id_ = -1, name_ = -1, description_ = -1;
};

// The printer profiles ("ObPrintProfList").
class TObPrintProfileParadoxFields : public TParadoxColumns {
public:
    using TParadoxColumns::TParadoxColumns;
    void ReadProfile(TDbPrinterProfile& Profile);
    // The name, printer description and orientation; the ID is the table's own.
    void WriteProfile(const TDbPrinterProfile& Profile);

protected:
    void BindColumns() override;

private:
    int id_ = -1, name_ = -1, printer_ = -1, orientation_ = -1;
};

// The items of the printer profiles ("ObPrintProfData").
class TObPrintProfileItemParadoxFields : public TParadoxColumns {
public:
    using TParadoxColumns::TParadoxColumns;
    void ReadItem(TDbPrinterProfileItem& Item);
    // Every value but the item ID, which the table gives.
    void WriteItem(const TDbPrinterProfileItem& Item);

protected:
    void BindColumns() override;

private:
    int profileId_ = -1, slotId_ = -1, slotType_ = -1, flags_ = -1, index_ = -1, caption_ = -1, parameter1_ = -1, parameter2_ = -1,
        left_ = -1, top_ = -1, right_ = -1, bottom_ = -1;
};

// The recent patients of the workstations ("obworkstdata").
class TObWorkstationPatientsParadoxFields : public TParadoxColumns {
public:
    using TParadoxColumns::TParadoxColumns;
    void ReadEntry(TDbWorkstationPatient& Entry);

protected:
    void BindColumns() override;

private:
    int workstationId_ = -1, timeStamp_ = -1, dentistId_ = -1, patientId_ = -1, description_ = -1;
};

}  // namespace orbenta
