/*
 * Exercises the lists that belong to a patient: deleted photo ids, saved views, time ranges and
 * photos. The first three are held as a concrete object plus an interface reference to it, so a
 * change made through one must show through the other. The photo tests share a fixture that gives
 * each test a new patient; a record is made by NewPhoto, filled in, and joins the patient only
 * when its unique_ptr goes to AddPhoto.
 */
#include <gtest/gtest.h>

#include "model/records/PatientData.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::Items;
using testing_support::MessageOf;

TEST(DeletedPhotoListTest, SetTextSplitsAtSeparatorsAndKeepsQuotesTogether)
{
    struct Case {
        const char* text;
        const char* joined;
        int count;
    };
    // Empty pieces are dropped, so "\r\n" adds no blank id between "v1" and "v2". Separators
    // inside either kind of quotes do not split, and the quotes stay in the stored id.
    const Case cases[] = {
        {"a; b,,c", "a;b;c", 3},
        {"", "", 0},
        {"v3; v7,v9", "v3;v7;v9", 3},
        {"v1\r\nv2\nv3\rv4", "v1;v2;v3;v4", 4},
        {"v1\tv2", "v1;v2", 2},
        {"  lead  ;  trail  ", "lead  ;trail  ", 2},  // only blanks at the start are skipped
        {"\"a;b\";'c,d'", "\"a;b\";'c,d'", 2},
        {"v1;v1;V1", "v1;V1", 2},                     // each id once, compared exactly
        {";;, ;", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TDeletedPhotoList list;
        // An entry is present beforehand so that a SetText which appended would fail each row: the
        // empty text has to give a count of 0, not 1.
        list.AddId("old");
        IDeletedPhotoList& intf = list;
        intf.SetText(c.text);
        EXPECT_EQ(c.joined, intf.GetText());
        EXPECT_EQ(c.count, intf.Count());
    }
}

TEST(DeletedPhotoListTest, AddAndGet)
{
    TDeletedPhotoList list;
    IDeletedPhotoList& intf = list;
    intf.Add("v1");
    intf.Add("v2");
    // The repeated id is dropped without an error, so the count stays 2 and "v2" keeps index 1.
    intf.Add("v1");
    EXPECT_EQ(2, intf.Count());
    EXPECT_STREQ("v2", intf.Get(1));
    EXPECT_EQ("List index out of bounds (2)", MessageOf<EListError>([&] { intf.Get(2); }));
    intf.Clear();
    EXPECT_EQ(0, intf.Count());
}

TEST(SavedImgViewsTest, ViewsAndNames)
{
    TSavedImgViews views;
    ISavedImgViews& intf = views;
    ISavedImgView* a = intf.Add();
    EXPECT_EQ(0, a->GetViewData()->SplitType);
    EXPECT_EQ(0, a->GetViewData()->SelectedIndex);
    EXPECT_STREQ("", a->GetName());
    a->SetName("before");
    intf.Add()->SetName(" before");
    intf.Add()->SetName("Other");

    // The searched name is trimmed and case is ignored: " Before " becomes "before" and matches
    // index 0.
    EXPECT_EQ(0, views.IndexOfName(" Before "));
    EXPECT_EQ(2, views.IndexOfName("OTHER"));
    EXPECT_EQ(-1, views.IndexOfName("missing"));
    views.Item(0).Name = "x";
    EXPECT_EQ(-1, views.IndexOfName(" Before "));  // the stored " before" is not trimmed

    TImgViewRecord record;
    record.SplitType = 3;
    record.ImageIds[15] = "v9";
    intf.GetView(1)->SetViewData(record);
    EXPECT_EQ(record, *intf.GetView(1)->GetViewData());
    EXPECT_EQ("List index out of bounds (3)", MessageOf<EListError>([&] { intf.GetView(3); }));
    intf.Clear();
    EXPECT_EQ(0, intf.Count());
}

TEST(TimeRangeListTest, AddRemoveAndAssign)
{
    TTimeRangeList list(1);
    ITimeRangeList& intf = list;
    EXPECT_EQ(1, intf.GetKind());
    EXPECT_EQ(0, intf.GetCurRangeIx());
    ITimeRangeItem* first = intf.Add();
    EXPECT_EQ(0, first->GetRangeBegin());
    EXPECT_STREQ("", first->GetRangeName());
    first->SetRangeName("first");
    first->SetRangeBegin(10);
    first->SetRangeEnd(20);
    ITimeRangeItem* second = intf.Add();
    second->SetRangeName("second");
    EXPECT_EQ("??", list[0]);
    EXPECT_EQ(2, intf.Count());

    // Removing an object that lives on the stack must neither drop an entry nor try to free it.
    TTimeRangeItem stranger;
    intf.Remove(&stranger);  // not in the list: ignored
    EXPECT_EQ(2, intf.Count());

    list.SetString(1, "key");
    intf.SetCurRangeIx(1);
    TTimeRangeList copy(0);
    // The target holds one entry of its own, so a count of 2 after Assign shows replacement;
    // appending would give 3.
    copy.Add();
    copy.Assign(list);
    ASSERT_EQ(2, copy.Count());
    EXPECT_EQ((std::vector<std::string>{"??", "key"}), Items(copy));
    EXPECT_STREQ("first", copy.GetItem(0)->GetRangeName());
    EXPECT_EQ(10, copy.GetItem(0)->GetRangeBegin());
    EXPECT_EQ(20, copy.GetItem(0)->GetRangeEnd());
    // Assign makes new items, so the copy does not depend on the items of the source list.
    EXPECT_NE(first, copy.GetItem(0));
    EXPECT_EQ(0, copy.Kind);  // the list's own kind and index stay
    EXPECT_EQ(0, copy.CurRangeIx);

    intf.Remove(first);
    ASSERT_EQ(1, intf.Count());
    EXPECT_STREQ("second", intf.GetItem(0)->GetRangeName());
    EXPECT_THROW(intf.GetItem(1), EListError);
}

class PhotoItemsTest : public ::testing::Test {
protected:
    // The record belongs to the caller until Add; the defaults let a test name just the fields it
    // sorts or searches by.
    std::unique_ptr<TPhotoData> Photo(const std::string& imageId, TDateTime created = 0, const std::string& source = "")
    {
        std::unique_ptr<TPhotoData> photo = patient.Photos.NewPhoto();
        photo->ImageId = imageId;
        photo->CreatedTime = created;
        photo->SourceId = source;
        return photo;
    }
    // AddPhoto takes the unique_ptr by reference and empties it only on success; after a refusal
    // the record is still held by the caller.
    void Add(std::unique_ptr<TPhotoData> photo) { patient.Photos.AddPhoto(photo); }

    TPatientData patient;
};

TEST_F(PhotoItemsTest, NewPhotoIsMadeForThePatientButNotAdded)
{
    patient.PatientID = "v  5";
    patient.BirthDate = 100;
    patient.FirstName = "Anna";
    patient.LastName = "Berg";
    // NewPhoto copies the patient's identity, so these fields have to be set before the call.
    std::unique_ptr<TPhotoData> photo = patient.Photos.NewPhoto();
    EXPECT_EQ("v  5", photo->PatientId);
    EXPECT_EQ(100, photo->BirthDate);
    EXPECT_EQ("Anna", photo->FirstName);
    EXPECT_EQ("Berg", photo->LastName);
    EXPECT_EQ("", photo->ImageId);
    EXPECT_EQ(0, photo->VNumber);
    EXPECT_TRUE(photo->IsNewRecord);
    EXPECT_EQ(TPhotoData::DefaultFlags, photo->Flags);
    EXPECT_EQ(0, patient.Photos.Count());
}

TEST_F(PhotoItemsTest, RecordsAreSortedAndOnePerImageId)
{
    Add(Photo("v   2"));
    Add(Photo("v   1"));
    std::unique_ptr<TPhotoData> duplicate = Photo("v   2");
    EXPECT_EQ("String list does not allow duplicates",
              MessageOf<EListError>([&] { patient.Photos.AddPhoto(duplicate); }));
    ASSERT_NE(nullptr, duplicate);  // still the caller's
    ASSERT_EQ(2, patient.Photos.Count());
    EXPECT_EQ("v   1", patient.Photos.GetPhoto(0)->ImageId);
    EXPECT_EQ("v   2", patient.Photos.GetPhotoData(1)->ImageId);
    EXPECT_THROW(patient.Photos.GetPhoto(2), EListError);
    patient.Photos.Clear();
    EXPECT_EQ(0, patient.Photos.Count());
}

TEST_F(PhotoItemsTest, FindBySourceIdIsExact)
{
    Add(Photo("a", 0, "SRC"));
    Add(Photo("b", 0, "src"));
    Add(Photo("c", 0, "src"));
    // "b" and "c" share this source id; the one with the lower index is returned.
    EXPECT_EQ("b", patient.Photos.FindBySourceId("src")->ImageId);
    EXPECT_EQ("a", patient.Photos.FindBySourceId("SRC")->ImageId);
    EXPECT_EQ(nullptr, patient.Photos.FindBySourceId("Src"));
}

TEST_F(PhotoItemsTest, SortedListKeepsRecordsOfTheSameSecond)
{
    const TDateTime noon = EncodeDateTime(2020, 1, 2, 12, 0, 0, 0);
    // TDateTime counts days, so 0.1 / 86400 is a tenth of a second. "a" and "c" get the same text,
    // and both must stay in the list.
    Add(Photo("a", noon + 0.1 / 86400));
    Add(Photo("b", EncodeDateTime(2019, 1, 2, 12, 0, 0, 0)));
    Add(Photo("c", noon));
    const std::unique_ptr<TObjStringList> sorted = patient.Photos.GetSortedList();
    // The caller owns the returned list but not the photos in it, which stay with the patient.
    EXPECT_FALSE(sorted->OwnsObjects);
    EXPECT_EQ((std::vector<std::string>{"2019-01-02 12:00:00", "2020-01-02 12:00:00", "2020-01-02 12:00:00"}),
              Items(*sorted));
    EXPECT_EQ(patient.Photos.GetPhotoData(1), sorted->Objects(0));
}

}  // namespace
}  // namespace orbenta
