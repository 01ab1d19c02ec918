// The device-folder layer of the image import: which files it offers, how a file reaches a reader
// through a temporary copy, and GIO's virtual folders (the program's own resources here, which
// have no path in the file system) read through the real library.
#include "exchange/import/DeviceFolders.h"

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "foundation/system/SystemQueries.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

// Exercises the device-folder functions against scripted folders and sources, then against real
// GIO resources. TListedFolder supplies file lists and contents to LoadDeviceFolderItems and
// ReadDeviceFileThroughTemp, while TPhoneSource answers the folder walk that FindDeviceFolder
// makes. Both fixtures depend on the cache folder being redirected in SetUp before a test asks for
// a temporary path. The GIO fixture builds on the first one and additionally registers a compiled
// bundle, which is visible in the whole process until TearDown removes it.
extern char** environ;

namespace orbenta {
namespace {

namespace fs = std::filesystem;

// A folder whose files the test gives; it fails to list when told to.
class TListedFolder : public IDeviceFolder {
public:
    std::vector<TDeviceFileInfo> ListFiles(const std::function<void(int32_t Done)>& Progress) override
    {
        // Thrown before any progress is reported, so a failing folder gives neither files nor a
        // count.
        if (Fail) throw Exception("the device went away");
        // The count is one-based: four files report 1, 2, 3, 4. Calling an empty std::function
        // throws, hence the check on Progress.
        for (size_t i = 0; i < Files.size(); ++i)
            if (Progress) Progress(static_cast<int32_t>(i + 1));
        // Returned unfiltered; choosing the importable files is left to LoadDeviceFolderItems,
        // which the first test relies on.
        return Files;
    }
    // A key without contents throws std::out_of_range, so a test must fill Contents before it
    // reads a file.
    std::string ReadFile(const TDeviceFileInfo& File) override { return Contents.at(File.Key); }
    // True only while the key is present; a second delete of the same file gives false. Files is
    // not touched, so the file would still be listed.
    bool DeleteFile(const TDeviceFileInfo& File) override { return Contents.erase(File.Key) > 0; }

