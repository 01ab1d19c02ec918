// The sensor ini backups on real files: made and restored with their content, the backup removed
// after restoring, nothing done without both files, and symbolic links neither read nor replaced.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/testing/CoreTestDouble.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavIniBackups.h"

namespace orbenta::VatechVadav {
namespace {

namespace fs = std::filesystem;

// Runs the backup and restore functions on real files in a temporary folder of each test's own.
// Both functions take the ini path and derive the backup's path from it, so a test only has to
// arrange the two files, call, and compare what is left on disk.
class VadavIniBackups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the
        // folder's final name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "vadav-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        ini_ = folder_ + "/EzSensor.ini";
        backup_ = folder_ + "/EzSensor_backup.ini";
    }
    void TearDown() override { fs::remove_all(folder_); }
    static void Write(const std::string& Path, const std::string& Text) { std::ofstream(Path) << Text; }
    static std::string Read(const std::string& Path)
    {
        // A missing file reads as an empty text, so absence is checked with fs::exists instead.
        std::ostringstream text;
        text << std::ifstream(Path).rdbuf();
        return text.str();
    }

    TCoreTestDouble core_;
    std::string folder_, ini_, backup_;
};

TEST_F(VadavIniBackups, BackupNameReplacesTheExtension)
{
    // The folder stays and whatever extension there is, or none, gives way to "_backup.ini".
    EXPECT_EQ(VadavIniBackupName("/a/b/EzSensor.ini"), "/a/b/EzSensor_backup.ini");
    EXPECT_EQ(VadavIniBackupName("EzSensor.cfg"), "EzSensor_backup.ini");
    EXPECT_EQ(VadavIniBackupName("/a/Sensor"), "/a/Sensor_backup.ini");
}

TEST_F(VadavIniBackups, MadeAndRestoredWithTheirContent)
{
    Write(ini_, "[Capture application]\nDICOMPixSpacing=0.02\\0.02\n");
    ASSERT_TRUE(MakeVadavIniBackup(ini_));
    EXPECT_EQ(Read(backup_), Read(ini_));

    Write(ini_, "damaged by the library");
    ASSERT_TRUE(RestoreVadavIniBackup(ini_));
    EXPECT_EQ(Read(ini_), "[Capture application]\nDICOMPixSpacing=0.02\\0.02\n");
    EXPECT_FALSE(fs::exists(backup_));

    // Nothing to restore, and nothing to back up, is no failure and changes nothing.
    EXPECT_TRUE(RestoreVadavIniBackup(ini_));
    EXPECT_EQ(Read(ini_), "[Capture application]\nDICOMPixSpacing=0.02\\0.02\n");
    fs::remove(ini_);
    EXPECT_TRUE(MakeVadavIniBackup(ini_));
    EXPECT_FALSE(fs::exists(backup_));
    // A backup without its ini file is left alone: restoring neither recreates the ini file nor
    // uses up the backup.
    Write(backup_, "old");
    EXPECT_TRUE(RestoreVadavIniBackup(ini_));
    EXPECT_FALSE(fs::exists(ini_));
    EXPECT_EQ(Read(backup_), "old");
}

TEST_F(VadavIniBackups, SymbolicLinksAreNeitherReadNorReplaced)
{
    const std::string secret = folder_ + "/secret";
    Write(secret, "not an ini file");
    {
        SCOPED_TRACE("ini file is a link");
        fs::create_symlink(secret, ini_);
        EXPECT_TRUE(MakeVadavIniBackup(ini_));
        EXPECT_FALSE(fs::exists(backup_));
        // Removes the link and not its target, so the next block can write an ordinary ini file.
        fs::remove(ini_);
    }
    {
        SCOPED_TRACE("backup is a link");
        Write(ini_, "sensor");
        fs::create_symlink(secret, backup_);
        EXPECT_TRUE(RestoreVadavIniBackup(ini_));
        // Following the link would have put the other file's text here.
        EXPECT_EQ(Read(ini_), "sensor");
        EXPECT_TRUE(fs::is_symlink(backup_));
        EXPECT_TRUE(MakeVadavIniBackup(ini_));
        // A backup written through the link would have overwritten this file.
        EXPECT_EQ(Read(secret), "not an ini file");
        EXPECT_TRUE(fs::is_symlink(backup_));
    }
    // The calls report success even when they skip a link, so the log is the only trace.
    EXPECT_FALSE(core_.Logs().empty());
}

}  // namespace
}  // namespace orbenta::VatechVadav
