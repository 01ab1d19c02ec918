/*
 * Checks the patient record TPatientData, its holder TDbPatient and the helpers for sort keys and
 * status masks. FillAll sets the fields and State turns them into text by name, so that Clear and
 * Assign can be compared field by field with a table or a source. Other tests prepare records for
 * insert and update, build the description from flags and role rights, and pass borrowed records
 * through the holder. The role check and the current patient record are global, so tests that set
 * them reset them at the end.
 */
#include "model/records/PatientData.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "foundation/util/RecordKeys.h"
#include "model/fields/ToothUtils.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// A tag as another subsystem would attach one: counted, freed with its last reference.
class TTestTag : public THvxInterfacedObject, public IDataTag {};

// Every field with a non-default value, so that Clear and Assign show what they touch.
void FillAll(TPatientData& p)
{
    // A new field belongs here, in State and in the table below. The size check in the first test
    // notices when State and the table differ, but a field missing here would keep its default and
    // hide what Clear does to it.
    p.DentistID = 7;
    p.PatientID = "v   12";
    p.PatientSrcID = "K12";
    p.SrcPatientID = "src";
    p.Ssn = "123";
    p.SsnFlag = true;
    p.FirstName = "Jan";
    p.LastName = "Berg, van der";
    p.NameSortField = "SORT";
    p.OrderNumber = "O1";
    p.Street = "street";
    p.Zip = "zip";
    p.City = "city";
    p.Country = "country";
    p.Telephone = "tel";
    p.Fax = "fax";
    p.Email = "mail";
    p.BirthDate = 12345;
    p.Gender = "m";
    p.Notes = "notes";
    p.Diagnose = "diag";
    p.StatusIndex = 4;
    p.ImgStatusMask = "123";
    p.VetNhsbNumber = "nhsb";
    p.VetChipNumber = "chip";
    p.VetHdNumber = "hd";
    p.VetDoctor = "doc";
    p.VetGgwNumber = "ggw";
    p.LastView.SplitType = 3;
    p.LastView.SelectedIndex = 2;
    p.LastView.ImageIds[0] = "v1";
    p.LastViewIx = 5;
    p.SavedViews.Add()->SetName("saved");
    p.XrTimeRanges.Add()->SetRangeName("xr");
    p.IoTimeRanges.Add()->SetRangeName("io");
    std::unique_ptr<TPhotoData> photo = p.Photos.NewPhoto();
    photo->ImageId = "img";
    p.Photos.AddPhoto(photo);
    p.ChangedDate = 2;
    p.CreatedDate = 3;
    p.DataTag = MakeIntf<TTestTag>();
    p.PhotoDb = 9;
    p.Species = "cat";
    p.DeletedPhotos.AddId("v9");
    p.ViewLoaded = true;
    p.ShowChildStatus = true;
}

// The state of every field as text, by field name.
std::map<std::string, std::string> State(const TPatientData& p)
{
    // std::to_string writes a double with six decimals, which is why dates read as 0.000000 in the
    // table, and a bool as 0 or 1. Lists are reduced to their counts and the tag to set or none,
    // so a change inside them does not show.
    auto num = [](auto v) { return std::to_string(v); };
    return {
        {"DentistID", num(p.DentistID)},
        {"PatientID", p.PatientID},
        {"PatientSrcID", p.PatientSrcID},
        {"SrcPatientID", p.SrcPatientID},
        {"Ssn", p.Ssn},
        {"SsnFlag", num(p.SsnFlag)},
        {"FirstName", p.FirstName},
        {"LastName", p.LastName},
        {"NameSortField", p.NameSortField},
        {"OrderNumber", p.OrderNumber},
        {"Street", p.Street},
        {"Zip", p.Zip},
        {"City", p.City},
        {"Country", p.Country},
        {"Telephone", p.Telephone},
        {"Fax", p.Fax},
        {"Email", p.Email},
        {"BirthDate", num(p.BirthDate)},
        {"Gender", p.Gender},
        {"Notes", p.Notes},
        {"Diagnose", p.Diagnose},
        {"StatusIndex", num(p.StatusIndex)},
        {"ImgStatusMask", p.ImgStatusMask},
        {"VetNhsbNumber", p.VetNhsbNumber},
        {"VetChipNumber", p.VetChipNumber},
        {"VetHdNumber", p.VetHdNumber},
        {"VetDoctor", p.VetDoctor},
        {"VetGgwNumber", p.VetGgwNumber},
        {"LastView", num(p.LastView.SplitType) + "/" + num(p.LastView.SelectedIndex) + "/" + p.LastView.ImageIds[0]},
        {"LastViewIx", num(p.LastViewIx)},
        {"SavedViews", num(p.SavedViews.Count())},
        {"XrTimeRanges", num(p.XrTimeRanges.Count()) + "/kind " + num(p.XrTimeRanges.Kind)},
        {"IoTimeRanges", num(p.IoTimeRanges.Count()) + "/kind " + num(p.IoTimeRanges.Kind)},
        {"Photos", num(p.Photos.Count())},
        {"ChangedDate", num(p.ChangedDate)},
        {"CreatedDate", num(p.CreatedDate)},
        {"DataTag", p.DataTag ? "set" : "none"},
        {"PhotoDb", num(p.PhotoDb)},
        {"Species", p.Species},
        {"DeletedPhotos", num(p.DeletedPhotos.Count())},
        {"ViewLoaded", num(p.ViewLoaded)},
        {"ShowChildStatus", num(p.ShowChildStatus)},
    };
}

