/*
 * Checks the texts by which the record contexts name a clinic, a patient or an image, read through
 * IObFieldStreamContext as a field stream would.
 */
#include "model/storage_api/RecordContexts.h"

#include <gtest/gtest.h>

namespace orbenta {
namespace {

// Each context answers through the field stream's interface and goes with its last reference.
std::string TextThroughInterface(const IntfPtr<TRecordContext>& context)
{
    const IntfPtr<IObFieldStreamContext> intf = Supports<IObFieldStreamContext>(context);
    EXPECT_TRUE(intf);
    // EXPECT_TRUE does not stop the function, so a null interface must not be called here.
    return intf ? intf->GetText() : std::string();
}

TEST(RecordContextsTest, TextsNameTheRecord)
{
    EXPECT_EQ("ClinicID: 3", TextThroughInterface(MakeIntf<TClinicContext>(3)));
    EXPECT_EQ("3:A12", TextThroughInterface(MakeIntf<TPatientLinkContext>(3, "A12")));
    // The version is the second argument but the last part of the text: 3, 7, "A12" gives
    // "3:A12:v7".
    EXPECT_EQ("3:A12:v7", TextThroughInterface(MakeIntf<TImagePatientLinkContext>(3, 7, "A12")));
    EXPECT_EQ("-1::v0", TextThroughInterface(MakeIntf<TImagePatientLinkContext>(-1, 0, "")));
    EXPECT_EQ("5:", TextThroughInterface(MakeIntf<TPatientLinkContext>(5, "")));
}

}  // namespace
}  // namespace orbenta
