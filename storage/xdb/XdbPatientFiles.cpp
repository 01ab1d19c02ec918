/*
 * Stores a patient as ini sections in the patient's folder and rebuilds it from them. Both
 * directions derive the folder from the ID through XdbPatientFolderName, open the record as a
 * TXdbRecordFile and go through the same keys and defaults, so a key changed in the reader has to
 * change in the writer too. Lists are a count in one section plus one numbered section per item.
 * The writer changes the content in memory, and the file is replaced only by the closing Save, so
 * an exception before it leaves the stored record as it was.
 */
#include "storage/xdb/XdbPatientFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/xdb/IniFileReader.h"
#include "storage/xdb/IniFileWriter.h"
#include "storage/xdb/XdbRecordFile.h"

namespace orbenta {

namespace {

// Section names shared by the reader and the writer. The two range names are also the stem of the
// item sections, such as "TimerangesXr_0" for the first item.
const std::string PatientSection = "PatientData";
const std::string XrRanges = "TimerangesXr";
const std::string IoRanges = "TimerangesIo";

// A count read from a record, bounded by what the file can describe: each item has a section
// of its own, so there are never more than the file's sections (missing ones read as defaults).
int32_t BoundedCount(const TCustomIniFile& Ini, int32_t Count)
{
    // A damaged count thus can't drive a huge loop: in a file of three sections 500 becomes 3, and
    // a negative count becomes 0. The bound counts sections of every kind, so it limits the loop
    // but does not prove that each item is there.
    TStringList sections;
    Ini.ReadSections(sections);
    return std::clamp<int32_t>(Count, 0, sections.Count());
}

// Replaces the list's content with the stored items. An item whose section is missing is still
// added, with default dates and an empty name, so later items keep their index.
void ReadRanges(const TCustomIniFile& Ini, const std::string& Section, ITimeRangeList& Ranges)
{
    Ranges.Clear();
    Ranges.SetCurRangeIx(TIniFileReader::ReadInteger(Ini, Section, "CurRangeIx", 0));
    const int32_t count = BoundedCount(Ini, TIniFileReader::ReadInteger(Ini, Section, "TimerangeCount", 0));
    for (int32_t i = 0; i < count; ++i) {
        const std::string range = Format("%s_%d", Section, i);
        ITimeRangeItem* item = Ranges.Add();
        item->SetRangeBegin(TIniFileReader::ReadDateTime(Ini, range, "RangeBegin"));
        item->SetRangeEnd(TIniFileReader::ReadDateTime(Ini, range, "RangeEnd"));
        item->SetRangeName(TIniFileReader::ReadString(Ini, range, "RangeName", "").c_str());
    }
}

// The counterpart of ReadRanges, with the same section names and defaults. It erases nothing: when
// a list shrinks from 3 to 2 items, the section of index 2 stays in the file and only the smaller
// count keeps the reader away from it.
void WriteRanges(TCustomIniFile& Ini, const TIniFileWriter& W, const std::string& Section, ITimeRangeList& Ranges)
{
    W.WriteInteger(Ini, Section, "CurRangeIx", 0, Ranges.GetCurRangeIx());
    W.WriteInteger(Ini, Section, "TimerangeCount", 0, Ranges.Count());
    for (int32_t i = 0; i < Ranges.Count(); ++i) {
        const std::string range = Format("%s_%d", Section, i);
        ITimeRangeItem* item = Ranges.GetItem(i);
        W.WriteDateTime(Ini, range, "RangeBegin", item->GetRangeBegin());
        W.WriteDateTime(Ini, range, "RangeEnd", item->GetRangeEnd());
        W.WriteString(Ini, range, "RangeName", item->GetRangeName());
    }
}

}  // namespace

// Examples: "12/34" gives "12_34" and the padded key "v          8" gives "v8". Different IDs can
// share a folder, as "a:b" and "a/b" both give "a_b".
std::string XdbPatientFolderName(const std::string& PatientID)
{
    std::string name = UnpadIdKey(PatientID);
    // NUL has its own test because the view built from the literal ends before its terminator and
    // so never contains one.
    for (char& c : name)
        if (std::string_view("*/:<>?\\|").find(c) != std::string_view::npos || c == '\0') c = '_';
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Tested after the trimming, so that ". " is caught too. "." would name the database folder
    // itself and ".." its parent; they become "_" and "__".
    if (name == "." || name == "..") std::fill(name.begin(), name.end(), '_');
    return name;
}

std::string XdbPatientFolder(const std::string& DbFolder, const std::string& PatientID)
{
    const std::string name = XdbPatientFolderName(PatientID);
    // Without this check an empty name would yield the database folder itself, and the patient's
    // record would be written there. An ID of blanks alone also ends here, since the trimming
    // leaves nothing.
    if (name.empty()) throw Exception("Patient ID cannot be empty");
    return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(DbFolder) + name);
}

