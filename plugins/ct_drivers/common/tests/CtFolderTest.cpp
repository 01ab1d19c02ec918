// Recording folders: what counts as a slice and as packed, packing checked with unzip, unpacking
// refusing what could write elsewhere, copying back what a viewer changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "plugins/ct_drivers/common/CtFolder.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"

namespace orbenta::CtPlugin {
namespace {
namespace fs = std::filesystem;
using namespace ct_files;

// Runs Command through the shell and returns what it wrote to standard output. The exit status is
// dropped, and a command that cannot be started gives an empty text, so callers compare the text
// itself.
std::string CommandOutput(const std::string& Command)
{
    std::string output;
    FILE* pipe = ::popen(Command.c_str(), "r");
    // fgets hands over at most 4095 characters at a time; longer lines arrive in pieces and are
    // joined again by the appending.
    char buffer[4096];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    if (pipe != nullptr) ::pclose(pipe);
    return output;
}

class CtFolderTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& Name)
    {
        const std::string path = temp.PathOf(Name) + "/";
        fs::create_directories(path);
        return path;
    }
    TCoreTestDouble core;
    testing_support::TTempFolder temp{"ct-folder"};
};

TEST_F(CtFolderTest, SlicesOfAnyCaseAreDicomFilesAndACtFileOfAnyCaseIsPacked)
{
    const std::string folder = Folder("rec");
    for (const char* name : {"a.DCM", "b.dcm", "notes.txt", "CtRecording.CT"}) std::ofstream(folder + name) << name;
    // A folder and a link with slice names: neither may turn up in either of the two lists.
    fs::create_directory(folder + "sub.dcm");
    fs::create_symlink(folder + "a.DCM", folder + "link.dcm");
    TCtFolder ct(folder);
    std::vector<std::string> dicom, other;
    for (const auto& [name, time] : ct.DicomFiles()) dicom.push_back(name);
    for (const auto& [name, time] : ct.OtherFiles()) other.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"a.DCM", "b.dcm"}), dicom);
    EXPECT_EQ((std::vector<std::string>{"CtRecording.CT", "notes.txt"}), other);
    std::string packed;
    EXPECT_TRUE(ct.FindPackedFile(packed));
    EXPECT_EQ(folder + "CtRecording.CT", packed);
    // Without a folder there is nothing to look in, and the answer is no rather than an exception.
    EXPECT_FALSE(TCtFolder().HasPackedFile());
}

TEST_F(CtFolderTest, PackingWithoutSlicesIsRefusedAndAPackedFolderStaysAsItIs)
{
    const std::string empty = Folder("empty");
    std::ofstream(empty + "notes.txt") << "x";
    TCtFolder ct(empty);
    // Filled beforehand to show that a refused packing empties the caller's variable.
    std::string name = "x";
    try {
        ct.PackInPlace(name, false);
        // Reached only if PackInPlace returns, so a missing exception fails the test instead of
        // passing unnoticed.
        ADD_FAILURE() << "packed nothing";
    } catch (const Exception& e) {
        EXPECT_EQ("No *.Dcm files found.\r\n\r\nPath: " + empty, e.Message);
    }
    EXPECT_TRUE(name.empty());
    EXPECT_EQ((std::vector<std::string>{"notes.txt"}), Names(empty));

    const std::string packed = Folder("packed");
    std::ofstream(packed + "old.ct") << "zip";
    std::ofstream(packed + "a.dcm") << "slice";
    TCtFolder already(packed);
    // A folder that already has a .ct file is no error: the call returns, name stays empty and the
    // loose slice is neither packed nor removed.
    already.PackInPlace(name, true);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ((std::vector<std::string>{"a.dcm", "old.ct"}), Names(packed));
}

TEST_F(CtFolderTest, APackedRecordingHoldsTheBareSlicesWithTheFirstSlicesTimeAndUnpacksAsItWas)
{
    const std::string folder = Folder("rec");
    for (const char* name : {"s1.dcm", "S2.Dcm", "s3.DCM"}) std::ofstream(folder + name) << "slice " << name;
    // The other slices keep the present time, so the time checked below can only stem from s1.dcm.
    // It is first by time and also by name if case is ignored; in plain byte order S2.Dcm would be
    // first.
    SetTime(folder + "s1.dcm", 1700000000);
    std::ofstream(folder + "notes.txt") << "kept";
    TCtFolder ct(folder);
    std::string name;
    ct.PackInPlace(name, true);
    // Asserted because the shell commands below work on this path.
    ASSERT_EQ(folder + "CtRecording.ct", name);
    // The packed file has taken the place of the three slices, while notes.txt stays outside it.
    EXPECT_EQ((std::vector<std::string>{"CtRecording.ct", "notes.txt"}), Names(folder));
    // unzip judges the archive: bare names, one entry a slice.
    EXPECT_EQ("S2.Dcm\ns1.dcm\ns3.DCM\n", CommandOutput("unzip -Z1 " + Quoted(name) + " | sort"));
    // unzip -t reads each entry and compares its checksum, ending with 0 only if all of them are
    // right.
    EXPECT_EQ(0, RunCommand("unzip -tq " + Quoted(name) + " >/dev/null"));
    struct stat st{};
    ASSERT_EQ(0, ::stat(name.c_str(), &st));
    EXPECT_EQ(1700000000, st.st_mtim.tv_sec);

    // The same object goes on after packing, so it has to find the archive it has just made.
    ct.UnpackInPlace();
    EXPECT_EQ((std::vector<std::string>{"S2.Dcm", "notes.txt", "s1.dcm", "s3.DCM"}), Names(folder));
    EXPECT_EQ("slice S2.Dcm", Content(folder + "S2.Dcm"));
}

