/*
 * Opens the Paradox tables of clinics, patients, images, printer profiles and workstations and
 * walks their rows as filtered, optionally reversed cursors. A typical constructor names the
 * table, opens it bound to a field map, narrows it by index and range, and lets StartReading
 * settle on the first wanted row. Callers then loop on Eof and Next, while ReadCurrent copies the
 * row through the field map into their record. The base class swaps the table's two ends when
 * reversed, so a subclass states its direction once, in its constructor. The image dataset adds
 * two helper tables and a second walk driven by a list of images.
 */
#include "storage/paradox/ParadoxDataSets.h"

#include "foundation/settings/O3DbGlb.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "storage/paradox/ParadoxFolders.h"
#include "storage/paradox/ParadoxConnectionInstance.h"
#include "storage/paradox/ParadoxIndexes.h"

namespace orbenta {

namespace {

// The values keep their order, as the position decides which key column a value is matched with.
// Booleans travel as integers, and text goes from the records' ANSI to the UTF-8 of the table
// values. An empty span gives an empty key.
std::vector<TParadoxValue> KeyValuesOf(std::span<const TVarRec> Values)
{
    std::vector<TParadoxValue> key;
    for (const TVarRec& value : Values) {
        switch (value.kind()) {
        case TVarRec::vtInteger:
        case TVarRec::vtInt64:
        case TVarRec::vtBoolean:
            key.emplace_back(value.asInteger());
            break;
        case TVarRec::vtExtended:
            key.emplace_back(value.asFloat());
            break;
        case TVarRec::vtPChar:
        case TVarRec::vtAnsiString:
            key.emplace_back(AnsiToUtf8(value.asText()));
            break;
        default:
            // Skipping the value instead would shift the later ones onto the wrong key columns.
            throw Exception("A key value of this kind cannot be searched for");
        }
    }
    return key;
}

}  // namespace

// ---- the base ----

TObParadoxDataSet::TObParadoxDataSet(TObParadoxConnectionInstance& Instance, std::unique_ptr<TParadoxTable> Table, bool Reverse)
    : instance_(Instance), table_(std::move(Table)), reverse_(Reverse)
{
}

// The subclass's field map, which points at this table, is already destroyed when this body runs,
// so nothing here may read through it. The table object itself goes afterwards, with table_.
TObParadoxDataSet::~TObParadoxDataSet()
{
    CloseBdeDataSet(*table_);
}

// TableName must be set before this call. Map keeps a pointer to the table, which is why the
// subclasses hold both for the same lifetime.
void TObParadoxDataSet::OpenWithMap(TParadoxColumns& Map, const std::string& Folder)
{
    instance_.OpenTableWithMap(*table_, &Map, Folder);
}

// Runs inside the subclass's constructor, where the virtual calls resolve to that subclass:
// whatever its Accept uses, such as filter_, must be initialised by then. An empty range is at Eof
// at once, and Accept is not asked.
void TObParadoxDataSet::StartReading()
{
    if (reverse_) table_->Last();
    if (!Eof() && !Accept()) Next();
}

// Steps at least once, then on until a row is accepted or the end is reached. Eof is tested before
// Accept, which reads the current row and has none past the end. Reversed, rows 1 to 3 come as 3,
// 2, 1, and the end is the table's Bof.
void TObParadoxDataSet::MoveForward()
{
    do {
        reverse_ ? table_->Prior() : table_->Next();
    } while (!Eof() && !Accept());
}

// The mirror of MoveForward: reversed, going back means the table's Next, and the stop is the
// table's Eof, which Bof reports.
void TObParadoxDataSet::MoveBackward()
{
    do {
        reverse_ ? table_->Next() : table_->Prior();
    } while (!Bof() && !Accept());
}

// Reversed, the result begins at the last row of the table's range.
void TObParadoxDataSet::First()
{
    reverse_ ? table_->Last() : table_->First();
}

void TObParadoxDataSet::Last()
{
    reverse_ ? table_->First() : table_->Last();
}

void TObParadoxDataSet::Next()
{
    MoveForward();
}

void TObParadoxDataSet::Prior()
{
    MoveBackward();
}

// Goes straight to the table: the direction plays no part in a search, and Accept is not asked
// about the row found.
bool TObParadoxDataSet::FindKey(std::span<const TVarRec> KeyValues)
{
    return table_->FindKey(KeyValuesOf(KeyValues));
}

// A key value of an unsupported kind throws during the conversion, before the cursor moves.
void TObParadoxDataSet::FindNearest(std::span<const TVarRec> KeyValues)
{
    table_->FindNearest(KeyValuesOf(KeyValues));
}

// ---- clinics ----

TObParadoxClinicsTable::TObParadoxClinicsTable(TObParadoxConnectionInstance& Instance, const TDbSelectFilters* Filters)
    : TObParadoxDataSet(Instance, Instance.NewTable(false), false), fields_(Instance.Connection(), Instance.State())
{
    Table().TableName = kParadoxClinicsTable;
    OpenWithMap(fields_, Instance.State().DbPath);
    // An ID wins over a name: with both filters present the name is not even looked up. With
    // neither, no range is set and the table is read whole.
    const auto* byID = Filters ? Filters->FindByClass<TClinicSelectByIDFilter>() : nullptr;
    const auto* byName = Filters && !byID ? Filters->FindByClass<TClinicSelectByNameFilter>() : nullptr;
    if (byID) {
        Table().SetRange({int64_t{byID->ClinicID}}, {int64_t{byID->ClinicID}});
    } else if (byName) {
        // The index comes before the range, whose values are matched against the columns of the
        // index in use.
        Table().SetIndexName("SortOnName");
        // The same key serves as both ends of the range, so a row must match in name and in
        // description.
        const std::vector<TParadoxValue> key{AnsiToUtf8(byName->Name), AnsiToUtf8(byName->Description)};
        Table().SetRange(key, key);
    }
    StartReading();
}

void TObParadoxClinicsTable::ReadCurrent(TDbRecordRef Target)
{
    fields_.ReadClinic(Target.As<TDbClinic>());
}

// ---- patients ----

std::string TObParadoxPatientsTable::IndexOfSortKind(int32_t SortBy)
{
    // The patient ID and the link share an index because the table stores no separate link: the
    // field map derives it from the ID.
    switch (SortBy) {
    case psPatientID:
    case psPatientLink:
        return "SortOnPatID";
    case psFirstName:
        return "SortOnFName";
    case psLastName:
        return "SortOnName";
    case psBirthDate:
        return "SortOnBirthDate";
    case psChangedTime:
        return "SortOnChangedDate";
    case psSrcPatientID:
        return "SortOnSrcPatientID";
    case psPhotoDb:
        return "SortOnPhotoDB";
    case psStatusIndex:
        return "SortOnStatusIndex";
    default:
        return {};
    }
}

TObParadoxPatientsTable::TObParadoxPatientsTable(TObParadoxConnectionInstance& Instance, bool ListMode)
    : TObParadoxPatientsTable(Instance, nullptr, ListMode)
{
}

TObParadoxPatientsTable::TObParadoxPatientsTable(TObParadoxConnectionInstance& Instance, std::unique_ptr<TPatientsSelectFilter> Filter,
                                                 bool ListMode)
    : TObParadoxDataSet(Instance, Instance.NewTable(true), false),
      fields_(Instance.Connection(), Instance.State()),
      filter_(std::move(Filter)),
      listMode_(ListMode)
{
    Open("");
    const int64_t clinic = Instance.CurrentClinicID();
    // One ID becomes a range of its own, so no other row is visited. Several IDs need not be
    // neighbours in the key, so the whole clinic is ranged and Accept picks the rows. A filter
    // without IDs also takes the whole clinic, and Accept then passes every row.
    if (filter_ && filter_->GetCount() == 1)
        Table().SetRange({clinic, filter_->GetPatientID(0)}, {clinic, filter_->GetPatientID(0)});
    else
        Table().SetRange({clinic}, {clinic});
    StartReading();
}

// A descending order is the same index walked from its end. filter_ stays null here, so Accept
// passes every row.
TObParadoxPatientsTable::TObParadoxPatientsTable(TObParadoxConnectionInstance& Instance, bool ListMode, int32_t SortBy, bool Ascending)
    : TObParadoxDataSet(Instance, Instance.NewTable(true), !Ascending), fields_(Instance.Connection(), Instance.State()), listMode_(ListMode)
{
    Open(IndexOfSortKind(SortBy));
    const int64_t clinic = Instance.CurrentClinicID();
    Table().SetRange({clinic}, {clinic});
    StartReading();
}

// The range is left to the constructors, which set it once the index is chosen.
void TObParadoxPatientsTable::Open(const std::string& IndexName)
{
    Table().TableName = kParadoxPatientsTable;
    OpenWithMap(fields_, Instance().SecondFolder());
    Table().SetIndexName(IndexName);
}

bool TObParadoxPatientsTable::Accept()
{
    // With one ID the range has already done the selecting.
    if (!filter_ || filter_->GetCount() < 2) return true;
    const TParadoxValue id = Table().GetValue("PatientID");
    const auto* text = std::get_if<std::string>(&id);
    // The table gives UTF-8 and the filter is asked in ANSI, hence the conversion. A row whose ID
    // is null or not text is refused.
    return text && filter_->Contains(Utf8ToAnsi(*text));
}

void TObParadoxPatientsTable::ReadCurrent(TDbRecordRef Target)
{
    TDbPatient& patient = Target.As<TDbPatient>();
    // A reused record must not keep another patient's values in the fields a list leaves out.
    patient.Clear();
    fields_.ReadPatient(patient, listMode_);
}

// ---- images ----

namespace {

// The last moment of the year 9999: a span without its end.
constexpr TDateTime kEndOfTime = 2958465.99999;
// Bit 4 of the flags: a letter or document, whose image row has code 2.
constexpr int32_t kDocumentFlag = 0x10;

}  // namespace

TObParadoxImagesTable::TObParadoxImagesTable(TObParadoxConnectionInstance& Instance, const TDbSelectFilters* Filters, uint8_t ReadMask,
                                             bool Reverse)
    : TObParadoxDataSet(Instance, Instance.NewTable(true), Reverse),
      readMask_(ReadMask),
      patients_(Instance.NewTable(true)),
      imageData_(Instance.NewTable(true)),
      infoFields_(Instance.Connection(), Instance.State()),
      dataFields_(Instance.Connection(), Instance.State())
{
    Table().TableName = kParadoxInfoTable;
    OpenWithMap(infoFields_, Instance.ClinicFolder());
    patients_->TableName = kParadoxPatientsTable;
    // Opened without a field map, as ReadCurrent takes its columns by name.
    Instance.OpenTableWithMap(*patients_, nullptr, {});
    const int64_t clinic = Instance.CurrentClinicID();
    const auto* image = Filters ? Filters->FindByClass<TImageSelectFilter>() : nullptr;
    const auto* patient = Filters && !image ? Filters->FindByClass<TPatientSelectFilter>() : nullptr;
    const auto* created = Filters && !image && !patient ? Filters->FindByClass<TCreatedDateTimeFilter>() : nullptr;
    // Looked up independently of the other filters. The selections are copied, since the filters
    // are not owned and the walk goes on after the constructor.
    if (const auto* images = Filters ? Filters->FindByClass<TImagesSelectFilter>() : nullptr) {
        for (int32_t i = 0; i < images->GetCount(); ++i) selections_.push_back(images->GetItem(i));
        selecting_ = true;
    }
    if (image) {
        Table().SetRange({clinic, image->PatientID, image->ImageID}, {clinic, image->PatientID, image->ImageID});
    } else if (patient) {
        Table().SetRange({clinic, patient->PatientID}, {clinic, patient->PatientID});
    } else if (created && !selecting_) {
        // Not used with a list of images: Eof finds those by clinic, patient and image, which
        // needs the key order and not this index. A span from 45000 with a "to" of 0 is read as
        // 45000 to 2958465.99999.
        Table().SetIndexName("SortOnDentCreatedStatus");
        Table().SetRange({clinic, created->From}, {clinic, created->To == 0 ? kEndOfTime : created->To});
    } else {
        Table().SetRange({clinic}, {clinic});
    }
    // A list has its own position, and its first row is searched when Eof is first asked.
    if (!selecting_) StartReading();
}

// With a list, this also moves the cursor: the first call per position searches the image and
// remembers the answer as 1 or 0, so repeated calls cost nothing. If the second of three images is
// missing, a loop reads the first and stops there.
bool TObParadoxImagesTable::Eof()
{
    if (!selecting_) return TObParadoxDataSet::Eof();
    if (selection_ >= selections_.size()) return true;
    if (selectionFound_ < 0) {
        const TImagesSelectFilter::TImageSelection& wanted = selections_[selection_];
        selectionFound_ = Table().FindKey({int64_t{Instance().CurrentClinicID()}, wanted.PatientID, wanted.ImageID}) ? 1 : 0;
    }
    return selectionFound_ == 0;
}

void TObParadoxImagesTable::Next()
{
    if (!selecting_) return TObParadoxDataSet::Next();
    ++selection_;
    // Marks the new position as not yet searched. The table itself stays where it was until Eof is
    // called.
    selectionFound_ = -1;
}

bool TObParadoxImagesTable::FindPicture(const TDbImage2D& Image, int Code)
{
    // Built from the IDs in the image record, so ReadImage must have filled them from the current
    // row first.
    return imageData_->FindKey({int64_t{Image.GetClinicId()}, Image.GetPatientId(), Image.GetImageId(), int64_t{Code}});
}

void TObParadoxImagesTable::ReadCurrent(TDbRecordRef Target)
{
    TDbImage2D& image = Target.As<TDbImage2D>();
    // Asking Eof also places the cursor on the selected image if the caller did not ask after
    // Next.
    if (selecting_ && Eof()) throw Exception("No current record.");
    image.ClearFields(readMask_);
    infoFields_.ReadImage(image, readMask_);
    // These parts come from the image-data table. Without them the patient lookup and the second
    // table are spared.
    if ((readMask_ & (rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData)) == 0) return;

    // The patient's row names the image-data table of its images.
    const int64_t clinic = image.GetClinicId();
    // Consecutive images often belong to one patient; the search is skipped while the patients
    // table still stands on that row.
    const bool onPatient = patients_->RecNo() > 0 && patients_->GetValue("DentistID") == TParadoxValue(clinic) &&
                           patients_->GetValue("PatientID") == TParadoxValue(image.GetPatientId());
    if (!onPatient && !patients_->FindKey({clinic, image.GetPatientId()}))
        throw Exception(Format("Unable to find patient '%s' with dentistID=%d", UnpadIdKey(image.GetPatientId()), static_cast<int32_t>(clinic)));
    const TParadoxValue photoDb = patients_->GetValue("Photo DB");
    // A null or non-integer value counts as image table index 0.
    image.SetImageIndex(static_cast<int32_t>(std::holds_alternative<int64_t>(photoDb) ? std::get<int64_t>(photoDb) : 0));
    const std::string name = MakeParadoxTableName(image.GetImageIndex(), Instance().ImageTableCount());
    // The table stays open across images as long as its name fits, and is exchanged when a
    // patient's images lie in another one.
    if (imageData_->Active() && !SameText(imageData_->TableName, name)) imageData_->Close();
    if (!imageData_->Active()) {
        imageData_->TableName = name;
        Instance().OpenTableWithMap(*imageData_, nullptr, {});
        // Bound again after each opening, as the columns and blob streams belong to the table just
        // opened.
        dataFields_.Bind(*imageData_, std::make_unique<TParadoxBlobStreamCreator>(Instance().SecondFolder()));
    }

    // The full record needs row 0 as well, since that row carries the image's GUID.
    if ((readMask_ & (rmFullRecord | rmSmallThumbnail)) && FindPicture(image, 0)) dataFields_.ReadImageData(image, readMask_);
    if ((readMask_ & rmLargeThumbnail) && FindPicture(image, 3)) dataFields_.ReadImageData(image, readMask_);
    // The flags were read from the information row above and decide which code the main picture is
    // stored under.
    if ((readMask_ & (rmImageData | rmFullRecord)) && FindPicture(image, (image.GetFlags() & kDocumentFlag) ? 2 : 1))
        dataFields_.ReadImageData(image, readMask_);
}

// ---- printer profiles and workstations ----

TObParadoxPrintProfilesTable::TObParadoxPrintProfilesTable(TObParadoxConnectionInstance& Instance, bool WithItems)
    : TObParadoxDataSet(Instance, Instance.NewTable(false), false), fields_(Instance.Connection(), Instance.State()), withItems_(WithItems)
{
    Table().TableName = kParadoxPrintProfilesTable;
    OpenWithMap(fields_, Instance.State().DbPath);
    StartReading();
}

void TObParadoxPrintProfilesTable::ReadCurrent(TDbRecordRef Target)
{
    TDbPrinterProfile& profile = Target.As<TDbPrinterProfile>();
    fields_.ReadProfile(profile);
    // A reused record would otherwise gather the items of several profiles.
    profile.ClearItems();
    if (!withItems_) return;
    // A dataset of its own per profile, limited to the ProfileID just read; the pointer releases
    // it on return. Each item passes into the profile's ownership.
    IntfPtr<IObDbDataSet> items = MakeIntf<TObParadoxPrintProfileItemsTable>(Instance(), profile.ProfileID);
    for (; !items->Eof(); items->Next()) {
        auto item = std::make_unique<TDbPrinterProfileItem>();
        items->ReadCurrent(*item);
        profile.AddItem(std::move(item));
    }
}

TObParadoxPrintProfileItemsTable::TObParadoxPrintProfileItemsTable(TObParadoxConnectionInstance& Instance, std::optional<int32_t> ProfileID)
    : TObParadoxDataSet(Instance, Instance.NewTable(false), false), fields_(Instance.Connection(), Instance.State())
{
    Table().TableName = kParadoxPrintProfileItemsTable;
    OpenWithMap(fields_, Instance.State().DbPath);
    // Without an ID no range is set and the items of all profiles are read.
    if (ProfileID) Table().SetRange({int64_t{*ProfileID}}, {int64_t{*ProfileID}});
    StartReading();
}

void TObParadoxPrintProfileItemsTable::ReadCurrent(TDbRecordRef Target)
{
    fields_.ReadItem(Target.As<TDbPrinterProfileItem>());
}

TObParadoxWorkstationsTable::TObParadoxWorkstationsTable(TObParadoxConnectionInstance& Instance, std::optional<int32_t> WorkstationID)
    : TObParadoxDataSet(Instance, Instance.NewTable(false), false), fields_(Instance.Connection(), Instance.State())
{
    Table().TableName = kParadoxWorkstationsTable;
    OpenWithMap(fields_, Instance.State().DbPath);
    if (WorkstationID) Table().SetRange({int64_t{*WorkstationID}}, {int64_t{*WorkstationID}});
    StartReading();
}

void TObParadoxWorkstationsTable::ReadCurrent(TDbRecordRef Target)
{
    fields_.ReadWorkstation(Target.As<TDbWorkstation>());
}

TObParadoxWorkstationPatientsQuery::TObParadoxWorkstationPatientsQuery(TObParadoxConnectionInstance& Instance, int32_t WorkstationID)
    : TObParadoxDataSet(Instance, Instance.NewTable(false), true), fields_(Instance.Connection(), Instance.State())
{
    Table().TableName = kParadoxWorkstationPatientsTable;
    // Read without blob streams, as the entries have none.
    Instance.OpenTableWithMap(Table(), &fields_, {});
    // Within one workstation the key runs by rising time stamp; the reversed walk set above turns
    // that into newest first.
    Table().SetRange({int64_t{WorkstationID}}, {int64_t{WorkstationID}});
    StartReading();
}

TObParadoxWorkstationPatientsQuery::TObParadoxWorkstationPatientsQuery(TObParadoxConnectionInstance& Instance, int32_t WorkstationID,
                                                                       TDateTime TimeStamp)
    : TObParadoxDataSet(Instance, Instance.NewTable(false), false), fields_(Instance.Connection(), Instance.State())
{
    Table().TableName = kParadoxWorkstationPatientsTable;
    Instance.OpenTableWithMap(Table(), &fields_, {});
    // Both ends carry the same time stamp, so an entry must match it exactly.
    Table().SetRange({int64_t{WorkstationID}, TimeStamp}, {int64_t{WorkstationID}, TimeStamp});
    StartReading();
}

void TObParadoxWorkstationPatientsQuery::ReadCurrent(TDbRecordRef Target)
{
    fields_.ReadEntry(Target.As<TDbWorkstationPatient>());
}

}  // namespace orbenta
