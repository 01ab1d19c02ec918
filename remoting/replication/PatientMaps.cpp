/*
 * Converts a patient record and its parts between database objects and named value sets, in both
 * directions, and turns a version-1 replication record into the info object replication works
 * with. The patient maps drive the rest: they copy the plain fields themselves and hand deleted
 * images, saved views and time ranges to the smaller maps, which work on nested sets. No state is
 * kept between calls; results go into objects passed in or newly created. Writer and reader of a
 * part must agree on key names and on item order, because view entries and panes are recognised by
 * position alone.
 */
#include "remoting/replication/PatientMaps.h"

#include <algorithm>

#include "foundation/util/RecordKeys.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Written as the name of view entry 0, which carries the patient's LastView. The way back goes by
// position and drops this name, so a saved view that is also called "Default" is not mistaken for
// it.
constexpr const char* DefaultViewName = "Default";
// The layout a patient without saved views gets.
constexpr uint8_t NoViewsSplitType = 6;

// The string items of values; other kinds are skipped.
std::string JoinStringItems(IPersistentValues& values)
{
    std::string text;
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        IntfPtr<IPersistentValue> item = values.GetItem(i);
        if (!item || item->GetValueType() != VALTYPE_STRING) continue;
        // The separator goes in only once there is text before it, so the result never starts with
        // ';' because of empty leading items. Items "A", an integer and "B" give "A;B".
        if (!text.empty()) text += ';';
        text += values.GetStringAt(i, "");
    }
    return text;
}

// Appends one entry, so the order of the calls fixes the positions that PatientToDbPatientInto
// later relies on.
void StoreView(IPersistentValues& views, const std::string& name, const TImgViewRecord& view)
{
    IntfPtr<IPersistentValues> entry = views.AddValuesItem();
    TDbSavedImgViewMapPv::ViewToValues(name, view, *entry);
}

}  // namespace

// --- deleted images -----------------------------------------------------------------------------

void TDeletedImagesMapPv::TextToValues(std::string_view text, IPersistentValues& values)
{
    // The list class does the splitting and the dropping of repeats, here and in ValuesToList, so
    // both directions follow the same rules. The text "A,B;;A" ends up as the two items A and B.
    TDeletedPhotoList list;
    list.SetIdsText(text);
    values.Clear();
    for (int32_t i = 0; i < list.Count(); ++i) values.AddStringItem(list.Get(i));
}

std::string TDeletedImagesMapPv::ValuesToText(IPersistentValues& values)
{
    TDeletedPhotoList list;
    ValuesToList(values, list);
    return list.GetText();
}

void TDeletedImagesMapPv::ValuesToList(IPersistentValues& values, TDeletedPhotoList& list)
{
    // Joining first lets the list's one parser handle every item, including an item such as "A,B"
    // that holds two GUIDs itself.
    list.SetIdsText(JoinStringItems(values));
}

// --- saved views --------------------------------------------------------------------------------

void TDbSavedImgViewMapPv::ViewToValues(const std::string& name, const TImgViewRecord& view,
                                        IPersistentValues& values)
{
    values.SetString("IMGV_NAME", name);
    values.SetInteger("IMGV_SPLITTYPE", view.SplitType);
    values.SetInteger("IMGV_SELECTEDVIEWINDEX", view.SelectedIndex);
    IntfPtr<IPersistentValues> ids = values.GetValues("IMGV_IMAGEIDS", true);
    // The item's position is the pane number, so empty panes are written too; leaving one out
    // would move all later images one pane forward.
    for (const std::string& id : view.ImageIds) ids->AddStringItem(PadIdKey20(id));
}

void TDbSavedImgViewMapPv::ValuesToView(IPersistentValues& values, TImgViewRecord& view, std::string& name)
{
    name = values.GetString("IMGV_NAME", "");
    view.SplitType = static_cast<uint8_t>(values.GetInteger("IMGV_SPLITTYPE", 0));
    view.SelectedIndex = values.GetInteger("IMGV_SELECTEDVIEWINDEX", 0);
    // The panes are emptied before the early return below, so a view object that is used again
    // does not keep the images of its previous content when the set has no image list.
    view.ImageIds = {};
    IntfPtr<IPersistentValue> member;
    // A missing member or one that is not a value set counts as a view without images, not as an
    // error.
    if (!values.FindValue("IMGV_IMAGEIDS", member) || !member || member->GetValueType() != VALTYPE_VALUES) return;
    IntfPtr<IPersistentValues> ids = values.GetValues("IMGV_IMAGEIDS", false);
    // Bounds the loop by both sides: with 20 items only the first 16 are read, with 3 items panes
    // 3 to 15 stay empty.
    const int32_t count = std::min<int32_t>(ids->GetCount(), ImgViewPaneCount);
    // The widening is removed before the cut, so padding does not use up bytes of the length
    // limit.
    for (int32_t i = 0; i < count; ++i)
        view.ImageIds[static_cast<size_t>(i)] = TruncateUtf8(IdKeyToStr(ids->GetStringAt(i, "")), ImgViewIdLength);
}

