#include "storage/paradox/ParadoxDataSets.h"

#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "storage/paradox/ParadoxConnectionInstance.h"
#include "storage/paradox/ParadoxIndexes.h"

namespace orbenta {

namespace {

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

TObParadoxDataSet::~TObParadoxDataSet()
{
    CloseBdeDataSet(*table_);
}

void TObParadoxDataSet::OpenWithMap(TParadoxColumns& Map, const std::string& Folder)
{
    instance_.OpenTableWithMap(*table_, &Map, Folder);
}

void TObParadoxDataSet::StartReading()
{
    if (reverse_) table_->Last();
    if (!Eof() && !Accept()) Next();
}

void TObParadoxDataSet::MoveForward()
{
    do {
        reverse_ ? table_->Prior() : table_->Next();
    } while (!Eof() && !Accept());
}

void TObParadoxDataSet::MoveBackward()
{
    do {
        reverse_ ? table_->Next() : table_->Prior();
    } while (!Bof() && !Accept());
}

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

bool TObParadoxDataSet::FindKey(std::span<const TVarRec> KeyValues)
{
    return table_->FindKey(KeyValuesOf(KeyValues));
}

void TObParadoxDataSet::FindNearest(std::span<const TVarRec> KeyValues)
{
    table_->FindNearest(KeyValuesOf(KeyValues));
}

// ---- clinics ----

TObParadoxClinicsTable::TObParadoxClinicsTable(TObParadoxConnectionInstance& Instance, const TDbSelectFilters* Filters)
    : TObParadoxDataSet(Instance, Instance.NewTable(false), false), fields_(Instance.Connection(), Instance.State())
{
    Table().TableName = "obdent.DB";
    OpenWithMap(fields_, Instance.State().DbPath);
    const auto* byID = Filters ? Filters->FindByClass<TClinicSelectByIDFilter>() : nullptr;
    const auto* byName = Filters && !byID ? Filters->FindByClass<TClinicSelectByNameFilter>() : nullptr;
    if (byID) {
        Table().SetRange({int64_t{byID->ClinicID}}, {int64_t{byID->ClinicID}});
    } else if (byName) {
        Table().SetIndexName("SortOnName");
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
    if (filter_ && filter_->GetCount() == 1)
        Table().SetRange({clinic, filter_->GetPatientID(0)}, {clinic, filter_->GetPatientID(0)});
    else
        Table().SetRange({clinic}, {clinic});
    StartReading();
}

TObParadoxPatientsTable::TObParadoxPatientsTable(TObParadoxConnectionInstance& Instance, bool ListMode, int32_t SortBy, bool Ascending)
    : TObParadoxDataSet(Instance, Instance.NewTable(true), !Ascending), fields_(Instance.Connection(), Instance.State()), listMode_(ListMode)
{
    Open(IndexOfSortKind(SortBy));
    const int64_t clinic = Instance.CurrentClinicID();
    Table().SetRange({clinic}, {clinic});
    StartReading();
}

void TObParadoxPatientsTable::Open(const std::string& IndexName)
{
    Table().TableName = "obpat.DB";
    OpenWithMap(fields_, Instance().SecondFolder());
    Table().SetIndexName(IndexName);
}

bool TObParadoxPatientsTable::Accept()
{
    if (!filter_ || filter_->GetCount() < 2) return true;
    const TParadoxValue id = Table().GetValue("PatientID");
    const auto* text = std::get_if<std::string>(&id);
    return text && filter_->Contains(Utf8ToAnsi(*text));
}

void TObParadoxPatientsTable::ReadCurrent(TDbRecordRef Target)
{
    TDbPatient& patient = Target.As<TDbPatient>();
    // A reused record must not keep another patient's values in the fields a list leaves out.
    patient.Clear();
    fields_.ReadPatient(patient, listMode_);
}

}  // namespace orbenta