TEST_F(CtFolderTest, AnArchiveWithEntriesOutsideTheRecordingIsRefusedWhole)
{
    // One entry for each way out of the rules: a step to the parent, a subfolder, an absolute
    // path, a file that is no slice and a hidden name.
    const struct {
        const char* entry;
    } cases[] = {{"../x.dcm"}, {"a/b.dcm"}, {"/tmp/abs.dcm"}, {"readme.txt"}, {".hidden.dcm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The position in the table names the folder, rec0 to rec4, so no case sees the files of
        // another. The subtraction needs c to be a reference into the array, not a copy.
        const std::string folder = Folder(std::string("rec") + std::to_string(&c - cases));
        // The good entry stands first: extracting until the bad one is met would leave good.dcm
        // behind, and the listing below would show it.
        MakeZip(folder + "CtRecording.ct", {{"good.dcm", "slice"}, {c.entry, "evil"}});
        TCtFolder ct(folder);
        EXPECT_THROW(ct.UnpackInPlace(), Exception);
        EXPECT_EQ((std::vector<std::string>{"CtRecording.ct"}), Names(folder));
    }
    // Where "../x.dcm" would have landed when unpacked from one of the rec folders.
    EXPECT_FALSE(fs::exists(temp.PathOf("x.dcm")));
}

TEST_F(CtFolderTest, UnpackingNeverOverwritesAndADamagedArchiveLeavesNothing)
{
    const std::string folder = Folder("rec");
    // Only b.dcm clashes with the target. As a.dcm comes first in the archive, the listing below
    // also shows that nothing of a stopped copy remains.
    MakeZip(folder + "CtRecording.ct", {{"a.dcm", "new a"}, {"b.dcm", "new b"}});
    const std::string target = Folder("target");
    std::ofstream(target + "b.dcm") << "mine";
    TCtFolder ct(folder);
    EXPECT_THROW(ct.CopyFiles(target, false), Exception);
    EXPECT_EQ("mine", Content(target + "b.dcm"));
    EXPECT_EQ((std::vector<std::string>{"b.dcm"}), Names(target));

    // Cut off in the middle of its data.
    const std::string damaged = Folder("damaged");
    MakeZip(damaged + "x.zip", {{"a.dcm", std::string(5000, 'a')}, {"b.dcm", std::string(5000, 'b')}});
    const std::string bytes = Content(damaged + "x.zip");
    fs::remove(damaged + "x.zip");
    // zipfile stores without compression by default, so the archive has 10194 bytes: two headers
    // of 35 and 5000 bytes of data each, then 124 bytes of directory. The first half, 5097 bytes,
    // holds a.dcm whole and 27 bytes of b.dcm, and the directory at the end is lost.
    std::ofstream(damaged + "CtRecording.ct", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    TCtFolder broken(damaged);
    EXPECT_THROW(broken.UnpackInPlace(), Exception);
    EXPECT_EQ((std::vector<std::string>{"CtRecording.ct"}), Names(damaged));
}

TEST_F(CtFolderTest, OnlyTheFileAViewerRewroteIsCopiedBack)
{
    const std::string work = Folder("work");
    for (const char* name : {"a.dcm", "b.dcm", "c.txt"}) {
        std::ofstream(work + name) << name;
        // A time long past, so that a file written again during the test surely gets a different
        // one.
        SetTime(work + name, 1600000000);
    }
    TCtFolder ct(work);
    // Takes the state that CopyChangedFiles compares with, so it has to come before the files are
    // changed.
    ct.Scan();
    std::ofstream(work + "b.dcm") << "rewritten";
    // A file that was not there at the scan counts as changed too.
    std::ofstream(work + "snapshot.png") << "new";
    const std::string recording = Folder("recording");
    ct.CopyChangedFiles(recording);
    EXPECT_EQ((std::vector<std::string>{"b.dcm", "snapshot.png"}), Names(recording));
    EXPECT_EQ("rewritten", Content(recording + "b.dcm"));
}

TEST_F(CtFolderTest, CopyToTakesThePackedFileUnderItsOwnNameOrTheSlices)
{
    const std::string packed = Folder("packed");
    std::ofstream(packed + "whatever.ct") << "zip";
    std::ofstream(packed + "notes.txt") << "x";
    // The target folder does not exist yet, so CopyTo has to create it. The copy is named
    // CtRecording.ct whatever the packed file was called.
    TCtFolder(packed).CopyTo(temp.PathOf("to1"));
    EXPECT_EQ((std::vector<std::string>{"CtRecording.ct"}), Names(temp.PathOf("to1")));

    const std::string plain = Folder("plain");
    for (const char* name : {"a.dcm", "B.DCM", "notes.txt"}) std::ofstream(plain + name) << name;
    // Without a packed file the slices go over under their own names, in either case of the
    // extension, and notes.txt stays behind.
    TCtFolder(plain).CopyTo(temp.PathOf("to2"));
    EXPECT_EQ((std::vector<std::string>{"B.DCM", "a.dcm"}), Names(temp.PathOf("to2")));
}

}  // namespace
}  // namespace orbenta::CtPlugin
