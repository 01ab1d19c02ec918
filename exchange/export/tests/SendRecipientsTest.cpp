// The recipients the e-mail and export selection offers and the folder names of its hand-over to
// the outside communication program.
#include "exchange/export/SendRecipients.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

TEST(SendRecipientsTest, TheClinicMenuLeavesOutTheCurrentClinicAndClinicsWithoutAnAddress)
{
    const std::vector<TClinicAddresses> clinics = {{1, "Own practice", "own@example.org"},
                                                   {2, "Without address", ""},
                                                   {3, "Two addresses", "a@example.org; b@example.org"},
                                                   {4, "Only separators", ";;"},
                                                   {5, "One", "one@example.org"}};
    const std::vector<TClinicMenuGroup> groups = ClinicMenuGroups(clinics, 1);
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ("Two addresses", groups[0].ClinicName);
    // The blank after the separator is kept as the field holds it.
    EXPECT_EQ((std::vector<std::string>{"a@example.org", " b@example.org"}), groups[0].Addresses);
    EXPECT_EQ("One", groups[1].ClinicName);
    EXPECT_EQ((std::vector<std::string>{"one@example.org"}), groups[1].Addresses);
    EXPECT_EQ(3u, ClinicMenuGroups(clinics, 99).size()) << "with another current clinic the own one is offered";
}

TEST(SendRecipientsTest, ThePatientsAddressesLoseTheirBlanks)
{
    const struct {
        const char* Field;
        std::vector<std::string> Addresses;
    } cases[] = {{"", {}},
                 {"anna@example.org", {"anna@example.org"}},
                 {" anna@example.org ; ;berg@example.org;", {"anna@example.org", "berg@example.org"}}};
    for (const auto& c : cases) EXPECT_EQ(c.Addresses, PatientAddresses(c.Field)) << c.Field;
}

TEST(SendRecipientsTest, ShortPatientIdsArePaddedToSixDigitsAndLongerOnesStay)
{
    const struct {
        const char* Id;
        const char* Folder;
    } cases[] = {{"7", "000007"},     {"42", "000042"},   {"12345", "012345"}, {"123456", "123456"},
                 {"1234567", "1234567"}, {"A 1", "000A 1"}, {"..", "0000.."}, {"P-17/", nullptr},
                 {"", nullptr},       {"../../etc", nullptr}, {"x\\y", nullptr}, {"ab\ncd", nullptr}};
    for (const auto& c : cases) {
        if (c.Folder != nullptr) {
            EXPECT_EQ(c.Folder, ExquisePatientFolderName(c.Id)) << c.Id;
        } else {
            EXPECT_THROW(ExquisePatientFolderName(c.Id), Exception) << c.Id;
        }
    }
}

TEST(SendRecipientsTest, TheDocumentFolderGetsExactlyOneDelimiter)
{
    for (const char* folder : {"/srv/exquise", "/srv/exquise/", "/srv/exquise\\"})
        EXPECT_EQ("/srv/exquise/ExtDoc", GetExtDocFolder(folder)) << folder;
}

}  // namespace
}  // namespace orbenta
