#include "model/records/PatientData.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <vector>

#include "foundation/util/RecordKeys.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

const TPatientData* CurrentPatientRecord = nullptr;

constexpr uint8_t DefaultSplitType = 6;

// Role functions that allow parts of a patient's description.
constexpr int32_t RightShowId = 1500;
constexpr int32_t RightShowName = 1501;
constexpr int32_t RightShowBirthDate = 1502;
constexpr int32_t RightShowSsn = 1503;

// The code points of a UTF-8 text with the byte offset each starts at; a malformed byte counts
// as one character of its own.
struct TCodePoint {
    UChar32 Value;
    size_t Offset;
};

std::vector<TCodePoint> CodePoints(std::string_view Text)
{
    std::vector<TCodePoint> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(Text.data());
    const auto length = static_cast<int32_t>(Text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        points.push_back({c, static_cast<size_t>(start)});
    }
    return points;
}

}  // namespace

// ---- TPatientData ----

TPatientData::TPatientData() : ImgStatusMask(StatMaskLength, '0')
{
    ResetLastView();
}

TPatientData::~TPatientData() = default;

void TPatientData::ResetLastView()
{
    LastView = TImgViewRecord();
    LastView.SplitType = DefaultSplitType;
    LastView.SelectedIndex = -1;
}

void TPatientData::Clear()
{
    DentistID = -1;
    PatientID.clear();
    SrcPatientID.clear();
    Ssn.clear();
    SsnFlag = false;
    FirstName.clear();
    LastName.clear();
    OrderNumber.clear();
    Street.clear();
    Zip.clear();
    City.clear();
    Country.clear();
    Telephone.clear();
    Fax.clear();
    Email.clear();
    BirthDate = 0;
    Gender.clear();
    Notes.clear();
    Diagnose.clear();
    StatusIndex = 0;
    ImgStatusMask.clear();
    VetNhsbNumber.clear();
    VetHdNumber.clear();
    VetDoctor.clear();
    VetGgwNumber.clear();
    ResetLastView();
    LastViewIx = 0;
    Photos.Clear();
    ChangedDate = 0;
    CreatedDate = 0;
    DataTag.reset();
    DeletedPhotos.Clear();
    ViewLoaded = false;
    ShowChildStatus = false;
}

void TPatientData::Assign(const TPatientData& Source)
{
    if (&Source == this) return;
    PatientID = Source.PatientID;
    PatientSrcID = Source.PatientSrcID;
    SrcPatientID = Source.SrcPatientID;
    Ssn = Source.Ssn;
    SsnFlag = Source.SsnFlag;
    FirstName = Source.FirstName;
    LastName = Source.LastName;
    NameSortField = Source.NameSortField;
    OrderNumber = Source.OrderNumber;
    Street = Source.Street;
    Zip = Source.Zip;
    City = Source.City;
    Country = Source.Country;
    Telephone = Source.Telephone;
    Fax = Source.Fax;
    Email = Source.Email;
    BirthDate = Source.BirthDate;
    Gender = Source.Gender;
    Notes = Source.Notes;
    Diagnose = Source.Diagnose;
    StatusIndex = Source.StatusIndex;
    ImgStatusMask = Source.ImgStatusMask;
    VetNhsbNumber = Source.VetNhsbNumber;
    VetChipNumber = Source.VetChipNumber;
    VetHdNumber = Source.VetHdNumber;
    VetDoctor = Source.VetDoctor;
    VetGgwNumber = Source.VetGgwNumber;
    LastView = Source.LastView;
    XrTimeRanges.Assign(Source.XrTimeRanges);
    IoTimeRanges.Assign(Source.IoTimeRanges);
    ChangedDate = Source.ChangedDate;
    CreatedDate = Source.CreatedDate;
    PhotoDb = Source.PhotoDb;
    Species = Source.Species;
    ViewLoaded = Source.ViewLoaded;
    ShowChildStatus = Source.ShowChildStatus;
}

