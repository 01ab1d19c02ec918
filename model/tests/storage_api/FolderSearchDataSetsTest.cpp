#include "model/storage_api/FolderSearchDataSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "model/records/DentistData.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::TTempFolder;

// The names a folder or file dataset delivers, in the order it delivers them, sorted for the test.
class TNamesOfFolders : public TDirectorySearchDataSet {
public:
    using TDirectorySearchDataSet::TDirectorySearchDataSet;
    void ReadCurrent(TDbRecordRef Target) override { Target.As<std::string>() = CurrentName(); }
};
class TNamesOfFiles : public TFileSearchDataSet {
public:
    using TFileSearchDataSet::TFileSearchDataSet;
    void ReadCurrent(TDbRecordRef Target) override { Target.As<std::string>() = CurrentName(); }
};

template <class T>
std::vector<std::string> Walk(const std::string& Folder, const std::string& Mask)
{
    IntfPtr<IObDbDataSet> set = MakeIntf<T>(Folder, Mask);
    EXPECT_EQ(-1, set->GetRecordCount());
    std::vector<std::string> names;
    for (; !set->Eof(); set->Next()) {
        std::string name;
        set->ReadCurrent(name);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderSearchDataSetsTest, FolderDatasetDeliversSubfoldersOnly)
{
    TTempFolder folder("folder-search");
    namespace fs = std::filesystem;
    fs::create_directory(folder.Path() / "12_34");
    fs::create_directory(folder.Path() / "v1");
    folder.WriteFile("DbInfo.ini", "[DbProps]\r\n");
    folder.WriteFile("v2", "a file named like a patient");
    // A link to a folder is not a patient folder of this one.
    fs::create_directory_symlink(folder.Path() / "v1", folder.Path() / "elsewhere");
    EXPECT_EQ((std::vector<std::string>{"12_34", "v1"}), Walk<TNamesOfFolders>(folder.Path().string(), "*.*"));
    EXPECT_EQ((std::vector<std::string>{"v1"}), Walk<TNamesOfFolders>(folder.Path().string(), "V*"));
}

TEST(FolderSearchDataSetsTest, FolderWithoutSubfoldersOrMissingGivesAnEmptyDataset)
{
    TTempFolder folder("folder-search");
    folder.WriteFile("PatInfo.ini", "");
    EXPECT_TRUE(Walk<TNamesOfFolders>(folder.Path().string(), "*.*").empty());
    EXPECT_TRUE(Walk<TNamesOfFolders>(folder.PathOf("missing"), "*.*").empty());
    EXPECT_TRUE(Walk<TNamesOfFiles>(folder.PathOf("missing"), "*.*").empty());
}

TEST(FolderSearchDataSetsTest, FileDatasetDeliversMatchingFilesWithoutRegardToCase)
{
    TTempFolder folder("folder-search");
    for (const char* name : {"Img1.ini", "IMG12.INI", "Img3.jpg", "Img4_thumb.bmp", "PatInfo.ini"})
        folder.WriteFile(name, "");
    std::filesystem::create_directory(folder.Path() / "Img9.ini");
    EXPECT_EQ((std::vector<std::string>{"IMG12.INI", "Img1.ini"}), Walk<TNamesOfFiles>(folder.Path().string(), "Img*.ini"));
    EXPECT_TRUE(Walk<TNamesOfFiles>(folder.Path().string(), "*.dcm").empty());
}

TEST(FolderSearchDataSetsTest, SingleClinicDatasetDeliversClinicOneThenEnds)
{
    IntfPtr<IObDbDataSet> set = MakeIntf<TObDbSingleClinicDataSet>();
    EXPECT_EQ(1, set->GetRecordCount());
    ASSERT_FALSE(set->Eof());
    TDbClinic clinic;
    clinic.Data()->ClinicID = 7;
    set->ReadCurrent(clinic);
    EXPECT_EQ(1, clinic.Data()->ClinicID);
    std::string wrongRecord;
    EXPECT_THROW(set->ReadCurrent(wrongRecord), EInvalidCast);
    set->Next();
    EXPECT_TRUE(set->Eof());
}

}  // namespace
}  // namespace orbenta
