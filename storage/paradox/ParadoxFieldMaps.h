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
#include "storage/paradox/engine/ParadoxTable.h"

namespace orbenta {

class TDbConnection;
class TDbImage2D;
class TDbPatient;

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
    TDateTime Date(int Field) const;
    // Memo and blob columns as text.
    std::string BlobText(int Field) const;
    void SetText(int Field, const std::string& Value);
    void SetInteger(int Field, int64_t Value);
    // Null for 0 when NullForZero.
    void SetDate(int Field, TDateTime Value, bool NullForZero = false);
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

protected:
    void BindColumns() override;

private:
    // The "Bitmap" blob of the current row.
    std::string Picture() const;

    int photoIndex_ = -1, bitmapType_ = -1, bitmap_ = -1, guid_ = -1;
};

}  // namespace orbenta