// --- time ranges --------------------------------------------------------------------------------

void TDbTimeRangeListMapPv::ListToValues(ITimeRangeList& list, IPersistentValues& values)
{
    values.Clear();
    // The index refers to a position in "TimeRanges", so the loop below has to write the ranges in
    // list order and without gaps.
    values.SetInteger("CurRangeIx", list.GetCurRangeIx());
    IntfPtr<IPersistentValues> ranges = values.GetValues("TimeRanges", true);
    for (int32_t i = 0; i < list.Count(); ++i) {
        ITimeRangeItem* item = list.GetItem(i);
        IntfPtr<IPersistentValues> range = ranges->AddValuesItem();
        range->SetString("RangeName", item->GetRangeName());
        range->SetDateTime("RangeBegin", item->GetRangeBegin());
        range->SetDateTime("RangeEnd", item->GetRangeEnd());
    }
}

void TDbTimeRangeListMapPv::ValuesToList(IPersistentValues& values, ITimeRangeList& list)
{
    list.Clear();
    // The index is set while the list is still empty, so this order depends on SetCurRangeIx
    // taking it without comparing it to the number of ranges. A set without the key gives -1.
    list.SetCurRangeIx(values.GetInteger("CurRangeIx", -1));
    IntfPtr<IPersistentValues> ranges = values.GetValues("TimeRanges", false);
    for (int32_t i = 0; i < ranges->GetCount(); ++i) {
        IntfPtr<IPersistentValues> range = ranges->GetValuesAt(i, false);
        ITimeRangeItem* item = list.Add();
        item->SetRangeName(range->GetString("RangeName", "").c_str());
        // A range without begin or end is still added, with 0 as the date, so that the positions
        // after it keep matching the current index.
        item->SetRangeBegin(range->GetDateTime("RangeBegin", 0));
        item->SetRangeEnd(range->GetDateTime("RangeEnd", 0));
    }
}

// --- the patient --------------------------------------------------------------------------------

int32_t TDbPatientMapPv::ClinicIdOfText(const std::string& text)
{
    int32_t id = 0;
    // "12" gives 12 and "0" stays 0; "12a" does not parse and gives 1. The fallback is an ordinary
    // clinic id, so a caller cannot tell it from a real link to clinic 1.
    return TryStrToInt(text, id) ? id : 1;
}

std::unique_ptr<pv::TPatient> TDbPatientMapPv::DbPatientToPatient(const TDbPatient& dbPatient)
{
    std::unique_ptr<pv::TPatient> patient = pv::TPatient::Create();
    DbPatientToValues(dbPatient, *patient->Values());
    return patient;
}