std::string JoinViewIds(const TImgViewRecord& View)
{
    // Counts the slots up to the last filled one. With "1" in slot 0 and "3" in slot 2, used is 3
    // and the text "1,,3", so "3" returns to slot 2 when split; a view without images gives an
    // empty text.
    size_t used = View.ImageIds.size();
    while (used > 0 && View.ImageIds[used - 1].empty()) --used;
    std::string text;
    for (size_t i = 0; i < used; ++i) {
        if (i > 0) text += ',';
        text += View.ImageIds[i];
    }
    return text;
}

void SplitViewIds(const std::string& Text, TImgViewRecord& View)
{
    // All slots are cleared first, because the loop stops at the last item and would otherwise
    // leave IDs of an earlier view behind it.
    for (std::string& id : View.ImageIds) id.clear();
    if (Text.empty()) return;
    size_t start = 0;
    for (size_t slot = 0; slot < View.ImageIds.size(); ++slot) {
        const size_t comma = Text.find(',', start);
        // For the last item comma is npos, and the minimum turns it into the end of the text.
        // After a trailing comma start equals the text's size, for which substr gives an empty
        // string instead of throwing.
        View.ImageIds[slot] = Text.substr(start, std::min(comma, Text.size()) - start).substr(0, ImgViewIdLength);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// ---- reading ----

bool TXdbPatientReader::ReadPatient(const std::string& DbFolder, const std::string& FolderName, bool ListFieldsOnly,
                                    TDbPatient& Patient, int32_t ClinicID) const
{
    // The name goes through the folder rule again, so a caller may pass a patient ID, padded or
    // not, as well as a folder name.
    const std::string name = XdbPatientFolderName(FolderName);
    if (name.empty()) return false;
    const std::string folder = IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(DbFolder) + name);
    if (!DirectoryExists(folder)) return false;
    TXdbRecordFile file(folder + XdbPatientRecordName);
    const TCustomIniFile& ini = file.Ini();
    const std::string& s = PatientSection;
    using R = TIniFileReader;

    TPatientData& p = Patient.Data();
    p.DentistID = ClinicID;
    p.PatientID = name;
    p.PhotoDb = 0;
    // The key "PatientID" holds the link, not the ID, which comes from the folder name. Folder
    // "v2" with PatientID=PMS-1 reads as PatientID "v2" and PatientSrcID "PMS-1"; without a stored
    // link the folder name serves as both.
    const std::string link = R::ReadString(ini, s, "PatientID", "");
    p.PatientSrcID = !link.empty() && link != name ? link : name;
    // The test is for the key's presence, not for a value: a stored but empty SrcPatientID counts,
    // and the key "PatientSrcID" is used only when SrcPatientID is absent.
    p.SrcPatientID = ini.ValueExists(s, "SrcPatientID") ? R::ReadQuoted(ini, s, "SrcPatientID", "")
                                                         : R::ReadQuoted(ini, s, "PatientSrcID", "");
    p.FirstName = R::ReadString(ini, s, "FirstName", "");
    p.LastName = R::ReadString(ini, s, "LastName", "");
    p.BirthDate = R::ReadDateTime(ini, s, "BirthDate");
    p.CreatedDate = R::ReadDateTime(ini, s, "CreatedDate");
    p.ChangedDate = R::ReadDateTime(ini, s, "ChangedDate");
    p.StatusIndex = R::ReadInteger(ini, s, "StatusIndex", -1);
    // The fields below keep what the caller's object held before. Such a patient must not go to
    // WritePatient, which stores the whole record.
    if (ListFieldsOnly) return true;

    const std::string ssn = R::ReadString(ini, s, "Ssn", "");
    // The flag is stored as a leading "!" in the number's own value: "!123" reads as SsnFlag true
    // and Ssn "123". WritePatient puts the mark back.
    p.SsnFlag = !ssn.empty() && ssn.front() == '!';
    p.Ssn = p.SsnFlag ? ssn.substr(1) : ssn;
    p.NameSortField = R::ReadString(ini, s, "NameSortField", "");
    p.Street = R::ReadString(ini, s, "Street", "");
    p.City = R::ReadString(ini, s, "City", "");
    p.Zip = R::ReadString(ini, s, "Zip", "");
    p.Country = R::ReadString(ini, s, "Country", "");
    p.Telephone = R::ReadString(ini, s, "Telephone", "");
    p.Fax = R::ReadString(ini, s, "Fax", "");
    p.Email = R::ReadString(ini, s, "Email", "");
    p.Gender = R::ReadString(ini, s, "Gender", "");
    p.Notes = R::ReadMultiLine(ini, s, "Notes", "");
    p.Diagnose = R::ReadMultiLine(ini, s, "Diagnose", "");
    p.OrderNumber = R::ReadString(ini, s, "OrderNumber", "");
    p.ImgStatusMask = R::ReadString(ini, s, "ImgStatusMask", "");
    p.LastViewIx = R::ReadInteger(ini, s, "LastViewIx", -1);
    p.LastView.SplitType = static_cast<uint8_t>(R::ReadInteger(ini, s, "LastViewType", 1));
    // This list is stored quoted, while the saved views' "ViewIds" below is plain; each read has
    // to match the form its write uses.
    SplitViewIds(R::ReadQuoted(ini, s, "LastViewIds", ""), p.LastView);
    p.Species = R::ReadString(ini, s, "Species", "");
    p.VetNhsbNumber = R::ReadString(ini, s, "VetNhsbNumber", "");
    p.VetChipNumber = R::ReadString(ini, s, "VetChipNumber", "");
    p.VetHdNumber = R::ReadString(ini, s, "VetHdNumber", "");
    p.VetDoctor = R::ReadString(ini, s, "VetDoctor", "");
    p.VetGgwNumber = R::ReadString(ini, s, "VetGgwNumber", "");
    Patient.SetDeletedImagesText(R::ReadMultiLine(ini, s, "DeletedImages", ""));
    p.ShowChildStatus = R::ReadBool(ini, s, "ShowChildStatus", false);

    // AddSavedView appends, so views already in a reused patient object must go first.
    Patient.ClearSavedViews();
    const int32_t views = BoundedCount(ini, R::ReadInteger(ini, s, "SaveViewCount", 0));
    for (int32_t i = 0; i < views; ++i) {
        const std::string section = Format("SavedView_%d", i);
        ISavedImgView* view = Patient.AddSavedView();
        view->SetName(R::ReadString(ini, section, "ViewName", "").c_str());
        TImgViewRecord& record = *view->GetViewData();
        record.SplitType = static_cast<uint8_t>(R::ReadInteger(ini, section, "ViewType", 1));
        record.SelectedIndex = R::ReadInteger(ini, section, "ViewIndex", -1);
        SplitViewIds(R::ReadString(ini, section, "ViewIds", ""), record);
    }
    ReadRanges(ini, XrRanges, *Patient.GetXrTimeRanges());
    ReadRanges(ini, IoRanges, *Patient.GetIoTimeRanges());
    return true;
}

// ---- writing ----

void TXdbPatientWriter::WritePatient(const std::string& DbFolder, TDbPatient& Patient, bool StampChanged) const
{
    TPatientData& p = Patient.Data();
    const std::string folder = XdbPatientFolder(DbFolder, p.PatientID);
    std::filesystem::create_directories(folder);
    // Stamps the caller's object too, so after the call it carries the date that was stored.
    if (StampChanged) p.ChangedDate = Now();

    // Opens the existing record instead of starting an empty one, so keys this writer does not set
    // survive the rewrite.
    TXdbRecordFile file(folder + XdbPatientRecordName);
    TCustomIniFile& ini = file.Ini();
    const TIniFileWriter w(false);
    const std::string& s = PatientSection;
    // The link goes under "PatientID", as the reader expects; without one the plain form of the ID
    // takes its place.
    w.WriteString(ini, s, "PatientID", p.PatientSrcID.empty() ? UnpadIdKey(p.PatientID) : p.PatientSrcID);
    w.WriteQuoted(ini, s, "SrcPatientID", p.SrcPatientID);
    w.WriteString(ini, s, "Ssn", p.SsnFlag ? "!" + p.Ssn : p.Ssn);
    w.WriteString(ini, s, "FirstName", p.FirstName);
    w.WriteString(ini, s, "LastName", p.LastName);
    w.WriteString(ini, s, "NameSortField", p.NameSortField);
    w.WriteString(ini, s, "Street", p.Street);
    w.WriteString(ini, s, "City", p.City);
    w.WriteString(ini, s, "Zip", p.Zip);
    w.WriteString(ini, s, "Country", p.Country);
    w.WriteString(ini, s, "Telephone", p.Telephone);
    w.WriteString(ini, s, "Fax", p.Fax);
    w.WriteString(ini, s, "Email", p.Email);
    // The whole part of a date value is the day, so the time of day is dropped: 36526.75 is stored
    // as 36526.
    w.WriteDateTime(ini, s, "BirthDate", std::floor(p.BirthDate));
    w.WriteString(ini, s, "Gender", p.Gender);
    w.WriteMultiLine(ini, s, "Notes", p.Notes);
    w.WriteMultiLine(ini, s, "Diagnose", p.Diagnose);
    w.WriteInteger(ini, s, "StatusIndex", -1, p.StatusIndex);
    w.WriteDateTime(ini, s, "ChangedDate", p.ChangedDate);
    w.WriteDateTime(ini, s, "CreatedDate", p.CreatedDate);
    w.WriteString(ini, s, "OrderNumber", p.OrderNumber);
    w.WriteString(ini, s, "ImgStatusMask", p.ImgStatusMask);
    w.WriteInteger(ini, s, "LastViewIx", -1, p.LastViewIx);
    w.WriteInteger(ini, s, "LastViewType", 1, p.LastView.SplitType);
    w.WriteQuoted(ini, s, "LastViewIds", JoinViewIds(p.LastView));
    w.WriteString(ini, s, "Species", p.Species);
    w.WriteString(ini, s, "VetNhsbNumber", p.VetNhsbNumber);
    w.WriteString(ini, s, "VetChipNumber", p.VetChipNumber);
    w.WriteString(ini, s, "VetHdNumber", p.VetHdNumber);
    w.WriteString(ini, s, "VetDoctor", p.VetDoctor);
    w.WriteString(ini, s, "VetGgwNumber", p.VetGgwNumber);
    w.WriteMultiLine(ini, s, "DeletedImages", Patient.GetDeletedImagesText());
    w.WriteBool(ini, s, "ShowChildStatus", false, p.ShowChildStatus);
    w.WriteInteger(ini, s, "SaveViewCount", 0, Patient.GetSavedViewCount());
    for (int32_t i = 0; i < Patient.GetSavedViewCount(); ++i) {
        const std::string section = Format("SavedView_%d", i);
        ISavedImgView* view = Patient.GetSavedView(i);
        const TImgViewRecord& record = *view->GetViewData();
        // GetName may return null, from which no std::string may be built.
        w.WriteString(ini, section, "ViewName", view->GetName() ? view->GetName() : "");
        w.WriteInteger(ini, section, "ViewType", 1, record.SplitType);
        w.WriteInteger(ini, section, "ViewIndex", -1, record.SelectedIndex);
        w.WriteString(ini, section, "ViewIds", JoinViewIds(record));
    }
    WriteRanges(ini, w, XrRanges, *Patient.GetXrTimeRanges());
    WriteRanges(ini, w, IoRanges, *Patient.GetIoTimeRanges());
    file.Save();
}

void TXdbPatientWriter::TouchChangedDate(const std::string& DbFolder, const std::string& PatientID) const
{
    // Does not use XdbPatientFolder, which raises for an empty ID, whereas here that is simply
    // nothing to do.
    const std::string name = XdbPatientFolderName(PatientID);
    if (name.empty()) return;
    const std::string record = IncludeTrailingPathDelimiter(DbFolder) + name + "/" + XdbPatientRecordName;
    // Opening a missing record would succeed as an empty one, and Save would then create a file
    // holding nothing but the date.
    if (!FileExists(record)) return;
    TXdbRecordFile file(record);
    TIniFileWriter(false).WriteDateTime(file.Ini(), PatientSection, "ChangedDate", Now());
    file.Save();
}

}  // namespace orbenta
