// The record reference of ReadCurrent: a dataset reads only into a record of its class.
#include <gtest/gtest.h>

#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

// A configuration subclass, as the acquisition host derives from the device records.
class TCfgTestConnection : public TDbDeviceConnection {};

TEST(ObDbDataSetTest, ARecordOfTheWrongClassIsATypeError)
{
    TDbClinic clinic;
    TDbPatient patient;
    TDbRecordRef clinicRef(clinic);
    EXPECT_EQ(&clinic, &clinicRef.As<TDbClinic>());
    EXPECT_EQ(nullptr, clinicRef.TryAs<TDbPatient>());
    EXPECT_EQ("Invalid class typecast", testing_support::MessageOf([&] { clinicRef.As<TDbPatient>(); }));
    EXPECT_EQ(&patient, TDbRecordRef(patient).TryAs<TDbPatient>());
}

TEST(ObDbDataSetTest, ARecordDerivedFromTheDatasetsClassIsAccepted)
{
    TCfgTestConnection config;
    TDbDeviceConnection plain;
    EXPECT_EQ(&config, TDbRecordRef(config).TryAs<TDbDeviceConnection>());
    EXPECT_EQ(nullptr, TDbRecordRef(plain).TryAs<TCfgTestConnection>()) << "a base is not a subclass";
    EXPECT_EQ(nullptr, TDbRecordRef(plain).TryAs<TDbWorkstation>());
}

}  // namespace
}  // namespace orbenta
