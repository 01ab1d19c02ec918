// The datasets of the Paradox backend: reference-counted cursors over a table of their own that
// hand the caller one row at a time through the storage API's dataset interfaces, reading it
// through a field map. A dataset may skip rows that do not belong to its result (Accept); a
// reversed one walks its table from the last row backwards. The rows of a clinic's tables are read
// in the range of the instance's current clinic: a dataset made for one clinic is used before
// another clinic is selected on the same connection. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/base/HvxClasses.h"
#include "model/storage_api/ObDbDataSet.h"
#include "model/storage_api/SelectFilters.h"
#include "storage/paradox/ParadoxFieldMaps.h"

namespace orbenta {

class TObParadoxConnectionInstance;

// The clinic of that ID, for the clinics table.
class TClinicSelectByIDFilter : public TDbSelectFilter {
public:
    explicit TClinicSelectByIDFilter(int32_t ClinicID) : ClinicID(ClinicID) {}
    const int32_t ClinicID;
};

// The clinics of that name and description.
class TClinicSelectByNameFilter : public TDbSelectFilter {
public:
    TClinicSelectByNameFilter(std::string Name, std::string Description) : Name(std::move(Name)), Description(std::move(Description)) {}
    const std::string Name;
    const std::string Description;
};

class TObParadoxDataSet : public THvxInterfacedObject, public IObDbDataSetDynamic, public IObDbDataSetFindKey, public IObDbDataSetFindNearest {
public:
    // Table: the dataset's own, closed; it opens it in its constructor.
    TObParadoxDataSet(TObParadoxConnectionInstance& Instance, std::unique_ptr<TParadoxTable> Table, bool Reverse);
    ~TObParadoxDataSet() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbDataSet, IObDbDataSetDynamic, IObDbDataSetFindKey, IObDbDataSetFindNearest>(this, iid, obj);
    }

    // Whether the current row belongs to the result; every row here.
    virtual bool Accept() { return true; }

    bool Eof() override { return reverse_ ? table_->Bof() : table_->Eof(); }
    bool Bof() override { return reverse_ ? table_->Eof() : table_->Bof(); }
    void First() override;
    void Last() override;
    // Moves on past the rows Accept refuses.
    void Next() override;
    void Prior() override;
    int32_t GetRecordCount() override { return table_->RecordCount(); }
    int32_t GetRecNo() override { return table_->RecNo(); }
    void SetRecNo(int32_t RecNo) override { table_->SetRecNo(RecNo); }
    bool FindKey(std::span<const TVarRec> KeyValues) override;
    void FindNearest(std::span<const TVarRec> KeyValues) override;

protected:
    // Once the subclass has opened and positioned the table: the last row when reversed, and on to
    // the first accepted row.
    void StartReading();
    TObParadoxConnectionInstance& Instance() const { return instance_; }
    TParadoxTable& Table() const { return *table_; }
    // Opens the table with the given folder for its blob streams and binds Map.
    void OpenWithMap(TParadoxColumns& Map, const std::string& Folder);

private:
    void MoveForward();
    void MoveBackward();

    TObParadoxConnectionInstance& instance_;
    std::unique_ptr<TParadoxTable> table_;
    bool reverse_;
};

// The clinics ("obdent") of the main folder: one by ID, those of one name and description
// (index "SortOnName"), or all; TDbClinic rows.
class TObParadoxClinicsTable : public TObParadoxDataSet {
public:
    // Filters: not owned, may be none.
    TObParadoxClinicsTable(TObParadoxConnectionInstance& Instance, const TDbSelectFilters* Filters);
    void ReadCurrent(TDbRecordRef Target) override;

private:
    TObDentParadoxFields fields_;
};

// The patients ("obpat") of the current clinic; TDbPatient rows.
class TObParadoxPatientsTable : public TObParadoxDataSet {
public:
    // All patients of the clinic in key order.
    TObParadoxPatientsTable(TObParadoxConnectionInstance& Instance, bool ListMode);
    // One ID: that patient; several: those patients (the others skipped); none: all.
    TObParadoxPatientsTable(TObParadoxConnectionInstance& Instance, std::unique_ptr<TPatientsSelectFilter> Filter, bool ListMode);
    // In the order of the sort kind's index (ps... values; any other the key order), backwards
    // unless Ascending.
    TObParadoxPatientsTable(TObParadoxConnectionInstance& Instance, bool ListMode, int32_t SortBy, bool Ascending);