// The table below copies this string while it is being built. Both are set up in the order of
// their definition, so the mask must stay above it.
const std::string Mask50(50, '0');

// Field -> (after Create, after Clear of a filled record). "filled" marks a kept field.
const std::map<std::string, std::pair<std::string, std::string>> CreateVersusClear = {
    {"DentistID", {"0", "-1"}},
    {"PatientID", {"", ""}},
    {"PatientSrcID", {"", "K12"}},
    {"SrcPatientID", {"", ""}},
    {"Ssn", {"", ""}},
    {"SsnFlag", {"0", "0"}},
    {"FirstName", {"", ""}},
    {"LastName", {"", ""}},
    {"NameSortField", {"", "SORT"}},
    {"OrderNumber", {"", ""}},
    {"Street", {"", ""}},
    {"Zip", {"", ""}},
    {"City", {"", ""}},
    {"Country", {"", ""}},
    {"Telephone", {"", ""}},
    {"Fax", {"", ""}},
    {"Email", {"", ""}},
    {"BirthDate", {"0.000000", "0.000000"}},
    {"Gender", {"", ""}},
    {"Notes", {"", ""}},
    {"Diagnose", {"", ""}},
    {"StatusIndex", {"0", "0"}},
    {"ImgStatusMask", {Mask50, ""}},
    {"VetNhsbNumber", {"", ""}},
    {"VetChipNumber", {"", "chip"}},
    {"VetHdNumber", {"", ""}},
    {"VetDoctor", {"", ""}},
    {"VetGgwNumber", {"", ""}},
    {"LastView", {"6/-1/", "6/-1/"}},
    {"LastViewIx", {"-1", "0"}},
    {"SavedViews", {"0", "1"}},
    {"XrTimeRanges", {"0/kind 0", "1/kind 0"}},
    {"IoTimeRanges", {"0/kind 1", "1/kind 1"}},
    {"Photos", {"0", "0"}},
    {"ChangedDate", {"0.000000", "0.000000"}},
    {"CreatedDate", {"0.000000", "0.000000"}},
    {"DataTag", {"none", "none"}},
    {"PhotoDb", {"0", "9"}},
    {"Species", {"", "cat"}},
    {"DeletedPhotos", {"0", "0"}},
    {"ViewLoaded", {"0", "0"}},
    {"ShowChildStatus", {"0", "0"}},
};

TEST(PatientDataTest, CreateVersusClearDefaults)
{
    TPatientData created;
    TPatientData cleared;
    // Filling first is what separates a kept field from a reset one. Clear keeps PatientSrcID at
    // K12, for example, while DentistID goes from 7 to -1, not back to the 0 of a new record.
    FillAll(cleared);
    cleared.Clear();
    const auto createdState = State(created);
    const auto clearedState = State(cleared);
    // Without this, a field added to State but not to the table would go unchecked.
    ASSERT_EQ(CreateVersusClear.size(), createdState.size());
    for (const auto& [field, expected] : CreateVersusClear) {
        SCOPED_TRACE(field);
        EXPECT_EQ(expected.first, createdState.at(field));
        EXPECT_EQ(expected.second, clearedState.at(field));
    }

    // A patient object owns a cleared record.
    TDbPatient patient;
    EXPECT_TRUE(patient.OwnsData());
    // These three values differ from a new TPatientData, which has 0, a mask of 50 zeros and -1.
    EXPECT_EQ(-1, patient.Data().DentistID);
    EXPECT_EQ("", patient.Data().ImgStatusMask);
    EXPECT_EQ(0, patient.Data().LastViewIx);
}

