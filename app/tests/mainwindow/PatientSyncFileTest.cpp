// The synchronisation file: the written line and its refused values, what lies at its name
// replaced and not written through, and the slave's polls (one dispatch per change, re-entry
// refused, only patient commands from a regular file of a line's size that others cannot write).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/mainwindow/PatientSyncFile.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

TEST(PatientSyncFileTest, TheLineNamesThePatientAndRefusesValuesThatCouldEndOrAddACommand)
{
    EXPECT_EQ("%OBCMD%=closepat", PatientSyncLine(std::nullopt));
    EXPECT_EQ("%OBCMD%=newpat|50~3|100~17|101~Jan|102~van der Berg",
              PatientSyncLine(TSyncPatient{3, "17", "Jan", "van der Berg"}));
    EXPECT_EQ("%OBCMD%=newpat|50~3|100~17|101~Zoë|102~O'Brien", PatientSyncLine(TSyncPatient{3, "17", "Zoë", "O'Brien"}));
    const TSyncPatient refused[] = {
        {3, "17", "Jan|100~99", "Berg"},
        {3, "17", "Jan", "Berg\r\n%OBCMD%=closepat"},
        {3, "17\n", "Jan", "Berg"},
        {3, "17", std::string("Ja\0n", 4), "Berg"},
        {3, "17", "Jan", "Berg\x7f"},
    };
    for (const TSyncPatient& patient : refused) {
        SCOPED_TRACE(patient.PatientID + "/" + patient.FirstName + "/" + patient.LastName);
        EXPECT_EQ(std::nullopt, PatientSyncLine(patient));
    }
}

class PatientSyncReaderTest : public ::testing::Test {
protected:
    void Write(const std::string& Text, int Seconds)
    {
        testing_support::WriteWholeFile(path, Text);
        const std::filesystem::file_time_type base = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(path, base + std::chrono::seconds(Seconds));
    }

    testing_support::TTempFolder temp{"sync-file"};
    std::string path = temp.PathOf("syncfile.txt");
    std::vector<std::string> lines;
    std::vector<std::string> reports;
    TPatientSyncReader reader{[this](const std::string& Line) { lines.push_back(Line); },
                              [this](const std::string& Text) { reports.push_back(Text); }};
};

TEST_F(PatientSyncReaderTest, AChangedFileGivesOneDispatchAndAPollDuringItIsRefused)
{
    EXPECT_TRUE(reader.Poll(path));  // no file yet
    EXPECT_TRUE(lines.empty());
    std::string error;
    ASSERT_TRUE(WritePatientSyncFile(path, TSyncPatient{3, "17", "Jan", "Berg"}, error)) << error;
    EXPECT_TRUE(reader.Poll(path));
    EXPECT_TRUE(reader.Poll(path));
    ASSERT_EQ(std::vector<std::string>{"%OBCMD%=newpat|50~3|100~17|101~Jan|102~Berg"}, lines);

    // The dispatch may run a modal loop whose timer polls again: that poll is refused.
    bool inner = true;
    reader = TPatientSyncReader{[&](const std::string& Line) {
                                    lines.push_back(Line);
                                    inner = reader.Poll(path);
                                },
                                [](const std::string&) {}};
    Write("%OBCMD%=closepat\r\n", 5);
    EXPECT_TRUE(reader.Poll(path));
    EXPECT_FALSE(inner);
    EXPECT_EQ("%OBCMD%=closepat", lines.back());
    EXPECT_EQ(2u, lines.size());
    EXPECT_TRUE(reports.empty());
}

TEST_F(PatientSyncReaderTest, TheFileHandledBeforeARestartIsNotHandledAgain)
{
    Write("%OBCMD%=closepat\r\n", 7);
    reader.Poll(path);
    ASSERT_EQ(1u, lines.size());
    const std::optional<int64_t> handled = reader.LastHandledSeconds();
    ASSERT_TRUE(handled);
    struct stat info {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(info.st_mtim.tv_sec, *handled);

    // The next run starts from the kept time: the same file waits, a newer one is handled.
    TPatientSyncReader restarted{[this](const std::string& Line) { lines.push_back(Line); },
                                 [this](const std::string& Text) { reports.push_back(Text); }};
    EXPECT_FALSE(restarted.LastHandledSeconds());
    restarted.SetLastHandledSeconds(*handled);
    restarted.Poll(path);
    EXPECT_EQ(1u, lines.size());
    Write("%OBCMD%=closepat\r\n", 9);
    restarted.Poll(path);
    EXPECT_EQ(2u, lines.size());
    restarted.Poll(path);
    EXPECT_EQ(2u, lines.size());
}

TEST_F(PatientSyncReaderTest, OnlyPatientCommandsFromAFileOthersCannotWriteAreDispatched)
{
    Write("%OBCMD%=runapp|1~/bin/sh\r\n", 1);
    reader.Poll(path);
    Write("newpat|50~3\r\n", 2);
    reader.Poll(path);
    EXPECT_TRUE(lines.empty());

    Write("%OBCMD%=closepat\r\n", 3);
    ASSERT_EQ(0, chmod(path.c_str(), 0666));
    reader.Poll(path);
    EXPECT_TRUE(lines.empty());
    Write("%OBCMD%=closepat\r\n", 4);
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    reader.Poll(path);
    EXPECT_EQ(std::vector<std::string>{"%OBCMD%=closepat"}, lines);

    // A folder in the file's place is no file to read.
    const std::string folder = temp.PathOf("folder");
    std::filesystem::create_directories(folder);
    reader.Poll(folder);
    EXPECT_EQ(1u, lines.size());
}

// The name is polled every second where others may write: a link there (to a file that would be
// obeyed), a FIFO and a file far beyond a line's size (a sparse one of a gigabyte) are neither
// followed, waited for nor read.
TEST_F(PatientSyncReaderTest, ALinkAFifoAndAnOversizedFileAreNotRead)
{
    namespace fs = std::filesystem;
    const std::string real = temp.WriteFile("real.txt", "%OBCMD%=closepat\r\n");
    fs::create_symlink(real, path);
    reader.Poll(path);
    EXPECT_TRUE(lines.empty());

    fs::remove(path);
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    reader.Poll(path);
    EXPECT_TRUE(lines.empty());

    fs::remove(path);
    Write("%OBCMD%=closepat\r\n", 3);
    fs::resize_file(path, uintmax_t{1} << 30);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(4));
    reader.Poll(path);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(reports.empty());

    // The same line in a file of a line's size is obeyed.
    Write("%OBCMD%=closepat\r\n", 5);
    reader.Poll(path);
    EXPECT_EQ(std::vector<std::string>{"%OBCMD%=closepat"}, lines);
}

