// The scope files of the program's folder: items split at commas and semicolons, quoted items
// kept whole without their quotes, repeated locations refused, missing files empty lists.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "acquisition/config/AvailableScopes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

void Write(const testing_support::TTempFolder& Folder, const char* Name, const std::string& Text)
{
    // Binary mode keeps the \r\n and \n line ends as written. The stream closes at the end of the
    // statement, so the file is complete before a load.
    std::ofstream(Folder.PathOf(Name), std::ios::binary) << Text;
}

TEST(AvailableScopesTest, LocationAndClientLinesAreSplitAtCommasAndSemicolonsOutsideQuotes)
{
    testing_support::TTempFolder folder("scopes");
    // "  ;" and the line that starts with '' have an empty ID and give no location. The doubled
    // quote in 'It''s room 1' stands for one, and the third item is dropped. Four locations
    // remain, sorted without regard to case.
    Write(folder, "ObLocations.txt",
          "R2;X-ray room 2\r\n"
          "R3\r\n"
          "\r\n"
          "  ;\r\n"
          "  \"R4; north\", 'Room \"4\", north'\n"
          "r1,'It''s room 1',ignored\n"
          "'', no ID\n");
    Write(folder, "ObClientNames.txt", "TS1, first terminal\n'ts1'\n\"TS;2\";x\n");
    Write(folder, "ObComputerNames.txt", "PC1, the front desk\nPC2\n");
    TAvailableScopes scopes;
    scopes.LoadFromFolder(folder.Path());

    std::vector<std::string> locations;
    for (const auto& l : scopes.Locations()) locations.push_back(l->ID + "=" + l->Name);
    EXPECT_EQ((std::vector<std::string>{"r1=It's room 1", "R2=X-ray room 2", "R3=", "R4; north=Room \"4\", north"}),
              locations);
    ASSERT_NE(nullptr, scopes.FindLocation("R1"));
    EXPECT_EQ("It's room 1", scopes.FindLocation("R1")->Name);
    EXPECT_EQ(nullptr, scopes.FindLocation(""));
    EXPECT_EQ((std::vector<std::string>{"TS1", "TS;2"}), scopes.ClientNames()) << "repeats ignore letter case";
    EXPECT_EQ((std::vector<std::string>{"PC1, the front desk", "PC2"}), scopes.ComputerNames()) << "whole lines";
    EXPECT_TRUE(scopes.UserNames().empty());

    // A file that went away empties its list on the next load.
    std::filesystem::remove(folder.PathOf("ObClientNames.txt"));
    // The locations are read again from the same file and are still four: a load replaces the
    // list. Added to the old entries, each ID would be refused as a repeat.
    scopes.LoadFromFolder(folder.Path());
    EXPECT_TRUE(scopes.ClientNames().empty());
    EXPECT_EQ(4u, scopes.Locations().size());
}

TEST(AvailableScopesTest, ARepeatedLocationEndsTheLoad)
{
    testing_support::TTempFolder folder("scopes");
    Write(folder, "ObLocations.txt", "R1;One\nr1;Again\nR2\n");
    TAvailableScopes scopes;
    EXPECT_THROW(scopes.LoadFromFolder(folder.Path()), EListError);
    // The load stops at the second line: R1 keeps its first name and R2 is not reached.
    ASSERT_EQ(1u, scopes.Locations().size());
    EXPECT_EQ("One", scopes.Locations()[0]->Name);
}

}  // namespace
}  // namespace orbenta