    bool Accept() override;
    void ReadCurrent(TDbRecordRef Target) override;

    // The index name of a sort kind; "" for the key order.
    static std::string IndexOfSortKind(int32_t SortBy);

private:
    void Open(const std::string& IndexName);

    TObPatParadoxFields fields_;
    std::unique_ptr<TPatientsSelectFilter> filter_;
    bool listMode_;
};

// The images ("obinfo") of the current clinic, with each image's pictures from the image-data
// table of its patient; TDbImage2D rows with the parts of the read mask. Filters (not owned, may be
// none), by class: one image (TImageSelectFilter), else one patient's images
// (TPatientSelectFilter), else the images created in a span (TCreatedDateTimeFilter, a "to" of 0
// up to the end of the year 9999), else all; a TImagesSelectFilter besides visits its images in
// list order and ends at the first one that is missing.
class TObParadoxImagesTable : public TObParadoxDataSet {
public:
    TObParadoxImagesTable(TObParadoxConnectionInstance& Instance, const TDbSelectFilters* Filters, uint8_t ReadMask, bool Reverse);

    bool Eof() override;
    void Next() override;
    void ReadCurrent(TDbRecordRef Target) override;

private:
    // Positions the image-data table on the picture of that kind code of the image.
    bool FindPicture(const TDbImage2D& Image, int Code);

    uint8_t readMask_;
    std::unique_ptr<TParadoxTable> patients_;
    std::unique_ptr<TParadoxTable> imageData_;
    TObInfoParadoxFields infoFields_;
    TObDataParadoxFields dataFields_;
    // The images of a TImagesSelectFilter and where the walk is; none without one.
    std::vector<TImagesSelectFilter::TImageSelection> selections_;
    bool selecting_ = false;
    size_t selection_ = 0;
    // Whether the selection at selection_ exists: asked once per position.
    int selectionFound_ = -1;
};

// The printer profiles of the main folder; TDbPrinterProfile rows, whose items are cleared and,
// with WithItems, read from the items table.
class TObParadoxPrintProfilesTable : public TObParadoxDataSet {
public:
    TObParadoxPrintProfilesTable(TObParadoxConnectionInstance& Instance, bool WithItems);
    void ReadCurrent(TDbRecordRef Target) override;

private:
    TObPrintProfileParadoxFields fields_;
    bool withItems_;
};

// The items of the printer profiles, or of one profile; TDbPrinterProfileItem rows.
class TObParadoxPrintProfileItemsTable : public TObParadoxDataSet {
public:
    explicit TObParadoxPrintProfileItemsTable(TObParadoxConnectionInstance& Instance, std::optional<int32_t> ProfileID = {});
    void ReadCurrent(TDbRecordRef Target) override;

private:
    TObPrintProfileItemParadoxFields fields_;
};

// The workstation list, or one workstation; TDbWorkstation rows.
class TObParadoxWorkstationsTable : public TObParadoxDataSet {
public:
    explicit TObParadoxWorkstationsTable(TObParadoxConnectionInstance& Instance, std::optional<int32_t> WorkstationID = {});
    void ReadCurrent(TDbRecordRef Target) override;

private:
    TObWorkstationsParadoxFields fields_;
};

// The recent patients of one workstation, newest first, or its entry of one time stamp;
// TDbWorkstationPatient rows. (What the backend asked of a query on "obworkstdata", read here from
// the table by its key of workstation and time stamp.)
class TObParadoxWorkstationPatientsQuery : public TObParadoxDataSet {
public:
    TObParadoxWorkstationPatientsQuery(TObParadoxConnectionInstance& Instance, int32_t WorkstationID);
    TObParadoxWorkstationPatientsQuery(TObParadoxConnectionInstance& Instance, int32_t WorkstationID, TDateTime TimeStamp);
    void ReadCurrent(TDbRecordRef Target) override;

private:
    TObWorkstationPatientsParadoxFields fields_;
};

}  // namespace orbenta