// The file usually lies in a folder other users write too: what another user put at its name (a
// link to one of this user's files, another name of a file) is replaced, never written through;
// in a folder a practice group shares, the group may read and replace the new file.
TEST(PatientSyncFileTest, WhatLiesAtTheNameIsReplacedNotWrittenThrough)
{
    namespace fs = std::filesystem;
    testing_support::TTempFolder temp("sync-write");
    const std::string profile = temp.WriteFile("bashrc", "echo hello\n");
    const std::string path = temp.PathOf("syncfile.txt");
    fs::create_symlink(profile, path);
    std::string error;
    ASSERT_TRUE(WritePatientSyncFile(path, TSyncPatient{3, "17", "Jan", "Berg"}, error)) << error;
    EXPECT_EQ("echo hello\n", testing_support::ReadWholeFile(profile));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ("%OBCMD%=newpat|50~3|100~17|101~Jan|102~Berg\r\n", testing_support::ReadWholeFile(path));

    const std::string other = temp.WriteFile("other.txt", "kept\n");
    fs::remove(path);
    fs::create_hard_link(other, path);
    ASSERT_TRUE(WritePatientSyncFile(path, std::nullopt, error)) << error;
    EXPECT_EQ("kept\n", testing_support::ReadWholeFile(other));
    EXPECT_EQ("%OBCMD%=closepat\r\n", testing_support::ReadWholeFile(path));

    const std::string shared = temp.PathOf("shared");
    fs::create_directories(shared);
    ASSERT_EQ(0, ::chmod(shared.c_str(), 02770));
    const mode_t umask = ::umask(022);
    const bool written = WritePatientSyncFile(shared + "/syncfile.txt", std::nullopt, error);
    ::umask(umask);
    ASSERT_TRUE(written) << error;
    struct stat info {};
    ASSERT_EQ(0, ::stat((shared + "/syncfile.txt").c_str(), &info));
    EXPECT_EQ(0660u, info.st_mode & 07777);
}

// In a sticky folder (a shared one, or /tmp) no user may remove or replace another's entry: a link
// planted at the name blocks the file for good, and the user is told whose it is.
TEST(PatientSyncFileTest, ALinkAnotherUserPlantedInAStickyFolderIsNamedWithItsOwner)
{
    if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
    constexpr uid_t Writer = 61311;
    constexpr uid_t Planter = 61312;
    namespace fs = std::filesystem;
    testing_support::TTempFolder temp("sync-sticky");
    ASSERT_EQ(0, ::chmod(temp.Path().c_str(), 0755));
    const std::string target = temp.WriteFile("private.txt", "kept\n");
    const std::string shared = temp.PathOf("shared");
    fs::create_directories(shared);
    ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
    const std::string path = shared + "/syncfile.txt";
    fs::create_symlink(target, path);
    ASSERT_EQ(0, ::lchown(path.c_str(), Planter, Planter));

    std::string error;
    ASSERT_EQ(0, ::seteuid(Writer));
    const bool written = WritePatientSyncFile(path, TSyncPatient{3, "17", "Jan", "Berg"}, error);
    ASSERT_EQ(0, ::seteuid(0));
    EXPECT_FALSE(written);
    EXPECT_EQ("Error writing synchronization file:\r\n\r\n" + path +
                  "\r\n\r\nA link of the user 61312 lies at this name, and in this folder only its owner may remove it.",
              error);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_EQ("kept\n", testing_support::ReadWholeFile(target));
    // Nothing of the attempt is left beside the link.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(shared), fs::directory_iterator()));
}

TEST(PatientSyncFileTest, AFileThatCannotBeWrittenIsReportedWithItsName)
{
    std::string error;
    EXPECT_FALSE(WritePatientSyncFile("/nonexistent-folder/syncfile.txt", std::nullopt, error));
    EXPECT_EQ("Error writing synchronization file:\r\n\r\n/nonexistent-folder/syncfile.txt", error);
    EXPECT_FALSE(WritePatientSyncFile("/tmp/never-written.txt", TSyncPatient{1, "1", "A|B", "C"}, error));
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.txt"));
}

}  // namespace
}  // namespace orbenta
