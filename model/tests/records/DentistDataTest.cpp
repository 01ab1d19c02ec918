/*
 * Checks the clinic record TDentistData and its holder TDbClinic. The holder starts with a cleared
 * record of its own, hands it out through Data(), and can give it away with DetachData or work on
 * a borrowed one through SetData. The prepare calls test the clinic id before they touch the
 * patient counter.
 */
#include "model/records/DentistData.h"

#include <gtest/gtest.h>

#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

TEST(DentistDataTest, CreateVersusClear)
{
    TDentistData created;
    // A fresh record starts at -1 while Clear leaves 0, so the two states differ; the clinic
    // object below starts from the cleared one.
    EXPECT_EQ(-1, created.ClinicID);
    EXPECT_EQ(0, created.ClinicLocID);

    created.ClinicID = 5;
    created.ClinicName = "name";
    created.ExtraText = "extra";
    created.LocalDbPath = "path";
    created.TransportLog = "log";
    created.ClinicLocID = 3;
    created.Clear();
    EXPECT_EQ(0, created.ClinicID);
    EXPECT_EQ("", created.ClinicName);
    EXPECT_EQ("", created.ExtraText);
    EXPECT_EQ("", created.LocalDbPath);
    EXPECT_EQ("", created.TransportLog);
    EXPECT_EQ(0, created.ClinicLocID);

    TDbClinic clinic;
    EXPECT_EQ(0, clinic.Data()->ClinicID);
    EXPECT_TRUE(clinic.OwnsData());
}

TEST(DentistDataTest, PrepareChecksTheClinicId)
{
    TDbClinic clinic;
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { clinic.PrepareForUpdate(); }));
    EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { clinic.PrepareForInsert(true); }));
    // The refused insert threw before the counter was set. With false, id 0 passes and the counter
    // becomes 1; it is assigned, not raised, as the 9 below turns into 1.
    EXPECT_EQ(0, clinic.GetPatientCounter());
    clinic.PrepareForInsert(false);
    EXPECT_EQ(1, clinic.GetPatientCounter());
    clinic.Data()->ClinicID = 4;
    clinic.SetPatientCounter(9);
    clinic.PrepareForInsert(true);
    EXPECT_EQ(1, clinic.GetPatientCounter());
    clinic.PrepareForUpdate();
}

TEST(DentistDataTest, DetachedRecordOutlivesTheClinicObject)
{
    TDentistData* record = nullptr;
    {
        TDbClinic clinic;
        record = clinic.Data();
        record->ClinicName = "kept";
        clinic.DetachData();
        // The object goes on with a cleared record of its own: everything it does still works.
        ASSERT_NE(nullptr, clinic.Data());
        EXPECT_NE(record, clinic.Data());
        EXPECT_TRUE(clinic.OwnsData());
        EXPECT_EQ(0, clinic.Data()->ClinicID);
        EXPECT_EQ("", clinic.Data()->ClinicName);
        EXPECT_EQ("Dentist ID cannot be 0", MessageOf([&] { clinic.PrepareForUpdate(); }));
        clinic.Clear();
        clinic.Data()->ClinicID = 3;
        clinic.PrepareForInsert(true);
        EXPECT_EQ("kept", record->ClinicName) << "the detached record is left alone";
    }
    EXPECT_EQ("kept", record->ClinicName);
    // DetachData made the caller the owner, so the record has to be deleted here.
    delete record;

    TDentistData borrowed;
    {
        TDbClinic clinic;
        // False leaves ownership with the caller; the clinic object must not delete this stack
        // record.
        clinic.SetData(&borrowed, false);
        clinic.Data()->City = "city";
    }
    EXPECT_EQ("city", borrowed.City);
}

TEST(DentistDataTest, InterfaceReachesTheFields)
{
    TDentistData record;
    const IntfPtr<IDentistData> intf = Supports<IDentistData>(static_cast<IInterface*>(&record));
    ASSERT_TRUE(intf);
    intf->SetExtraText("extra");
    intf->SetClinicID(12);
    // A null text is stored as an empty string.
    intf->SetEmail(nullptr);
    EXPECT_EQ("extra", record.ExtraText);
    EXPECT_STREQ("extra", intf->GetExtraText());
    EXPECT_EQ(12, record.ClinicID);
    EXPECT_EQ("", record.Email);
}

}  // namespace
}  // namespace orbenta