    std::vector<TDeviceFileInfo> Files;
    std::map<std::string, std::string> Contents;
    bool Fail = false;
};

// GoogleTest builds a new fixture for each test, so home is a fresh folder that already exists
// when SetUp puts its path into the environment.
class DeviceFoldersTest : public ::testing::Test {
protected:
    // The private temporary folder lies in the test's own cache folder.
    void SetUp() override { ::setenv("XDG_CACHE_HOME", (home.Path() / "cache").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    testing_support::TTempFolder home{"devicefolders"};
};

TEST_F(DeviceFoldersTest, OnlyImportableFilesAreOfferedUnlessAllAreAskedFor)
{
    TListedFolder folder;
    // The mixed-case endings show that the extension is compared without regard to case; "README"
    // has none and the last entry has no name at all.
    for (const char* name : {"IMG_1.JPG", "scan.tiff", "x.Png", "ceph.crceph", "clip.mp4", "notes.txt", "README", ""})
        folder.Files.push_back({name, name, 0, 1});
    const auto names = [](const std::vector<TDeviceFileInfo>& Files) {
        std::vector<std::string> result;
        for (const auto& file : Files) result.push_back(file.Name);
        return result;
    };
    EXPECT_EQ((std::vector<std::string>{"IMG_1.JPG", "scan.tiff", "x.Png", "ceph.crceph"}),
              names(LoadDeviceFolderItems(folder, false, {})));
    // All file types, but never a file without a name.
    EXPECT_EQ((std::vector<std::string>{"IMG_1.JPG", "scan.tiff", "x.Png", "ceph.crceph", "clip.mp4", "notes.txt",
                                        "README"}),
              names(LoadDeviceFolderItems(folder, true, {})));

    folder.Fail = true;
    // The folder's own text, "the device went away", must not reach the caller:
    // LoadDeviceFolderItems reports its own message instead.
    try {
        LoadDeviceFolderItems(folder, false, {});
        ADD_FAILURE() << "a folder that cannot be listed listed";
    } catch (const Exception& error) {
        EXPECT_EQ("Error initializing enumeration of current folder", error.Message);
    }
}

TEST_F(DeviceFoldersTest, TheTemporaryCopyIsNamedSafelyAfterTheFileAndReplacesAnOldOne)
{
    TListedFolder folder;
    const struct {
        const char* Name;
        const char* CopyName;
    } cases[] = {
        {"IMG_0001.JPG", "IMG_0001.JPG"},
        {"../../etc/passwd", ".._.._etc_passwd"},  // never outside the temporary folder
        {"a:b?c*.jpg ", "a_b_c_.jpg"},
        {"..", "device-file"},
        {"", "device-file"},
    };
    // Separators and the characters : ? * become "_", and a trailing blank is dropped: "a:b?c*.jpg
    // " gives "a_b_c_.jpg". A name of which nothing usable is left, ".." or the empty one, falls
    // back to "device-file".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        folder.Contents[c.Name] = "bytes of " + std::string(c.Name);
        const fs::path expected = fs::path(GetTempDir()) / c.CopyName;
        // The stream is a temporary, so the old file is closed before the copy is made. Its 22
        // characters outlast a short new content: "bytes of .." has 11, and writing over the old
        // file without truncating it would leave "earlier run" behind it.
        std::ofstream(expected) << "left by an earlier run";
        std::string seen, content;
        // The content has to be taken inside the callback, because the copy is gone once the call
        // returns, as the last check of the loop demands.
        ASSERT_TRUE(ReadDeviceFileThroughTemp(folder, {c.Name, c.Name, 0, -1}, [&](const std::string& TempFile) {
            seen = TempFile;
            std::ifstream in(TempFile);
            std::getline(in, content);
        }));
        EXPECT_EQ(expected, fs::path(seen));
        EXPECT_EQ("bytes of " + std::string(c.Name), content);
        EXPECT_FALSE(fs::exists(seen));
    }
}

// A phone with two storages; its folders open only at its current address ("usb2").
class TPhoneSource : public IDeviceFolderSource {
public:
    std::vector<TDeviceFolderEntry> Folders() override { return {{"Tablet", "fake:tablet@usb9"}, {"Phone", Phone}}; }
    std::vector<TDeviceFolderEntry> SubFolders(const std::string& Path) override
    {
        // Children are given only for the current address. A path with "usb1" matches nothing
        // here, which forces the search to go by the captions.
        if (Path == Phone) return {{"Card", Phone + "/card"}, {"Internal storage", Phone + "/int"}};
        if (Path == Phone + "/int") return {{"Camera", Phone + "/int/cam"}, {"DCIM", Phone + "/int/DCIM"}};
        return {};
    }
    std::unique_ptr<IDeviceFolder> Open(const std::string& Path) override
    {
        // Null means the path is not this source's kind; an exception means it is, but cannot be
        // opened. The final checks of the test depend on this difference.
        if (!Path.starts_with("fake:")) return nullptr;
        if (Path != Phone + "/int/DCIM" && Path != Phone + "/int/cam") throw Exception("Error parsing path: gone");
        // Recorded after the throw above, so Opened holds successful opens only and a failed first
        // attempt leaves no trace.
        Opened.push_back(Path);
        return std::make_unique<TListedFolder>();
    }
    const std::string Phone = "fake:phone@usb2";
    std::vector<std::string> Opened;
};

// Row two traced: "usb1" fails to open, then "Phone" leads to "fake:phone@usb2", "Internal
// storage" to its "/int" and "DCIM" to "/int/DCIM", which opens. "Tablet/DCIM" ends at the tablet,
// which has no subfolders.
TEST_F(DeviceFoldersTest, AFolderWhosePathNoLongerOpensIsFoundByTheWayToIt)
{
    const auto phone = std::make_shared<TPhoneSource>();
    const auto registration = RegisterDeviceFolderSource(phone);
    const struct {
        const char* Path;
        const char* Display;
        const char* Opened;  // empty: none found
    } cases[] = {
        {"fake:phone@usb2/int/DCIM", "", "fake:phone@usb2/int/DCIM"},
        {"fake:phone@usb1/int/DCIM", "Phone/Internal storage/DCIM", "fake:phone@usb2/int/DCIM"},  // another port
        {"fake:phone@usb1/int/DCIM", "phone/INTERNAL STORAGE/dcim", "fake:phone@usb2/int/DCIM"},
        // By the path as far as it matches, then by the captions.
        {"fake:phone@usb2/int/Pictures", "Phone/Internal storage/Camera", "fake:phone@usb2/int/cam"},
        {"fake:phone@usb1/int/DCIM", "Phone/Internal storage/Cam", ""},  // a caption is matched whole
        {"fake:phone@usb1/int/DCIM", "Tablet/DCIM", ""},
        {"/home/anna/Pictures", "/home/anna/Pictures", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " " + c.Display);
        // The source is shared by all rows, so what the row before opened must be dropped first.
        phone->Opened.clear();
        std::unique_ptr<IDeviceFolder> folder;
        bool raised = false;
        try {
            folder = FindDeviceFolder(c.Path, c.Display);
        } catch (const Exception& error) {
            raised = true;
            EXPECT_EQ("Error parsing path: gone", error.Message) << "the path's own failure when nothing is found";
        }
        if (*c.Opened) {
            EXPECT_NE(nullptr, folder);
            EXPECT_EQ(std::vector<std::string>{c.Opened}, phone->Opened);
        } else {
            EXPECT_EQ(nullptr, folder);
            // When nothing is found, a "fake:" path passes on the exception of its failed open,
            // whereas a plain file-system path yields null without one.
            EXPECT_EQ(std::string(c.Path).starts_with("fake:"), raised);
        }
    }
}

// A resource bundle made by glib's own compiler, registered in this process: a virtual folder.
class GioResourceFolderTest : public DeviceFoldersTest {
protected:
    void SetUp() override
    {
        // Runs first, so that the cache folder is redirected before anything of GIO is used.
        DeviceFoldersTest::SetUp();
        const fs::path source = home.Path() / "src";
        fs::create_directories(source / "pics");
        std::ofstream(source / "pics" / "one.png") << "\x89PNG\r\n\x1a\n-not-really-";
        std::ofstream(source / "pics" / "two.txt") << "text";
        std::ofstream(home.Path() / "bundle.xml")
            << "<gresources><gresource prefix=\"/org/orbenta/test\">"
               "<file>pics/one.png</file><file>pics/two.txt</file></gresource></gresources>";
        // These strings stay named locals because argv keeps only pointers into them until the
        // compiler has been started.
        const std::string target = "--target=" + (home.Path() / "bundle.gresource").string();
        const std::string sourceDir = "--sourcedir=" + source.string();
        const std::string xml = (home.Path() / "bundle.xml").string();
        const char* argv[] = {"glib-compile-resources", target.c_str(), sourceDir.c_str(), xml.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(0, ::posix_spawnp(&pid, "glib-compile-resources", nullptr, nullptr, const_cast<char**>(argv), environ));
        int status = 0;
        // The bundle may be loaded only after the compiler has ended. A zero from posix_spawnp
        // says merely that a process was started; its exit status tells whether the bundle was
        // made.
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        GError* error = nullptr;
        resource = g_resource_load((home.Path() / "bundle.gresource").c_str(), &error);
        ASSERT_NE(nullptr, resource) << (error ? error->message : "");
        g_resources_register(resource);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, and resource is then still null.
        // Registration holds a reference of its own, so the one from loading is released
        // separately.
        if (resource) {
            g_resources_unregister(resource);
            g_resource_unref(resource);
        }
        DeviceFoldersTest::TearDown();
    }
    GResource* resource = nullptr;
};

// A missing folder gives null here, not an exception. "two.txt" lies beside the picture and is
// left out by the filter.
TEST_F(GioResourceFolderTest, AVirtualFolderIsListedReadAndKeepsWhatCannotBeDeleted)
{
    EXPECT_EQ(nullptr, OpenDeviceFolder("resource:///org/orbenta/test/missing"));
    const std::vector<TDeviceFolderEntry> sub = DeviceSubFolders("resource:///org/orbenta/test");
    ASSERT_EQ(1u, sub.size());
    EXPECT_EQ("pics", sub[0].Caption);
    const std::unique_ptr<IDeviceFolder> folder = OpenDeviceFolder(sub[0].Path);
    ASSERT_NE(nullptr, folder);
    const std::vector<TDeviceFileInfo> files = LoadDeviceFolderItems(*folder, false, {});
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("one.png", files[0].Name);
    // Eight signature bytes and the twelve characters of "-not-really-".
    EXPECT_EQ(20, files[0].Size);
    std::string content;
    ASSERT_TRUE(ReadDeviceFileThroughTemp(*folder, files[0], [&](const std::string& TempFile) {
        std::ifstream in(TempFile, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }));
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n-not-really-"), content);
    EXPECT_FALSE(folder->DeleteFile(files[0])) << "resources are read-only";
    EXPECT_EQ(1u, LoadDeviceFolderItems(*folder, false, {}).size());
}

}  // namespace
}  // namespace orbenta