// The parts in order: id (right 1500; PatientSrcID or "<unpadded PatientID>"), social security
// number (1503), name (1501; first name and the last name turned round), order number (no right)
// and birth date (1502; short date). Before each part after the first, the separator of the
// previous part (":" after the id, " -" after the others) and one blank.
std::string TPatientData::GetDescription(bool ShowId, bool ShowSsn, bool ShowName, bool ShowOrderNumber,
                                         bool ShowBirthDate) const
{
    std::string text;
    const char* separator = "";
    auto append = [&](bool wanted, const std::string& part, const char* partSeparator) {
        if (!wanted || part.empty()) return;
        if (!text.empty()) text += std::string(separator) + " ";
        text += part;
        separator = partSeparator;
    };
    append(ShowId && IsRoleFunctionAllowed(RightShowId), GetDisplaySrcID(), ":");
    append(ShowSsn && IsRoleFunctionAllowed(RightShowSsn), Ssn, " -");
    append(ShowName && IsRoleFunctionAllowed(RightShowName), PatientFullName(FirstName, LastName), " -");
    append(ShowOrderNumber, OrderNumber, " -");
    // No birth date (the null date) shows nothing rather than 1899-12-30.
    append(ShowBirthDate && BirthDate != 0 && IsRoleFunctionAllowed(RightShowBirthDate),
           FormatDateTime("ddddd", BirthDate, ProgramFormatSettings()), " -");
    return text;
}

const TImgViewRecord& TPatientData::GetLastView() const
{
    if (LastViewIx >= 0 && LastViewIx < SavedViews.Count()) return SavedViews.Item(LastViewIx).View;
    return LastView;
}

std::string TPatientData::GetDisplaySrcID() const
{
    return PatientSrcID.empty() ? "<" + GetPatientIDText() + ">" : PatientSrcID;
}

std::string TPatientData::GetPatientIDText() const
{
    return UnpadIdKey(PatientID);
}

std::string TPatientData::GetPatientNumber() const { return PatientSrcID.empty() ? GetPatientIDText() : PatientSrcID; }

bool TPatientData::IsPatientOpen()
{
    return CurrentPatientRecord && !CurrentPatientRecord->PatientID.empty();
}

void SetCurrentPatientRecord(const TPatientData* Record)
{
    CurrentPatientRecord = Record;
}

// 1. s := the last name. 2. At the first character that is at or above "A" and that upper-casing
// leaves unchanged (in practice the first capital letter), the part before it moves to the end:
// "van der Berg" becomes "Bergvan der ". 3. Without such a character, everything up to and
// including the last blank moves to the end: "van der berg" becomes "bergvan der ". 4. The first
// name is appended, every blank removed and the whole upper-cased.
std::string MakeNameSortKey(std::string_view FirstName, std::string_view LastName)
{
    std::string s(LastName);
    size_t split = std::string::npos;
    for (const TCodePoint& c : CodePoints(s)) {
        if (c.Value >= 'A' && u_toupper(c.Value) == c.Value) {
            split = c.Offset;
            break;
        }
    }
    if (split == std::string::npos) {
        const size_t blank = s.rfind(' ');
        if (blank != std::string::npos) split = blank + 1;
    }
    if (split != std::string::npos) s = s.substr(split) + s.substr(0, split);
    s += FirstName;
    std::erase(s, ' ');
    return AnsiUpperCase(s);
}

// ---- TDbPatient ----

TDbPatient::TDbPatient() : data_(new TPatientData())
{
    data_->Clear();
}

TDbPatient::~TDbPatient()
{
    if (ownsData_) delete data_;
}

void TDbPatient::SetData(TPatientData* Record, bool Owns)
{
    if (Record != data_ && ownsData_) delete data_;
    data_ = Record;
    ownsData_ = Owns;
}

std::string TDbPatient::GetDeletedImagesText() const
{
    return data_->DeletedPhotos.Text();
}

void TDbPatient::SetDeletedImagesText(std::string_view Text)
{
    data_->DeletedPhotos.SetIdsText(Text);
}

namespace {

void CheckIds(const TPatientData& Data, bool RequirePatientID)
{
    if (Data.DentistID == 0) throw Exception("Dentist ID cannot be 0");
    if (RequirePatientID && Data.PatientID.empty()) throw Exception("Patient ID cannot be empty");
}

}  // namespace

void TDbPatient::PrepareForInsert(bool TouchChanged, bool RequirePatientID)
{
    TPatientData& data = *data_;
    CheckIds(data, RequirePatientID);
    data.NameSortField = MakeNameSortKey(data.FirstName, data.LastName);
    if (data.CreatedDate == 0) data.CreatedDate = Now();
    if (TouchChanged) data.ChangedDate = Now();
    ImageCounter = 0;
    if (data.LastView.SplitType == 0) {
        data.LastView.SplitType = DefaultSplitType;
        data.LastView.SelectedIndex = 0;
        data.LastViewIx = 0;
    }
}

void TDbPatient::PrepareForUpdate(bool TouchChanged)
{
    TPatientData& data = *data_;
    CheckIds(data, true);
    data.NameSortField = MakeNameSortKey(data.FirstName, data.LastName);
    if (TouchChanged) data.ChangedDate = Now();
}

}  // namespace orbenta