TEST(PatientDataTest, AssignCopiesTheStoredFieldsOnly)
{
    TPatientData source;
    FillAll(source);
    TPatientData target;
    target.Assign(source);
    const auto s = State(source);
    const auto t = State(target);
    // The target keeps its own values for these. FillAll gives the source other values than the
    // defaults, so a difference proves that nothing came across: DentistID is 7 in the source and
    // still 0 in the target.
    const std::set<std::string> notCopied = {"DentistID", "LastViewIx", "SavedViews", "Photos", "DeletedPhotos",
                                             "DataTag"};
    for (const auto& [field, value] : s) {
        SCOPED_TRACE(field);
        if (notCopied.count(field))
            EXPECT_NE(value, t.at(field));
        else
            EXPECT_EQ(value, t.at(field));
    }
    // The time ranges are copies, not shared.
    EXPECT_EQ("xr", std::string(target.XrTimeRanges.GetItem(0)->GetRangeName()));
    EXPECT_NE(target.XrTimeRanges.GetItem(0), source.XrTimeRanges.GetItem(0));
    EXPECT_EQ("??", target.XrTimeRanges[0]);
}

TEST(PatientDataTest, NameSortKey)
{
    // The key puts the main part of the last name first, then what stood before it, then the first
    // name, in capitals and without blanks. The main part starts at the first capital letter: van
    // der Berg gives BERG + VANDER + JAN, and O Brien splits at the O, not the B. If there is no
    // capital, it is the last word, so van der berg gives the same key.
    struct Case {
        const char* first;
        const char* last;
        const char* key;
    };
    const Case cases[] = {
        {"Jan", "van der Berg", "BERGVANDERJAN"},
        {"Jan", "van der berg", "BERGVANDERJAN"},
        {"", "", ""},
        {"Jan", "", "JAN"},
        {"anna", "smith", "SMITHANNA"},
        {"José", "de la Peña", "PEÑADELAJOSÉ"},
        {"élodie", "d'Éon", "ÉOND'ÉLODIE"},  // the capital É is not ASCII
        {"Åsa", "ström", "STRÖMÅSA"},        // no capital, no blank: as it is
        {"Jürgen", "von der öhe", "ÖHEVONDERJÜRGEN"},
        {"Ada", "  O Brien ", "OBRIENADA"},
        {"x", "12 Main", "MAIN12X"},         // digits are below "A"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        EXPECT_EQ(c.key, MakeNameSortKey(c.first, c.last));
    }
}

// The first argument asks for ChangedDate to be set, the second for the patient id to be required.
// That is why the call with (false, false) below passes with an empty id and leaves ChangedDate at
// 0.
TEST(PatientDataTest, PrepareForInsert)
{
    TDbPatient patient;
    TPatientData& data = patient.Data();
    // A new TDbPatient holds -1 here, so the 0 that the check refuses has to be set by hand.
    data.DentistID = 0;
    data.FirstName = "Jan";
    data.LastName = "van der Berg";
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { patient.PrepareForInsert(true, false); }));
    data.DentistID = 3;
    EXPECT_EQ("Patient ID cannot be empty", MessageOf([&] { patient.PrepareForInsert(true, true); }));
    EXPECT_EQ("", data.NameSortField);  // nothing changed by a failed check
    EXPECT_EQ(0, data.CreatedDate);

    // Split type 0 counts as no view set. The insert then replaces the leftovers: 0, 4 and 7
    // become split type 6, selected index 0 and view index 0.
    data.LastView.SplitType = 0;
    data.LastView.SelectedIndex = 4;
    data.LastViewIx = 7;
    patient.ImageCounter = 5;
    const TDateTime before = Now();
    patient.PrepareForInsert(false, false);
    EXPECT_EQ("BERGVANDERJAN", data.NameSortField);
    EXPECT_GE(data.CreatedDate, before);
    EXPECT_EQ(0, data.ChangedDate);
    EXPECT_EQ(0, patient.ImageCounter);
    EXPECT_EQ(6, data.LastView.SplitType);
    EXPECT_EQ(0, data.LastView.SelectedIndex);
    EXPECT_EQ(0, data.LastViewIx);

    // A created date already set stays; a view that was set stays with its index.
    data.CreatedDate = 100;
    data.LastView.SplitType = 5;
    data.LastView.SelectedIndex = 2;
    data.LastViewIx = 1;
    patient.PrepareForInsert(true, false);
    EXPECT_EQ(100, data.CreatedDate);
    EXPECT_GE(data.ChangedDate, before);
    EXPECT_EQ(5, data.LastView.SplitType);
    EXPECT_EQ(2, data.LastView.SelectedIndex);
    EXPECT_EQ(1, data.LastViewIx);
}