void TDbPatientMapPv::DbPatientToValues(const TDbPatient& dbPatient, IPersistentValues& values)
{
    // Data() hands out a modifiable reference even for a const patient. The time-range map below
    // needs that, as it takes its list by non-const reference; nothing here changes the patient.
    TPatientData& data = dbPatient.Data();
    values.SetString("PAT_DENTISTLINK", std::to_string(data.DentistID));
    values.SetString("PAT_PATIENTID", data.PatientID);
    // The link is the field PatientSrcID, while PAT_SRCPATIENTID in the next line comes from
    // SrcPatientID. The names are easy to swap, and the reader pairs them the same way.
    values.SetString("PAT_PATIENTLINK", data.PatientSrcID);
    values.SetString("PAT_SRCPATIENTID", data.SrcPatientID);
    values.SetString("PAT_FIRSTNAME", data.FirstName);
    values.SetString("PAT_LASTNAME", data.LastName);
    values.SetDateTime("PAT_DATEOFBIRTH", data.BirthDate);
    values.SetDateTime("PAT_CREATEDDATE", data.CreatedDate);
    values.SetDateTime("PAT_CHANGEDDATE", data.ChangedDate);
    values.SetInteger("PAT_STATUSINDEX", data.StatusIndex);
    // The pointer returned by GetValues is a temporary that lives until the end of the statement,
    // so the nested set can be passed on by reference. The time ranges below use the same form.
    TDeletedImagesMapPv::TextToValues(data.DeletedPhotos.GetText(), *values.GetValues("PAT_DELETEDIMAGES", true));
    values.SetString("PAT_SSNUMBER", data.Ssn);
    values.SetBoolean("PAT_SSNREADONLY", data.SsnFlag);
    values.SetString("PAT_STREET", data.Street);
    values.SetString("PAT_COUNTRY", data.Country);
    values.SetString("PAT_CITY", data.City);
    values.SetString("PAT_ZIP", data.Zip);
    values.SetString("PAT_TELEPHONE", data.Telephone);
    values.SetString("PAT_FAX", data.Fax);
    values.SetString("PAT_EMAIL", data.Email);
    values.SetString("PAT_GENDER", data.Gender);
    values.SetString("PAT_NOTES", data.Notes);
    values.SetString("PAT_DIAGNOSE", data.Diagnose);
    IntfPtr<IPersistentValues> views = values.GetValues("PAT_SAVEDIMAGEVIEWS", true);
    // Entry 0 is reserved for LastView and has to be stored first. Saved view i therefore becomes
    // entry i + 1: with saved views A and B the entries are "Default", A, B.
    StoreView(*views, DefaultViewName, data.LastView);
    for (int32_t i = 0; i < data.SavedViews.Count(); ++i) {
        const TSavedImgView& view = data.SavedViews.Item(i);
        StoreView(*views, view.Name, view.View);
    }
    // The saved view shown last (its own field, so that the selected pane of the "Default"
    // entry does not stand in for it).
    values.SetInteger("PAT_LASTVIEWINDEX", data.LastViewIx);
    values.SetString("PAT_VETSPECIES", data.Species);
    values.SetString("PAT_VETNHSBNUMBER", data.VetNhsbNumber);
    values.SetString("PAT_VETHDNUMBER", data.VetHdNumber);
    values.SetString("PAT_VETCHIPNUMBER", data.VetChipNumber);
    values.SetString("PAT_VETGGWNUMBER", data.VetGgwNumber);
    values.SetString("PAT_VETDOCTOR", data.VetDoctor);
    values.SetString("PAT_ORDERNUMBER", data.OrderNumber);
    TDbTimeRangeListMapPv::ListToValues(data.XrTimeRanges, *values.GetValues(pv::PAT_XRTIMERANGES, true));
    TDbTimeRangeListMapPv::ListToValues(data.IoTimeRanges, *values.GetValues(pv::PAT_IOTIMERANGES, true));
    values.SetBoolean("PAT_SHOWCHILDSTAT", data.ShowChildStatus);
}

std::unique_ptr<TDbPatient> TDbPatientMapPv::PatientToDbPatient(IPersistentValues& values)
{
    auto dbPatient = std::make_unique<TDbPatient>();
    PatientToDbPatientInto(values, *dbPatient);
    return dbPatient;
}

