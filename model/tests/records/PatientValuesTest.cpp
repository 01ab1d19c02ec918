/*
 * Checks typed records that keep their data as named values in a persistent list. A setter stores
 * under a name such as PAT_FIRSTNAME, and a getter reads that name or falls back to a default.
 * CreateFrom lays a typed record over a list that exists already, so several records can work on
 * the same values. The tests also fix which calls change the list as a side effect and what
 * happens when there is no list at all.
 */
#include "model/records/PatientValues.h"

#include <gtest/gtest.h>

#include "imaging/tests/ImageDataTestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::pv {
namespace {

using orbenta::testing::TProgramVersionScope;
using orbenta::testing_support::MessageOf;

TEST(PatientValuesTest, NewRecordsAreNamedAndVersionedAsDeclared)
{
    TProgramVersionScope version;
    auto patient = TPatient::Create();
    EXPECT_EQ("TPatient", patient->Values()->GetName());
    // The expected number is 65536 + 101 = 65637. The fallback 0 would come back if Create had not
    // written a version.
    EXPECT_EQ((1 << 16) | 101, patient->Values()->GetInteger("Version", 0));
    auto dentist = TDentist::Create();
    EXPECT_EQ((1 << 16) | 101, dentist->Values()->GetInteger("Version", 0));
    // Views and time ranges are parts of other records and carry no version.
    EXPECT_FALSE(TSavedView::Create()->Values()->HasValue("Version"));
    EXPECT_FALSE(TTimeRangeList::Create()->Values()->HasValue("Version"));
}

TEST(PatientValuesTest, PatientValuesRoundTripUnderTheirNames)
{
    TProgramVersionScope version;
    auto patient = TPatient::Create();
    patient->SetDentistLink("7");
    patient->SetPatientID("P1");
    patient->SetFirstName("Anna");
    patient->SetDateOfBirth(30000.5);
    patient->SetStatusIndex(400);
    patient->SetSSNReadOnly(true);
    patient->SetVetChipNumber("chip");
    patient->SetLastViewIndex(3);

    IPersistentValues& values = *patient->Values();
    // The fallbacks passed here differ from the expected values, so a value stored under another
    // name fails the check.
    EXPECT_EQ("7", values.GetString("PAT_DENTISTLINK", ""));
    EXPECT_EQ("Anna", values.GetString("PAT_FIRSTNAME", ""));
    EXPECT_EQ(30000.5, values.GetDateTime("PAT_DATEOFBIRTH", 0));
    EXPECT_EQ(400, values.GetInteger("PAT_STATUSINDEX", 0));
    EXPECT_TRUE(values.GetBoolean("PAT_SSNREADONLY", false));
    EXPECT_EQ("chip", values.GetString("PAT_VETCHIPNUMBER", ""));
    EXPECT_EQ(3, values.GetInteger("PAT_LASTVIEWINDEX", 0));

    // A second record over the same list reads what the first wrote.
    auto reader = TPersistentValuesClass::CreateFrom<TPatient>(patient->Values().get(), true, true);
    EXPECT_EQ("P1", reader->GetPatientID());
    EXPECT_EQ("Anna", reader->GetFirstName());
    EXPECT_EQ(400, reader->GetStatusIndex());
}

TEST(PatientValuesTest, WithoutAListGettersGiveDefaultsAndSettersDoNothing)
{
    // Built by constructor and not by Create, the record has no list behind it. Calls on it stay
    // harmless: the setter stores nothing, and getters give "", -1 or an empty pointer, which
    // callers have to test before use.
    TPatient patient(true);
    patient.SetFirstName("lost");
    EXPECT_EQ("", patient.GetFirstName());
    EXPECT_FALSE(patient.GetSavedImageViews());
    TTimeRangeList ranges(false);
    EXPECT_EQ(-1, ranges.GetCurRangeIx());
    EXPECT_FALSE(ranges.AddTimeRange());
}

TEST(PatientValuesTest, ReadingTheSavedViewsCreatesTheirList)
{
    TProgramVersionScope version;
    auto patient = TPatient::Create();
    EXPECT_FALSE(patient->Values()->HasValue("PAT_SAVEDIMAGEVIEWS"));
    // This getter also writes: the name is absent before the call and present after it, although
    // the new list is empty. Code that must leave a record unchanged has to ask HasValue first.
    IntfPtr<IPersistentValues> views = patient->GetSavedImageViews();
    ASSERT_TRUE(views);
    EXPECT_EQ(0, views->GetCount());
    EXPECT_TRUE(patient->Values()->HasValue("PAT_SAVEDIMAGEVIEWS"));
}

TEST(PatientValuesTest, ANewViewDiffersFromAViewReadWithoutItsValues)
{
    TProgramVersionScope version;
    auto patient = TPatient::Create();
    auto views = TPersistentValuesClass::CreateFrom<TSavedViews>(patient->GetSavedImageViews().get(), false, false);
    IntfPtr<IPersistentValues> added = views->AddView();
    ASSERT_TRUE(added);
    EXPECT_EQ(1, views->GetCount());
    auto view = TPersistentValuesClass::CreateFrom<TSavedView>(views->GetView(0).get(), false, false);
    // AddView writes 6 and -1 into the new view. The getters fall back to 0 and 0 when the names
    // are missing, as in the bare view below, so 0 does not mean that a view is freshly added.
    EXPECT_EQ(6, view->GetSplitType());
    EXPECT_EQ(-1, view->GetSelectedViewIndex());

    auto bare = TSavedView::Create();
    EXPECT_EQ(0, bare->GetSplitType());
    EXPECT_EQ(0, bare->GetSelectedViewIndex());
    EXPECT_THROW(views->GetView(1), EListError);
}

TEST(PatientValuesTest, TimeRangesAddReadAndClear)
{
    TProgramVersionScope version;
    auto list = TTimeRangeList::Create();
    EXPECT_EQ(-1, list->GetCurRangeIx());
    auto item = TPersistentValuesClass::CreateFrom<TTimeRangeItem>(list->AddTimeRange().get(), false, false);
    item->SetRangeName("2024");
    item->SetRangeBegin(45292);
    // The second range stays unfilled; it makes 1 a valid current index and shows that adding does
    // not disturb the first range.
    list->AddTimeRange();
    list->SetCurRangeIx(1);
    EXPECT_EQ(2, list->GetTimeRangesValues()->GetCount());
    EXPECT_EQ(1, list->GetCurRangeIx());

    // GetItem gives a general item, so it is asked for its IPersistentValues before a typed record
    // can be laid over it.
    auto first = TPersistentValuesClass::CreateFrom<TTimeRangeItem>(
        Supports<IPersistentValues>(list->GetTimeRangesValues()->GetItem(0)).get(), false, false);
    EXPECT_EQ("2024", first->GetRangeName());
    EXPECT_EQ(45292, first->GetRangeBegin());
    EXPECT_EQ(0, first->GetRangeEnd());

    list->ClearTimeRanges();
    // Clearing removes the "TimeRanges" name itself and not just the entries below it.
    EXPECT_FALSE(list->Values()->HasValue("TimeRanges"));
}

TEST(PatientValuesTest, WritingANameHeldAsAnotherTypeFails)
{
    TProgramVersionScope version;
    auto patient = TPatient::Create();
    // The first write fixes the type of a name. The integer setter then throws instead of
    // converting, and the text "400" is still there afterwards.
    patient->Values()->SetString("PAT_STATUSINDEX", "400");
    const std::string message = MessageOf([&] { patient->SetStatusIndex(400); });
    EXPECT_NE(std::string::npos, message.find("PAT_STATUSINDEX")) << message;
    EXPECT_NE(std::string::npos, message.find("already exists as type")) << message;
    EXPECT_EQ("400", patient->Values()->GetString("PAT_STATUSINDEX", ""));
}

}  // namespace
}  // namespace orbenta::pv