// Unlike the insert, the update leaves the created date, the image counter and a split type of 0
// alone. It rebuilds the sort key, here B + A, and its argument decides whether ChangedDate is
// set.
TEST(PatientDataTest, PrepareForUpdate)
{
    TDbPatient patient;
    TPatientData& data = patient.Data();
    data.DentistID = 3;
    data.FirstName = "a";
    data.LastName = "B";
    EXPECT_EQ("Patient ID cannot be empty", MessageOf([&] { patient.PrepareForUpdate(true); }));
    data.PatientID = "v1";
    data.LastView.SplitType = 0;
    patient.ImageCounter = 5;
    patient.PrepareForUpdate(false);
    EXPECT_EQ("BA", data.NameSortField);
    EXPECT_EQ(0, data.ChangedDate);
    EXPECT_EQ(0, data.CreatedDate);
    EXPECT_EQ(0, data.LastView.SplitType);
    EXPECT_EQ(5, patient.ImageCounter);
    patient.PrepareForUpdate(true);
    EXPECT_GT(data.ChangedDate, 0);
    data.DentistID = 0;
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { patient.PrepareForUpdate(true); }));
}

// The role check of the program, here a set of allowed function ids.
class DescriptionTest : public ::testing::Test {
protected:
    // The lambda reads allowed_ at call time, so a test can change the rights between two calls.
    // It also holds this, so the check must be taken out before the fixture is destroyed.
    void SetUp() override
    {
        previous_ = SetRoleFunctionCheck([this](int32_t id, int32_t) { return allowed_.count(id) > 0; });
    }
    void TearDown() override { SetRoleFunctionCheck(previous_); }

    // As the cases below show, 1500 opens the id, 1501 the name, 1502 the birth date and 1503 the
    // Ssn.
    std::set<int32_t> allowed_ = {1500, 1501, 1502, 1503};
    TRoleFunctionCheck previous_;
};