// Replaces rather than merges: a value absent from the set overwrites its field with an empty
// text, 0 or false. Passing only the changed values would therefore blank the rest of the patient.
void TDbPatientMapPv::PatientToDbPatientInto(IPersistentValues& values, TDbPatient& dbPatient)
{
    TPatientData& data = dbPatient.Data();
    data.ChangedDate = values.GetDateTime("PAT_CHANGEDDATE", 0);
    TDeletedImagesMapPv::ValuesToList(*values.GetValues("PAT_DELETEDIMAGES", false), data.DeletedPhotos);
    // The clinic travels as text and is a number in the record; a text that does not parse puts
    // the patient into clinic 1.
    data.DentistID = ClinicIdOfText(values.GetString("PAT_DENTISTLINK", ""));
    data.FirstName = values.GetString("PAT_FIRSTNAME", "");
    data.LastName = values.GetString("PAT_LASTNAME", "");
    data.PatientID = values.GetString("PAT_PATIENTID", "");
    data.PatientSrcID = values.GetString("PAT_PATIENTLINK", "");
    data.BirthDate = values.GetDateTime("PAT_DATEOFBIRTH", 0);
    data.Ssn = values.GetString("PAT_SSNUMBER", "");
    data.SsnFlag = values.GetBoolean("PAT_SSNREADONLY", false);
    data.Street = values.GetString("PAT_STREET", "");
    data.Country = values.GetString("PAT_COUNTRY", "");
    data.City = values.GetString("PAT_CITY", "");
    data.Zip = values.GetString("PAT_ZIP", "");
    data.Telephone = values.GetString("PAT_TELEPHONE", "");
    data.Fax = values.GetString("PAT_FAX", "");
    data.Email = values.GetString("PAT_EMAIL", "");
    data.Gender = values.GetString("PAT_GENDER", "");
    data.Notes = values.GetString("PAT_NOTES", "");
    data.Diagnose = values.GetString("PAT_DIAGNOSE", "");
    data.CreatedDate = values.GetDateTime("PAT_CREATEDDATE", 0);

    // AddSavedView below adds to what is there, so without this a patient object filled a second
    // time would hold both sets of views.
    dbPatient.ClearSavedViews();
    IntfPtr<IPersistentValues> views = values.GetValues("PAT_SAVEDIMAGEVIEWS", false);
    // Without entries there is nothing to restore LastView from, so a fixed layout is used and
    // PAT_LASTVIEWINDEX is not read, since it could point at no saved view.
    if (views->GetCount() == 0) {
        data.LastView.SplitType = NoViewsSplitType;
        data.LastView.SelectedIndex = 0;
        data.LastViewIx = 0;
    } else {
        std::string name;
        // Entry 0 is LastView whatever its name says; the name read here is overwritten or
        // dropped.
        TDbSavedImgViewMapPv::ValuesToView(*views->GetValuesAt(0, false), data.LastView, name);
        data.LastViewIx = values.GetInteger("PAT_LASTVIEWINDEX", 0);
        // Starts at 1 because entry 0 is already used, so entry 1 becomes saved view 0 again and
        // PAT_LASTVIEWINDEX needs no shift.
        for (int32_t i = 1; i < views->GetCount(); ++i) {
            TImgViewRecord view;
            TDbSavedImgViewMapPv::ValuesToView(*views->GetValuesAt(i, false), view, name);
            ISavedImgView* saved = dbPatient.AddSavedView();
            saved->SetViewData(view);
            saved->SetName(name.c_str());
        }
    }

    data.StatusIndex = values.GetInteger("PAT_STATUSINDEX", 0);
    data.Species = values.GetString("PAT_VETSPECIES", "");
    data.VetNhsbNumber = values.GetString("PAT_VETNHSBNUMBER", "");
    data.VetHdNumber = values.GetString("PAT_VETHDNUMBER", "");
    data.VetChipNumber = values.GetString("PAT_VETCHIPNUMBER", "");
    data.VetGgwNumber = values.GetString("PAT_VETGGWNUMBER", "");
    data.VetDoctor = values.GetString("PAT_VETDOCTOR", "");
    data.OrderNumber = values.GetString("PAT_ORDERNUMBER", "");
    data.SrcPatientID = values.GetString("PAT_SRCPATIENTID", "");
    TDbTimeRangeListMapPv::ValuesToList(*values.GetValues(pv::PAT_XRTIMERANGES, false), data.XrTimeRanges);
    TDbTimeRangeListMapPv::ValuesToList(*values.GetValues(pv::PAT_IOTIMERANGES, false), data.IoTimeRanges);
    data.ShowChildStatus = values.GetBoolean("PAT_SHOWCHILDSTAT", false);
}

// --- version-1 records --------------------------------------------------------------------------

std::unique_ptr<TReplicatePatientInfoExt> TReplicationV1PatientInfoMapPv::ReplicationV1InfoToPatientInfo(
    const TReplicationV1PatientInfo& info)
{
    std::unique_ptr<TReplicatePatientInfoExt> result = TReplicatePatientInfoExt::Create();
    result->SetPatientExists(info.PatientExists);
    // For an unknown patient only the flag is set. Users of the result have to test it before they
    // read the patient, the dates or the images.
    if (!info.PatientExists) return result;
    TPatientData& data = info.Patient.Data();
    result->SetChangedDate(data.ChangedDate);
    // The deleted GUIDs go out twice: here as a list of the info itself, and once more inside the
    // patient, where DbPatientToValues writes PAT_DELETEDIMAGES. A change to one has to keep the
    // other in step.
    TDeletedImagesMapPv::TextToValues(data.DeletedPhotos.GetText(),
                                      *result->GetDeletedImages());
    TDbPatientMapPv::DbPatientToValues(info.Patient, *result->GetPatient());
    // Images are copied one to one, without a check for repeated GUIDs or a comparison with the
    // deleted list.
    for (int32_t i = 0; i < info.Images.Count(); ++i) {
        const TReplicationV1ImageInfo& image = info.Images.GetItem(i);
        result->AddImage(image.ImageId, image.ImageGuid, image.Checksum, image.ChangeTime);
    }
    return result;
}

}  // namespace orbenta