TEST_F(DescriptionTest, PartsFollowFlagsAndRights)
{
    TPatientData p;
    p.PatientSrcID = "K12";
    p.PatientID = "v    12";
    p.Ssn = "S-1";
    p.FirstName = "Jan";
    p.LastName = "Berg, van der";
    p.OrderNumber = "";
    p.BirthDate = EncodeDate(1980, 5, 17);
    // The id is followed by a colon, the other parts are joined with a dash, and the empty order
    // number leaves no gap. The last name is turned around at its comma: Berg, van der becomes van
    // der Berg.
    EXPECT_EQ("K12: S-1 - Jan van der Berg - 1980-05-17", p.GetDescription(true, true, true, true, true));

    struct Case {
        std::set<int32_t> allowed;
        bool id, ssn, name, order, birth;
        const char* text;
    };
    const Case cases[] = {
        {{1500, 1501, 1502}, true, true, true, true, true, "K12: Jan van der Berg - 1980-05-17"},
        {{1501, 1502, 1503}, true, true, true, true, true, "S-1 - Jan van der Berg - 1980-05-17"},
        {{1500, 1502, 1503}, true, true, true, true, true, "K12: S-1 - 1980-05-17"},
        {{1500, 1501, 1503}, true, true, true, true, true, "K12: S-1 - Jan van der Berg"},
        {{1500, 1501, 1502, 1503}, false, false, true, false, true, "Jan van der Berg - 1980-05-17"},
        {{1500, 1501, 1502, 1503}, true, false, false, false, true, "K12: 1980-05-17"},
        {{}, true, true, true, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        allowed_ = c.allowed;
        EXPECT_EQ(c.text, p.GetDescription(c.id, c.ssn, c.name, c.order, c.birth));
    }

    // The order number needs no right; an empty id shows the unpadded patient id; a birth date
    // of 0 is none and shows nothing (not 1899-12-30).
    allowed_ = {1500, 1501, 1502};
    p.PatientSrcID.clear();
    p.OrderNumber = "77";
    p.BirthDate = 0;
    EXPECT_EQ("<v12>: Jan van der Berg - 77", p.GetDescription(true, true, true, true, true));
    p.FirstName.clear();
    p.LastName = "Berg";
    EXPECT_EQ("<v12>: Berg - 77", p.GetDescription(true, false, true, true, false));
}

TEST(PatientDataTest, DescriptionWithoutRoleCheckShowsOnlyTheOrderNumber)
{
    // With no check installed, the parts that need a right count as forbidden, so id and name
    // vanish and O7 is left.
    const TRoleFunctionCheck previous = SetRoleFunctionCheck({});
    TPatientData p;
    p.PatientSrcID = "K12";
    p.FirstName = "Jan";
    p.OrderNumber = "O7";
    EXPECT_EQ("O7", p.GetDescription(true, true, true, true, true));
    SetRoleFunctionCheck(previous);
}

TEST(PatientDataTest, LastViewFallsBackToThePatientsOwn)
{
    TPatientData p;
    p.LastView.SplitType = 2;
    TSavedImgView& saved = static_cast<TSavedImgView&>(*p.SavedViews.Add());
    saved.View.SplitType = 4;
    // With one saved view, 0 is the sole valid index. A negative index, the first one past the end
    // and 99 give the patient's own view instead of failing.
    for (int32_t index : {-1, 1, 99}) {
        p.LastViewIx = index;
        EXPECT_EQ(2, p.GetLastView().SplitType) << index;
    }
    p.LastViewIx = 0;
    EXPECT_EQ(4, p.GetLastView().SplitType);

    // The record answers as a saved view for its own last view.
    TDbPatient patient;
    patient.SetData(&p, false);
    // LastViewIx is 0 here, yet this returns the record's own view and not the saved one: it has
    // no name, ignores SetName, and writes through GetViewData land in p.LastView.
    ISavedImgView* own = patient.GetLastImageView();
    EXPECT_EQ(nullptr, own->GetName());
    own->SetName("ignored");
    own->GetViewData()->SelectedIndex = 3;
    EXPECT_EQ(3, p.LastView.SelectedIndex);
    EXPECT_EQ(1, patient.GetSavedViewCount());
    patient.ClearSavedViews();
    EXPECT_EQ(0, patient.GetSavedViewCount());
}

TEST(PatientDataTest, InterfaceReachesTheFields)
{
    TPatientData p;
    // The record answers for more than one interface, so the cast goes through IPatientData to
    // name the base that is meant.
    const IntfPtr<IPatientData> intf = Supports<IPatientData>(static_cast<IInterface*>(static_cast<IPatientData*>(&p)));
    ASSERT_TRUE(intf);
    EXPECT_TRUE(Supports<ISavedImgView>(static_cast<IInterface*>(static_cast<IPatientData*>(&p))));
    intf->SetFirstName("Anna");
    intf->SetVetChipNumber(nullptr);
    intf->SetDentistID(4);
    intf->SetSsnFlag(true);
    intf->SetBirthDate(10.5);
    EXPECT_EQ("Anna", p.FirstName);
    EXPECT_STREQ("Anna", intf->GetFirstName());
    EXPECT_EQ("", p.VetChipNumber);
    EXPECT_EQ(4, p.DentistID);
    EXPECT_TRUE(p.SsnFlag);
    EXPECT_EQ(10.5, intf->GetBirthDate());
    EXPECT_EQ(&p.LastView, intf->GetLastViewData());
    EXPECT_EQ(static_cast<IDbPhotoItems*>(&p.Photos), intf->GetPhotos());
    // The -1 stands for no counting: interface pointers do not keep the record alive, its owner
    // does.
    EXPECT_EQ(-1, intf->_AddRef());
    EXPECT_EQ(-1, intf->_Release());
}

TEST(PatientDataTest, BorrowedRecordsStayWithTheirOwner)
{
    auto record = std::make_unique<TPatientData>();
    {
        TDbPatient patient;
        // If the holder deleted a record passed with false, the unique_ptr would delete it a
        // second time.
        patient.SetData(record.get(), false);
        EXPECT_FALSE(patient.OwnsData());
        patient.Data().FirstName = "kept";
    }
    EXPECT_EQ("kept", record->FirstName);
}

TEST(PatientDataTest, DeletedImagesText)
{
    TDbPatient patient;
    // The second v3 is dropped and the order kept; the text that comes back ends each id with a
    // line break.
    patient.SetDeletedImagesText("v3\r\nv7\r\nv3\r\n");
    EXPECT_EQ("v3\r\nv7\r\n", patient.GetDeletedImagesText());
    // The ";" form of the replication and the patient storage gives the same ids.
    patient.SetDeletedImagesText("v3;v7;v9");
    EXPECT_EQ(3, patient.Data().DeletedPhotos.Count());
    EXPECT_EQ("v3;v7;v9", patient.Data().DeletedPhotos.GetText());
    // An empty text empties the list instead of leaving the old ids.
    patient.SetDeletedImagesText("");
    EXPECT_EQ("", patient.GetDeletedImagesText());
}

TEST(PatientDataTest, StatusMaskCounts)
{
    TPatientData p;
    p.ImgStatusMask = "1234567890";
    // The short mask is padded with zeros to 50. The six counts go to indexes 42 to 47, one digit
    // each: 12 is capped at 9, and -1 leaves the digit as it is.
    SetStatMaskCounters(p.ImgStatusMask, 12, -1, 0, 1, 2, 3);
    ASSERT_EQ(50u, p.ImgStatusMask.size());
    EXPECT_EQ("1234567890", p.ImgStatusMask.substr(0, 10));
    EXPECT_EQ('9', p.ImgStatusMask[42]);
    EXPECT_EQ("0", p.ImgStatusMask.substr(43, 1));  // -1 left the padding digit
    EXPECT_EQ("0123", p.ImgStatusMask.substr(44, 4));
    SetStatMaskCount(p.ImgStatusMask, 51, 5);
    SetStatMaskCount(p.ImgStatusMask, 0, 5);
    EXPECT_EQ(50u, p.ImgStatusMask.size());
}

TEST(PatientDataTest, PatientOpenLooksAtTheCurrentRecordOnly)
{
    TPatientData current;
    TPatientData other;
    other.PatientID = "v1";
    SetCurrentPatientRecord(nullptr);
    EXPECT_FALSE(TPatientData::IsPatientOpen());
    // A patient is open when there is a current record and it has a patient id. The id in other
    // has no effect, since that record is not the current one.
    SetCurrentPatientRecord(&current);
    EXPECT_FALSE(TPatientData::IsPatientOpen());
    current.PatientID = "v2";
    EXPECT_TRUE(TPatientData::IsPatientOpen());
    // The record lives on the stack, so the global pointer must be cleared before the test
    // returns.
    SetCurrentPatientRecord(nullptr);
}

TEST(PatientDataTest, DisplayIds)
{
    TPatientData p;
    // Blanks inside or in front of the id are padding that the text form removes. Without a source
    // id, GetDisplaySrcID puts the key in angle brackets, while GetPatientNumber gives it bare.
    p.PatientID = "v        12";
    EXPECT_EQ("v12", p.GetPatientIDText());
    EXPECT_EQ("<v12>", p.GetDisplaySrcID());
    p.PatientID = "   A7";
    EXPECT_EQ("A7", p.GetPatientIDText());
    // Paper and files name the practice's number, the key only without one.
    EXPECT_EQ("A7", p.GetPatientNumber());
    p.PatientSrcID = "K1";
    EXPECT_EQ("K1", p.GetDisplaySrcID());
    EXPECT_EQ("K1", p.GetPatientNumber());
}

}  // namespace
}  // namespace orbenta
